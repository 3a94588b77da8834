// Helpers of the archive tests: a scratch folder per test and a writer of encrypted ZIP files
// with members stored under any name (the packer only ever stores base names).
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// A fresh, empty folder for one test, removed when the object goes away.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    const std::filesystem::path& path() const { return root; }
    std::string file(const std::string& name) const { return (root / name).string(); }

  private:
    std::filesystem::path root;
};

using Bytes = std::vector<unsigned char>;

Bytes bytesOf(const std::string& text);
Bytes readFile(const std::string& path);
void writeFile(const std::string& path, const Bytes& bytes);

// Writes an archive whose members are (stored name, contents), each AES-256 encrypted with
// `password` (or stored plainly when `password` is empty). False on a libzip error.
bool writeTestArchive(const std::string& path, const std::string& password,
                      const std::vector<std::pair<std::string, Bytes>>& members);

// Offset and length of a member's stored (encrypted) data inside the archive file, read from
// its local header; false when the member is not found.
bool memberDataRange(const std::string& archivePath, const std::string& storedName, size_t& offset,
                     size_t& length);
