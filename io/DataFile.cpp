// DataFile: disk and memory streams, little-endian items, the archive fallback.
// Used by one thread at a time; the lookup hook is installed before any loading starts.
#include "io/DataFile.h"

#include <cstring>

namespace {

// A function-local static, so the hook exists on first use whatever the static initialisation
// order, and one hook serves every DataFile.
DataFile::ArchiveLookup& archiveLookup() {
    static DataFile::ArchiveLookup lookup;
    return lookup;
}

// The part of `path` after its last separator; both '/' and '\' count.
std::string baseName(const std::string& path) {
    // For "data\\sub/a.prl" this gives "a.prl". A path ending in a separator gives an empty name.
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Any 'w', 'a' or '+' makes a write mode: "rb" gives false, while "r+b" and "ab" give true.
bool writesOrUpdates(const char* mode) {
    return std::strpbrk(mode, "wa+") != nullptr;
}

constexpr std::size_t kMaxLine = 2059;

}  // namespace

void DataFile::setArchiveLookup(ArchiveLookup lookup) {
    archiveLookup() = std::move(lookup);
}

// Closing first releases any earlier file or block. A null mode opens for reading as "rb".
bool DataFile::open(const std::string& path, const char* mode) {
    close();
    failed_ = false;
    writeFailed_ = false;
    external_ = false;
    if (!mode) mode = "rb";

    file_ = std::fopen(path.c_str(), mode);
    if (file_) {
        mode_ = kDisk;
        return true;
    }
    if (!writesOrUpdates(mode) && archiveLookup()) {
        std::vector<unsigned char> member;
        if (archiveLookup()(baseName(path), member)) {
            // data_ is taken after the move, so it points into owned_, which keeps the member
            // alive until close.
            owned_ = std::move(member);
            data_ = owned_.data();
            size_ = owned_.size();
            pos_ = 0;
            mode_ = kMemory;
            return true;
        }
    }
    // Neither the disk nor the archive gave the file, so every read now yields zeros and every
    // write is dropped.
    failed_ = true;
    mode_ = kClosed;
    return false;
}

// A null buffer forces size 0, so reads give zeros and any write sets writeFailed_.
void DataFile::wrap(std::size_t size, void* buffer) {
    close();
    failed_ = false;
    writeFailed_ = false;
    data_ = static_cast<unsigned char*>(buffer);
    size_ = buffer ? size : 0;
    pos_ = 0;
    external_ = true;
    mode_ = kMemory;
}

// The result keeps a write failure from before; writeFailed_ is not cleared here, only by open and
// wrap.
bool DataFile::close() {
    bool ok = !writeFailed_;
    if (file_) {
        if (std::fclose(file_) != 0) ok = false;
        file_ = nullptr;
    }
    if (!external_) {
        owned_.clear();
        owned_.shrink_to_fit();
    }
    data_ = nullptr;
    size_ = 0;
    pos_ = 0;
    external_ = false;
    mode_ = kClosed;
    return ok;
}

bool DataFile::readBytes(unsigned char* out, std::size_t n) {
    // Zeroing first gives 0 for every byte past the end, also after a short disk read. The typed
    // readers ignore the result and rely on this.
    std::memset(out, 0, n);
    if (mode_ == kDisk) return std::fread(out, 1, n, file_) == n;
    if (mode_ == kMemory) {
        const std::size_t left = pos_ < size_ ? size_ - pos_ : 0;
        const std::size_t take = n < left ? n : left;
        if (take) std::memcpy(out, data_ + pos_, take);
        pos_ += take;
        return take == n;
    }
    return false;
}

void DataFile::writeBytes(const unsigned char* in, std::size_t n) {
    if (mode_ == kDisk) {
        if (std::fwrite(in, 1, n, file_) != n) writeFailed_ = true;
    } else if (mode_ == kMemory) {
        const std::size_t room = pos_ < size_ ? size_ - pos_ : 0;
        const std::size_t put = n < room ? n : room;
        if (put) std::memcpy(data_ + pos_, in, put);
        pos_ += put;
        if (put < n) writeFailed_ = true;  // the rest is dropped
    }
}

int DataFile::readByte() {
    unsigned char b[1];
    readBytes(b, 1);
    return b[0];
}

int DataFile::readShort() {
    unsigned char b[2];
    readBytes(b, 2);
    // Low byte first: the bytes FE FF give 0xFFFE, which is -2 as signed 16 bits.
    return static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
}

int32_t DataFile::readInt() {
    unsigned char b[4];
    readBytes(b, 4);
    // The bytes 01 00 00 80 give 0x80000001, which is -2147483647.
    const uint32_t u = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                       (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return static_cast<int32_t>(u);
}

double DataFile::readFloat() {
    // The four bytes are the float's bit pattern, copied rather than cast so the bits stay exact.
    // Widening to double is exact.
    const uint32_t u = static_cast<uint32_t>(readInt());
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Unlike readBytes, this neither zeroes the bytes it could not fill nor reports the shortfall
// except through the count.
std::size_t DataFile::read(void* buffer, std::size_t n) {
    unsigned char* out = static_cast<unsigned char*>(buffer);
    if (mode_ == kDisk) return std::fread(out, 1, n, file_);
    if (mode_ != kMemory) return 0;
    const std::size_t left = pos_ < size_ ? size_ - pos_ : 0;
    const std::size_t take = n < left ? n : left;
    if (take) std::memcpy(out, data_ + pos_, take);
    pos_ += take;
    return take;
}

void DataFile::writeByte(int v) {
    const unsigned char b = static_cast<unsigned char>(v);
    writeBytes(&b, 1);
}

void DataFile::writeShort(int v) {
    const uint16_t u = static_cast<uint16_t>(v);
    // Only the low 16 bits are kept: -2 is written as FE FF, and 70000 as 70 11.
    const unsigned char b[2] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8)};
    writeBytes(b, 2);
}

void DataFile::writeInt(int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    const unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                                static_cast<unsigned char>(u >> 16),
                                static_cast<unsigned char>(u >> 24)};
    writeBytes(b, 4);
}

void DataFile::writeFloat(double v) {
    // The narrowing can round, so readFloat returns the float value, not the double that was
    // passed in.
    const float f = static_cast<float>(v);
    uint32_t u;
    std::memcpy(&u, &f, 4);
    writeInt(static_cast<int32_t>(u));
}

void DataFile::write(const void* buffer, std::size_t n) {
    writeBytes(static_cast<const unsigned char*>(buffer), n);
}

bool DataFile::atEnd() const {
    // On disk the flag is set only after a read has run into the end. Just after the last byte it
    // is still false there, while memory mode already reports true.
    if (mode_ == kDisk) return std::feof(file_) != 0;
    if (mode_ == kMemory) return pos_ >= size_;
    return true;
}

// The current position is restored, so asking for the size does not disturb reading.
long DataFile::size() {
    if (mode_ == kMemory) return static_cast<long>(size_);
    if (mode_ != kDisk) return 0;
    const long here = std::ftell(file_);
    std::fseek(file_, 0, SEEK_END);
    const long end = std::ftell(file_);
    std::fseek(file_, here, SEEK_SET);
    return end;
}

long DataFile::tell() const {
    if (mode_ == kDisk) return std::ftell(file_);
    if (mode_ == kMemory) return static_cast<long>(pos_);
    return 0;
}

bool DataFile::seek(long offset) {
    if (offset < 0) return false;
    if (mode_ == kDisk) return std::fseek(file_, offset, SEEK_SET) == 0;
    if (mode_ != kMemory) return false;
    // Offset 100 on a 40-byte block leaves pos_ at 40 and still returns true.
    pos_ = static_cast<std::size_t>(offset) < size_ ? static_cast<std::size_t>(offset) : size_;
    return true;
}

int DataFile::getc() {
    if (mode_ == kDisk) return std::fgetc(file_);
    // Bytes come back as 0..255, so -1 is never a data value.
    if (mode_ == kMemory && pos_ < size_) return data_[pos_++];
    return -1;
}

std::string DataFile::readString() {
    std::string s;
    // A zero byte ends the string and is consumed; the end of the data also ends it.
    for (int c = getc(); c > 0; c = getc()) s.push_back(static_cast<char>(c));
    return s;
}

std::string DataFile::readLine() {
    std::string s;
    // At kMaxLine characters the loop stops without consuming more. Carriage returns anywhere are
    // dropped and do not count toward the limit.
    while (s.size() < kMaxLine) {
        const int c = getc();
        if (c < 0 || c == '\n') break;
        if (c != '\r') s.push_back(static_cast<char>(c));
    }
    return s;
}

void DataFile::writeString(const std::string& s) {
    // size()+1 takes the terminator from c_str(). A zero inside s is written too, and readString
    // would stop there.
    writeBytes(reinterpret_cast<const unsigned char*>(s.c_str()), s.size() + 1);
}
