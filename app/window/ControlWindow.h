// ControlWindow: the performer's second window, "kelderan visuals", and its status overlay. The
// window, its event pump and the overlay state it publishes belong to the main thread; the
// window's GL context (sharing textures and display lists with the render context) belongs to
// the overlay thread, which redraws ten times a second while the App's `debugOn` is set.
#pragma once
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/ParamBlock.h"
#include "platform/Window.h"

class App;
class RenderWindow;

// Everything the overlay shows, copied from the App by the main thread once per frame so that
// the overlay thread never reads fields the main thread is changing.
struct OverlayState {
    // GL textures of the thumbnails: screen textures 27, 26, 25 and the live video; 0 draws none.
    unsigned thumbnails[4] = {};
    int midiDeviceCount = 0;
    std::string midiNames[2];
    int currentSet = 0;
    int currentBank = 0;
    int currentLayer = 0;
    bool presetExists[8] = {};
    int highlightedPreset = -1;
    struct LayerLine {
        bool hasEffect = false;
        bool mute = false;
        std::string effectName;
    };
    LayerLine layers[8];
    double gain = 0;        // the audio analyser's input gain
    double mainMixA = 0.5;  // the main mix's gain factors: knobs 4 and 5 of MIDI input 0
    double mainMixB = 0.5;
    int mainSourceMode = 5;
    int fps = 0;
    int frames = 0;
    bool showSlots = false;  // the current layer shows an effect: its slot panels are drawn
    ParamBlock block;        // the block of the current layer's effect (effect 0 when it has none)
    double bass = 0;
    double snare = 0;
    float bands[32] = {};
};

// One drawing step of the overlay, in the unit square of the overlay's viewport. Boxes (thumbnails
// and bars) have y = 0 at the top; texts have y = 0 at the bottom.
struct OverlayItem {
    enum class Kind { Thumb, Bar, Text };
    Kind kind = Kind::Text;
    float x = 0, y = 0;
    float w = 0, h = 0;        // Thumb: the rectangle's size; Bar: w is the width
    float fill = 0, back = 0;  // Bar: heights of the fill and of the background above the base y
    bool lit = false;          // Bar: red instead of grey
    unsigned texture = 0;      // Thumb
    float brightness = 1;      // Text
    std::string text;          // Text (Latin-1 bytes)
};

// Numbers as the overlay writes them: integers in decimal; reals with two decimals, truncated
// (3.9 shows "3.90", -0.25 "-0.25", -1.5 "-1.50").
std::string overlayInt(long long value);
std::string overlayReal(double value);
// The label of the main source mode 0..7 ("bass" ... "joy1 x2"); "" for any other value.
const char* mainSourceLabel(int mode);
// The key of slot k (0..19) on the slot rows: "Z" ... "-", "A" ... "L", then the key right of
// L ("\xD6", Latin-1).
std::string slotKeyLabel(int k);

// The overlay's elements in drawing order: thumbnails, MIDI devices, bank and set, presets,
// layers, input settings, slot panels, the selected slot, meters.
std::vector<OverlayItem> overlayItems(const OverlayState& state);

// Draws the overlay into the current context: viewport w x h at the bottom-left of the drawable,
// colour buffer cleared to black first. Texts near the top edge reach above the viewport, so the
// drawable should be a strip taller than h (ControlWindow::kTopStrip). Leaves texturing, depth
// test, culling and blending off, modelview as the matrix mode.
void drawOverlay(const OverlayState& state, int w, int h);

// Raster-font text (bytes 32..126, and the Latin-1 key label right of L) at the current raster
// position; other bytes are skipped.
void drawRasterText(const std::string& text);
// `text` at (x, y) of the viewport's unit square (y = 0 at the bottom) in grey level c; leaves
// blending and fog off and the matrix mode at modelview.
void drawText(const std::string& text, float x, float y, float c);

class ControlWindow {
  public:
    // Rows of pixels above the overlay's viewport where the top line of texts is written.
    static constexpr int kTopStrip = 27;

    explicit ControlWindow(RenderWindow* renderWindow);
    // Stops the overlay thread, then releases the context and the window.
    virtual ~ControlWindow();
    ControlWindow(const ControlWindow&) = delete;
    ControlWindow& operator=(const ControlWindow&) = delete;

    // Opens "kelderan visuals" at (820, 50) with an overlay of width x height and its GL context
    // shared with the render context. Main thread, render context current; it is current again
    // afterwards. False when the window or the context cannot be made.
    bool create(int width, int height);
    void startThread();
    void stopThread();

    // Once per frame on the main thread, after the frame's key handling: hands this window's
    // close and key events to the render window's handler, rescans the presets when bank, set or
    // side changed, and publishes the overlay state while `debugOn` is set.
    void pumpMessages();
    // The interactive loop after saving preset f: the slot shows as present.
    void presetSaved(int f);

    // Records which of the eight presets of (bank, side, set) exist on disk. The lit preset is
    // the preset library's set on screen, read at each gathering.
    void scanPresets(int bank, int side, int set);
    // The library path of a preset, as the preset library writes it.
    static std::string presetPath(int side, int bank, int set, int preset);

    // Fills `state` from the App and this window's preset slots. Main thread.
    void gatherState(const App& app, OverlayState& state) const;

    RenderWindow* renderWindow = nullptr;
    platform::Window hwnd;
    platform::GlContext context;  // the overlay thread's; not current anywhere between redraws
    std::atomic<int> width{1};    // overlay viewport
    std::atomic<int> height{1};
    // Cleared by the overlay thread when its context cannot be made current: atomic.
    std::atomic<bool> active{false};
    std::atomic<int> refreshCount{0};  // overlays drawn since the thread started
    int requestedWidth = 0;
    int requestedHeight = 0;
    bool presetExists[8] = {};
    // MIDI input devices on the system; -1: unknown, count the MIDI inputs with a device open.
    int midiDeviceCount = -1;

  private:
    void threadLoop();
    void redraw(const OverlayState& state);

    std::thread thread;
    std::atomic<bool> stop{true};
    std::mutex stopMutex;
    std::condition_variable stopSignal;

    std::mutex stateMutex;  // guards the two fields below
    OverlayState published;
    bool overlayOn = false;

    int scannedBank = -1, scannedSet = -1, scannedSide = -1;
};
