// The generator's file writers, read back by the engine's own readers: ".ob3" and ".lwd" through
// the mesh parsers, PNG and JPEG through the picture decoders, and ribbon drawings through a
// reader of their text format. Also what each writer refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "io/FileWrite.h"
#include "gfx/ImageDecode.h"
#include "gfx/Ob3Parse.h"
#include "tools/gen/ImageWriters.h"
#include "tools/gen/LwdWriter.h"
#include "tools/gen/Meshes.h"
#include "tools/gen/Ob3Writer.h"
#include "tools/gen/RibbonWriter.h"

namespace {

// Each call creates the shared folder "tork-data-tests" under the system temp directory if needed,
// then prefixes the file name with the running test's name so that tests using the same name do
// not overwrite each other. It must be called from inside a test, because current_test_info() is
// dereferenced.
std::string scratchFile(const std::string& name) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "tork-data-tests";
    std::filesystem::create_directories(dir);
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    return (dir / (std::string(info->name()) + "-" + name)).string();
}

// A square pyramid with texture values that hit the format's edges (t = 1 stores b = 0,
// t = 0 stores b = 256, negative and large s).
GenMesh pyramid() {
    GenMesh m;
    // All coordinates are whole numbers, so the writer's rounding leaves them unchanged: four base
    // corners at y 0 and an apex at y 150.
    m.vertices = {{-100, 0, -100}, {100, 0, -100}, {100, 0, 100}, {-100, 0, 100}, {0, 150, 0}};
    // Each face lists three vertex indices, then s0, t0, s1, t1, s2, t2. Face 1 carries s0 = -2.5
    // and s1 = 3.75, which lie outside 0..1.
    m.faces = {
        {0, 1, 4, 0, 1, 1, 0, 0.5f, 0.5f}, {1, 2, 4, -2.5f, 0.25f, 3.75f, 1, 0.5f, 0},
        {2, 3, 4, 0, 0, 1, 0, 0.5f, 1},    {3, 0, 4, 0.125f, 0.875f, 0.25f, 0.75f, 0.5f, 0.5f},
        {0, 2, 1, 0, 0, 1, 1, 1, 0},       {0, 3, 2, 0, 0, 0, 1, 1, 1}};
    return m;
}

TEST(WriterRoundTrip, Ob3ReadsBackThroughTheEngineParser) {
    // Each mesh is encoded, checked for its exact byte size, parsed back and compared field by
    // field.
    for (const GenMesh& mesh : {pyramid(), buildArrow(), buildBox()}) {
        std::vector<unsigned char> bytes;
        std::string error;
        ASSERT_TRUE(encodeOb3(mesh, bytes, error)) << error;
        // The size is 4 header bytes, plus 6 per vertex (three 16-bit coordinates), plus 20 per
        // face. For the pyramid this is 4 + 5 × 6 + 6 × 20 = 154.
        ASSERT_EQ(bytes.size(), 4 + 6 * mesh.vertices.size() + 20 * mesh.faces.size());
        ParsedMesh parsed;
        ASSERT_TRUE(parseOb3(bytes.data(), bytes.size(), parsed, error)) << error;
        ASSERT_EQ(parsed.vertexCount, static_cast<int>(mesh.vertices.size()));
        ASSERT_EQ(parsed.faces.size(), mesh.faces.size());
        EXPECT_EQ(parsed.droppedFaces, 0);
        // The parser may give a static mesh no frame or a single frame, and either is accepted.
        // The format carries no colours.
        EXPECT_TRUE(parsed.frames.empty() || parsed.frames.size() == 1);
        EXPECT_TRUE(parsed.colours.empty());
        for (size_t i = 0; i < mesh.vertices.size(); ++i) {
            // Coordinates are stored as integers, so the expected values are the rounded inputs.
            EXPECT_EQ(parsed.positions[3 * i], std::round(mesh.vertices[i].x));
            EXPECT_EQ(parsed.positions[3 * i + 1], std::round(mesh.vertices[i].y));
            EXPECT_EQ(parsed.positions[3 * i + 2], std::round(mesh.vertices[i].z));
        }
        for (size_t f = 0; f < mesh.faces.size(); ++f) {
            const GenFace& a = mesh.faces[f];
            const MeshFace& b = parsed.faces[f];
            EXPECT_EQ(b.i0, a.i0);
            EXPECT_EQ(b.i1, a.i1);
            EXPECT_EQ(b.i2, a.i2);
            const float want[6] = {a.s0, a.t0, a.s1, a.t1, a.s2, a.t2};
            const float got[6] = {b.s0, b.t0, b.s1, b.t1, b.s2, b.t2};
            // Texture values are stored in steps of 1/256 (200 becomes 51200), so a correctly
            // rounded value is off by at most half a step.
            for (int k = 0; k < 6; ++k) EXPECT_NEAR(got[k], want[k], 0.5f / 256) << "face " << f;
        }
    }
}

TEST(WriterRoundTrip, Ob3WriterRefusesWhatTheFormatCannotHold) {
    struct Case {
        const char* what;
        GenMesh mesh;
    };
    GenMesh farVertex = pyramid();
    // Coordinates are signed (the -100 corners round-trip), so 40000 is above the largest value,
    // 32767.
    farVertex.vertices[4].y = 40000;
    GenMesh badIndex = pyramid();
    // With five vertices the valid indices are 0..4.
    badIndex.faces[2].i1 = 5;
    GenMesh negativeIndex = pyramid();
    negativeIndex.faces[0].i0 = -1;
    GenMesh badTexture = pyramid();
    badTexture.faces[1].s0 = 200;  // 51200 does not fit 16 bits
    GenMesh notANumber = pyramid();
    notANumber.vertices[0].x = std::numeric_limits<float>::quiet_NaN();
    GenMesh tooMany;
    // This mesh has no faces, so only the vertex count itself is refused.
    tooMany.vertices.resize(65536);
    const Case cases[] = {
        {"coordinate beyond 16 bits", farVertex}, {"index past the vertices", badIndex},
        {"negative index", negativeIndex},        {"texture value beyond 16 bits", badTexture},
        {"coordinate not a number", notANumber},  {"65536 vertices", tooMany}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The output starts with junk to show that a refusal empties the output rather than
        // leaving old or partial bytes in it.
        std::vector<unsigned char> bytes{1, 2, 3};
        std::string error;
        EXPECT_FALSE(encodeOb3(c.mesh, bytes, error));
        EXPECT_TRUE(bytes.empty());
        EXPECT_FALSE(error.empty());
    }
}

TEST(WriterRoundTrip, LwdReadsBackWithFramesColoursAndFlags) {
    const GenMesh base = pyramid();
    GenMorphMesh plain;
    plain.frames = {base.vertices};
    plain.faces = base.faces;
    // "full" adds four more frames, each raised by 10 × k in y, plus one colour and one uv per
    // vertex. "plain" keeps a single frame and no colours.
    GenMorphMesh full = plain;
    for (int k = 1; k < 5; ++k) {
        std::vector<GenVertex> frame = base.vertices;
        for (GenVertex& v : frame) v.y += 10.0f * k;
        full.frames.push_back(frame);
    }
    for (size_t i = 0; i < base.vertices.size(); ++i) {
        full.colours.push_back(
            {static_cast<unsigned char>(50 * i), 255, 0, static_cast<unsigned char>(255 - i)});
        full.vertexUv.push_back({0.25f * i, 1.0f});
    }
    const GenMorphMesh robot = buildRobot();
    for (const GenMorphMesh* mesh :
         std::initializer_list<const GenMorphMesh*>{&plain, &full, &robot}) {
        std::vector<unsigned char> bytes;
        std::string error;
        ASSERT_TRUE(encodeLwd(*mesh, bytes, error)) << error;
        ParsedMesh parsed;
        ASSERT_TRUE(parseLwd(bytes.data(), bytes.size(), parsed, error)) << error;
        // The vertex count is taken from frame 0, because the writer refuses frames of differing
        // length (see shortFrame below).
        const size_t vertices = mesh->frames[0].size();
        ASSERT_EQ(parsed.vertexCount, static_cast<int>(vertices));
        ASSERT_EQ(parsed.faces.size(), mesh->faces.size());
        EXPECT_EQ(parsed.droppedFaces, 0);
        ASSERT_EQ(parsed.frames.size(), mesh->frames.size());
        for (size_t k = 0; k < mesh->frames.size(); ++k)
            for (size_t i = 0; i < vertices; ++i) {
                EXPECT_EQ(parsed.frames[k][3 * i], std::round(mesh->frames[k][i].x));
                EXPECT_EQ(parsed.frames[k][3 * i + 1], std::round(mesh->frames[k][i].y));
                EXPECT_EQ(parsed.frames[k][3 * i + 2], std::round(mesh->frames[k][i].z));
            }
        for (size_t f = 0; f < mesh->faces.size(); ++f) {
            EXPECT_EQ(parsed.faces[f].i0, mesh->faces[f].i0);
            EXPECT_EQ(parsed.faces[f].i2, mesh->faces[f].i2);
            EXPECT_EQ(parsed.faces[f].s1, 0.0f);  // the format has no texture coordinates
        }
        // Colours come back as four floats per vertex scaled to 0..1. For example, 200 reads back
        // as 200 / 255.
        ASSERT_EQ(parsed.colours.size(), mesh->colours.size() * 4);
        for (size_t i = 0; i < mesh->colours.size(); ++i)
            for (int c = 0; c < 4; ++c)
                EXPECT_FLOAT_EQ(parsed.colours[4 * i + c], mesh->colours[i][c] / 255.0f);
    }
}

// Each mutated copy of a valid one-frame mesh breaks exactly one rule. The rules are: at least one
// frame, at most 64 frames, all frames equally long, indices in range, a colour list that matches
// the vertices (2 colours for 5 vertices is refused), and coordinates in 16 bits.
TEST(WriterRoundTrip, LwdWriterRefusesWhatTheFormatCannotHold) {
    const GenMesh base = pyramid();
    GenMorphMesh ok;
    ok.frames = {base.vertices};
    ok.faces = base.faces;
    GenMorphMesh noFrames = ok;
    noFrames.frames.clear();
    GenMorphMesh tooManyFrames = ok;
    tooManyFrames.frames.assign(65, base.vertices);
    GenMorphMesh shortFrame = ok;
    shortFrame.frames.push_back({base.vertices.begin(), base.vertices.end() - 1});
    GenMorphMesh badIndex = ok;
    badIndex.faces[0].i2 = 9;
    GenMorphMesh fewColours = ok;
    fewColours.colours.resize(2);
    GenMorphMesh farVertex = ok;
    farVertex.frames.push_back(base.vertices);
    // -33000 is below -32768 and sits in the second frame, so every frame is range-checked, not
    // only the first.
    farVertex.frames[1][2].z = -33000;
    for (const GenMorphMesh* mesh : std::initializer_list<const GenMorphMesh*>{
             &noFrames, &tooManyFrames, &shortFrame, &badIndex, &fewColours, &farVertex}) {
        std::vector<unsigned char> bytes;
        std::string error;
        EXPECT_FALSE(encodeLwd(*mesh, bytes, error));
        EXPECT_TRUE(bytes.empty());
    }
    std::vector<unsigned char> bytes;
    std::string error;
    GenMorphMesh sixtyFour = ok;
    sixtyFour.frames.assign(64, base.vertices);
    // 64 frames are accepted, so the frame limit lies exactly between 64 and 65.
    EXPECT_TRUE(encodeLwd(sixtyFour, bytes, error)) << error;
}

// PNG pictures come back through the engine's decoder, which widens grey to RGB, fills alpha
// with 255 and applies its gamma curve to colour samples (not to alpha).
TEST(WriterRoundTrip, PngReadsBackThroughTheEngineDecoder) {
    // This is the value the decoder should return for a stored sample s: 255 × (s / 255)^(1 /
    // 1.1), rounded. For example, s = 128 gives 0.5344 × 255 ≈ 136.
    auto gamma = [](int s) {
        return static_cast<int>(std::lround(255.0 * std::pow(s / 255.0, 1 / 1.1)));
    };
    const int w = 7, h = 5;  // odd sizes catch row-stride mistakes
    for (int channels : {1, 3, 4}) {
        SCOPED_TRACE(channels);
        std::vector<unsigned char> pixels(size_t(w) * h * channels);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<unsigned char>((i * 37 + 11) % 256);
        const std::string path = scratchFile("picture.png");
        ASSERT_TRUE(writePng(path, w, h, channels, pixels.data()));
        // The sizes start at -1, so a decoder that never sets them fails the size checks.
        int width = -1, height = -1;
        std::unique_ptr<unsigned char[]> rgba;
        decodePngRgba(path, width, height, rgba);
        ASSERT_EQ(width, w);
        ASSERT_EQ(height, h);
        for (int p = 0; p < w * h; ++p) {
            const unsigned char* src = &pixels[size_t(p) * channels];
            const unsigned char* got = &rgba[size_t(p) * 4];
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(got[c], gamma(src[channels == 1 ? 0 : c]), 1) << "pixel " << p;
            // Alpha is passed through without gamma, and is 255 when the picture has none.
            EXPECT_EQ(got[3], channels == 4 ? src[3] : 255) << "pixel " << p;
        }
    }
}

TEST(WriterRoundTrip, JpegReadsBackThroughTheEngineDecoder) {
    const int w = 48, h = 24;
    for (int channels : {1, 3}) {
        SCOPED_TRACE(channels);
        std::vector<unsigned char> pixels(size_t(w) * h * channels);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < channels; ++c)
                    pixels[(size_t(y) * w + x) * channels + c] =
                        static_cast<unsigned char>(x * 3 + c * 20 + y * 2);
        const std::string path = scratchFile("picture.jpg");
        ASSERT_TRUE(writeJpeg(path, w, h, channels, pixels.data(), 95));
        int width = 0, height = 0;
        std::unique_ptr<unsigned char[]> bgr;
        ASSERT_TRUE(decodeJpeg(path, width, height, bgr));
        ASSERT_EQ(width, w);
        ASSERT_EQ(height, h);
        // B, G, R per pixel, bottom row first.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The decoder stores rows bottom first, so source row y is decoded row h - 1 - y.
                // Channel c is found at 2 - c because of the B, G, R order.
                const unsigned char* got = &bgr[(size_t(h - 1 - y) * w + x) * 3];
                const unsigned char* src = &pixels[(size_t(y) * w + x) * channels];
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(got[2 - c], src[channels == 1 ? 0 : c], 6) << x << "," << y;
            }
    }
}

TEST(WriterRoundTrip, ImageWritersRefuseBadShapes) {
    std::vector<unsigned char> pixels(64, 0), out;
    // 0 channels is refused.
    EXPECT_FALSE(encodePng(0, 4, 3, pixels.data(), out));
    // PNG takes 1, 3 or 4 channels, so 2 channels is refused.
    EXPECT_FALSE(encodePng(4, 4, 2, pixels.data(), out));
    // JPEG refuses 4 channels.
    EXPECT_FALSE(encodeJpeg(4, 4, 4, pixels.data(), 90, out));
    // JPEG refuses quality 0.
    EXPECT_FALSE(encodeJpeg(4, 4, 3, pixels.data(), 0, out));
    // None of the refused calls wrote anything into out.
    EXPECT_TRUE(out.empty());
}

// A reader of the ribbon format as the effect reads it: count line, point-count line, then one
// line of 2n reals for each stroke of 1..511 points; lines of at most 4095 characters.
bool readRibbon(const std::string& text, RibbonDrawing& drawing) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line.size() > 4095) return false;
    // A line that is not a number makes stoi throw rather than return false.
    const int strokes = std::stoi(line);
    if (!std::getline(in, line) || line.size() > 4095) return false;
    std::vector<int> counts;
    std::istringstream countLine(line);
    for (std::string item; std::getline(countLine, item, ',');) counts.push_back(std::stoi(item));
    // The count line must list exactly as many comma-separated counts as the first line announces.
    if (static_cast<int>(counts.size()) != strokes) return false;
    // The drawing is cleared only after both header lines have been accepted.
    drawing.clear();
    for (int n : counts) {
        // A count outside 1..511 is skipped without reading a line, so such a stroke has no point
        // line and is missing from the result.
        if (n <= 0 || n >= 512) continue;
        if (!std::getline(in, line) || line.size() > 4095) return false;
        std::istringstream points(line);
        RibbonStroke stroke;
        std::string x, y;
        // Values are read as x, y pairs. An unpaired trailing value is dropped, and the size check
        // below then fails.
        while (std::getline(points, x, ',') && std::getline(points, y, ','))
            stroke.push_back({std::stof(x), std::stof(y)});
        if (static_cast<int>(stroke.size()) != n) return false;
        drawing.push_back(stroke);
    }
    return true;
}

TEST(WriterRoundTrip, RibbonDrawingReadsBack) {
    // The three strokes have 1, 200 and 511 points.
    RibbonDrawing drawing = {{{0.5f, -0.25f}}, {}, {}};
    // x runs from -0.99999 in steps of 0.01, staying inside -1..1, while y follows a sine.
    for (int i = 0; i < 200; ++i) drawing[1].push_back({-0.99999f + i * 0.01f, std::sin(i * 0.1f)});
    for (int i = 0; i < 511; ++i)
        drawing[2].push_back({0.0f, float(i % 2)});  // the most points a stroke takes
    std::string text, error;
    ASSERT_TRUE(encodeRibbon(drawing, text, error)) << error;
    RibbonDrawing back;
    ASSERT_TRUE(readRibbon(text, back));
    ASSERT_EQ(back.size(), drawing.size());
    for (size_t s = 0; s < drawing.size(); ++s) {
        ASSERT_EQ(back[s].size(), drawing[s].size());
        for (size_t i = 0; i < drawing[s].size(); ++i) {
            // The text form only has to keep each value to within 1e-4.
            EXPECT_NEAR(back[s][i][0], drawing[s][i][0], 1e-4);
            EXPECT_NEAR(back[s][i][1], drawing[s][i][1], 1e-4);
        }
    }
}

TEST(WriterRoundTrip, RibbonWriterRefusesWhatReadersCannotTake) {
    // 512 is one more point than a stroke may hold.
    RibbonStroke tooLong(512, {0.0f, 0.0f});
    RibbonStroke wide(300, {-1234.5678f, -1234.5678f});  // a 300-point line over 4095 characters
    RibbonStroke notANumber = {{0.0f, std::numeric_limits<float>::infinity()}};
    // The cases are an empty drawing, a drawing whose only stroke is empty, too many points, a
    // line too wide, and an infinite coordinate.
    const RibbonDrawing cases[] = {{}, {{}}, {tooLong}, {wide}, {notANumber}};
    for (const RibbonDrawing& drawing : cases) {
        // "stale" shows that a refusal clears the text rather than leaving its old content.
        std::string text = "stale", error;
        EXPECT_FALSE(encodeRibbon(drawing, text, error));
        EXPECT_TRUE(text.empty());
    }
}

TEST(WriterRoundTrip, FailedWriteKeepsTheFileInPlaceAndLeavesNoTemporary) {
    // The target is a folder with content: the rename over it fails, the folder stays.
    const std::string target = scratchFile("target");
    std::filesystem::remove_all(target);
    // A folder that is not empty sits at the target name, so replacing it with a file cannot
    // succeed.
    std::filesystem::create_directories(target + "/inside");
    EXPECT_FALSE(writeFileAtomically(target, std::string("new")));
    EXPECT_TRUE(std::filesystem::is_directory(target + "/inside"));
    // After the failure, no temporary file is left under the target name plus ".tmp".
    EXPECT_FALSE(std::filesystem::exists(target + ".tmp"));
    std::filesystem::remove_all(target);

    const std::string file = scratchFile("file.bin");
    ASSERT_TRUE(writeFileAtomically(file, std::string("first")));
    // The second write replaces an existing file, and only the new content remains.
    ASSERT_TRUE(writeFileAtomically(file, std::string("second")));
    std::ifstream in(file);
    // The whole file is read to show that nothing of "first" is left behind.
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "second");
}

}  // namespace
