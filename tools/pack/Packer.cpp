// Archive building through libzip (see Packer.h).
#include "tools/pack/Packer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include <zip.h>

#include "io/ArchiveReader.h"

namespace {

// Members carry a fixed time stamp (2000-01-01) so the archive's directory does not depend on
// when the build ran.
constexpr time_t kMemberTime = 946684800;

// The `error_code` form turns a missing path into false instead of an exception, and directories
// are refused. `bad()` separates a read error from the normal end of file.
bool readWholeFile(const std::string& path, std::vector<unsigned char>& bytes) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

// Adds one member; false with the reason in `error`.
bool addMember(zip_t* archive, const std::string& name, const std::vector<unsigned char>& bytes,
               const std::string& password, std::string& error) {
    // libzip reads the source data only when the archive is written at `zip_close`, after `bytes`
    // is gone, so a malloc'd copy is handed over with freep = 1 and libzip frees it. An empty file
    // passes a null buffer of length 0 with nothing to free.
    void* copy = nullptr;
    if (!bytes.empty()) {
        copy = std::malloc(bytes.size());
        if (!copy) {
            error = "out of memory";
            return false;
        }
        std::memcpy(copy, bytes.data(), bytes.size());
    }
    zip_source_t* source = zip_source_buffer(archive, copy, bytes.size(), copy ? 1 : 0);
    // No source was created, so the copy is still ours to free.
    if (!source) {
        std::free(copy);
        error = zip_strerror(archive);
        return false;
    }
    zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    // A failed add leaves the source with the caller; after a successful add the archive owns it.
    if (index < 0) {
        zip_source_free(source);
        error = zip_strerror(archive);
        return false;
    }
    const auto i = static_cast<zip_uint64_t>(index);
    // Level 9 deflate, AES-256 with the password, and the fixed time stamp. A failure here leaves
    // the member in the archive, but the caller then discards the whole archive.
    if (zip_set_file_compression(archive, i, ZIP_CM_DEFLATE, 9) != 0 ||
        zip_file_set_encryption(archive, i, ZIP_EM_AES_256, password.c_str()) != 0 ||
        zip_file_set_mtime(archive, i, kMemberTime, 0) != 0) {
        error = zip_strerror(archive);
        return false;
    }
    return true;
}

}  // namespace

// "in/sub\\b.png" gives "b.png". A path ending in a slash gives an empty name, which `packArchive`
// refuses.
std::string memberNameOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool packArchive(const std::string& outPath, const std::string& password,
                 const std::vector<std::string>& files, std::string& error) {
    error.clear();
    if (password.empty()) {
        error = "no password given";
        return false;
    }
    if (files.empty()) {
        error = "no files to pack";
        return false;
    }
    // Refuse clashing names before touching anything.
    std::map<std::string, std::string> byName;
    for (const std::string& path : files) {
        const std::string name = memberNameOf(path);
        if (name.empty()) {
            error = "\"" + path + "\" has no file name";
            return false;
        }
        auto [it, added] = byName.emplace(flattenMemberName(name), path);
        if (!added) {
            error = "\"" + it->second + "\" and \"" + path +
                    "\" would both be stored as member \"" + name +
                    "\" (names are compared without letter case); rename one of them";
            return false;
        }
    }
    // A leftover temporary file from an earlier run is removed before the archive is created over
    // it.
    const std::string tempPath = outPath + ".tmp";
    std::remove(tempPath.c_str());
    int code = 0;
    // On failure only the numeric libzip code is returned; it is turned into a message through a
    // temporary `zip_error_t`.
    zip_t* archive = zip_open(tempPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        error = tempPath + ": " + zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return false;
    }
    for (const std::string& path : files) {
        std::vector<unsigned char> bytes;
        if (!readWholeFile(path, bytes)) {
            error = "cannot read \"" + path + "\"";
            // `zip_discard` frees the archive without writing anything.
            zip_discard(archive);
            return false;
        }
        if (!addMember(archive, memberNameOf(path), bytes, password, error)) {
            error = "\"" + path + "\": " + error;
            zip_discard(archive);
            return false;
        }
    }
    // `zip_close` does the actual compressing and writing. When it fails the archive is still
    // open, so it is discarded and the partial file removed.
    if (zip_close(archive) != 0) {
        error = tempPath + ": " + zip_strerror(archive);
        zip_discard(archive);
        std::remove(tempPath.c_str());
        return false;
    }
    // The previous archive is replaced only after the new one is complete.
    if (std::rename(tempPath.c_str(), outPath.c_str()) != 0) {
        error = "cannot rename \"" + tempPath + "\" to \"" + outPath + "\"";
        std::remove(tempPath.c_str());
        return false;
    }
    return true;
}
