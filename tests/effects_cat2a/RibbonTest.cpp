// RIBBON: the reader refusing damaged drawings, the curve through a stroke's points, the reveal
// of strokes and segments, the choice of drawing, pen recording, the file names against the
// generated data, and on the GL context what a viewer sees of a drawing, of its reveal and of
// missing files.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "effects/Ribbon.h"
#include "engine/InputState.h"
#include "engine/ParamBlock.h"
#include "gfx/LoaderJob.h"
#include "tests/support/TestFiles.h"

namespace {

bool parse(const std::string& text, RibbonFileData& out, std::string& error) {
    return parseRibbonFile(text.data(), text.size(), out, error);
}

// A stroke of n points around a circle of radius r, as one point line.
std::string circleLine(int n, double r) {
    std::string line;
    for (int i = 0; i < n; ++i) {
        const double a = 6.283184 * i / n;
        line += (i ? "," : "") + std::to_string(r * std::cos(a)) + "," +
                std::to_string(r * std::sin(a));
    }
    return line;
}

std::vector<RibbonVec> circle(int n, double r) {
    std::vector<RibbonVec> points;
    for (int i = 0; i < n; ++i) {
        const double a = 6.283184 * i / n;
        points.push_back({r * std::cos(a), r * std::sin(a), 0});
    }
    return points;
}

}  // namespace

TEST(RibbonReader, ReadsSoundDrawingsAndRefusesDamagedOnes) {
    struct Case {
        const char* what;
        std::string text;
        bool ok;
        size_t strokes;  // when ok: strokes read, and the points of the first one
        size_t firstPoints;
    };
    const std::string longLine(5000, '1');
    const Case cases[] = {
        {"two strokes", "2\n3,2\n0,0,1,0,1,1\n0.5,-0.5,0.25,1e-1\n", true, 2, 3},
        {"windows line ends", "1\r\n2\r\n0,0,1,1\r\n", true, 1, 2},
        {"a count outside 1..511 consumes no line", "3\n0,600,2\n1,2,3,4\n", true, 3, 0},
        {"extra numbers are ignored", "1\n1\n1,2,3,4,5\n", true, 1, 1},
        {"no strokes", "0\n", true, 0, 0},
        {"empty file", "", false, 0, 0},
        {"stroke count not a number", "x\n1\n1,2\n", false, 0, 0},
        {"negative stroke count", "-1\n", false, 0, 0},
        {"stroke count beyond the capacity", "513\n1\n", false, 0, 0},
        {"counts beyond the file", "3\n2,2\n0,0,1,1\n0,0,1,1\n", false, 0, 0},
        {"point lines missing", "2\n2,2\n0,0,1,1\n", false, 0, 0},
        {"truncated point line", "1\n3\n0,0,1,1,2\n", false, 0, 0},
        {"huge count with one line", "1\n511\n0,0\n", false, 0, 0},
        {"text among the numbers", "1\n2\n0,0,abc,1\n", false, 0, 0},
        {"not finite", "1\n1\nnan,0\n", false, 0, 0},
        {"overlong line", "1\n1\n" + longLine + ",1\n", false, 0, 0},
        {"count overflowing int", "1\n99999999999\n", false, 0, 0},
    };
    for (const Case& c : cases) {
        RibbonFileData data;
        std::string error;
        const bool ok = parse(c.text, data, error);
        EXPECT_EQ(ok, c.ok) << c.what << ": " << error;
        if (!ok) {
            EXPECT_FALSE(error.empty()) << c.what;
            EXPECT_TRUE(data.strokes.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(data.strokes.size(), c.strokes) << c.what;
        if (c.strokes > 0) {
            EXPECT_EQ(data.strokes[0].size(), c.firstPoints) << c.what;
        }
    }
    RibbonFileData data;
    std::string error;
    ASSERT_TRUE(parse("3\n0,600,2\n1,2,3,4\n", data, error));
    EXPECT_TRUE(data.strokes[1].empty());
    ASSERT_EQ(data.strokes[2].size(), 2u);  // the third stroke took the only point line
    EXPECT_EQ(data.strokes[2][1].x, 3);
    EXPECT_EQ(data.strokes[2][1].y, 4);
    EXPECT_EQ(data.strokes[2][1].z, 0);
}

TEST(RibbonReader, FileNamesMatchTheGeneratedDrawings) {
    EXPECT_EQ(ribbonFilePath(1, 2), "data/ribbonset1/ribbon2.dat");
    const std::string root = std::string(TORK_RUNTIME_DIR) + "/";
    ASSERT_TRUE(std::filesystem::exists(root + ribbonFilePath(1, 1)));
    // Every generated drawing reads soundly.
    for (int set = 1; std::filesystem::exists(root + ribbonFilePath(set, 1)); ++set) {
        for (int file = 1; std::filesystem::exists(root + ribbonFilePath(set, file)); ++file) {
            RibbonFileData data;
            std::string error;
            EXPECT_TRUE(readRibbonFile(root + ribbonFilePath(set, file), data, error)) << error;
            EXPECT_FALSE(data.strokes.empty());
        }
    }
}

TEST(RibbonCurves, TheCurvePassesThroughEveryPoint) {
    const RibbonCurve curve = buildRibbonCurve(circle(12, 1));
    for (int j = 0; j < 12; ++j) {
        const RibbonVec start = ribbonCurvePoint(curve, j, 0);
        const RibbonVec end = ribbonCurvePoint(curve, j, 1);
        const RibbonVec p0 = curve.points[j], p1 = curve.points[(j + 1) % 12];
        EXPECT_NEAR(start.x, p0.x, 1e-9);
        EXPECT_NEAR(end.x, p1.x, 1e-4);
        EXPECT_NEAR(end.y, p1.y, 1e-4);
        // Halfway it stays near the circle.
        const RibbonVec mid = ribbonCurvePoint(curve, j, 0.5);
        EXPECT_NEAR(std::hypot(mid.x, mid.y), 1, 0.02);
    }
}

TEST(RibbonReveal, StrokesShowFromTheLastSegmentBackAndNeverTheirEnds) {
    const int n = 20;
    const RibbonCurve curve = buildRibbonCurve(circle(n, 1));
    std::vector<RibbonStripPair> strip;
    // Segment n - 1 and n - 2 come first in the walk and give nothing.
    ribbonStrip(curve, 1.9, strip);
    EXPECT_TRUE(strip.empty());
    size_t previous = 0;
    for (double amount : {3.0, 6.0, 10.0, 20.0}) {
        ribbonStrip(curve, amount, strip);
        EXPECT_GT(strip.size(), previous) << amount;  // more of the stroke as the amount grows
        previous = strip.size();
    }
    // The whole stroke: segments 2 .. n - 3 at 0.03 steps; the ribbon never reaches points 0, 1,
    // n - 1 (the first two and last two segments).
    EXPECT_NEAR(static_cast<double>(strip.size()), (n - 4) / 0.03, 4);
    for (const RibbonStripPair& p : strip) {
        const RibbonVec mid{(p.a.x + p.b.x) / 2, (p.a.y + p.b.y) / 2, 0};
        for (int k : {0, n - 1}) {
            const double d = std::hypot(mid.x - curve.points[k].x, mid.y - curve.points[k].y);
            EXPECT_GT(d, 0.2) << k;
        }
        // A narrow ribbon: the two vertices lie about 0.02 apart across the curve.
        EXPECT_LT(std::hypot(p.a.x - p.b.x, p.a.y - p.b.y), 0.021);
        EXPECT_NEAR(std::hypot(p.normal.x, p.normal.y), 1, 1e-9);
    }
    ribbonStrip(curve, 0, strip);
    EXPECT_TRUE(strip.empty());
}

TEST(RibbonReveal, AmountCountsPointsAcrossStrokes) {
    struct Case {
        double amount;
        std::vector<double> want;
    };
    const std::vector<int> counts = {10, 1, 20, 5, 0};  // the last is the empty recording stroke
    // At 10 the first stroke fits exactly and the third gets trunc(10 - 10) = 0.
    const Case cases[] = {
        {100000, {10, -1, 20, 5, -1}}, {35, {10, -1, 20, 5, -1}}, {34.5, {10, -1, 20, 4, -1}},
        {12.7, {10, -1, 2, -1, -1}},   {10, {10, -1, 0, -1, -1}}, {3, {3, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        const std::vector<double> got = ribbonStrokeAmounts(counts, 4, c.amount);
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t k = 0; k < got.size(); ++k)
            EXPECT_EQ(got[k] < 0 ? -1 : got[k], c.want[k]) << c.amount << " stroke " << k;
    }
    EXPECT_EQ(ribbonStrokeAmounts(counts, 1, 100000).size(), 2u);  // strokes 0 .. c
}

TEST(RibbonChoice, SetChangeSnapsTheFileAndTimeRestartsTheReveal) {
    ParamBlock block;
    block.slots[10].slider1 = 10;
    block.slots[10].slider2 = 2;
    block.slots[10].double2 = 500;
    const std::vector<int> files = {3, 2};
    int lastSet = -1, lastFile = -1;

    block.slots[12].choice = 2;  // a new set: the file snaps to the first
    RibbonChoice c = chooseRibbon(block, files, lastSet, lastFile);
    EXPECT_TRUE(c.valid && c.changed);
    EXPECT_EQ(c.set, 0);
    EXPECT_EQ(c.file, 0);
    EXPECT_EQ(block.slots[12].choice, 0);
    EXPECT_EQ(c.amount, 100000);  // slot 10 off: whole drawings
    EXPECT_EQ(block.slots[10].double2, 500);

    block.slots[12].count = 5;  // another file of the same set: kept (5 mod 3)
    c = chooseRibbon(block, files, lastSet, lastFile);
    EXPECT_TRUE(c.changed);
    EXPECT_EQ(c.file, 2);
    EXPECT_EQ(block.slots[12].count, 5);
    c = chooseRibbon(block, files, lastSet, lastFile);
    EXPECT_FALSE(c.changed);

    block.slots[10].pool1 = 1;  // timed reveal: 10 + 0.01 x 2 x 500
    c = chooseRibbon(block, files, lastSet, lastFile);
    EXPECT_DOUBLE_EQ(c.amount, 20);
    block.slots[11].choice = -3;  // |-3| mod 2 = set 1: a new choice restarts the reveal
    c = chooseRibbon(block, files, lastSet, lastFile);
    EXPECT_TRUE(c.changed);
    EXPECT_EQ(c.set, 1);
    EXPECT_EQ(block.slots[10].double2, 0);
    EXPECT_DOUBLE_EQ(c.amount, 10);

    EXPECT_FALSE(chooseRibbon(block, {}, lastSet, lastFile).valid);
}

namespace {

class RibbonRender : public ::testing::Test {
  protected:
    void SetUp() override {
        useScreenTextures();
        loaderJobsReady = false;
    }
    void TearDown() override {
        finishLoaderJobs();
        effect.reset();
        loaderJobsReady = false;
    }
    void start() {
        effect = std::make_unique<Ribbon>();
        effect->describe(block);
    }
    void loadNow() {
        loaderJobsReady = true;
        waitForLoaderJobs();
    }
    // White pixels (the ribbons) of one frame over grey.
    int drawnPixels() {
        clearScreen(0.5f, 0.5f, 0.5f);
        effect->render(block);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        const ScreenPixels f = readScreen();
        int white = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) white += f.at(x, y).r > 200 ? 1 : 0;
        return white;
    }
    static void writeText(const std::string& path, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << text;
    }

    ScratchWorkDir dir;
    ParamBlock block;
    std::unique_ptr<Ribbon> effect;
};

}  // namespace

TEST_F(RibbonRender, DrawsTheChosenDrawingAsWhiteRibbonsRevealedOverTime) {
    writeText(ribbonFilePath(1, 1), "1\n60\n" + circleLine(60, 0.6) + "\n");
    writeText(ribbonFilePath(1, 2),
              "2\n40,40\n" + circleLine(40, 0.3) + "\n" + circleLine(40, 0.8) + "\n");
    start();
    clearScreen(0.5f, 0.5f, 0.5f);
    effect->render(block);  // before the load: untouched
    EXPECT_TRUE(near(readPixel(400, 300), {128, 128, 128, 255}, 2));
    loadNow();
    ASSERT_EQ(effect->library.size(), 1u);
    ASSERT_EQ(effect->library[0].size(), 2u);

    const int whole = drawnPixels();
    snapshot("ribbon-circle");
    EXPECT_GT(whole, 500);
    // The ribbon lies on the circle of radius 0.6 x 115 units, seen from 150 units away: about
    // 0.6 x 115 / (150 x tan 30) x 300 = 239 pixels from the centre; the centre is background.
    EXPECT_EQ(readPixel(400, 300).r, 0);
    int onCircle = 0;
    for (int a = 0; a < 360; a += 10) {
        const double r = 0.6 * 115 / (150 * std::tan(3.141592 / 6)) * 300;
        for (double d = -6; d <= 6; d += 1) {
            const int x = 400 + static_cast<int>((r + d) * std::cos(a * 3.141592 / 180));
            const int y = 300 + static_cast<int>((r + d) * 85 / 115 * std::sin(a * 3.141592 / 180));
            if (readPixel(x, y).r > 200) {
                ++onCircle;
                break;
            }
        }
    }
    EXPECT_GT(onCircle, 20);  // most of the circle, less its two end segments each side

    // Timed reveal: 10 points at first, then more as slot 10's integral grows.
    block.slots[10].pool1 = 1;
    block.slots[12].choice = 1;  // a new drawing restarts the reveal
    const int early = drawnPixels();
    EXPECT_EQ(block.slots[10].double2, 0);
    block.slots[10].double2 = 3000;  // 10 + 30 points
    const int later = drawnPixels();
    block.slots[10].double2 = 100000;
    const int all = drawnPixels();
    snapshot("ribbon-two-circles");
    EXPECT_LT(early, later);
    EXPECT_LT(later, all);
}

TEST_F(RibbonRender, MissingOrDamagedFilesLeaveNothingToDraw) {
    // No files at all: an empty library and nothing drawn but the standard clear, so the layer
    // does not freeze the picture it was drawn over.
    start();
    loadNow();
    EXPECT_TRUE(effect->library.empty());
    EXPECT_EQ(drawnPixels(), 0);
    EXPECT_TRUE(near(readPixel(400, 300), {0, 0, 0, 255}, 2));
    finishLoaderJobs();
    effect.reset();

    // Set 1 whose first file is damaged: the set has no drawings and nothing is drawn; set 2's
    // second file is truncated, which ends that set after its first.
    writeText(ribbonFilePath(1, 1), "4\n30,30\n");
    writeText(ribbonFilePath(2, 1), "1\n30\n" + circleLine(30, 0.5) + "\n");
    writeText(ribbonFilePath(2, 2), "1\n30\n0.1,0.2,0.3\n");
    writeText(ribbonFilePath(2, 3), "1\n30\n" + circleLine(30, 0.5) + "\n");
    loaderJobsReady = false;
    start();
    loadNow();
    ASSERT_EQ(effect->library.size(), 2u);
    EXPECT_TRUE(effect->library[0].empty());
    EXPECT_EQ(effect->library[1].size(), 1u);
    EXPECT_EQ(drawnPixels(), 0);
    EXPECT_TRUE(near(readPixel(400, 300), {0, 0, 0, 255}, 2));  // cleared, then nothing drawn
    block.slots[11].choice = 1;
    EXPECT_GT(drawnPixels(), 100);
}

TEST(RibbonPen, RecordsStrokesFromTheTabletAndClearsThem) {
    RibbonDrawing drawing;
    drawing.pointCounts = {0};
    drawing.curves.resize(1);
    int c = 0;
    RibbonPen pen;
    TabletState tablet;
    double clock = 100;

    // Nothing pressed: nothing recorded (the tablet fields as nothing in the system writes them).
    ribbonPenStep(pen, drawing, c, tablet, clock);
    EXPECT_EQ(drawing.pointCounts[0], 0);

    // Pen down: a point at most every 50 clock units, mirrored into the drawing's coordinates.
    tablet.tabletButton[0] = 1;
    tablet.tabletPressure = 400;
    tablet.tabletX = 0.75;
    tablet.tabletY = 0.25;
    ribbonPenStep(pen, drawing, c, tablet, clock += 60);
    ribbonPenStep(pen, drawing, c, tablet, clock += 20);  // too soon
    EXPECT_EQ(drawing.pointCounts[0], 1);
    EXPECT_DOUBLE_EQ(drawing.curves[0].points[0].x, -0.5);
    EXPECT_DOUBLE_EQ(drawing.curves[0].points[0].y, 0.5);
    for (int i = 0; i < 4; ++i) ribbonPenStep(pen, drawing, c, tablet, clock += 60);
    EXPECT_EQ(drawing.pointCounts[0], 5);
    EXPECT_EQ(drawing.curves[0].size(), 5);

    // Pen up after drawing: a new, empty stroke.
    tablet.tabletButton[0] = 0;
    ribbonPenStep(pen, drawing, c, tablet, clock += 60);
    EXPECT_EQ(c, 1);
    ASSERT_EQ(drawing.pointCounts.size(), 2u);
    EXPECT_EQ(drawing.pointCounts[1], 0);
    ribbonPenStep(pen, drawing, c, tablet, clock += 60);  // no second new stroke
    EXPECT_EQ(c, 1);

    // Button 2: steps back over the empty stroke, then empties stroke 0; held 1000 units it
    // clears everything.
    tablet.tabletButton[2] = 1;
    ribbonPenStep(pen, drawing, c, tablet, clock += 60);
    EXPECT_EQ(c, 0);
    ribbonPenStep(pen, drawing, c, tablet, clock += 60);
    EXPECT_EQ(drawing.pointCounts[0], 0);
    ribbonPenStep(pen, drawing, c, tablet, clock += 1000);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(drawing.pointCounts.size(), 1u);

    // A stroke stops taking points at 2048.
    tablet.tabletButton[2] = 0;
    tablet.tabletButton[0] = 1;
    for (int i = 0; i < 2100; ++i) ribbonPenStep(pen, drawing, c, tablet, clock += 60);
    EXPECT_EQ(drawing.pointCounts[0], kRibbonMaxPenPoints);
}
