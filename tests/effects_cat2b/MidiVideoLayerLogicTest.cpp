// MidiVideoLayer's pure logic: which notes are drawn, where each note's rectangle lies across
// the window and which image of a set each note shows.
#include <gtest/gtest.h>

#include <vector>

#include "effects/MidiVideoLayerLogic.h"

namespace {

constexpr int kW = 800, kH = 600;

VideoLayerPicture livePicture() {
    return chooseVideoLayerPicture(0, 0, true, {}, kW, kH);
}

}  // namespace

TEST(MidiVideoLayerLogic, NotesSpreadFromTheLeftEdgeTowardsTheRight) {
    const struct {
        int note;
        double spread;
    } cases[] = {{0, -1}, {126, 62.5 / 63.5}, {64, 0.5 / 63.5}, {63, -0.5 / 63.5}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(midiNoteSpread(c.note), c.spread) << c.note;
}

TEST(MidiVideoLayerLogic, WeakNotesAreNotDrawn) {
    const struct {
        double blend;
        float velocity;
        bool drawn;
    } cases[] = {{1, 0.04f, false},  {1, 0.0f, false}, {1, 0.06f, true},  {0.5, 0.5f, true},
                 {0.1, 0.4f, false}, {2, 0.03f, true}, {-1, 1.0f, false}, {1, 1.0f, true}};
    for (const auto& c : cases) {
        const double a = midiNoteStrength(c.blend, c.velocity);
        EXPECT_EQ(a >= kMidiVideoMinStrength, c.drawn) << c.blend << " x " << c.velocity;
    }
}

TEST(MidiVideoLayerLogic, NoteRectangles) {
    const VideoLayerPicture live = livePicture();
    VideoLayerPicture image = chooseVideoLayerPicture(1, 0, true, {2}, kW, kH);
    ASSERT_EQ(image.source, VideoLayerPicture::Source::Image);
    const VideoLayerShake still;
    struct Case {
        const char* name;
        VideoLayerPicture picture;
        int note;
        double moveX, moveY;
        VideoLayerShake shake;
        bool doubled;
        std::vector<PictureQuad> quads;  // left, top, right, bottom
    };
    const Case cases[] = {
        // Note 0 one reading of slot 12 (in half-widths) to the left.
        {"note0", live, 0, 1, 0, still, false, {{-1600, -600, 0, 600}}},
        // Note 64: trunc(800 x 0.5 / 63.5) = 6 units right of the centre.
        {"note64", live, 64, 1, 0, still, false, {{-794, -600, 806, 600}}},
        // Note 126: trunc(800 x 62.5 / 63.5) = 787.
        {"note126", live, 126, 1, 0, still, false, {{-13, -600, 1587, 600}}},
        // With no move every note lies over the window.
        {"no_move", live, 30, 0, 0, still, false, {{-800, -600, 800, 600}}},
        // Upwards by a quarter height, whatever the note.
        {"move_up", live, 100, 0, 0.25, still, false, {{-800, -750, 800, 450}}},
        // Image sets sit 112 units left; the note's share moves them from there.
        {"image_note0", image, 0, 0.5, 0, still, false, {{-880, -512, 144, 512}}},
        // The shake scales the note's move.
        {"shaken", live, 0, 1, 0, {0.5, 1}, false, {{-1200, -600, 400, 600}}},
        // Doubled: two half-height copies, the second starting at the middle of the first.
        {"doubled", live, 0, 1, 0, still, true, {{-1600, -300, 0, 300}, {-1600, 0, 0, 600}}},
    };
    for (const Case& c : cases) {
        const VideoLayerQuads q =
            midiNoteQuads(c.picture, c.note, c.moveX, c.moveY, c.shake, c.doubled);
        ASSERT_EQ(q.count, static_cast<int>(c.quads.size())) << c.name;
        for (int k = 0; k < q.count; ++k) {
            EXPECT_DOUBLE_EQ(q.quads[k].left, c.quads[k].left) << c.name << " " << k;
            EXPECT_DOUBLE_EQ(q.quads[k].top, c.quads[k].top) << c.name << " " << k;
            EXPECT_DOUBLE_EQ(q.quads[k].right, c.quads[k].right) << c.name << " " << k;
            EXPECT_DOUBLE_EQ(q.quads[k].bottom, c.quads[k].bottom) << c.name << " " << k;
        }
    }
}

TEST(MidiVideoLayerLogic, NeighbouringNotesShowNeighbouringImages) {
    // The effect asks for image imgSel + note; a set of three images.
    const std::vector<int> counts = {3, 5};
    const struct {
        int64_t set, imgSel;
        int note;
        int setIndex, image;
    } cases[] = {{1, 0, 60, 0, 0},   {1, 0, 61, 0, 1}, {1, 0, 62, 0, 2}, {1, 0, 63, 0, 0},
                 {1, -70, 60, 0, 1}, {2, 1, 3, 1, 4},  {3, 0, 5, 0, 2}};
    for (const auto& c : cases) {
        const VideoLayerPicture p =
            chooseVideoLayerPicture(c.set, c.imgSel + c.note, true, counts, kW, kH);
        ASSERT_EQ(p.source, VideoLayerPicture::Source::Image);
        EXPECT_EQ(p.set, c.setIndex) << c.set << "/" << c.imgSel << "/" << c.note;
        EXPECT_EQ(p.image, c.image) << c.set << "/" << c.imgSel << "/" << c.note;
    }
}
