// DataFile: the small little-endian binary stream over a disk file or a memory block, with the
// archive fallback (a file missing on disk is served, when reading, from the data archive by its
// base name). Presets, demo snapshots and 3D objects use it. A DataFile belongs to one thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class DataFile {
  public:
    // Looks up an archive member by base name and gives its whole contents; false when there is
    // no such member (or no archive). Installed once by the application at start-up.
    using ArchiveLookup =
        std::function<bool(const std::string& baseName, std::vector<unsigned char>& out)>;
    static void setArchiveLookup(ArchiveLookup lookup);

    enum Mode { kClosed = 0, kDisk = 1, kMemory = 2 };

    DataFile() = default;
    // Opens `path` with the C file mode `mode` (see open).
    DataFile(const std::string& path, const char* mode) { open(path, mode); }
    // Memory mode over a caller's buffer (see wrap).
    DataFile(std::size_t size, void* buffer) { wrap(size, buffer); }
    ~DataFile() { close(); }
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    // Opens `path` on disk; if that fails and the mode only reads, looks the base name (the part
    // after the last '/' or '\') up in the archive and serves the member from memory. Sets the
    // failed flag when neither works. A write mode never falls back to the archive: writes into
    // a member would be discarded while the caller believes them saved. Returns !failed().
    bool open(const std::string& path, const char* mode);
    // Memory mode over `size` bytes at `buffer`, which stays the caller's and is never freed.
    void wrap(std::size_t size, void* buffer);
    // Releases the file or the owned block. False when a write failed or was dropped, or the
    // disk file could not be closed cleanly (so a caller can keep the previous copy).
    bool close();

    bool failed() const { return failed_; }
    Mode mode() const { return mode_; }
    // True once a write was lost: a short disk write, or bytes beyond a memory block's end.
    bool writeFailed() const { return writeFailed_; }

    // Reads; missing bytes past the end read as 0, and a closed or failed file reads 0.
    int readByte();      // 0..255
    int readShort();     // signed 16-bit
    int32_t readInt();   // signed 32-bit
    double readFloat();  // single precision, widened
    // Up to n bytes; returns the number read.
    std::size_t read(void* buffer, std::size_t n);

    // Writes, little-endian; ignored on a closed or failed file.
    void writeByte(int v);
    void writeShort(int v);
    void writeInt(int32_t v);
    void writeFloat(double v);  // narrowed to single precision
    void write(const void* buffer, std::size_t n);

    // Disk: the C stream's end-of-file flag; memory: position at or past the size. A closed or
    // failed file is at its end.
    bool atEnd() const;

    long size();
    long tell() const;
    // Moves to the absolute offset (clamped to the block in memory mode).
    bool seek(long offset);
    // Bytes up to a zero byte or the end; the zero is consumed.
    std::string readString();
    // Bytes up to a line feed or the end, carriage returns and line feeds dropped, at most 2059
    // characters (a longer line goes on in the next call).
    std::string readLine();
    // The string and its terminating zero.
    void writeString(const std::string& s);

  private:
    bool readBytes(unsigned char* out, std::size_t n);  // fills n bytes, zeros past the end
    void writeBytes(const unsigned char* in, std::size_t n);
    int getc();  // next byte or -1 at the end

    Mode mode_ = kClosed;
    std::FILE* file_ = nullptr;
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    bool external_ = false;
    bool failed_ = false;
    bool writeFailed_ = false;
    std::vector<unsigned char> owned_;  // the archive member in memory mode
};
