// Scratch folders and hand-made archives for the archive tests (see ArchiveTestSupport.h).
#include "ArchiveTestSupport.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include <gtest/gtest.h>
#include <zip.h>

// The folder name joins the running test's name (or "test" outside a test), a random number and a
// process-wide counter. This keeps repeated, parallel or nested scratch folders apart.
ScratchFolder::ScratchFolder() {
    static std::atomic<int> counter{0};
    std::random_device random;
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("tork-") + (info ? info->name() : "test") + "-" +
                       std::to_string(random()) + "-" + std::to_string(counter++);
    // A '/' in a test name would add a path level; replacing it keeps the folder directly under
    // the temp directory.
    for (char& c : name)
        if (c == '/') c = '_';
    root = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(root);
}

ScratchFolder::~ScratchFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // A missing or unreadable file gives an empty Bytes rather than an error.
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& bytes) {
    // Missing parent folders are created, so callers can write nested paths such as
    // "data/deepness/loota2.ob3".
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

bool writeTestArchive(const std::string& path, const std::string& password,
                      const std::vector<std::pair<std::string, Bytes>>& members) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) return false;
    for (const auto& [name, bytes] : members) {
        // With freep 0, libzip reads the caller's buffer only at zip_close, so `members` must
        // outlive that call, which it does here.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        zip_int64_t index =
            source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        // When zip_file_add fails the caller still owns the source, so it is freed here.
        // zip_discard then drops the archive without writing anything.
        if (index < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
        // Encryption is set per member after it is added. An empty password skips this, leaving
        // every member stored plainly.
        if (!password.empty() && zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index),
                                                         ZIP_EM_AES_256, password.c_str()) != 0) {
            zip_discard(archive);
            return false;
        }
    }
    // zip_close is where the file is actually written; on failure the handle stays open and must
    // be discarded.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return false;
    }
    return true;
}

bool memberDataRange(const std::string& archivePath, const std::string& storedName, size_t& offset,
                     size_t& length) {
    const Bytes file = readFile(archivePath);
    // ZIP fields are little-endian; u32 joins two u16 reads, low half first.
    auto u16 = [&](size_t at) { return size_t(file[at]) | size_t(file[at + 1]) << 8; };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    size_t at = 0;
    // Walks the local headers back to back from the start of the file and stops at the first other
    // signature, which is where the central directory begins. Compressed size is at +18, name and
    // extra lengths at +26 and +28, and the name at +30. For example, a 12-byte name with 11 extra
    // bytes puts the data at at + 53.
    while (at + 30 <= file.size() && u32(at) == 0x04034b50) {
        const size_t compressed = u32(at + 18), nameLength = u16(at + 26),
                     extraLength = u16(at + 28);
        const std::string name(file.begin() + at + 30, file.begin() + at + 30 + nameLength);
        const size_t data = at + 30 + nameLength + extraLength;
        if (name == storedName) {
            offset = data;
            length = compressed;
            return true;
        }
        // The next local header follows straight after this member's stored data.
        at = data + compressed;
    }
    return false;
}
