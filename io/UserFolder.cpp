// The user folder and the paths of saved work in it (see UserFolder.h).
#include "io/UserFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {
// A function-local static that stays empty until setUserFolder is called.
std::string& folderSetting() {
    static std::string folder;
    return folder;
}

// An empty path counts as not relative here, so both savedWork functions hand it back unchanged.
bool isRelative(const std::string& path) {
    return !path.empty() && fs::path(path).is_relative();
}
}  // namespace

void setUserFolder(const std::string& folder) {
    folderSetting() = folder;
}

const std::string& userFolder() {
    return folderSetting();
}

std::string defaultUserFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored. With HOME=/home/a the result is
    // "/home/a/.local/share/tork", and with neither variable usable it is empty.
    if (data != nullptr && fs::path(data).is_absolute()) return (fs::path(data) / "tork").string();
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return (fs::path(home) / ".local" / "share" / "tork").string();
    }
    return "";
}

std::string savedWorkReadPath(const std::string& relative) {
    const std::string& folder = userFolder();
    // The user folder's copy is used only when a regular file exists there; otherwise, or on a
    // filesystem error, the relative path is used as given.
    if (folder.empty() || !isRelative(relative)) return relative;
    const fs::path own = fs::path(folder) / relative;
    std::error_code error;
    return fs::is_regular_file(own, error) ? own.string() : relative;
}

std::string savedWorkWritePath(const std::string& relative) {
    const std::string& folder = userFolder();
    if (folder.empty() || !isRelative(relative)) return relative;
    const fs::path own = fs::path(folder) / relative;
    std::error_code error;
    // The folders are made so the caller can open the file at once; a failure to make them is not
    // reported here.
    fs::create_directories(own.parent_path(), error);
    return own.string();
}
