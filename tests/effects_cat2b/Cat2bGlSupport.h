// What the GL tests of Equalizer, Playman, MidiVideoLayer and VideoBubbles share: a live video
// texture holding a known picture, audio bands and MIDI notes set through the engine context,
// blocks as a layer gives them, and probing pixels of the back buffer. Test thread, test
// window's context current.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineContext.h"
#include "engine/InputState.h"
#include "engine/ParamBlock.h"
#include "input/VideoCapture.h"
#include "tests/support/GlTestWindow.h"
#include "tests/support/ScreenPictures.h"
#include "tools/pictures/PictureCompare.h"

class Effect;

// A VideoCapture whose live video texture shows `top` over its upper half and `bottom` over
// its lower half (as the stretched frame would, upright). The caller deletes it with the test
// window's context current.
std::unique_ptr<VideoCapture> makeLiveVideo(Rgba top, Rgba bottom);

// The live inputs as the engine reads them: an analyser state and MIDI input 0, installed as
// `theEngine` while the object lives.
struct TestInputs {
    AudioAnalyzerState audio;
    MidiInputState midi0{0};
    EngineContext context;
    TestInputs();
    ~TestInputs();
    TestInputs(const TestInputs&) = delete;
    TestInputs& operator=(const TestInputs&) = delete;
};

// A block as a layer gives it: described by `effect`, changed, then evaluated at 1000 and
// 1020 ms. The tests install no source table, so every source reads 0: modulation terms are 0
// and the integrals (the effects' clocks) keep what `change` put there.
std::unique_ptr<ParamBlock> describedBlock(Effect& effect,
                                           const std::function<void(ParamBlock&)>& change);

struct Probe {
    int x, y;  // y from the bottom
    Rgba colour;
};
// Each probe within `tolerance`, with the case name and the colour found in the message.
void expectProbes(const std::string& name, const std::vector<Probe>& probes, int tolerance = 12);

// The back buffer as an RGB picture for comparePictures (rows bottom-up).
Picture screenPicture();
// Expects the picture of a faster form within kVisualTolerance of the exact form's and its mean
// difference below `meanBelow`; prints the figures under `name`. Gives the difference.
PictureDifference expectLooksAlike(const std::string& name, const Picture& exact,
                                   const Picture& fast, double meanBelow);

// c scaled by f per channel.
Rgba scaled(Rgba c, double f);
// a x fa + b x fb per channel.
Rgba mixed(Rgba a, double fa, Rgba b, double fb);
