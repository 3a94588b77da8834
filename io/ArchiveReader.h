// Reader of the data archive ("blow.job"): an AES-256 encrypted ZIP file. Finds one member by
// name and returns it whole, checked. No GL. Each call opens its own handle on the archive, so
// calls from different threads do not share state.
#pragma once

#include <string>
#include <vector>

// The name a member is looked up by: every '/' and '\' replaced by '_', letters upper case.
// A member matches a request when both flatten to the same name, so "PRESET_0.PRL" matches
// "preset_0.prl", and a member stored as "sub/x.ob3" matches only "sub_x.ob3" (or "sub/x.ob3").
std::string flattenMemberName(const std::string& name);

// Reads the first member of the archive at `archivePath` whose flattened name equals that of
// `baseName`, decrypting it with `password`, into `out`. Its CRC-32 (or, for small members, the
// encryption's authentication code) is verified. Returns false and leaves `out` empty when the
// archive is missing or unreadable, no member matches, the password is wrong or the data is
// damaged. With a password, a member stored without encryption is refused too (the data archive
// is always encrypted). Sizes in the archive's directory are not trusted: a member can be no
// larger than the archive file allows, and memory grows only with the bytes actually unpacked.
// Writes nothing anywhere; the password never leaves this function.
// With `problem`, a failure that is more than "no such member" (an archive that exists but is
// no readable archive, a wrong password for a member, a damaged member) is described there in
// one line for the user, naming the archive and member, never the password; otherwise it is
// left empty.
bool extractArchiveMember(const std::string& archivePath, const std::string& baseName,
                          const std::string& password, std::vector<unsigned char>& out,
                          std::string* problem = nullptr);
