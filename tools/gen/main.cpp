// tork-gen: writes the show's data set (music, video, pictures, 3D objects, ribbon drawings)
// into a data folder. Jobs run on a few worker threads; the main thread waits and reports.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/gen/DataSet.h"

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: tork-gen DATA_DIR [--jobs N] [--only NAME]... [--list]\n"
                 "Writes the show's data set into DATA_DIR (for example build/runtime/data).\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::string dataDir;
    // `hardware_concurrency` returns 0 when unknown, so this gives 1 in that case, and 2 on any
    // machine reporting 2 or more threads.
    unsigned threads = std::max(1u, std::min(2u, std::thread::hardware_concurrency()));
    std::vector<std::string> only;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        // A count that is zero, negative or not a number (atoi gives 0) becomes one thread. An
        // option missing its value falls through to the '-' branch below and prints usage.
        if (!std::strcmp(argv[i], "--jobs") && i + 1 < argc) {
            threads = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
        } else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) {
            only.push_back(argv[++i]);
        } else if (!std::strcmp(argv[i], "--list")) {
            list = true;
        } else if (argv[i][0] == '-' || !dataDir.empty()) {
            usage();
            return 2;
        } else {
            dataDir = argv[i];
        }
    }
    std::vector<GenJob> jobs = dataSetJobs();
    // Listing needs no DATA_DIR and ignores --only.
    if (list) {
        for (const GenJob& job : jobs) std::printf("%s\n", job.name.c_str());
        return 0;
    }
    if (dataDir.empty()) {
        usage();
        return 2;
    }
    if (!only.empty()) {
        // Keeps only the jobs named by --only, still in `dataSetJobs` order. Unknown names are
        // silently ignored unless none of the names match.
        std::erase_if(jobs, [&](const GenJob& job) {
            return std::find(only.begin(), only.end(), job.name) == only.end();
        });
        if (jobs.empty()) {
            std::fprintf(stderr, "tork-gen: no job of that name (see --list)\n");
            return 2;
        }
    }

    std::atomic<size_t> nextJob{0};
    std::atomic<int> failures{0};
    std::mutex reportLock;
    const auto start = std::chrono::steady_clock::now();
    // Each worker claims the next index with an atomic post-increment, so every job runs exactly
    // once across the pool, and a worker stops once the index passes the end. The timing is taken
    // outside the lock; the report is printed under it so lines from different threads do not
    // interleave.
    auto worker = [&] {
        for (size_t i = nextJob++; i < jobs.size(); i = nextJob++) {
            const auto t0 = std::chrono::steady_clock::now();
            bool ok = jobs[i].run(dataDir);
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            std::lock_guard<std::mutex> lock(reportLock);
            if (!ok) {
                ++failures;
                std::fprintf(stderr, "tork-gen: %s FAILED\n", jobs[i].name.c_str());
            } else if (std::getenv("TORK_GEN_VERBOSE")) {
                std::fprintf(stderr, "tork-gen: %-12s %6.2f s\n", jobs[i].name.c_str(), seconds);
            }
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
    for (std::thread& t : pool) t.join();
    const double total =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Any failed job makes the exit code 1, after every other job has still run.
    if (failures) {
        std::fprintf(stderr, "tork-gen: %d job(s) failed\n", failures.load());
        return 1;
    }
    std::printf("tork-gen: %zu jobs written to %s in %.1f s\n", jobs.size(), dataDir.c_str(),
                total);
    return 0;
}
