// Fuzz target: the data archive reader, asked for a preset and a mesh by base name with the
// password of the environment (TORK_ARCHIVE_PASSWORD, so the seeds' members decrypt) or a
// stand-in, from a scratch file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "io/ArchiveReader.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = writeScratchFile(data, size, ".job");
    static const std::string password =
        std::getenv("TORK_ARCHIVE_PASSWORD") ? std::getenv("TORK_ARCHIVE_PASSWORD") : "fuzz";
    std::vector<unsigned char> out;
    for (const char* name : {"preset_0.prl", "loota2.ob3", "PRESET_0.PRL"}) {
        out.clear();
        extractArchiveMember(path, name, password, out);
    }
    return 0;
}
