// Writing a whole file safely: the bytes go to a temporary file next to the target, which is
// renamed over the target only when every byte was written, so a failed write keeps the
// previous good copy. Used by the picture writer and the data generator; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Creates the folders leading to `path` (nothing if there are none). False on failure.
bool makeParentFolders(const std::string& path);

// Writes `size` bytes to `path` through "<path>.tmp" and a rename. False on any failure, with
// the reason on standard error; the temporary file is removed then.
bool writeFileAtomically(const std::string& path, const void* data, size_t size);
inline bool writeFileAtomically(const std::string& path, const std::vector<unsigned char>& bytes) {
    return writeFileAtomically(path, bytes.data(), bytes.size());
}
inline bool writeFileAtomically(const std::string& path, const std::string& text) {
    return writeFileAtomically(path, text.data(), text.size());
}

// writeFileAtomically of what an encoder made: when `encoded` is false nothing is written and
// "<path>: <error>" goes to standard error. False then or when the write fails.
bool writeEncoded(const std::string& path, bool encoded, const void* data, size_t size,
                  const std::string& error);
inline bool writeEncoded(const std::string& path, bool encoded,
                         const std::vector<unsigned char>& bytes, const std::string& error) {
    return writeEncoded(path, encoded, bytes.data(), bytes.size(), error);
}
inline bool writeEncoded(const std::string& path, bool encoded, const std::string& text,
                         const std::string& error) {
    return writeEncoded(path, encoded, text.data(), text.size(), error);
}

// Why `path` could not be read, in a few words for a message: "no such file", "it is a folder"
// or "it is damaged or cannot be read".
std::string readProblem(const std::string& path);
// Why the last write of this thread failed, from errno ("No space left on device"); "the write
// failed" when the system gave no reason.
std::string writeProblem();
