// Shared helpers of the engine tests.
#include "tests/engine/EngineTestSupport.h"

#include <fstream>
#include <iterator>

std::vector<unsigned char> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives the same empty vector as an empty file.
    if (!in) return {};
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>());
}

std::string fixturePath(const std::string& name) {
    // The fixture root comes from the TORK_FIXTURES_DIR macro and is joined with forward slashes.
    return std::string(TORK_FIXTURES_DIR) + "/engine/" + name;
}
