// Building the data archive: every input file is stored under its base name, deflated and
// encrypted with AES-256, in a ZIP file that the archive reader (io/ArchiveReader.h) reads.
// Used by the tork-pack tool and its tests; one thread.
#pragma once

#include <string>
#include <vector>

// The member name of an input file: the part of its path after the last '/' or '\'.
std::string memberNameOf(const std::string& path);

// Writes the archive to "<outPath>.tmp" and renames it to `outPath` when complete, so a failed
// run keeps the previous archive. Refuses (false, reason in `error`) an empty password, no input
// files, an unreadable input, and two inputs whose member names differ only in letter case or
// not at all (the reader could only ever find one of them).
bool packArchive(const std::string& outPath, const std::string& password,
                 const std::vector<std::string>& files, std::string& error);
