// Lotjuke: the band-driven tube (see Lotjuke.h). Main thread.
#include "effects/Lotjuke.h"

#include <GL/gl.h>

#include "effects/LotjukeLogic.h"
#include "engine/EngineContext.h"
#include "engine/ParamBlock.h"
#include "gfx/ScreenPasses.h"
#include "gfx/StandardClear.h"

namespace {

// Segment i spans z = i (near end) to z = i - 1 (far end), so 100 segments cover z from 99 down to
// -1 before render's translation.
constexpr int kSegments = 100;

void vertex(double x, double y, double z) {
    glVertex3d(x, y, z);
}

// The four sides of segment i, each in its own grey.
void drawSegment(const LotjukeSegment& q, int i) {
    // Each side is a quad of the 2 x 2 square cross-section around the centre line. The corner
    // order sets each quad's winding, which face culling (on in render) relies on, so reordering
    // corners can drop sides.
    const double z0 = i, z1 = i - 1;
    glColor3f(0.7f, 0.7f, 0.7f);  // top
    vertex(q.x0 - 1, q.y0 + 1, z0);
    vertex(q.x0 + 1, q.y0 + 1, z0);
    vertex(q.x1 + 1, q.y1 + 1, z1);
    vertex(q.x1 - 1, q.y1 + 1, z1);
    glColor3f(0.4f, 0.4f, 0.4f);  // right
    vertex(q.x0 + 1, q.y0 + 1, z0);
    vertex(q.x0 + 1, q.y0 - 1, z0);
    vertex(q.x1 + 1, q.y1 - 1, z1);
    vertex(q.x1 + 1, q.y1 + 1, z1);
    glColor3f(0.5f, 0.5f, 0.5f);  // left
    vertex(q.x0 - 1, q.y0 - 1, z0);
    vertex(q.x0 - 1, q.y0 + 1, z0);
    vertex(q.x1 - 1, q.y1 + 1, z1);
    vertex(q.x1 - 1, q.y1 - 1, z1);
    glColor3f(0.2f, 0.2f, 0.2f);  // bottom
    vertex(q.x0 + 1, q.y0 - 1, z0);
    vertex(q.x0 - 1, q.y0 - 1, z0);
    vertex(q.x1 - 1, q.y1 - 1, z1);
    vertex(q.x1 + 1, q.y1 - 1, z1);
}

}  // namespace

void setUpLotjukeBlock(ParamBlock& block, int id, const std::string& name) {
    block.effectId = id;
    block.effectName = name;
    for (int i = 10; i <= 17; ++i) block.slots[i].name = "?";
    block.slots[18].name = "input";
    block.slots[19].name = "dist";
    block.slots[15].choice = 10;
}

void Lotjuke::describe(ParamBlock& block) {
    setUpLotjukeBlock(block, id(), name());
}

void Lotjuke::render(ParamBlock& block) {
    // A block last set up by another effect is re-initialised here, so a fresh block needs no
    // describe call first.
    if (block.effectId != id()) setUpLotjukeBlock(block, id(), name());

    setPerspective(45, 0.1f, 1000);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glShadeModel(GL_FLAT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    standardClear(block);

    // Slot 19's switch picks the analyser's output bands, else its filter levels.
    const AudioAnalyzerState& audio = engineContext().audioState();
    float levels[32];
    // Switch off rebuilds levels as sqrt(band x 100). For example, a band of 4 gives level 20, and
    // a band of 0 or less gives 0.
    if (block.slots[19].on()) {
        for (int j = 0; j < 32; ++j) levels[j] = audio.bands[j];
    } else {
        levelsFromBands(audio.bandLevels().data(), levels);
    }
    const double t = block.timeMs;
    // s shifts the far end's sample. For choice 0 (s = 1), the far end of segment i samples 101 -
    // i, which is the near end of segment i - 1, so the segments join without steps.
    const int s = block.slots[19].choice + 1;

    // Pushes the tube 100 units into the view, inside the 0.1 to 1000 depth range set above.
    glTranslated(-5, -3, -100);
    glBegin(GL_QUADS);
    // All segments go in one GL_QUADS batch; drawSegment issues only colours and vertices, which
    // are allowed between glBegin and glEnd.
    for (int i = 0; i < kSegments; ++i) drawSegment(lotjukeSegment(i, t, s, levels), i);
    glEnd();
}
