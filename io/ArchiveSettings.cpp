// The archive password setting (see ArchiveSettings.h).
#include "io/ArchiveSettings.h"

#include <cstdlib>
#include <fstream>

// Only the first line is read. "password=" with nothing after it succeeds with an empty password,
// and a line such as "password=abc\r" from a CRLF file gives "abc".
bool readArchiveConfig(const std::string& path, std::string& password) {
    password.clear();
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::string line;
    if (!std::getline(file, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string key = "password=";
    if (line.compare(0, key.size(), key) != 0) return false;
    password = line.substr(key.size());
    return true;
}

std::string archivePassword() {
    // A variable set to an empty value still wins, so the configuration file is then never
    // consulted.
    if (const char* value = std::getenv(kArchivePasswordVariable)) return value;
    std::string password;
    if (readArchiveConfig(kArchiveConfigFile, password)) return password;
    return {};
}
