// The OSC front end over loopback UDP against the performance-mode App: every address family
// changes what its keys change, queries answer from the published state, bad packets of every
// kind leave the engine as it was, and a flood keeps the frames going.
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include "engine/ModSourceTable.h"
#include "engine/PresetRecords.h"
#include "io/DataFile.h"
#include "tests/remote/RemoteTestSupport.h"

namespace fs = std::filesystem;


TEST(OscControl, EachAddressChangesWhatItsKeysChange) {
    // Layer 1 shows effect 2 in both rigs before each case, so slot edits have a block to edit.
    struct Case {
        const char* what;
        std::function<void(RemoteRig&)> osc;
        std::function<void(PerformApp&)> keys;
    };
    const int knob10 = MidiInput::knobController(10);
    const Case cases[] = {
        {"select layer 3", [](RemoteRig& r) { r.send("/tork/layer/3/select", ""); },
         [](PerformApp& p) { p.chord({}, '3'); }},
        {"mute layer 6", [](RemoteRig& r) { r.send("/tork/layer/6/mute", "i", 1); },
         [](PerformApp& p) { p.chord({VK_CONTROL}, '6'); }},
        {"effect of layer 2",
         [](RemoteRig& r) { r.send("/tork/layer/2/effect", "i", 1); },
         [](PerformApp& p) {
             p.chord({}, '2');
             p.chord({}, 'T');  // from none: 0
             p.chord({}, 'T');  // 1
             p.chord({}, '1');
         }},
        {"slot switch", [](RemoteRig& r) { r.send("/tork/layer/1/slot/12/pool1", "f", 1.0f); },
         [](PerformApp& p) { p.chord({VK_SHIFT}, 'D'); }},
        {"slot choice", [](RemoteRig& r) { r.send("/tork/layer/1/slot/12/choice", "i", 2); },
         [](PerformApp& p) {
             p.chord({}, 'D');
             p.chord({}, VK_HOME);
             p.chord({}, VK_HOME);
         }},
        {"slot source by name",
         [](RemoteRig& r) { r.send("/tork/layer/1/slot/13/ctr", "s", "sin3"); },
         [](PerformApp& p) {
             p.chord({}, 'F');
             const int sin3 = ModSourceTable::sourceIndex("sin3");
             for (int i = 0; i <= sin3; ++i) p.chord({}, 'W');  // from none: 0, 1, ...
         }},
        {"slot source by number",
         [](RemoteRig& r) { r.send("/tork/layer/1/slot/13/ctr", "i", kSourceCount - 1); },
         [](PerformApp& p) {
             p.chord({}, 'F');
             p.chord({}, 'Q');  // from none: the last source
         }},
        {"slot flags",
         [](RemoteRig& r) {
             r.send("/tork/layer/1/slot/14/smooth", "i", 1);
             r.send("/tork/layer/1/slot/14/square", "T");
             r.send("/tork/layer/1/slot/14/flip", "f", 1.0f);
         },
         [](PerformApp& p) {
             p.chord({}, 'G');
             p.chord({}, 'U');
             p.chord({}, 'I');
             p.chord({}, 'O');
         }},
        {"side, bank and set",
         [](RemoteRig& r) {
             r.send("/tork/side", "s", "right");
             r.send("/tork/bank", "i", 3);
             r.send("/tork/set", "f", 4.0f);
         },
         [](PerformApp& p) {
             p.chord({}, '5');
             p.chord({VK_CONTROL, VK_SHIFT}, '3');
             p.chord({VK_SHIFT}, '4');
         }},
        {"MIDI controller",
         [&](RemoteRig& r) { r.send("/tork/midi/1/cc/" + std::to_string(knob10), "f", 1.0f); },
         [&](PerformApp& p) { p.app.midi[0]->handleShortMessage(0xB0 | knob10 << 8 | 127 << 16); }},
        {"MIDI note",
         [](RemoteRig& r) { r.send("/tork/midi/2/note/60", "f", 0.5f); },
         [](PerformApp& p) { p.app.midi[1]->handleShortMessage(0x90 | 60 << 8 | 64 << 16); }},
    };
    for (const Case& c : cases) {
        RemoteRig rig;
        rig.p.app.layers[0]->effectIndex = 2;
        rig.frame();
        const std::string before = captureStateText(rig.p.app);
        c.osc(rig);
        rig.frame();
        EXPECT_NE(captureStateText(rig.p.app), before) << c.what << ": nothing changed";
        PerformApp keyed;  // its engine context (and key tables) is the current one from here
        keyed.app.layers[0]->effectIndex = 2;
        c.keys(keyed);
        EXPECT_EQ(captureStateText(rig.p.app), captureStateText(keyed.app)) << c.what;
    }
}
