// tork-pictures: takes and compares the reference pictures that prove a change to how things are
// drawn leaves what is drawn as it was. `rows` runs the show program at each timeline row,
// `bench` runs the benchmark with its screenshots, `save` does both into the repository's
// reference folders, `compare` prints the difference table of two folders and fails on a
// picture beyond the tolerance. Every picture it writes is PNG at the best compression. Bench
// pictures compare only between runs of all cases: the cases after the show's case read the
// show's clock and random numbers.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "tools/pictures/PictureCompare.h"

namespace fs = std::filesystem;

namespace {

std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

fs::path binFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : exe.parent_path();
}

int run(const std::string& command) {
    const int status = std::system(command.c_str());
    if (status == -1) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Re-encodes every PNG of `folder` at the best compression; false if one cannot be rewritten.
bool recompress(const fs::path& folder) {
    bool ok = true;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().extension() != ".png") continue;
        std::string error;
        const Picture picture = readPicture(entry.path().string(), &error);
        if (picture.empty() || !writePictureBest(entry.path().string(), picture, &error)) {
            std::fprintf(stderr, "%s: %s\n", entry.path().c_str(), error.c_str());
            ok = false;
        }
    }
    return ok;
}

// Benchmark cases whose picture depends on thread timing, kept out of the saved references: the
// zoom of FractalZoom moves on for as long as its image sets take to load on the loader thread,
// and its "sets loading" case asks for the next set whenever the previous one happens to be in.
const char* const kTimingDependentPictures[] = {"fractalzoom.png", "fractalzoom_sets_loading.png"};

struct Programs {
    std::string tork = (binFolder() / "tork").string();
    std::string bench = (binFolder() / "tork-bench").string();
    std::string data = (binFolder().parent_path() / "runtime").string();
};

// The pictures of the timeline rows whose names match `only`, written into `out`.
int takeRows(const Programs& p, const std::string& out, const std::string& only) {
    fs::create_directories(out);
    const std::regex select(only);
    int failures = 0;
    for (const ShowRow& row : showRows()) {
        if (!std::regex_search(row.name, select)) continue;
        const std::string png = out + "/" + row.name + ".png";
        const std::string command = quoted(p.tork) + " --data " + quoted(p.data) +
                                    " --windowed --start-at " + std::to_string(row.startMs) +
                                    " --fixed-step " + std::to_string(kRowStepMs) + " --frames " +
                                    std::to_string(kRowFrames) + " --screenshot " + quoted(png);
        std::fprintf(stderr, "%s\n", row.name.c_str());
        if (run(command) != 0) {
            std::fprintf(stderr, "%s: the show run failed\n", row.name.c_str());
            ++failures;
        }
    }
    if (!recompress(out)) ++failures;
    return failures == 0 ? 0 : 1;
}

// The benchmark's cases matching `filter`, each case's picture after its last frame in `out`.
int takeBench(const Programs& p, const std::string& out, int frames, const std::string& filter) {
    fs::create_directories(out);
    const std::string command = quoted(p.bench) + " --data " + quoted(p.data) + " --frames " +
                                std::to_string(frames) + " --filter " + quoted(filter) +
                                " --screenshots " + quoted(fs::absolute(out).string());
    const int status = run(command);
    if (status != 0) std::fprintf(stderr, "tork-bench failed (status %d)\n", status);
    return recompress(out) && status == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    CLI::App cli{"tork-pictures: reference pictures of the show rows and benchmark cases"};
    cli.require_subcommand(1);
    Programs programs;
    cli.add_option("--tork", programs.tork, "the show program");
    cli.add_option("--bench", programs.bench, "the benchmark program");
    cli.add_option("--data", programs.data, "runtime folder (data/, shaders/, presets/)");

    std::string out, only = ".*", filter = ".*";
    int frames = 20;
    CLI::App* rows = cli.add_subcommand("rows", "picture of each timeline row into OUT");
    rows->add_option("out", out, "folder for the pictures")->required();
    rows->add_option("--only", only, "regular expression selecting rows by picture name");

    CLI::App* bench = cli.add_subcommand("bench", "picture of each benchmark case into OUT");
    bench->add_option("out", out, "folder for the pictures")->required();
    bench->add_option("--frames", frames, "timed frames per case before its picture")
        ->check(CLI::PositiveNumber);
    bench->add_option("--filter", filter, "regular expression selecting cases by name");

    std::string fixtures = std::string(TORK_SOURCE_DIR) + "/tests/fixtures/pictures";
    bool saveBench = true;
    CLI::App* save = cli.add_subcommand(
        "save", "the rows into FIXTURES/rows and the benchmark cases into FIXTURES/bench");
    save->add_option("--fixtures", fixtures, "reference folder");
    save->add_option("--frames", frames, "timed frames per benchmark case")
        ->check(CLI::PositiveNumber);
    save->add_flag("!--no-bench", saveBench, "the rows only");

    std::string reference, candidate;
    PictureTolerance tolerance;
    bool fused = false, visual = false;
    CLI::App* compare = cli.add_subcommand(
        "compare", "difference table of two folders; exit status 1 beyond the tolerance");
    compare->add_option("reference", reference, "folder of reference pictures")->required();
    compare->add_option("candidate", candidate, "folder of new pictures")->required();
    compare->add_option("--max-diff", tolerance.largest,
                        "largest difference of a channel allowed (levels; 0: exact)");
    compare->add_option("--max-mean", tolerance.mean, "mean difference allowed (levels)");
    compare->add_flag("--fused", fused,
                      "the tolerance of fused draws (largest 6, mean 0.5 levels)");
    compare->add_flag("--visual", visual,
                      "the tolerance of faster forms (mean 1.0 level, at most 0.5 % of pixels "
                      "off by more than 8)");
    CLI11_PARSE(cli, argc, argv);

    if (*rows) return takeRows(programs, out, only);
    if (*bench) return takeBench(programs, out, frames, filter);
    if (*save) {
        int status = takeRows(programs, fixtures + "/rows", ".*");
        if (saveBench) {
            status |= takeBench(programs, fixtures + "/bench", frames, ".*");
            for (const char* name : kTimingDependentPictures) {
                std::error_code ec;
                fs::remove(fixtures + "/bench/" + name, ec);
            }
        }
        return status;
    }
    if (fused) tolerance = kFusedDrawTolerance;
    if (visual) tolerance = kVisualTolerance;
    if (!fs::is_directory(reference) || !fs::is_directory(candidate)) {
        std::fprintf(stderr, "compare needs two folders\n");
        return 2;
    }
    const std::vector<FolderEntry> entries = compareFolders(reference, candidate, tolerance);
    std::fputs(formatTable(entries, tolerance).c_str(), stdout);
    for (const FolderEntry& e : entries) {
        if (!e.ok) return 1;
    }
    return 0;
}
