// Resident memory and open file descriptors of this process, read from /proc on Linux; other
// systems report -1 for what they cannot tell.
#include "platform/ProcessUsage.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace platform {

ProcessUsage processUsage() {
    ProcessUsage usage;
#ifdef __linux__
    // statm: total and resident size in pages.
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        long total = 0, resident = 0;
        if (std::fscanf(f, "%ld %ld", &total, &resident) == 2) {
            usage.residentKb = resident * (sysconf(_SC_PAGESIZE) / 1024);
        }
        std::fclose(f);
    }
    std::error_code ec;
    int count = 0;
    for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end;
         it.increment(ec)) {
        ++count;
    }
    // The listing itself held one descriptor open while it ran.
    if (!ec) usage.openFiles = count > 0 ? count - 1 : 0;
#endif
    return usage;
}

}  // namespace platform
