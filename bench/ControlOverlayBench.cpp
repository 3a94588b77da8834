// The control window's status overlay with all twenty slot panels and a selected slot, drawn into
// the 800 x 600 back buffer: what one redraw of the overlay thread costs (texts are glBitmap
// display lists, bars immediate-mode rectangles).
#include "app/window/ControlWindow.h"
#include "bench/Bench.h"

namespace {

OverlayState overlay;

}  // namespace

TORK_BENCH_CASE(
    "control overlay (all slot panels)",
    [] {
        overlay.showSlots = true;
        overlay.midiDeviceCount = 2;
        overlay.midiNames[0] = "keys";
        overlay.midiNames[1] = "pads";
        for (int j = 0; j < 8; ++j) overlay.layers[j] = {true, j == 3, "Slideshow"};
        overlay.block.effectName = "Slideshow";
        for (int k = 0; k < ParamBlock::kSlotCount; ++k) overlay.block.slots[k].name = "slot name";
        overlay.block.selected = 12;
    },
    [] { drawOverlay(overlay, 800, 600 - ControlWindow::kTopStrip); });
