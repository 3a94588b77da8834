// The screen passes of the layer toggles, each on an 800 x 600 picture, with the fast glow,
// glow2 and mosaic next to their straightforward forms (one full-window draw per level/offset).
#include <cmath>
#include <memory>

#include "bench/Bench.h"
#include "engine/ParamBlock.h"
#include "gfx/ScreenPasses.h"
#include "gfx/ScreenTextures.h"

namespace {

// The one block every pass case reads; each case's set-up replaces it, so a choice changed by an
// earlier case is not carried over.
ParamBlock block;

// The screen textures and a picture on the back buffer, made once.
void setUpPasses() {
    // Static, so the screen textures are made on the first case's set-up and kept for the run.
    static std::unique_ptr<ScreenTextures> screens;
    if (!screens) screens = std::make_unique<ScreenTextures>(800, 600);
    static std::unique_ptr<Texture> picture;
    if (!picture) {
        // A 256 x 256 picture with three bytes a pixel; pixel (x 1, y 2) starts at byte (2 * 256 +
        // 1) * 3 = 1539.
        auto pixels = std::make_unique<unsigned char[]>(256 * 256 * 3);
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                unsigned char* p = &pixels[(y * 256 + x) * 3];
                // 128 + 127 * sin stays within 1 to 255, so it fits a byte.
                p[0] = static_cast<unsigned char>(128 + 127 * std::sin(x * 0.07));
                p[1] = static_cast<unsigned char>((x ^ y) & 0xFF);
                p[2] = static_cast<unsigned char>(y);
            }
        }
        picture = std::make_unique<Texture>(std::move(pixels), 256, 256, 24, 2);
    }
    // Drawn again in every set-up, so each case starts from the same back buffer.
    drawTextureQuad(1.0f, 800, 600, 1.0f, 1.0f, picture.get());
    block = ParamBlock();
    block.slots[1].choice = 0;
    block.slots[4].slider1 = 0.4;
    block.slots[5].slider1 = 3.75;  // two levels mixed
    block.slots[6].double1 = 20;
    block.slots[7].double1 = 30;
    block.timeMs = 1000;
}

}  // namespace

TORK_BENCH_CASE("pass: pyramid", setUpPasses, [] {
    // The pyramid is built between a capture and a restore of the same index, 23.
    captureScreen(23);
    buildPyramid();
    restoreScreen(23);
});
TORK_BENCH_CASE("pass: glow mode 0", setUpPasses, [] { glowPass(block, 0.8f); });
TORK_BENCH_CASE("pass: glow mode 0 (per level)", setUpPasses, [] { glowPassBasic(block, 0.8f); });
TORK_BENCH_CASE("pass: glow mode 1", setUpPasses, [] {
    // Set on each frame; the next set-up's fresh block puts it back to 0.
    block.slots[1].choice = 1;
    glowPass(block, 0.8f);
});
TORK_BENCH_CASE("pass: glow mode 1 (per level)", setUpPasses, [] {
    block.slots[1].choice = 1;
    glowPassBasic(block, 0.8f);
});
TORK_BENCH_CASE("pass: glow2", setUpPasses, [] { glow2Pass(block); });
TORK_BENCH_CASE("pass: glow2 (per level)", setUpPasses, [] { glow2PassBasic(block); });
TORK_BENCH_CASE("pass: mosaic", setUpPasses, [] { mosaicPass(block); });
TORK_BENCH_CASE("pass: mosaic (per offset)", setUpPasses, [] { mosaicPassBasic(block); });
TORK_BENCH_CASE("pass: bounce", setUpPasses, [] { bouncePass(block); });
TORK_BENCH_CASE("pass: linedist", setUpPasses, [] { lineDistPass(block); });
TORK_BENCH_CASE("pass: multiply (before + after)", setUpPasses, [] {
    multiplyBefore(block);
    multiplyAfter();
});
TORK_BENCH_CASE("pass: invert", setUpPasses, [] { invertPass(block); });
TORK_BENCH_CASE("pass: blend (capture + blend back)", setUpPasses, [] {
    // Captured into index 25, the index the blend call is given.
    captureScreen(25);
    blendBack(1.0, 0.5, 2, 25);
});
