// RIBBON's reader, curves, strip and selection (see RibbonLogic.h). Pure.
#include "effects/RibbonLogic.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "engine/InputState.h"
#include "engine/ParamBlock.h"

namespace {

// The lines of the text (without their "\n" or "\r\n"), as views into `data`.
struct Line {
    // Points into the buffer given to parseRibbonFile, so a Line is only usable while that buffer
    // lives; the length leaves out the line ending.
    const char* begin;
    size_t length;
};

// Splits on '\n' and drops one '\r' before it. A last line without '\n' is kept, and a final '\n'
// adds no empty line, so "3\r\n1,2\n" gives the lines "3" and "1,2". Blank lines in the middle
// stay as zero-length lines.
bool splitLines(const char* data, size_t size, std::vector<Line>& lines, std::string& error) {
    size_t start = 0;
    while (start < size) {
        size_t end = start;
        while (end < size && data[end] != '\n') ++end;
        size_t length = end - start;
        if (length > 0 && data[start + length - 1] == '\r') --length;
        // One overlong line refuses the whole file: 4095 characters pass, 4096 fail.
        if (length > kRibbonMaxLine) {
            error = "a line is longer than 4095 characters";
            return false;
        }
        lines.push_back({data + start, length});
        // Skips the '\n'. When no '\n' was found, end equals size and this ends the loop.
        start = end + 1;
    }
    return true;
}

// Reads the comma-separated numbers of `line` into `values`, at most `wanted` of them (further
// ones are ignored); false when a field up to there is not a finite number.
bool readNumbers(const Line& line, size_t wanted, std::vector<double>& values) {
    values.clear();
    std::string text(line.begin, line.length);  // NUL-terminated for strtod
    const char* p = text.c_str();
    const char* end = p + text.size();
    // Stops once `wanted` values are read, so anything after them on the line is never checked. A
    // trailing comma is accepted, and an empty line returns true with no values; the caller's
    // count check catches the shortfall.
    while (p < end && values.size() < wanted) {
        char* after = nullptr;
        errno = 0;
        const double v = std::strtod(p, &after);
        // strtod also takes "inf", "nan" and overflowing text (which gives infinity); the
        // finiteness test refuses all three.
        if (after == p || !std::isfinite(v)) return false;
        values.push_back(v);
        p = after;
        while (p < end && (*p == ' ' || *p == '\t')) ++p;
        // Spaces before the comma are skipped here and spaces after it by strtod, so "1 , 2"
        // reads; "1 2" fails because '2' is not a comma.
        if (p < end) {
            if (*p != ',') return false;
            ++p;
        }
    }
    return true;
}

// A whole decimal integer field (spaces around it allowed), within int range.
bool readInteger(const std::string& field, int& value) {
    const char* p = field.c_str();
    char* after = nullptr;
    errno = 0;
    // strtoll skips leading spaces and takes a sign. An empty field fails because nothing is
    // consumed, and anything but spaces or tabs after the digits fails at the '\0' check.
    const long long v = std::strtoll(p, &after, 10);
    if (after == p || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    while (*after == ' ' || *after == '\t') ++after;
    if (*after != '\0') return false;
    value = static_cast<int>(v);
    return true;
}

bool readIntegers(const Line& line, std::vector<int>& values) {
    values.clear();
    const std::string text(line.begin, line.length);
    size_t start = 0;
    // The <= makes the field after the last comma be read even when it is empty, so "3," and an
    // empty line both fail.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        int v = 0;
        if (!readInteger(text.substr(start, comma - start), v)) return false;
        values.push_back(v);
        start = comma + 1;
        // At most 513 values are read, one more than any stroke count needs, which bounds the work
        // per line; later fields, even malformed ones, are not checked.
        if (values.size() > static_cast<size_t>(kRibbonMaxStrokes)) break;
    }
    return true;
}

// A count outside 1..511 is still kept in pointCounts but takes no point line and gets no points.
bool validCount(int n) {
    return n > 0 && n <= kRibbonMaxFilePoints;
}

RibbonVec add(RibbonVec a, RibbonVec b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
RibbonVec sub(RibbonVec a, RibbonVec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
RibbonVec mul(RibbonVec a, double k) {
    return {a.x * k, a.y * k, a.z * k};
}
double dot(RibbonVec a, RibbonVec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
RibbonVec cross(RibbonVec a, RibbonVec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The vector scaled to length 1; a zero vector stays zero.
RibbonVec unit(RibbonVec a) {
    const double len = std::sqrt(dot(a, a));
    return len > 0 ? mul(a, 1 / len) : RibbonVec{};
}
// `v` rotated by `angle` radians about the unit axis `u` (right-hand rule).
RibbonVec rotateAbout(RibbonVec v, RibbonVec u, double angle) {
    // Rodrigues' formula; u must be unit length for the result to keep v's length.
    const double c = std::cos(angle), s = std::sin(angle);
    return add(add(mul(v, c), mul(cross(u, v), s)), mul(u, dot(u, v) * (1 - c)));
}

}  // namespace

bool parseRibbonFile(const char* data, size_t size, RibbonFileData& out, std::string& error) {
    out = RibbonFileData();
    std::vector<Line> lines;
    if (!splitLines(data, size, lines, error)) return false;
    if (lines.empty()) {
        error = "the file is empty";
        return false;
    }
    std::vector<int> first;
    if (!readIntegers(lines[0], first) || first.size() != 1) {
        error = "line 1 is not a stroke count";
        return false;
    }
    const int strokes = first[0];
    if (strokes < 0 || strokes > kRibbonMaxStrokes) {
        error = "the stroke count is outside 0..512";
        return false;
    }
    std::vector<int> counts;
    if (strokes > 0) {
        if (lines.size() < 2 || !readIntegers(lines[1], counts)) {
            error = "line 2 does not hold the point counts";
            return false;
        }
        if (counts.size() < static_cast<size_t>(strokes)) {
            error = "line 2 holds fewer point counts than strokes";
            return false;
        }
        counts.resize(strokes);
    }
    // Check every point line against its count before anything is kept.
    std::vector<double> numbers;
    size_t line = 2;
    for (int k = 0; k < strokes; ++k) {
        // Point lines go to strokes in order, skipping invalid counts: counts "3,0,2" take the
        // file's third line for stroke 1 and its fourth for stroke 3.
        if (!validCount(counts[k])) continue;  // consumes no line
        if (line >= lines.size()) {
            error = "the file ends before the points of stroke " + std::to_string(k + 1);
            return false;
        }
        // Two numbers, x then y, per point; with counts of at most 511 this is at most 1022.
        const size_t wanted = 2 * static_cast<size_t>(counts[k]);
        if (!readNumbers(lines[line], wanted, numbers)) {
            error = "the points of stroke " + std::to_string(k + 1) + " are not numbers";
            return false;
        }
        if (numbers.size() < wanted) {
            error = "stroke " + std::to_string(k + 1) + " has fewer points than its count";
            return false;
        }
        ++line;
    }
    // The file is sound: read the points.
    out.pointCounts = counts;
    out.strokes.resize(strokes);
    line = 2;
    for (int k = 0; k < strokes; ++k) {
        if (!validCount(counts[k])) continue;
        // The result goes unchecked because the first pass read this line with the same count.
        readNumbers(lines[line++], 2 * static_cast<size_t>(counts[k]), numbers);
        std::vector<RibbonVec>& points = out.strokes[k];
        points.resize(counts[k]);
        for (int i = 0; i < counts[k]; ++i) points[i] = {numbers[2 * i], numbers[2 * i + 1], 0};
    }
    return true;
}

// Each tangent is a fixed weighted sum of the previous, own, next and second-next points times
// 0.06667. Both weight sets sum to zero, so equal points give zero tangents. For points p_k = k
// along x, both sums come to 15 × 0.06667 ≈ 1, the spacing. With no points the loop never runs, so
// the modulo by zero is never reached.
RibbonCurve buildRibbonCurve(const std::vector<RibbonVec>& points) {
    RibbonCurve curve;
    curve.points = points;
    const int n = static_cast<int>(points.size());
    curve.outTangent.resize(n);
    curve.inTangent.resize(n);
    auto p = [&](int j) { return points[((j % n) + n) % n]; };
    for (int j = 0; j < n; ++j) {
        const RibbonVec pm = p(j - 1), p0 = p(j), p1 = p(j + 1), p2 = p(j + 2);
        curve.outTangent[j] =
            mul(add(add(mul(pm, -7), mul(p0, -3)), add(mul(p1, 12), mul(p2, -2))), 0.06667);
        curve.inTangent[j] =
            mul(add(add(mul(pm, 2), mul(p0, -12)), add(mul(p1, 3), mul(p2, 7))), 0.06667);
    }
    return curve;
}

// Hermite form: at t = 0 it gives p0 heading along a; at t = 1, p0 + a + c2 + c3 reduces to p1,
// heading along b. j must lie in 0..n-1 and the curve must have points; only the end index wraps.
RibbonVec ribbonCurvePoint(const RibbonCurve& curve, int j, double t) {
    const int n = curve.size();
    const RibbonVec p0 = curve.points[j], p1 = curve.points[(j + 1) % n];
    const RibbonVec a = curve.outTangent[j], b = curve.inTangent[j];
    const RibbonVec c2 = sub(sub(mul(sub(p1, p0), 3), mul(a, 2)), b);
    const RibbonVec c3 = add(add(a, b), mul(sub(p0, p1), 2));
    return add(add(p0, mul(a, t)), add(mul(c2, t * t), mul(c3, t * t * t)));
}

void ribbonStrip(const RibbonCurve& curve, double amount, std::vector<RibbonStripPair>& out) {
    out.clear();
    const int n = curve.size();
    // A NaN or non-positive amount gives no strip.
    if (n < 1 || !(amount > 0)) return;
    amount = std::min(amount, 100000.0);  // far more than any stroke: a bound on the walk
    constexpr double kStep = 0.03;
    constexpr double kQuarterTurn = -1.570795;
    int j = 0;
    double t = 0;
    RibbonVec previous, beforePrevious;  // R and the sample before it
    // The walk starts at segment 0, t = 0, and goes backwards, moving from segment 0 to n-1
    // cyclically when t drops below 0. It ends once (samples + 1) × 0.03 reaches amount, so amount
    // 1 takes 34 samples. Because j must lie in 2..n-3, curves of fewer than 5 points give no
    // vertices.
    for (long samples = 0;; ++samples) {
        const RibbonVec q = ribbonCurvePoint(curve, j, t);
        // The vertices belong to the previous sample r, with the samples on either side giving its
        // direction; samples ≥ 2 makes both neighbours real samples rather than the zero start
        // values.
        if (samples >= 2 && j > 1 && j < n - 2) {
            const RibbonVec r = previous;
            const RibbonVec d = sub(q, beforePrevious);
            const RibbonVec m = mul(add(add(curve.points[j - 1], curve.points[j]),
                                        add(curve.points[j + 1], curve.points[j + 2])),
                                    0.25);
            // m, the mean of the four points around the current segment, is a local centre. The
            // normal points from it to r, and turning the normal a quarter turn about the
            // direction gives the ribbon's width across the curve.
            const RibbonVec normal = unit(sub(r, m));
            const RibbonVec v = rotateAbout(unit(normal), unit(d), kQuarterTurn);
            // The width is scaled per axis, with y mirrored; the pair is r plus and minus this
            // offset.
            const RibbonVec offset{0.01 * v.x, -0.01 * v.y, 0.0075 * v.z};
            out.push_back({normal, add(r, offset), sub(r, offset)});
        }
        beforePrevious = previous;
        previous = q;
        t -= kStep;
        if (t < 0) {
            j = (j - 1 + n) % n;
            t += 1;
        }
        if ((samples + 1) * kStep >= amount) break;
    }
}

// With counts {70, 13, 0}, c = 2 and amount 75, stroke 0 gets 70, stroke 1 gets trunc(75 − 70) = 5
// and the walk stops, and stroke 2 stays −1. A negative c gives an empty result. A stop amount of
// 0 or less gives no strip.
std::vector<double> ribbonStrokeAmounts(const std::vector<int>& pointCounts, int c, double amount) {
    const int strokes = std::min(c + 1, static_cast<int>(pointCounts.size()));
    std::vector<double> amounts(strokes > 0 ? strokes : 0, -1);
    double g = 0;
    for (int k = 0; k < strokes; ++k) {
        const int h = pointCounts[k];
        if (h < 2) continue;
        if (g + h <= amount) {
            amounts[k] = h;
            g += h;
        } else {
            amounts[k] = std::trunc(amount - g);
            break;
        }
    }
    return amounts;
}

RibbonChoice chooseRibbon(ParamBlock& block, const std::vector<int>& filesPerSet, int& lastSet,
                          int& lastFile) {
    RibbonChoice choice;
    const int64_t sets = static_cast<int64_t>(filesPerSet.size());
    if (sets == 0) return choice;
    choice.valid = true;
    ParamSlot& time = block.slots[10];
    // Choice and count are summed in 64 bits so the sum cannot overflow; the absolute value modulo
    // the set count wraps any value, e.g. 7 or −4 with 3 sets both give set 1.
    int64_t r = static_cast<int64_t>(block.slots[11].choice) + block.slots[11].count;
    int64_t s = static_cast<int64_t>(block.slots[12].choice) + block.slots[12].count;
    r = std::llabs(r) % sets;
    const int64_t files = filesPerSet[r];
    // With no files the file index stays unreduced; Ribbon::render returns before using it.
    if (files > 0) s = std::llabs(s) % files;
    if (r == lastSet && s == lastFile) {
        choice.amount = 100000;
    } else {
        // Resetting slot 12 starts the new set at its first file, so the next frame sees the same
        // pair and no new change.
        if (r != lastSet) {
            block.slots[12].choice = 0;
            block.slots[12].count = 0;
            s = 0;
        }
        choice.changed = true;
        choice.amount = 100000;
        if (time.on()) {
            choice.amount = time.slider1 + 0.01 * time.slider2 * time.double2;
            time.double2 = 0;  // the reveal restarts
        }
        lastSet = static_cast<int>(r);
        lastFile = static_cast<int>(s);
    }
    // With slot 10 on, the amount follows slider1 + 0.01 × slider2 × its integral on every frame;
    // on a new choice the integral was just zeroed, so the amount is slider1, e.g. 10 with
    // Ribbon's default.
    if (time.on()) choice.amount = time.slider1 + 0.01 * time.slider2 * time.double2;
    choice.set = static_cast<int>(r);
    choice.file = static_cast<int>(s);
    return choice;
}

void ribbonPenStep(RibbonPen& pen, RibbonDrawing& drawing, int& strokeIndex,
                   const TabletState& tablet, double clock) {
    // The drawing always holds strokes 0 .. strokeIndex.
    if (strokeIndex < 0) strokeIndex = 0;
    // Drops strokes beyond the index and adds empty ones up to it, so the references below name
    // the last stroke.
    drawing.pointCounts.resize(strokeIndex + 1, 0);
    drawing.curves.resize(strokeIndex + 1);
    int& count = drawing.pointCounts[strokeIndex];
    RibbonCurve& curve = drawing.curves[strokeIndex];

    // The first point needs a clock above 50. After chooseRibbon zeroes slot 10's integral, no
    // point is added until the clock again passes the last sample time by 50.
    if (tablet.tabletButton[0] != 0 && clock - 50 > pen.lastSampleTime &&
        count < kRibbonMaxPenPoints) {
        // The whole curve is rebuilt because the closed curve's wrap-around tangents depend on the
        // new point. Tablet coordinates are mirrored: a tabletX of 0.25 gives x = 0.5.
        std::vector<RibbonVec> points = curve.points;
        points.resize(count);
        points.push_back({-(2 * tablet.tabletX - 1), -(2 * tablet.tabletY - 1), 0});
        curve = buildRibbonCurve(points);
        count += 1;
        pen.lastSampleTime = clock;
        // A positive pressure lets a later frame without button 0 detect the lift and end the
        // stroke.
        pen.lastPressure = tablet.tabletPressure / 4;
    }
    if (tablet.tabletButton[1] != 0 || (tablet.tabletButton[0] == 0 && pen.lastPressure > 0)) {
        pen.lastPressure = 0;
        // An empty stroke is never followed by another, so repeated lifts or presses of button 1
        // add nothing.
        if (count > 0 && strokeIndex + 1 < kRibbonMaxStrokes) {
            strokeIndex += 1;
            // push_back may move the vectors, so count and curve must not be used after this; the
            // button 2 branch indexes afresh.
            drawing.pointCounts.push_back(0);
            drawing.curves.emplace_back();
        }
    }
    if (tablet.tabletButton[2] != 0) {
        if (!pen.holdingClear) {
            pen.holdingClear = true;
            pen.clearHeldSince = clock;
        }
        // Held over frames this alternates: one frame empties the current stroke, the next pops it
        // and steps back, so strokes vanish one per two frames down to stroke 0.
        if (drawing.pointCounts[strokeIndex] > 0) {
            drawing.pointCounts[strokeIndex] = 0;
            drawing.curves[strokeIndex] = RibbonCurve();
        } else if (strokeIndex > 0) {
            strokeIndex -= 1;
            drawing.pointCounts.pop_back();
            drawing.curves.pop_back();
        }
        // After 1000 clock units of holding, the drawing is reset to a single empty stroke.
        if (clock - pen.clearHeldSince >= 1000) {
            strokeIndex = 0;
            drawing.pointCounts.assign(1, 0);
            drawing.curves.assign(1, RibbonCurve());
        }
    } else {
        // Releasing the button makes the next press start the 1000-unit timing afresh.
        pen.holdingClear = false;
    }
}
