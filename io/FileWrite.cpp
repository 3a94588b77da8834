// Whole-file writes through a temporary file and a rename (see FileWrite.h).
#include "io/FileWrite.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

// A bare name such as "out.png" has an empty parent and needs no folder. Folders that already
// exist are not an error.
bool makeParentFolders(const std::string& path) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (parent.empty()) return true;
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) {
        std::fprintf(stderr, "%s: cannot create folder: %s\n", parent.string().c_str(),
                     ec.message().c_str());
        return false;
    }
    return true;
}

bool writeFileAtomically(const std::string& path, const void* data, size_t size) {
    if (!makeParentFolders(path)) return false;
    // The temporary file sits beside the target. "wb" truncates any copy left over from an earlier
    // run.
    std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "%s: cannot open for writing\n", temp.c_str());
        return false;
    }
    // A size of 0 skips fwrite, so null data is accepted then. The flush and the close run even
    // after a failed write, so the handle is always released.
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    // The rename is tried only after every byte was flushed and the file closed; until then the
    // target is untouched.
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "%s: write failed\n", path.c_str());
        std::remove(temp.c_str());
    }
    return ok;
}

bool writeEncoded(const std::string& path, bool encoded, const void* data, size_t size,
                  const std::string& error) {
    // An encoder failure writes nothing, so the previous file stays as it was.
    if (!encoded) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return writeFileAtomically(path, data, size);
}
