// The prl text form: exact round trips of hand-made and damaged files, what a terse hand-written
// text means to the engine, and the errors a bad text gives.
#include <cstdlib>
#include <fstream>

#include "engine/Layer.h"
#include "engine/PresetRecords.h"
#include "io/DataFile.h"
#include "tests/engine/EngineTestSupport.h"
#include "tools/prl/PrlText.h"

namespace {

// Compiles text for a file with the given layer count under the name "test", which error messages
// use as their prefix (as in "test:3:"). A failed compile fails the test and prints the error.
std::vector<unsigned char> compileOrFail(const std::string& text, int layers) {
    std::vector<unsigned char> bytes;
    std::string error;
    EXPECT_TRUE(compilePresetText(text, layers, "test", bytes, error)) << error;
    return bytes;
}

}  // namespace

TEST(PrlText, DumpThenCompileGivesTheSameBytes) {
    for (const char* name : {"handmade_set.prl", "invalid_effect.prl", "mixed_selected.prs"}) {
        SCOPED_TRACE(name);
        const std::vector<unsigned char> bytes = readBytes(fixturePath(name));
        ASSERT_FALSE(bytes.empty());
        // Each fixture, the damaged ones included, is dumped to text and compiled back, and the
        // result must match the file byte for byte. The layer count both steps use is derived from
        // the file's name.
        const int layers = layersForFileName(name);
        const std::string text = dumpPresetText(bytes, layers, name);
        EXPECT_EQ(compileOrFail(text, layers), bytes) << text;
    }
}

TEST(PrlText, TrailingBytesAndOddFloatsSurvive) {
    std::vector<unsigned char> bytes = readBytes(fixturePath("mixed_selected.prs"));
    // Two bytes past the last record are kept as a "trailing" line in hex and written back by the
    // compile, so the file's length survives the round trip.
    bytes.push_back(0x00);
    bytes.push_back(0xAB);
    const std::string text = dumpPresetText(bytes, 1, "padded.prs");
    EXPECT_NE(text.find("trailing 00 ab"), std::string::npos);
    EXPECT_EQ(compileOrFail(text, 1), bytes);

    // The hand-made set holds a NaN with a payload, -0 and infinity.
    const std::string set = dumpPresetText(readBytes(fixturePath("handmade_set.prl")), 4, "set");
    // Floats that have no exact decimal form, such as a NaN with a payload, are dumped as raw
    // bits, while -0 and inf print by name. Effect and ctr values get readable names, quoted when
    // the name holds a space.
    EXPECT_NE(set.find("bits:7fc00001"), std::string::npos);
    EXPECT_NE(set.find("slider1 -0 "), std::string::npos) << set;
    EXPECT_NE(set.find("slider2 inf "), std::string::npos);
    EXPECT_NE(set.find("effect 4  # Slideshow"), std::string::npos);
    EXPECT_NE(set.find("ctr sin3 "), std::string::npos);
    EXPECT_NE(set.find("ctr \"wac x\" "), std::string::npos);
}

TEST(PrlText, ShortFileDumpsAsTheEngineReadsItAndCompilesFullLength) {
    const std::vector<unsigned char> bytes = readBytes(fixturePath("short_preset.prs"));
    ASSERT_EQ(bytes.size(), 500u);
    const std::string text = dumpPresetText(bytes, 1, "short_preset.prs");
    // The dump notes that the file is shorter than its records. Compiling then writes all 965
    // bytes: the first 500 equal the file and the rest are zero, which is what the engine reads
    // from the short file.
    EXPECT_NE(text.find("shorter than its records"), std::string::npos);
    const std::vector<unsigned char> full = compileOrFail(text, 1);
    ASSERT_EQ(full.size(), size_t(kLayerRecordSize));
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), full.begin()));
    EXPECT_TRUE(
        std::all_of(full.begin() + 500, full.end(), [](unsigned char b) { return b == 0; }));
}

TEST(PrlText, HandWrittenTextLoadsAsMeant) {
    // A terse text may leave out the layer number, any field and whole slots. Each "layer" line
    // starts the next layer in order, and "#" starts a comment.
    const std::string text = R"(# left side, terse
layer 0
  effect 3       # PostLayer
  selected 11
  slot 3 pool1 1
  slot 11 pool1 1 ctr "joy a1" slider1 0.25
  slot 12 ctr sin3 double2 1500
layer
  effect none
  mute 1
layer
layer
  effect 1
  slot 10 slider2 2
)";
    const std::vector<unsigned char> bytes = compileOrFail(text, 4);
    // Layers 0 and 3 name an effect and get full records; layers 1 and 2 have none and get the
    // 5-byte empty record.
    ASSERT_EQ(bytes.size(), size_t(2 * kLayerRecordSize + 2 * kEmptyLayerRecordSize));

    TestEngine engine(4);
    Layer layers[4];
    std::vector<unsigned char> copy = bytes;
    DataFile file(copy.size(), copy.data());
    for (Layer& layer : layers) ASSERT_TRUE(loadLayer(layer, file));

    const ParamBlock& b = layers[0].blocks[3];
    const ParamBlock fresh;
    EXPECT_EQ(layers[0].effectIndex, 3);
    EXPECT_EQ(b.selected, 11);
    EXPECT_EQ(b.slots[3].pool1, 1);
    // ctr takes names as well as numbers: "joy a1" compiles to 6 and sin3 to 130. slider2, not
    // given for slot 11, keeps the fresh value 1.0.
    EXPECT_EQ(b.slots[11].ctr, 6);
    EXPECT_EQ(b.slots[11].slider1, 0.25);
    EXPECT_EQ(b.slots[11].slider2, 1.0);
    EXPECT_EQ(b.slots[12].ctr, 130);
    EXPECT_EQ(b.slots[12].double2, 1500);
    // Slots the text leaves out hold a fresh block's values; slot 10 follows "time".
    for (int k : {0, 5, 10, 19}) {
        EXPECT_EQ(b.slots[k].ctr, fresh.slots[k].ctr) << "slot " << k;
        EXPECT_EQ(b.slots[k].slider1, 1.0);
        EXPECT_EQ(b.slots[k].reserved2, 1.0);
        EXPECT_EQ(b.slots[k].pool1, 0);
    }
    EXPECT_EQ(layers[1].effectIndex, -1);
    EXPECT_TRUE(layers[1].mute);
    EXPECT_EQ(layers[2].effectIndex, -1);
    EXPECT_EQ(layers[3].blocks[1].slots[10].ctr, kSourceTime);
    EXPECT_EQ(layers[3].blocks[1].slots[10].slider2, 2.0);
    // Layer 3 names no selected slot, so it reads back as -1.
    EXPECT_EQ(layers[3].blocks[1].selected, -1);
}

TEST(PrlText, AByteOrderMarkAtTheStartIsSkipped) {
    const std::string text = "layer 0\n  effect 3\n  slot 11 slider1 0.25\n";
    const std::vector<unsigned char> plain = compileOrFail(text, 1);
    ASSERT_FALSE(plain.empty());
    // The UTF-8 byte order mark is dropped only when it is the first three bytes, and the result
    // equals the plain text's.
    EXPECT_EQ(compileOrFail("\xEF\xBB\xBF" + text, 1), plain);
    // Only at the very start: anywhere else the bytes are an error as before.
    std::vector<unsigned char> bytes;
    std::string error;
    EXPECT_FALSE(compilePresetText(text + "\xEF\xBB\xBF\n", 1, "test", bytes, error));
}

TEST(PrlText, BadTextsGiveTheLineAndTheFault) {
    const struct {
        const char* text;
        int layers;
        const char* expected;
    } cases[] = {
        {"layer\n  effect 1\n  slot 20 pool1 1\n", 1, "test:3: slot needs a number 0..19"},
        {"layer\n  effect 1\n  slot 2 ctr nosuch\n", 1, "test:3: bad value \"nosuch\" for ctr"},
        {"layer\n  effect 1\n  slot 2 pool1 1\n  slot 2 choice 3\n", 1,
         "test:4: slot 2 given twice"},
        {"layer\n  effect 1\n  slot 2 pool1\n", 1, "test:3: slot fields come in pairs"},
        {"layer\n  effect 1\n  slot 2 volume 3\n", 1, "test:3: unknown slot field"},
        {"layer\n  effect one\n", 1, "test:2: bad effect index"},
        {"layer\n  mute 256\n", 1, "test:2: mute takes 0 or 1"},
        {"effect 1\n", 1, "test:1: \"effect\" outside a layer"},
        {"layer\n  colour red\n", 1, "test:2: unknown keyword"},
        {"layer\n  slot 4 pool1 1\n", 1, "test:1: layer has slots but no effect"},
        {"layer\nlayer\n", 4, "the text holds 2 layers; this file needs 4"},
        {"layer\n  effect 1\n  slot 2 ctr \"joy a1\n", 1, "test:3: unterminated quote"},
    };
    // Each error carries the name and the line where it was found, "test:N:", except the
    // layer-count mismatch, which concerns the whole text. A layer with slots but no effect is
    // reported at its own "layer" line.
    for (const auto& c : cases) {
        std::vector<unsigned char> bytes;
        std::string error;
        EXPECT_FALSE(compilePresetText(c.text, c.layers, "test", bytes, error)) << c.text;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

TEST(PrlTool, CommandLineRoundTrip) {
    ScratchFolder folder;
    const std::string prl = PRL_EXECUTABLE;
    const std::string source = fixturePath("handmade_set.prl");
    // The tool runs through the shell, and std::system returns 0 only when the command succeeds,
    // so each failure is checked as a nonzero value. Dump followed by compile must rebuild the
    // fixture exactly.
    ASSERT_EQ(std::system((prl + " dump '" + source + "' > set.txt").c_str()), 0);
    ASSERT_EQ(std::system((prl + " compile set.txt out.prl").c_str()), 0);
    EXPECT_EQ(readBytes("out.prl"), readBytes(source));

    // A folder is not a preset: dumping one fails instead of printing an empty file.
    EXPECT_NE(std::system((prl + " dump . > folder.txt 2> err.txt").c_str()), 0);

    // A bad text leaves the earlier output in place and fails.
    std::ofstream("bad.txt") << "layer\n  effect 1\n  slot 99\n";
    EXPECT_NE(std::system((prl + " compile bad.txt out.prl 2> err.txt").c_str()), 0);
    // out.prl must still hold the bytes from the earlier successful compile.
    EXPECT_EQ(readBytes("out.prl"), readBytes(source));
}
