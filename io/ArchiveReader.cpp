// Member lookup and extraction from the encrypted data archive through libzip (see
// ArchiveReader.h). libzip decrypts (ZIP AES-256), inflates and checks the CRC-32 or the
// authentication code while the member is read to its end; the CRC-32 is compared once more
// over the bytes handed out. Any thread.
#include "io/ArchiveReader.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include <zip.h>
#include <zlib.h>

namespace {

// Members larger than this are refused: the archive holds presets and 3D objects, and a damaged
// or hostile directory entry must not make the reader allocate without bound.
constexpr zip_uint64_t kMaxMemberSize = 256ull * 1024 * 1024;
// Deflate turns one stored byte into at most 1032 bytes; a member whose directory entry claims
// more than that over the whole archive file cannot be real.
constexpr zip_uint64_t kMaxExpansion = 1032;
// The member's buffer grows by at most this much ahead of the bytes actually read, so a size
// claimed by a hostile entry costs nothing until the data is there.
constexpr zip_uint64_t kReadChunk = 1u << 20;

// Closes the archive handle on every path out of extractArchiveMember.
struct ArchiveHandle {
    zip_t* archive = nullptr;
    ~ArchiveHandle() {
        if (archive) zip_discard(archive);
    }
};

// What went wrong with a member, for the user.
enum class MemberProblem { kNone, kWrongPassword, kDamaged, kTooLarge, kNotEncrypted };

// `archiveBytes` is the size of the archive file: no member's stored data can be larger, and its
// unpacked size is bounded by what deflate can make of that.
bool readMember(zip_t* archive, zip_uint64_t index, const std::string& password,
                zip_uint64_t archiveBytes, std::vector<unsigned char>& out,
                MemberProblem& problem) {
    problem = MemberProblem::kDamaged;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return false;
    // The show's archive is always encrypted: with a password, a plain member is someone
    // else's data slipped in, not ours.
    if (!password.empty() &&
        (!(stat.valid & ZIP_STAT_ENCRYPTION_METHOD) || stat.encryption_method == ZIP_EM_NONE)) {
        problem = MemberProblem::kNotEncrypted;
        return false;
    }
    if ((stat.valid & ZIP_STAT_COMP_SIZE) && stat.comp_size > archiveBytes) return false;
    if (stat.size > archiveBytes * kMaxExpansion) return false;
    if (stat.size > kMaxMemberSize) {
        problem = MemberProblem::kTooLarge;
        return false;
    }
    zip_file_t* file = zip_fopen_index_encrypted(archive, index, 0, password.c_str());
    if (!file) {
        const int code = zip_error_code_zip(zip_get_error(archive));
        // An empty password counts as none; libzip then fails with its own code.
        if (code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD || password.empty()) {
            problem = MemberProblem::kWrongPassword;
        }
        return false;
    }
    zip_uint64_t done = 0;
    bool ok = true;
    while (ok && done < stat.size) {
        const zip_uint64_t want = std::min(stat.size - done, kReadChunk);
        out.resize(static_cast<size_t>(done + want));
        zip_int64_t n = zip_fread(file, out.data() + done, want);
        if (n <= 0)
            ok = false;
        else
            done += static_cast<zip_uint64_t>(n);
    }
    out.resize(static_cast<size_t>(done));
    // Read once more: the checks run when the end of the member is reached, and a member longer
    // than its directory entry says is damaged.
    unsigned char extra;
    if (ok && zip_fread(file, &extra, 1) != 0) ok = false;
    if (zip_fclose(file) != 0) ok = false;
    if (ok && (stat.valid & ZIP_STAT_CRC)) {
        uLong crc = crc32(0L, Z_NULL, 0);
        size_t at = 0;
        while (at < out.size()) {
            uInt chunk = static_cast<uInt>(std::min<size_t>(out.size() - at, 1u << 30));
            crc = crc32(crc, out.data() + at, chunk);
            at += chunk;
        }
        if (static_cast<uint32_t>(crc) != stat.crc) ok = false;
    }
    if (ok) problem = MemberProblem::kNone;
    return ok;
}

}  // namespace

std::string flattenMemberName(const std::string& name) {
    std::string flat = name;
    for (char& c : flat) {
        if (c == '/' || c == '\\')
            c = '_';
        else
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return flat;
}

bool extractArchiveMember(const std::string& archivePath, const std::string& baseName,
                          const std::string& password, std::vector<unsigned char>& out,
                          std::string* problem) {
    out.clear();
    if (problem) problem->clear();
    if (baseName.empty()) return false;
    int error = 0;
    ArchiveHandle handle;
    handle.archive = zip_open(archivePath.c_str(), ZIP_RDONLY, &error);
    if (!handle.archive) {
        // A missing archive only means there is no fallback; one that is there but cannot be
        // read is worth a word.
        if (problem && error != ZIP_ER_NOENT) {
            zip_error_t reason;
            zip_error_init_with_code(&reason, error);
            *problem = archivePath + " cannot be read as the data archive (" +
                       zip_error_strerror(&reason) + ")";
            zip_error_fini(&reason);
        }
        return false;
    }
    std::error_code sizeError;
    const auto archiveBytes = std::filesystem::file_size(archivePath, sizeError);
    if (sizeError) return false;
    const std::string wanted = flattenMemberName(baseName);
    const zip_int64_t count = zip_get_num_entries(handle.archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(handle.archive, static_cast<zip_uint64_t>(i), 0);
        if (!name || flattenMemberName(name) != wanted) continue;
        MemberProblem why = MemberProblem::kNone;
        if (readMember(handle.archive, static_cast<zip_uint64_t>(i), password,
                       static_cast<zip_uint64_t>(archiveBytes), out, why)) {
            return true;
        }
        out.clear();
        out.shrink_to_fit();
        if (problem) {
            const std::string member = std::string(name) + " in " + archivePath;
            switch (why) {
                case MemberProblem::kWrongPassword:
                    *problem = member +
                               " cannot be decrypted: the archive password is wrong or missing";
                    break;
                case MemberProblem::kNotEncrypted:
                    *problem = member + " is not encrypted: it is not part of the data archive";
                    break;
                case MemberProblem::kTooLarge:
                    *problem = member + " is too large to be read";
                    break;
                default:
                    *problem = member + " is damaged";
                    break;
            }
        }
        return false;
    }
    return false;
}
