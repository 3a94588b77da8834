// The archive reader: the lookup rule (flattened, case-blind names), whole-member extraction
// and every failure (wrong password, damaged data, missing or broken archive) leaving nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

#include "ArchiveTestSupport.h"
#include "io/ArchiveReader.h"

// The largest single allocation made through operator new while `watchAllocations` is set: a
// hostile archive must not make the reader reserve memory for sizes it only claims.
std::atomic<bool> watchAllocations{false};
std::atomic<size_t> largestAllocation{0};

void* operator new(size_t size) {
    if (watchAllocations.load(std::memory_order_relaxed)) {
        size_t seen = largestAllocation.load(std::memory_order_relaxed);
        while (size > seen && !largestAllocation.compare_exchange_weak(seen, size)) {
        }
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

const std::string kPassword = "t3st-Pa55word";

// Contents long enough to be stored with a CRC (libzip authenticates tiny members only).
Bytes longContents(char seed, size_t n = 5000) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(seed + i * 7 + (i >> 5));
    return b;
}

class ArchiveReaderTest : public testing::Test {
  protected:
    void SetUp() override {
        archive = scratch.file("blow.job");
        ASSERT_TRUE(writeTestArchive(archive, kPassword,
                                     {{"PRESET_0.PRL", preset},
                                      {"deepness/loota2.ob3", box},
                                      {"Mixed\\Back.bin", back},
                                      {"tiny.txt", tiny}}));
    }

    ScratchFolder scratch;
    std::string archive;
    const Bytes preset = longContents('p');
    const Bytes box = longContents('b', 20000);
    const Bytes back = longContents('m', 300);
    const Bytes tiny = bytesOf("hi");
};

TEST_F(ArchiveReaderTest, FindsMembersByFlattenedCaseBlindName) {
    struct Case {
        const char* request;
        const Bytes* expected;  // null: not found
    } cases[] = {
        {"preset_0.prl", &preset},
        {"PRESET_0.PRL", &preset},
        {"Preset_0.Prl", &preset},
        {"deepness_loota2.ob3", &box},
        {"DEEPNESS/LOOTA2.OB3", &box},
        {"deepness\\loota2.ob3", &box},
        {"loota2.ob3", nullptr},
        {"mixed_back.bin", &back},
        {"mixed/back.bin", &back},
        {"back.bin", nullptr},
        {"tiny.txt", &tiny},
        {"missing.prl", nullptr},
        {"", nullptr},
        {"preset_0.prl ", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        Bytes out = bytesOf("left over");
        const bool found = extractArchiveMember(archive, c.request, kPassword, out);
        EXPECT_EQ(found, c.expected != nullptr);
        if (c.expected)
            EXPECT_EQ(out, *c.expected);
        else
            EXPECT_TRUE(out.empty());
    }
}

TEST_F(ArchiveReaderTest, WrongOrMissingPasswordGivesNothing) {
    for (const char* password : {"t3st-Pa55wore", "", "T3ST-PA55WORD"}) {
        SCOPED_TRACE(password);
        for (const char* member : {"preset_0.prl", "tiny.txt"}) {
            Bytes out = bytesOf("left over");
            std::string problem;
            EXPECT_FALSE(extractArchiveMember(archive, member, password, out, &problem));
            EXPECT_TRUE(out.empty());
            // One line that names the problem, never a password.
            EXPECT_NE(problem.find("password is wrong"), std::string::npos) << problem;
            EXPECT_EQ(problem.find(kPassword), std::string::npos) << problem;
            if (*password) EXPECT_EQ(problem.find(password), std::string::npos) << problem;
        }
    }
}

TEST_F(ArchiveReaderTest, DamagedMemberIsRefused) {
    // One flipped byte in the middle of a member's encrypted data: the large member fails its
    // CRC, the tiny one its authentication code. The other members still read.
    for (const char* stored : {"PRESET_0.PRL", "tiny.txt"}) {
        SCOPED_TRACE(stored);
        ScratchFolder copy;
        const std::string damaged = copy.file("damaged.job");
        Bytes bytes = readFile(archive);
        size_t offset = 0, length = 0;
        ASSERT_TRUE(memberDataRange(archive, stored, offset, length));
        ASSERT_GT(length, 20u);  // salt, verifier, data, authentication code
        bytes[offset + 18 + (length - 28) / 2] ^= 0x40;
        writeFile(damaged, bytes);

        Bytes out;
        std::string problem;
        EXPECT_FALSE(extractArchiveMember(damaged, stored, kPassword, out, &problem));
        EXPECT_TRUE(out.empty());
        EXPECT_NE(problem.find("damaged"), std::string::npos) << problem;
        EXPECT_TRUE(extractArchiveMember(damaged, "deepness_loota2.ob3", kPassword, out));
        EXPECT_EQ(out, box);
    }
}

TEST_F(ArchiveReaderTest, MissingBrokenOrTruncatedArchiveGivesNothing) {
    const std::string garbage = scratch.file("garbage.job");
    writeFile(garbage, longContents('g', 4000));
    Bytes whole = readFile(archive);
    const std::string truncated = scratch.file("truncated.job");
    writeFile(truncated, Bytes(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)));
    const std::string folder = scratch.path().string();
    for (const std::string& path : {scratch.file("none.job"), garbage, truncated, folder}) {
        SCOPED_TRACE(path);
        Bytes out = bytesOf("left over");
        std::string problem;
        EXPECT_FALSE(extractArchiveMember(path, "preset_0.prl", kPassword, out, &problem));
        EXPECT_TRUE(out.empty());
        // A missing archive is no problem worth a word (there is simply no fallback); one that
        // is there but unreadable is named.
        if (path == scratch.file("none.job")) {
            EXPECT_TRUE(problem.empty()) << problem;
        } else {
            EXPECT_NE(problem.find("cannot be read"), std::string::npos) << problem;
        }
    }
    // A member that is not there is no problem either.
    Bytes out;
    std::string problem = "left over";
    EXPECT_FALSE(extractArchiveMember(archive, "missing.prl", kPassword, out, &problem));
    EXPECT_TRUE(problem.empty());
}

TEST_F(ArchiveReaderTest, PlainMemberIsRefusedWhenAPasswordIsGiven) {
    // The data archive is always encrypted: a member stored plainly is not ours, whatever the
    // password. Without a password (no archive configured) plain members still read.
    const std::string plain = scratch.file("plain.job");
    ASSERT_TRUE(writeTestArchive(plain, "", {{"preset_0.prl", preset}}));
    for (const char* password : {kPassword.c_str(), "anything"}) {
        Bytes out = bytesOf("left over");
        std::string problem;
        EXPECT_FALSE(extractArchiveMember(plain, "preset_0.prl", password, out, &problem));
        EXPECT_TRUE(out.empty());
        EXPECT_NE(problem.find("not encrypted"), std::string::npos) << problem;
        EXPECT_EQ(problem.find(password), std::string::npos) << problem;
    }
    Bytes out;
    EXPECT_TRUE(extractArchiveMember(plain, "preset_0.prl", "", out));
    EXPECT_EQ(out, preset);
}

TEST_F(ArchiveReaderTest, ClaimedSizesDoNotForceLargeAllocations) {
    // The directory entry of PRESET_0.PRL claims another unpacked size: far beyond any member,
    // beyond what the archive's few kilobytes can unpack to, and a little more than the member
    // really holds. Each is refused as damaged, no allocation on the way is larger than a read
    // chunk, and the other members still read.
    Bytes whole = readFile(archive);
    auto u32 = [&](size_t at) {
        return uint32_t(whole[at]) | uint32_t(whole[at + 1]) << 8 |
               uint32_t(whole[at + 2]) << 16 | uint32_t(whole[at + 3]) << 24;
    };
    size_t entry = 0;
    for (size_t at = 0; at + 46 <= whole.size(); ++at) {
        if (u32(at) == 0x02014b50 &&
            std::string(whole.begin() + at + 46, whole.begin() + at + 46 + 12) == "PRESET_0.PRL") {
            entry = at;
        }
    }
    ASSERT_NE(entry, 0u);
    for (uint32_t claim : {0xFFFFFFF0u, 200u << 20, 3u << 20}) {
        SCOPED_TRACE(claim);
        Bytes bytes = whole;
        for (int i = 0; i < 4; ++i) bytes[entry + 24 + i] = static_cast<unsigned char>(claim >> (8 * i));
        ScratchFolder copy;
        const std::string hostile = copy.file("hostile.job");
        writeFile(hostile, bytes);

        Bytes out;
        std::string problem;
        largestAllocation = 0;
        watchAllocations = true;
        const bool found = extractArchiveMember(hostile, "preset_0.prl", kPassword, out, &problem);
        watchAllocations = false;
        EXPECT_FALSE(found);
        EXPECT_TRUE(out.empty());
        EXPECT_FALSE(problem.empty());
        EXPECT_LE(largestAllocation.load(), size_t(2) << 20);
        EXPECT_TRUE(extractArchiveMember(hostile, "deepness_loota2.ob3", kPassword, out));
        EXPECT_EQ(out, box);
    }
}

TEST_F(ArchiveReaderTest, ConcurrentExtractionsDoNotInterfere) {
    // Each call opens its own handle; two threads reading different members at once (checked
    // under the thread sanitizer build) both get their data.
    bool okA = true, okB = true;
    std::thread a([&] {
        for (int i = 0; i < 20; ++i) {
            Bytes out;
            okA = okA && extractArchiveMember(archive, "preset_0.prl", kPassword, out) &&
                  out == preset;
        }
    });
    std::thread b([&] {
        for (int i = 0; i < 20; ++i) {
            Bytes out;
            okB = okB && extractArchiveMember(archive, "deepness_loota2.ob3", kPassword, out) &&
                  out == box;
        }
    });
    a.join();
    b.join();
    EXPECT_TRUE(okA);
    EXPECT_TRUE(okB);
}

}  // namespace
