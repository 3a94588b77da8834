// Frame-loop overhead without effects: clearing and presenting the back buffer.
#include "app/window/RenderWindow.h"
#include "bench/Bench.h"

TORK_BENCH_CASE("empty frame (clear + present)", nullptr, [] {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    theRenderWindow->present();
});
