// tork-pack: builds the encrypted data archive from a list of files.
//   tork-pack OUT --password-file FILE INPUT...
// The password comes from FILE (first line "password=<value>", the format of archive.cfg) or,
// without --password-file, from the environment variable TORK_ARCHIVE_PASSWORD; it is never
// taken from the command line, so it does not show in process lists.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "io/ArchiveSettings.h"
#include "tools/pack/Packer.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: tork-pack OUT --password-file FILE INPUT...\n"
                 "Stores each INPUT under its file name, AES-256 encrypted, in the archive OUT.\n"
                 "FILE's first line is \"password=<value>\"; without --password-file the password\n"
                 "is read from the environment variable %s.\n",
                 kArchivePasswordVariable);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out, passwordFile;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--password-file")) {
            if (i + 1 >= argc) return usage();
            passwordFile = argv[++i];
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            return usage();
        } else if (out.empty()) {
            out = argv[i];
        } else {
            inputs.push_back(argv[i]);
        }
    }
    if (out.empty() || inputs.empty()) return usage();
    std::string password;
    if (!passwordFile.empty()) {
        if (!readArchiveConfig(passwordFile, password)) {
            std::fprintf(stderr, "tork-pack: %s: cannot read a line \"password=<value>\"\n",
                         passwordFile.c_str());
            return 1;
        }
    } else if (const char* value = std::getenv(kArchivePasswordVariable)) {
        password = value;
    }
    std::string error;
    if (!packArchive(out, password, inputs, error)) {
        std::fprintf(stderr, "tork-pack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
