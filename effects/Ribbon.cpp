// RIBBON: reading the library on the loader thread, choosing the drawing and drawing its strokes
// as ribbons (see Ribbon.h). render on the main thread, load on the loader thread.
#include "effects/Ribbon.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "engine/EngineContext.h"
#include "engine/ParamBlock.h"
#include "gfx/LoaderJob.h"
#include "gfx/ScreenPasses.h"
#include "gfx/StandardClear.h"

namespace {

constexpr auto kFilePause = std::chrono::milliseconds(25);
// No sound drawing comes near this: 513 lines of at most 4096 characters.
constexpr long kMaxFileBytes = 4 * 1024 * 1024;

// The drawing shown before any file: a long loop and a short stroke, each beginning with the
// points of the original sketch and closed smoothly from there.
RibbonDrawing builtInDrawing() {
    std::vector<RibbonVec> loop = {{0.2679, -0.598, 0}, {0.2717, -0.5688, 0}, {0.2513, -0.799, 0}};
    for (int i = 0; i < 67; ++i) {
        const double a = -1.2 - 6.283184 * (i + 1) / 68;
        loop.push_back({0.25 + 0.45 * std::cos(a) - 0.2, -0.2 + 0.6 * std::sin(a), 0});
    }
    std::vector<RibbonVec> hook = {{0.0086, 0.4624, 0}, {0.0196, 0.4605, 0}, {0.0402, 0.4466, 0}};
    for (int i = 0; i < 10; ++i) {
        const double a = 0.3 * (i + 1);
        hook.push_back({0.0402 + 0.03 * (i + 1), 0.4466 - 0.1 * std::sin(a), 0});
    }
    RibbonDrawing d;
    d.pointCounts = {70, 13, 0};  // the third stroke is the empty one being drawn
    d.curves = {buildRibbonCurve(loop), buildRibbonCurve(hook), RibbonCurve()};
    return d;
}

bool fileExists(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

// A transform value: slider1 + 0.01 x slider2 x double2 when the slot is on, else 0.
double transformValue(const ParamSlot& slot) {
    return slot.on() ? slot.slider1 + 0.01 * slot.slider2 * slot.double2 : 0;
}

}  // namespace

std::string ribbonFilePath(int set, int file) {
    return "data/ribbonset" + std::to_string(set) + "/ribbon" + std::to_string(file) + ".dat";
}

bool readRibbonFile(const std::string& path, RibbonFileData& out, std::string& error) {
    out = RibbonFileData();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "cannot open " + path;
        return false;
    }
    std::string bytes;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    if (size < 0 || size > kMaxFileBytes || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        error = path + " is too large for a drawing";
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    const size_t got = size > 0 ? std::fread(&bytes[0], 1, bytes.size(), file) : 0;
    std::fclose(file);
    bytes.resize(got);
    return parseRibbonFile(bytes.data(), bytes.size(), out, error);
}

RibbonDrawing ribbonDrawingOf(const RibbonFileData& file) {
    RibbonDrawing d;
    d.pointCounts.reserve(file.pointCounts.size() + 1);
    for (size_t k = 0; k < file.strokes.size(); ++k) {
        // A stroke without points (its count outside 1..511) counts as empty.
        d.pointCounts.push_back(static_cast<int>(file.strokes[k].size()));
        d.curves.push_back(buildRibbonCurve(file.strokes[k]));
    }
    d.pointCounts.push_back(0);  // stroke c, the one being recorded: empty
    d.curves.emplace_back();
    return d;
}

Ribbon::Ribbon() {
    current = builtInDrawing();
    strokeIndex = 2;
    startLoaderJob(this, 0, 0, 0);
}

void Ribbon::describe(ParamBlock& block) {
    describeIdentity(block);
    static const char* const kNames[9] = {"time",  "imageset", "imagenum", "rot x", "rot y",
                                          "rot z", "move x",   "move y",   "move z"};
    for (int i = 0; i < 9; ++i) block.slots[10 + i].name = kNames[i];
    block.slots[10].slider1 = 10;
}

void Ribbon::load(int32_t, int32_t, int32_t) {
    int sets = 0;
    while (sets < kRibbonMaxSets && fileExists(ribbonFilePath(sets + 1, 1))) ++sets;
    std::vector<std::vector<RibbonDrawing>> found(sets);
    for (int set = 0; set < sets && !loaderJobsStopping(); ++set) {
        for (int file = 1; file <= kRibbonMaxFiles; ++file) {
            RibbonFileData data;
            std::string error;
            const bool ok = readRibbonFile(ribbonFilePath(set + 1, file), data, error);
            std::this_thread::sleep_for(kFilePause);
            if (!ok) break;  // a missing or damaged file ends the set
            found[set].push_back(ribbonDrawingOf(data));
        }
    }
    library = std::move(found);
    loaded = true;
}

void Ribbon::render(ParamBlock& block) {
    if (!loaded) return;  // nothing drawn, not even the clear
    glClearColor(0, 0, 0, 0);
    standardClear(block);
    if (library.empty()) return;  // no drawing to show: the layer stays cleared

    // The drawing and how much of it shows. A set without a readable drawing shows nothing.
    std::vector<int> filesPerSet;
    for (const auto& set : library) filesPerSet.push_back(static_cast<int>(set.size()));
    const RibbonChoice choice = chooseRibbon(block, filesPerSet, lastSet, lastFile);
    if (filesPerSet[choice.set] == 0) return;
    if (choice.changed) {
        current = library[choice.set][choice.file];
        strokeIndex = static_cast<int>(current.pointCounts.size()) - 1;
    }
    const ParamSlot* s = block.slots;
    const double rx = transformValue(s[13]), ry = transformValue(s[14]), rz = transformValue(s[15]);
    const double tx = -transformValue(s[16]), ty = -transformValue(s[17]),
                 tz = transformValue(s[18]);

    setPerspective(60, 1, 1000);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gluLookAt(0, 0, -150, 0, 0, 0, 0, 1, 0);
    glTranslated(tx, ty, tz);
    glRotated(rx, 1, 0, 0);
    glRotated(ry, 0, 1, 0);
    glRotated(rz, 0, 0, 1);

    // Pen recording from the render window's tablet fields, slot 10's integral as the clock.
    ribbonPenStep(pen, current, strokeIndex, engineContext().tabletState(), s[10].double2);

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    glColor4f(0.5f, 0.5f, 0.5f, 1);
    glPointSize(3);
    glScaled(115, 85, 100);
    drawStrokes(choice.amount);
    resetState();
}

void Ribbon::drawStrokes(double amount) {
    const std::vector<double> amounts =
        ribbonStrokeAmounts(current.pointCounts, strokeIndex, amount);
    for (size_t k = 0; k < amounts.size(); ++k) {
        if (amounts[k] < 0) continue;
        ribbonStrip(current.curves[k], amounts[k], strip);
        glColor3f(1, 1, 1);
        glDisable(GL_CULL_FACE);
        glBegin(GL_TRIANGLE_STRIP);
        for (const RibbonStripPair& p : strip) {
            glNormal3d(p.normal.x, p.normal.y, p.normal.z);
            glVertex3d(p.a.x, p.a.y, p.a.z);
            glVertex3d(p.b.x, p.b.y, p.b.z);
        }
        glEnd();
        glEnable(GL_CULL_FACE);
    }
}
