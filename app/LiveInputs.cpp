// The live inputs' part of every frame (main thread): feeding the analyser and the MIDI inputs
// from their stand-ins at show time, and tracing the modulation sources.
#include "app/App.h"

void App::stepLiveInputs(int32_t) {}

void App::traceSources(int32_t) {}
