// ControlWindow: the performer's second window, "kelderan visuals": its status overlay, the key
// help and the status strip under them. The window, its event pump and the state it publishes
// belong to the main thread; the window's GL context (sharing textures and display lists with
// the render context) belongs to the drawing thread, which redraws ten times a second.
#pragma once
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/window/ControlItems.h"
#include "app/window/ControlPages.h"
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
// Draws `items` over the viewport (x, y, w, h) of the drawable without clearing it; the same
// state afterwards as drawOverlay.
void drawItems(const std::vector<OverlayItem>& items, int x, int y, int w, int h);

// Raster-font text (bytes 32..126, and the Latin-1 letters and signs of ControlGlyphs) at the
// current raster position; other bytes are skipped.
void drawRasterText(const std::string& text);
// `text` at (x, y) of the viewport's unit square (y = 0 at the bottom) in grey level c; leaves
// blending and fog off and the matrix mode at modelview.
void drawText(const std::string& text, float x, float y, float c);

// Where the control window goes: the window's client rectangle, whether it is kept above other
// windows, and a few words saying where it is for the start-up line.
struct ControlPlacement {
    int x = 820, y = 50;
    int w = 0, h = 0;  // the window's client size, at most the requested one
    int display = 0;
    bool topmost = false;
    std::string where;
};
// The frame a window manager puts around a window, allowed for when placing (title bar on top).
struct FrameAllowance {
    int top = 30, left = 2, bottom = 2, right = 2;
};
// Places a control window of client size w x h wholly on a display: on another display than a
// full-screen picture when there is one; else beside the windowed picture (right, then left, then
// below) where it fits; else at the top right of the picture's display, kept on top. `displays`
// are the usable areas (empty: the design's (820, 50)); `picture` the render window's client
// rectangle on display `pictureDisplay`. Shrinks the window to a display smaller than it.
ControlPlacement placeControlWindow(const std::vector<platform::DisplayArea>& displays,
                                    int pictureDisplay, bool pictureFullscreen,
                                    const platform::DisplayArea& picture, int w, int h,
                                    const FrameAllowance& frame = {});

// Everything the control window's thread draws, published by the main thread once per frame.
struct ControlView {
    enum class Page { Overlay, Help, Off };
    Page page = Page::Off;
    OverlayState overlay;                // Page::Overlay
    std::vector<OverlayItem> helpItems;  // Page::Help: laid out when the help was switched on
    std::string overlayKey, helpKey;     // Page::Off: the two keys' caps
    StatusState status;
};

// Draws the whole control window into the current context: the status strip along the bottom
// (w x kStatusStripHeight), and above it the page in a viewport of w x h (texts of the overlay
// reach kTopStrip rows above it). Clears to black first; leaves the state drawOverlay leaves.
void drawControlWindow(const ControlView& view, int w, int h);

class ControlWindow {
  public:
    // Rows of pixels above the overlay's viewport where the top line of texts is written.
    static constexpr int kTopStrip = 27;

    explicit ControlWindow(RenderWindow* renderWindow);
    // Stops the drawing thread, removes the message listener, releases the context and window.
    virtual ~ControlWindow();
    ControlWindow(const ControlWindow&) = delete;
    ControlWindow& operator=(const ControlWindow&) = delete;

    // Opens "kelderan visuals" with an overlay of width x height (smaller on a display that
    // cannot hold it), placed by placeControlWindow beside or above the render window's picture,
    // its GL context shared with the render context. Main thread, render context current; it is
    // current again afterwards. False when the window or the context cannot be made.
    bool create(int width, int height);
    void startThread();
    void stopThread();
    // From now on every line said to the user (platform::say) shows in the status strip for a
    // few seconds. Until destruction.
    void listenToMessages();

    // Once per frame on the main thread, after the frame's key handling: hands this window's
    // close and key events to the render window's handler, rescans the presets when bank, set or
    // side changed, and publishes what the thread draws: the overlay while `debugOn` is set, the
    // key help while `helpOn` is, else the overlay-off page, and the status strip always.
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
    // Fills `status` from the App and the lines said in the last few seconds (by ticks()).
    void gatherStatus(const App& app, StatusState& status) const;
    mutable uint32_t lastBeatTick = 0;  // main thread: when the strip last saw a beat
    // The view the thread draws next (a copy). Any thread.
    ControlView publishedView();

    RenderWindow* renderWindow = nullptr;
    platform::Window hwnd;
    platform::GlContext context;  // the drawing thread's; not current anywhere between redraws
    std::atomic<int> width{1};    // overlay viewport
    std::atomic<int> height{1};
    // Cleared by the drawing thread when its context cannot be made current: atomic.
    std::atomic<bool> active{false};
    std::atomic<int> refreshCount{0};  // overlays drawn since the thread started
    std::atomic<int> pagesDrawn{0};    // redraws of any page since the thread started
    int requestedWidth = 0;
    int requestedHeight = 0;
    bool presetExists[8] = {};
    // MIDI input devices on the system; -1: unknown, count the MIDI inputs with a device open.
    int midiDeviceCount = -1;
    ControlPlacement placement;  // where create put the window
    // Lines said to the user, for the strip; shared with the message listener, so a line said on
    // another thread while this window goes away lands in a log that still exists.
    std::shared_ptr<StatusLog> messages = std::make_shared<StatusLog>();
    // Key caps of the layout, read on the main thread: the help page (laid out again each time
    // the help is switched on, for the layout in use then) and the keys the pages name.
    KeyNamer keyNamer = layoutKeyNamer();

  private:
    void threadLoop();
    void redraw(const ControlView& view);

    std::thread thread;
    std::atomic<bool> stop{true};
    std::mutex stopMutex;
    std::condition_variable stopSignal;

    std::mutex stateMutex;  // guards the two fields below
    ControlView published;
    bool publishedOnce = false;

    bool listening = false;
    bool helpShown = false;  // the help page is laid out for the current switch-on
    std::vector<OverlayItem> helpItems;
    int scannedBank = -1, scannedSet = -1, scannedSide = -1;
};
