// The control window and its status overlay: number formats, the overlay's elements, their
// drawing, the window's placement, the window with its shared context, its event pump and the
// drawing thread.
#include "app/window/ControlWindow.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "app/App.h"
#include "app/DemoRecorder.h"
#include "app/window/ControlGlyphs.h"
#include "app/window/RenderWindow.h"
#include "engine/EffectRegistry.h"
#include "engine/Layer.h"
#include "engine/ModSourceTable.h"
#include "gfx/ScreenTextures.h"
#include "input/AudioAnalyzer.h"
#include "input/MidiInput.h"
#include "input/VideoCapture.h"
#include "io/UserFolder.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/Platform.h"

// ---- Number formats and labels ------------------------------------------------------------

std::string overlayInt(long long value) {
    return std::to_string(value);
}

std::string overlayReal(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    const double whole = std::trunc(value);
    char integer[64];
    std::snprintf(integer, sizeof integer, "%.0f", whole);
    std::string text = integer;
    if (value < 0 && whole == 0) text = "-0";
    // Each decimal digit by truncating the scaled absolute value, so 3.9 (stored as 3.8999...)
    // gives 39 and 390 after scaling and shows "3.90".
    const double magnitude = std::fabs(value);
    const int first = static_cast<int>(std::fmod(std::trunc(magnitude * 10), 10.0));
    const int second = static_cast<int>(std::fmod(std::trunc(magnitude * 100), 10.0));
    text += '.';
    text += static_cast<char>('0' + first);
    text += static_cast<char>('0' + second);
    return text;
}

const char* mainSourceLabel(int mode) {
    static const char* const kLabels[8] = {"bass",     "snare",      "total",     "spacebar",
                                           "mid1note", "mid1knob10", "mid1joy x", "joy1 x2"};
    return mode >= 0 && mode < 8 ? kLabels[mode] : "";
}

std::string slotKeyLabel(int k) {
    // Latin-1: the tenth key of the home row is the one right of L.
    static const char kKeys[] = "ZXCVBNM,.-ASDFGHJKL\xD6";
    if (k < 0 || k >= 20) return "";
    return std::string(1, kKeys[k]);
}

// ---- The overlay's elements ---------------------------------------------------------------

namespace {

constexpr double kScale = 0.7;   // s: y positions of the lower part are written as s * v
constexpr double kOffset = 0.3;  // o: box bases of the lower part are s * v + o

struct ItemList {
    std::vector<OverlayItem> items;

    void thumb(double x, double y, double w, double h, unsigned texture) {
        OverlayItem item;
        item.kind = OverlayItem::Kind::Thumb;
        item.x = static_cast<float>(x);
        item.y = static_cast<float>(y);
        item.w = static_cast<float>(w);
        item.h = static_cast<float>(h);
        item.texture = texture;
        items.push_back(item);
    }
    void bar(double x, double y, double w, double fill, double back, bool lit) {
        OverlayItem item;
        item.kind = OverlayItem::Kind::Bar;
        item.x = static_cast<float>(x);
        item.y = static_cast<float>(y);
        item.w = static_cast<float>(w);
        item.fill = static_cast<float>(fill);
        item.back = static_cast<float>(back);
        item.lit = lit;
        items.push_back(item);
    }
    void text(double x, double y, std::string text, double brightness = 1) {
        OverlayItem item;
        item.kind = OverlayItem::Kind::Text;
        item.x = static_cast<float>(x);
        item.y = static_cast<float>(y);
        item.brightness = static_cast<float>(brightness);
        item.text = std::move(text);
        items.push_back(item);
    }
};

void addSlotPanel(ItemList& out, const ParamBlock& block, int k) {
    const double s = kScale, o = kOffset;
    const ParamSlot& slot = block.slots[k];
    const int u = k % 10, r = k / 10;
    const double U = 0.01 + 0.1 * u;
    const double W = 0.67 + 0.31 * r;
    const double base = s * (1.29 - W) + o;
    const bool selected = k == block.selected;
    const std::string key = slotKeyLabel(k);

    out.bar(U - 0.005, base, 0.096, 0.305 * s * slot.pool1, 0.305 * s, selected);
    auto line = [&](double d, std::string text) { out.text(U, s * (W - d), std::move(text)); };
    line(0.01, "[" + key + "]" + (k < 10 ? " " : "") + overlayInt(k));
    line(0.04, (selected ? "*" + key + "*" : " " + key + " ") + (slot.on() ? " X" : " ."));
    line(0.08, slot.name);
    line(0.11, ModSourceTable::sourceName(slot.ctr));
    line(0.15, overlayReal(slot.slider1));
    line(0.18, overlayReal(slot.slider2));
    line(0.22, overlayReal(slot.double1));
    line(0.25, overlayReal(slot.double2 / 1000));
    line(0.28, overlayInt(slot.choice) + " " + overlayInt(slot.count));
    for (double dx : {0.065, 0.075, 0.085})
        out.bar(U - 0.005 + dx, base, 0.009, 0.026, 0.026, false);
    const bool flags[3] = {slot.smooth, slot.square, slot.flipOnTrigger};
    const double flagDx[3] = {0.068, 0.078, 0.088};
    for (int i = 0; i < 3; ++i) {
        out.bar(U - 0.005 + flagDx[i], base - 0.003, 0.005, 0.02 * (flags[i] ? 1 : 0), 0.02, true);
    }
}

}  // namespace

std::vector<OverlayItem> overlayItems(const OverlayState& st) {
    const double s = kScale, o = kOffset;
    ItemList out;
    const ParamBlock& block = st.block;
    const bool hasSelection = block.hasSelection();

    // 1. Thumbnails: screen textures 27, 26, 25 and the live video.
    const double thumbX[4] = {0, 0.2, 0.4, 0.65};
    for (int i = 0; i < 4; ++i) out.thumb(thumbX[i], 0, 0.3, 0.3, st.thumbnails[i]);

    // 2. MIDI input devices.
    if (st.midiDeviceCount >= 1) out.text(0.16, 1.0, "m1:" + st.midiNames[0] + "(ctrl+spc)");
    if (st.midiDeviceCount >= 2) out.text(0.6, 1.0, "m2:" + st.midiNames[1] + "(shft+spc)");

    // 3. Bank and set.
    out.text(0.01, 0.97, "set: " + overlayInt(st.currentSet));
    out.text(0.01, 0.99, "bank: " + overlayInt(st.currentBank));

    // 4. The eight presets of the bank and set.
    for (int i = 0; i < 8; ++i) {
        out.bar(0.15 + 0.1 * i, 0.03, 0.096, 0.096, 0.1, st.presetExists[i]);
        out.text(0.18 + 0.1 * i, 0.98, "F" + overlayInt(i + 1), i == st.highlightedPreset ? 1 : 0);
    }

    // 5. The eight layers and their effects.
    for (int j = 0; j < 8; ++j) {
        const double x = j / 9.0 + (j / 4) / 10.0;
        const double c = j == st.currentLayer ? 1 : 0.4;
        out.text(x, 0.94, "-[" + overlayInt(j + 1) + "]-", c);
        const OverlayState::LayerLine& layer = st.layers[j];
        if (layer.hasEffect) {
            out.text(x, 0.92, layer.mute ? "(" + layer.effectName + ")" : layer.effectName, c);
        }
    }

    // 6. Input settings, frame rate, effect.
    out.text(0.01, 0.1 * s, "inputvol: " + overlayReal(st.gain));
    const double a = 2 * st.mainMixA, b = 2 * st.mainMixB;
    out.text(0.01, 0.07 * s, "mm: " + overlayReal(a * a) + " " + overlayReal(b * b));
    out.text(0.01, 0.04 * s, std::string("main: ") + mainSourceLabel(st.mainSourceMode));
    out.text(0.01, 0.01 * s, "fps: " + overlayInt(st.fps));
    out.text(0.73, 0.01 * s, "press * to close debug");
    out.text(0.01, 0.36 * s, "fx: " + block.effectName);

    // 7. Slot panels of the current layer's effect.
    if (st.showSlots) {
        for (int k = 0; k < ParamBlock::kSlotCount; ++k) addSlotPanel(out, block, k);
    }

    // 8. The selected slot in detail.
    if (hasSelection) {
        const ParamSlot& slot = block.slots[block.selected];
        out.text(0.03, 0.32 * s, "CONTROL " + overlayInt(block.selected));
        out.text(0.01, 0.29 * s, "slider1: " + overlayReal(slot.slider1));
        out.text(0.01, 0.26 * s, "slider2: " + overlayReal(slot.slider2));
        out.text(0.01, 0.23 * s, "double1: " + overlayReal(slot.double1));
        out.text(0.01, 0.2 * s, "double2: " + overlayReal(slot.double2 / 1000));
        out.text(0.01, 0.17 * s, "pool1: " + overlayInt(slot.pool1));
        out.text(0.01, 0.14 * s,
                 "ctr: " + overlayInt(slot.ctr) + ModSourceTable::sourceName(slot.ctr));
    }

    // 9. Meters: the selected slot's value and envelope, bass, snare and the 32 bands.
    const double base = 0.97 * s + o, back = 0.34 * s;
    if (hasSelection) {
        const ParamSlot& slot = block.slots[block.selected];
        out.bar(0.19, base, 0.015, 0.0034 * s * slot.double1, back, false);
        out.bar(0.205, base, 0.01, 0.0034 * s * slot.envelope, back, false);
    }
    out.bar(0.22, base, 0.025, 0.004 * s * st.bass, back, false);
    out.bar(0.25, base, 0.025, 0.004 * s * st.snare, back, false);
    for (int band = 0; band < 32; ++band) {
        const bool lit = hasSelection && band == block.slots[block.selected].choice;
        out.bar(0.29 + 0.022 * band, base, 0.02, 0.0034 * s * st.bands[band], back, lit);
    }
    return std::move(out.items);
}

// ---- Drawing ------------------------------------------------------------------------------

namespace {

// Unit square over the viewport with y = 0 at the top; flat, untextured, opaque.
void boxState() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 1, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_FALSE);
}

void drawThumb(const OverlayItem& item) {
    if (item.texture == 0) return;
    boxState();
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, item.texture);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex2f(item.x, item.y);
    glTexCoord2f(1, 1);
    glVertex2f(item.x + item.w, item.y);
    glTexCoord2f(1, 0);
    glVertex2f(item.x + item.w, item.y + item.h);
    glTexCoord2f(0, 0);
    glVertex2f(item.x, item.y + item.h);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

// Two rectangles standing on the base line y: the background `back` high, then the fill. Expects
// boxState().
void drawBar(const OverlayItem& item) {
    if (item.lit) {
        glColor3f(0.5f, 0, 0);
    } else {
        glColor3f(0.3f, 0.3f, 0.3f);
    }
    glRectf(item.x, item.y - item.back, item.x + item.w, item.y);
    if (item.lit) {
        glColor3f(0.9f, 0, 0);
    } else {
        glColor3f(0.7f, 0.7f, 0.7f);
    }
    glRectf(item.x, item.y - std::min(item.fill, item.back), item.x + item.w, item.y);
}

// The state drawText sets up around its text, for a run of texts: untextured, unlit, no depth
// test, blending or fog, the unit square with y upwards. endTexts() restores what was pushed.
void beginTexts() {
    glPushAttrib(GL_TEXTURE_BIT | GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT);
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glRasterPos3f(0, 0, -2);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glDisable(GL_FOG);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
}

void endTexts() {
    glRasterPos2f(0, 0);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

// Expects beginTexts().
void textAt(const std::string& text, float x, float y, float c, const float (&rgb)[3]) {
    glColor4f(rgb[0] * c, rgb[1] * c, rgb[2] * c, c);
    glRasterPos2f(x, y);
    drawRasterText(text);
}

}  // namespace

void drawRasterText(const std::string& text) {
    if (!rasterFontBuilt) buildRasterFont();
    glPushAttrib(GL_LIST_BIT);
    glListBase(rasterFontBase);
    // Bytes without a glyph would call display lists beyond the font's 128: they are skipped, and
    // the Latin-1 letters and signs (the key label right of L among them) are drawn from their
    // own bitmaps.
    std::string run;
    auto flush = [&run] {
        if (run.empty()) return;
        glCallLists(static_cast<GLsizei>(run.size()), GL_UNSIGNED_BYTE, run.data());
        run.clear();
    };
    for (unsigned char c : text) {
        if (c >= 32 && c <= 126) {
            run += static_cast<char>(c);
        } else if (const unsigned char* glyph = latin1Glyph(c)) {
            flush();
            glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glBitmap(8, 13, 0.0f, 2.0f, 9.0f, 0.0f, glyph);
            glPopClientAttrib();
        }
    }
    flush();
    glPopAttrib();
}

void drawText(const std::string& text, float x, float y, float c) {
    beginTexts();
    const float white[3] = {1, 1, 1};
    textAt(text, x, y, c, white);
    endTexts();
}

namespace {

// The state every page starts from: no program, texture unit 0, no scissor, depth writes on.
void beginPage() {
    if (gl.glUseProgramObjectARB) gl.glUseProgramObjectARB(0);
    if (gl.glActiveTextureARB) gl.glActiveTextureARB(GL_TEXTURE0_ARB);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
}

void clearDrawable() {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace

void drawOverlay(const OverlayState& state, int w, int h) {
    beginPage();
    glViewport(0, 0, std::max(w, 1), std::max(h, 1));
    clearDrawable();
    drawItems(overlayItems(state), 0, 0, w, h);
}

void drawItems(const std::vector<OverlayItem>& items, int x, int y, int w, int h) {
    beginPage();
    glViewport(x, y, std::max(w, 1), std::max(h, 1));
    // Items in their order; a run of bars or of texts shares one state set-up, so that the
    // software renderer can batch them.
    for (size_t i = 0; i < items.size();) {
        const OverlayItem::Kind kind = items[i].kind;
        size_t end = i;
        while (end < items.size() && items[end].kind == kind) ++end;
        switch (kind) {
            case OverlayItem::Kind::Thumb:
                for (; i < end; ++i) drawThumb(items[i]);
                break;
            case OverlayItem::Kind::Bar:
                boxState();
                for (; i < end; ++i) drawBar(items[i]);
                break;
            case OverlayItem::Kind::Fill:
                boxState();
                for (; i < end; ++i) {
                    const OverlayItem& f = items[i];
                    glColor3f(f.rgb[0], f.rgb[1], f.rgb[2]);
                    glRectf(f.x, f.y, f.x + f.w, f.y + f.h);
                }
                break;
            case OverlayItem::Kind::Text:
                beginTexts();
                for (; i < end; ++i) {
                    textAt(items[i].text, items[i].x, items[i].y, items[i].brightness,
                           items[i].rgb);
                }
                endTexts();
                break;
        }
    }
    glColor4f(1, 1, 1, 1);
    glDepthMask(GL_TRUE);
}

void drawControlWindow(const ControlView& view, int w, int h) {
    w = std::max(w, 1);
    h = std::max(h, 1);
    beginPage();
    glViewport(0, 0, w, kStatusStripHeight + h + ControlWindow::kTopStrip);
    clearDrawable();
    switch (view.page) {
        case ControlView::Page::Overlay:
            drawItems(overlayItems(view.overlay), 0, kStatusStripHeight, w, h);
            break;
        case ControlView::Page::Help:
            drawItems(view.helpItems, 0, kStatusStripHeight, w, h);
            break;
        case ControlView::Page::Off:
            drawItems(overlayOffItems(view.overlayKey, view.helpKey, w, h), 0, kStatusStripHeight,
                      w, h);
            break;
    }
    drawItems(statusStripItems(view.status, w), 0, 0, w, kStatusStripHeight);
}

// ---- Placement ----------------------------------------------------------------------------

ControlPlacement placeControlWindow(const std::vector<platform::DisplayArea>& displays,
                                    int pictureDisplay, bool pictureFullscreen,
                                    const platform::DisplayArea& picture, int w, int h,
                                    const FrameAllowance& frame) {
    ControlPlacement p;
    p.w = std::max(w, 1);
    p.h = std::max(h, 1);
    if (displays.empty()) {
        p.where = "at (820, 50)";
        return p;
    }
    const int count = static_cast<int>(displays.size());
    if (pictureDisplay < 0 || pictureDisplay >= count) pictureDisplay = 0;
    constexpr int kGap = 12;

    // A full-screen picture leaves its display to itself when there is another one.
    p.display = pictureDisplay;
    if (pictureFullscreen) {
        for (int i = 0; i < count; ++i) {
            if (i != pictureDisplay) {
                p.display = i;
                break;
            }
        }
    }
    const platform::DisplayArea& u = displays[p.display];
    // The client area that fits on the display with its frame.
    p.w = std::max(1, std::min(p.w, u.w - frame.left - frame.right));
    p.h = std::max(1, std::min(p.h, u.h - frame.top - frame.bottom));
    const int minX = u.x + frame.left, maxX = u.x + u.w - frame.right - p.w;
    const int minY = u.y + frame.top, maxY = u.y + u.h - frame.bottom - p.h;
    auto clampX = [&](int x) { return std::max(minX, std::min(x, maxX)); };
    auto clampY = [&](int y) { return std::max(minY, std::min(y, maxY)); };
    const std::string onDisplay = " on display " + std::to_string(p.display + 1);

    if (p.display != pictureDisplay) {
        p.x = minX + kGap < maxX ? minX + kGap : minX;
        p.y = clampY(u.y + frame.top + kGap);
        p.where = "beside the full-screen picture" + onDisplay;
        return p;
    }
    if (!pictureFullscreen) {
        // Right of the picture, left of it, below it: the first that holds the whole window.
        const int right = picture.x + picture.w + frame.right + kGap + frame.left;
        const int left = picture.x - frame.left - kGap - frame.right - p.w;
        const int below = picture.y + picture.h + frame.bottom + kGap + frame.top;
        if (right <= maxX) {
            p.x = right;
            p.y = clampY(picture.y);
            p.where = "beside the picture (right)" + onDisplay;
            return p;
        }
        if (left >= minX) {
            p.x = left;
            p.y = clampY(picture.y);
            p.where = "beside the picture (left)" + onDisplay;
            return p;
        }
        if (below <= maxY) {
            p.x = clampX(picture.x);
            p.y = below;
            p.where = "below the picture" + onDisplay;
            return p;
        }
    }
    // No room beside the picture: at the display's top right corner, kept above the picture.
    p.x = maxX;
    p.y = minY;
    p.topmost = true;
    p.where = "over the picture's top right corner, kept on top" + onDisplay;
    return p;
}

// ---- The window ---------------------------------------------------------------------------

ControlWindow::ControlWindow(RenderWindow* window) : renderWindow(window) {}

ControlWindow::~ControlWindow() {
    if (listening) platform::setMessageListener({});
    stopThread();
    active = false;
    context.destroy();
    hwnd.destroy();
}

void ControlWindow::listenToMessages() {
    listening = true;
    platform::setMessageListener([log = messages](const std::string& line) {
        log->add(latin1FromUtf8(line), platform::ticks());
    });
}

bool ControlWindow::create(int w, int h) {
    active = false;
    requestedWidth = w;
    requestedHeight = h;
    // Beside or above the picture, wholly on a display; the strips above and below the overlay
    // are part of the window, so a smaller display takes its rows from the overlay.
    const int strips = kTopStrip + kStatusStripHeight;
    platform::DisplayArea picture;
    int pictureDisplay = 0;
    bool pictureFullscreen = false;
    if (renderWindow != nullptr && renderWindow->hwnd.valid()) {
        renderWindow->hwnd.position(picture.x, picture.y);
        renderWindow->hwnd.size(picture.w, picture.h);
        pictureDisplay = renderWindow->hwnd.display();
        pictureFullscreen = renderWindow->hwnd.fullscreen();
    }
    placement = placeControlWindow(platform::displayAreas(), pictureDisplay, pictureFullscreen,
                                   picture, std::max(w, 1), std::max(h, 1) + strips);
    width = placement.w;
    height = std::max(placement.h - strips, 1);
    platform::setGlAttributes();
    unsigned flags = platform::kWindowOpenGl | platform::kWindowResizable;
    if (placement.topmost) flags |= platform::kWindowTopmost;
    if (!hwnd.create("kelderan visuals", placement.x, placement.y, width, height + strips, flags)) {
        return false;
    }
    // The new context shares with the render context, so that must be current while it is
    // made; creating it makes it current here, and it is handed back to the render window
    // afterwards: from then on only the drawing thread uses it.
    if (renderWindow != nullptr) renderWindow->makeCurrent();
    if (!context.create(hwnd, renderWindow != nullptr && renderWindow->renderContext.valid())) {
        if (renderWindow != nullptr) renderWindow->makeCurrent();
        hwnd.destroy();
        return false;
    }
    platform::setSwapInterval(0);  // the thread paces itself; a swap must not wait
    glEnable(GL_TEXTURE_2D);
    glClearColor(0.2f, 0.2f, 0.2f, 0.0f);
    glClearDepth(1.0);
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, width, height);
    platform::GlContext::release();
    if (renderWindow != nullptr) renderWindow->makeCurrent();
    hwnd.show();
    active = true;
    return true;
}

void ControlWindow::startThread() {
    if (thread.joinable() || !context.valid()) return;
    refreshCount = 0;
    pagesDrawn = 0;
    stop = false;
    thread = std::thread(&ControlWindow::threadLoop, this);
}

void ControlWindow::stopThread() {
    {
        std::lock_guard<std::mutex> lock(stopMutex);
        stop = true;
    }
    stopSignal.notify_all();
    if (thread.joinable()) thread.join();
}

void ControlWindow::threadLoop() {
    ControlView view;
    while (!stop.load(std::memory_order_relaxed)) {
        bool any = false;
        {
            std::lock_guard<std::mutex> lock(stateMutex);
            any = publishedOnce;
            if (any) view = published;
        }
        // The strip is drawn on every page; the overlay only while it is switched on.
        if (any) {
            redraw(view);
            pagesDrawn.fetch_add(1, std::memory_order_relaxed);
            if (view.page == ControlView::Page::Overlay) {
                refreshCount.fetch_add(1, std::memory_order_relaxed);
            }
        }
        std::unique_lock<std::mutex> lock(stopMutex);
        stopSignal.wait_for(lock, std::chrono::milliseconds(100),
                            [this] { return stop.load(std::memory_order_relaxed); });
    }
    platform::GlContext::release();
}

void ControlWindow::redraw(const ControlView& view) {
    if (!context.makeCurrent(hwnd)) {
        stop = true;
        active = false;
        platform::showErrorBox("Error", "cannot activate glrc");
        return;
    }
    drawControlWindow(view, width.load(std::memory_order_relaxed),
                      height.load(std::memory_order_relaxed));
    glFinish();
    glFlush();
    platform::swapWindow(hwnd);
}

ControlView ControlWindow::publishedView() {
    std::lock_guard<std::mutex> lock(stateMutex);
    return published;
}

void ControlWindow::pumpMessages() {
    platform::pumpEvents();
    platform::Event event;
    while (hwnd.valid() && platform::takeEvent(hwnd.id(), event)) {
        using Type = platform::Event::Type;
        switch (event.type) {
            case Type::Close:
            case Type::KeyDown:
            case Type::KeyUp:
                // Keys typed here reach the key tables; closing this window ends the program.
                if (renderWindow != nullptr) renderWindow->handleMessage(event);
                break;
            case Type::Resize:
                width = std::max(event.width, 1);
                height = std::max(event.height - kTopStrip - kStatusStripHeight, 1);
                break;
            default:
                break;
        }
    }
    if (theApp == nullptr) return;
    const App& app = *theApp;
    const int side = app.currentLayer / 4;
    if (app.currentBank != scannedBank || app.currentSet != scannedSet || side != scannedSide) {
        scanPresets(app.currentBank, side, app.currentSet);
    }
    ControlView view;
    if (app.helpOn) {
        // Laid out once per switch-on, with the caps of the layout in use at that moment.
        if (!helpShown) {
            helpItems = helpPageItems(keyHelp(keyNamer), helpKeyLabel(keyNamer), width, height);
            helpShown = true;
        }
        view.page = ControlView::Page::Help;
        view.helpItems = helpItems;
    } else {
        helpShown = false;
        if (app.debugOn) {
            view.page = ControlView::Page::Overlay;
            gatherState(app, view.overlay);
        } else {
            view.page = ControlView::Page::Off;
            view.overlayKey = latin1FromUtf8(keyNamer ? keyNamer(VK_OEM_2) : "");
            view.helpKey = helpKeyLabel(keyNamer);
        }
    }
    gatherStatus(app, view.status);
    std::lock_guard<std::mutex> lock(stateMutex);
    published = std::move(view);
    publishedOnce = true;
}

void ControlWindow::presetSaved(int f) {
    if (f < 0 || f >= 8) return;
    if (std::FILE* file =
            std::fopen(presetPath(scannedSide, scannedBank, scannedSet, f).c_str(), "rb")) {
        std::fclose(file);
        presetExists[f] = true;
    }
}

std::string ControlWindow::presetPath(int side, int bank, int set, int preset) {
    return std::string("presets/brisko/") + (side == 0 ? "left" : "right") + "/bank" +
           std::to_string(bank) + "/set" + std::to_string(set) + "/preset_" +
           std::to_string(preset) + ".prl";
}

void ControlWindow::scanPresets(int bank, int side, int set) {
    for (int p = 0; p < 8; ++p) {
        // The user's saved set or the runtime folder's shipped one.
        std::FILE* file =
            std::fopen(savedWorkReadPath(presetPath(side, bank, set, p)).c_str(), "rb");
        presetExists[p] = file != nullptr;
        if (file != nullptr) std::fclose(file);
    }
    scannedBank = bank;
    scannedSet = set;
    scannedSide = side;
}

namespace {

// The effect a layer shows, null when it shows none (no index, or an entry not built yet).
const Effect* shownEffect(const Layer* layer) {
    if (layer == nullptr || layer->registry == nullptr) return nullptr;
    if (!layer->validEffect(layer->effectIndex)) return nullptr;
    return layer->registry->at(layer->effectIndex);
}

}  // namespace

void ControlWindow::gatherState(const App& app, OverlayState& st) const {
    auto glName = [](const Texture* t) { return t != nullptr ? t->glName : 0u; };
    if (app.screenTextures != nullptr) {
        st.thumbnails[0] = glName(app.screenTextures->texture(27));
        st.thumbnails[1] = glName(app.screenTextures->texture(26));
        st.thumbnails[2] = glName(app.screenTextures->texture(25));
    }
    if (app.video != nullptr) st.thumbnails[3] = glName(app.video->texture.get());

    int opened = 0;
    for (int i = 0; i < 2; ++i) {
        if (app.midi[i] == nullptr) continue;
        st.midiNames[i] = app.midi[i]->deviceName;
        if (!app.midi[i]->deviceName.empty()) ++opened;
    }
    st.midiDeviceCount = midiDeviceCount >= 0 ? midiDeviceCount : opened;
    if (app.midi[0] != nullptr) {
        st.mainMixA = app.midi[0]->knobs[4];
        st.mainMixB = app.midi[0]->knobs[5];
    }

    st.currentSet = app.currentSet;
    st.currentBank = app.currentBank;
    st.currentLayer = app.currentLayer;
    std::copy(std::begin(presetExists), std::end(presetExists), std::begin(st.presetExists));
    // The set on screen on the current side, when it is one of this bank and set's presets.
    st.highlightedPreset = app.presets.shownPreset(app.currentLayer / 4);

    for (int j = 0; j < 8; ++j) {
        const Layer* layer = app.layers[j];
        const Effect* effect = shownEffect(layer);
        st.layers[j].hasEffect = effect != nullptr;
        st.layers[j].mute = layer != nullptr && layer->mute;
        st.layers[j].effectName = effect != nullptr ? effect->name() : std::string();
    }

    // The current layer's block; a layer without an effect shows the block of effect 0.
    const Layer* current =
        app.currentLayer >= 0 && app.currentLayer < 8 ? app.layers[app.currentLayer] : nullptr;
    st.showSlots = shownEffect(current) != nullptr;
    if (current != nullptr) {
        const int index = current->effectIndex < 0 ? 0 : current->effectIndex;
        if (index < static_cast<int>(current->blocks.size())) st.block = current->blocks[index];
    }

    if (app.audio != nullptr) {
        st.gain = app.audio->gain;
        st.bass = app.audio->bass;
        st.snare = app.audio->snare;
        std::copy(std::begin(app.audio->bands), std::end(app.audio->bands), std::begin(st.bands));
    }
    st.mainSourceMode = app.mainSourceMode;
    st.fps = app.fps;
    st.frames = app.frameCount;
}

void ControlWindow::gatherStatus(const App& app, StatusState& st) const {
    if (app.transport != nullptr) {
        switch (app.transport->state()) {
            case DemoTransport::State::Recording:
                st.take = StatusState::Take::Recording;
                break;
            case DemoTransport::State::Playing:
                st.take = StatusState::Take::Playing;
                break;
            case DemoTransport::State::Idle:
                break;
        }
        st.takeMs = app.loopElapsedMs - app.transport->originMs();
    }
    const Layer* current =
        app.currentLayer >= 0 && app.currentLayer < 8 ? app.layers[app.currentLayer] : nullptr;
    if (const Effect* effect = shownEffect(current)) {
        (void)effect;
        const ParamBlock& block = current->blocks[current->effectIndex];
        st.learnArmed = block.learn && block.hasSelection();
        st.learnSlot = block.selected;
    }
    st.currentBank = app.currentBank;
    st.currentSet = app.currentSet;
    st.currentLayer = app.currentLayer;
    st.audioInput = latin1FromUtf8(app.audioInputName());
    if (app.audio != nullptr) st.audioLevel = app.audio->total / 200.0;
    for (int i = 0; i < 2; ++i) {
        if (app.midi[i] != nullptr && app.midi[i]->isOpen()) {
            st.midiInputs[i] = latin1FromUtf8(app.midi[i]->deviceName);
        }
    }
    st.lines = messages->recent(platform::ticks(), kStatusLineMs, 2);
    st.helpKey = helpKeyLabel(keyNamer);
    st.helpOn = app.helpOn;
    if (app.tempo != nullptr) {
        const TempoDisplay tempo = app.tempoDisplay();
        st.tempo = tempoStatusLine(tempo);
        // The strip is drawn ten times a second: a beat stays lit for 150 ms so none is missed.
        const uint32_t now = platform::ticks();
        if (tempo.beat) lastBeatTick = now;
        st.beatFlash = lastBeatTick != 0 && now - lastBeatTick < 150;
    }
    st.droppedOutputFrames = app.droppedOutputFrames.load();
}
