// prl: prints a preset file (.prl layer set, .prs effect preset) as readable text and builds the
// file back from such text. Command-line tool, single-threaded.
//
//   prl dump FILE          prints FILE as text on standard output
//   prl compile TEXT OUT   builds OUT from the text file TEXT (OUT is replaced only on success)
//
// The text format, one statement per line; '#' starts a comment, "..." quotes a word:
//
//   layer [N]              starts the next layer record (N is informational). A .prl text holds
//                          four layers (the side's layers, lowest first), a .prs text one.
//   effect I | none        the effect index stored (default none). The name `dump` writes after
//                          it is a comment: only the index counts. "none" (-1) stores no slots.
//   mute 0|1               the mute byte (default 0)
//   selected K             the block's selected slot, -1 for none (default -1); stored in every
//                          slot record
//   slot K field value ... slot K (0..19) of the shown effect's block; fields, in any order:
//       pool1 B            switch byte (default 0)
//       ctr S              source: a display name ("sin3", "\"joy a1\"", "time"), a number, or
//                          none (-1). Default none, except slot 10, which follows "time" (0) as
//                          in a fresh block
//       choice I, count I  integers (default 0)
//       slider1 F, slider2 F   (default 1)
//       double1 F, double2 F   (default 0; double2 is the slot's clock: its phase)
//       smooth B, square B, flip B   shaping flags (default 0)
//       reserved0 I (default 0), reserved1 F (default 0), reserved2 F (default 1)
//       selected K         this slot record's own copy of `selected` (only where it differs)
//                          Slots left out of the text take these defaults.
//   trailing hh hh ...     bytes stored after the last record (damaged or padded files)
//
// Floats are single precision: a decimal (0.25, 1e-3, inf) or an exact bit pattern
// (bits:7fc00000). `dump` prints every stored field, each float in the fewest digits that read
// back to the same bits, so `compile` of a dump gives the same bytes. A file shorter than its
// records is printed as the engine reads it (missing bytes as 0), and compiling that text gives
// the full-length file; dump says so in a comment at the top.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/PresetRecords.h"
#include "io/DataFile.h"
#include "tools/prl/PrlText.h"

namespace {

// The whole regular file at `path`; false for a missing file, a folder or a read error (a folder
// opens as a stream of no bytes, which would dump as an empty preset).
bool readWholeFile(const std::string& path, std::string& contents) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    contents = buffer.str();
    return !in.bad();
}

int dumpFile(const std::string& path) {
    std::string contents;
    if (!readWholeFile(path, contents)) {
        std::fprintf(stderr, "prl: cannot read %s\n", path.c_str());
        return 1;
    }
    const std::vector<unsigned char> bytes(contents.begin(), contents.end());
    std::cout << dumpPresetText(bytes, layersForFileName(path), path);
    return 0;
}

int compileFile(const std::string& textPath, const std::string& outPath) {
    std::string text;
    if (!readWholeFile(textPath, text)) {
        std::fprintf(stderr, "prl: cannot read %s\n", textPath.c_str());
        return 1;
    }
    std::vector<unsigned char> bytes;
    std::string error;
    if (!compilePresetText(text, layersForFileName(outPath), textPath, bytes, error)) {
        std::fprintf(stderr, "prl: %s\n", error.c_str());
        return 1;
    }
    const bool written = writeFileSafely(outPath, [&](DataFile& file) {
        file.write(bytes.data(), bytes.size());
        return !file.writeFailed();
    });
    if (!written) {
        std::fprintf(stderr, "prl: cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Prints preset files (.prl, .prs) as text and builds them from text"};
    app.require_subcommand(1);

    std::string file;
    CLI::App* dump = app.add_subcommand("dump", "print FILE as text on standard output");
    dump->add_option("FILE", file, "a .prl or .prs file")->required();

    std::string text, out;
    CLI::App* compile = app.add_subcommand("compile", "build OUT from the text file TEXT");
    compile->add_option("TEXT", text, "the text")->required();
    compile->add_option("OUT", out, "the .prl or .prs file to write")->required();

    CLI11_PARSE(app, argc, argv);
    if (*dump) return dumpFile(file);
    return compileFile(text, out);
}
