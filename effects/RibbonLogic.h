// RIBBON's logic without GL: reading a ribbon drawing (".dat" text) from its bytes, the smooth
// closed curve through a stroke's points, the ribbon strip swept along it, which strokes a reveal
// amount shows, and the drawing a block selects. Pure; any thread. The reader is a function over
// bytes so that it can be driven directly (tests, fuzzing).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

class ParamBlock;
struct TabletState;

struct RibbonVec {
    double x = 0, y = 0, z = 0;
};

constexpr int kRibbonMaxStrokes = 512;     // strokes per file
constexpr int kRibbonMaxFilePoints = 511;  // points of a stroke read from a file
constexpr int kRibbonMaxSets = 256;
constexpr int kRibbonMaxFiles = 256;  // per set
constexpr size_t kRibbonMaxLine = 4095;

// A drawing as read from a file: every stroke's stated point count and its points (z = 0; the
// weight 64 of file points is not kept). A stroke whose count is outside 1..511 has no points.
struct RibbonFileData {
    std::vector<int> pointCounts;
    std::vector<std::vector<RibbonVec>> strokes;
};

// Reads a ribbon drawing: line 1 the stroke count S, line 2 the S point counts separated by ",",
// then one line of 2n reals x, y, ... per stroke of 1..511 points. Refuses (false, reason in
// `error`, `out` empty) before allocating anything sized by the file: S outside 0..512, fewer
// counts than S, fewer point lines or fewer numbers on a line than the counts ask for, text that
// is not a number, numbers that are not finite, lines longer than 4095 characters. Extra numbers
// on a line and extra lines are ignored.
bool parseRibbonFile(const char* data, size_t size, RibbonFileData& out, std::string& error);

// The closed cubic curve through n points (indices cyclic): the points and, per point, the
// out-tangent A and in-tangent B.
struct RibbonCurve {
    std::vector<RibbonVec> points;
    std::vector<RibbonVec> outTangent;
    std::vector<RibbonVec> inTangent;
    int size() const { return static_cast<int>(points.size()); }
};
RibbonCurve buildRibbonCurve(const std::vector<RibbonVec>& points);
// The point at parameter t (0..1) of segment j (from point j to point j + 1).
RibbonVec ribbonCurvePoint(const RibbonCurve& curve, int j, double t);

// A drawing as shown: each stroke's point count and curve; the last stroke is the one a pen
// adds points to.
struct RibbonDrawing {
    std::vector<int> pointCounts;
    std::vector<RibbonCurve> curves;
};

constexpr int kRibbonMaxPenPoints = 2048;  // points a pen may add to one stroke

// The pen's memory between frames.
struct RibbonPen {
    double lastSampleTime = 0;
    int lastPressure = 0;
    bool holdingClear = false;
    double clearHeldSince = 0;
};
// One frame of pen recording with `clock` (slot 10's integral) on stroke `strokeIndex` of
// `drawing`: button 0 held adds the pen's point at most every 50 clock units; button 1, or
// lifting the pen after drawing, starts a new stroke; button 2 empties the current stroke (or
// steps back to the previous one when it is empty) and, held for 1000 clock units, clears the
// whole drawing. Stops adding at 2048 points a stroke and 512 strokes.
void ribbonPenStep(RibbonPen& pen, RibbonDrawing& drawing, int& strokeIndex,
                   const TabletState& tablet, double clock);

// One pair of strip vertices with the normal given before them.
struct RibbonStripPair {
    RibbonVec normal, a, b;
};
// The ribbon of `curve` revealed by `amount` curve segments: walks backwards from the start in
// steps of 0.03 until the walked distance reaches `amount`; samples on the first two and last
// two segments give no vertices. Appends to `out` (cleared first).
void ribbonStrip(const RibbonCurve& curve, double amount, std::vector<RibbonStripPair>& out);

// The amount each of strokes 0..c is drawn with for a reveal of `amount` points: a stroke of h
// points gets h while the points so far plus h fit, else trunc(amount - points so far) and
// drawing stops there. Strokes of fewer than 2 points are skipped (-1); so are those after the
// stop.
std::vector<double> ribbonStrokeAmounts(const std::vector<int>& pointCounts, int c, double amount);

// What a frame shows: the (set, file) chosen by slots 11 and 12, whether it is a new choice (the
// drawing is copied again), and the reveal amount. `valid` false when there is no set.
struct RibbonChoice {
    bool valid = false;
    bool changed = false;
    int set = 0, file = 0;
    double amount = 100000;
};
// Chooses for `filesPerSet` (files of each set) against the pair last shown (updated). A new set
// snaps slot 12 to the first file; a new choice with slot 10 on restarts the reveal (slot 10's
// integral back to 0). With slot 10 on the amount follows it, else whole drawings show.
RibbonChoice chooseRibbon(ParamBlock& block, const std::vector<int>& filesPerSet, int& lastSet,
                          int& lastFile);
