// Helpers shared by the fuzz targets: a scratch file holding the current input, for readers that
// take a path. One file per process, in the system's temporary folder.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

inline std::string writeScratchFile(const uint8_t* data, size_t size, const char* suffix) {
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("tork-fuzz-" + std::to_string(getpid()) + suffix))
                                        .string();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size > 0) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}
