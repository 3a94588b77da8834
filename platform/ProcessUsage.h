// What the running process holds of the operating system's resources: resident memory and open
// file descriptors, for the --stats lines of long runs. Any thread.
#pragma once

namespace platform {

struct ProcessUsage {
    long residentKb = -1;  // resident set size in KiB; -1 where it cannot be read
    int openFiles = -1;    // open file descriptors; -1 where they cannot be counted
};

ProcessUsage processUsage();

}  // namespace platform
