// The OSC front end's answers and its defences: queries reply from the published state, a save
// writes the layer set that `prl dump` reads back, bad packets of every kind change nothing and
// are counted, a flood keeps frames going, and a full queue drops its oldest commands.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include "engine/ModSourceTable.h"
#include "tests/remote/RemoteTestSupport.h"

namespace fs = std::filesystem;

namespace {

// A message serialised by liblo, for building damaged variants of it.
std::vector<uint8_t> serialise(const std::string& path, lo_message m) {
    // Asks liblo for the serialised size, fills a buffer of that size, then frees `m`. Callers
    // hand the message over and must not use it afterwards.
    size_t length = lo_message_length(m, path.c_str());
    std::vector<uint8_t> bytes(length);
    lo_message_serialise(m, path.c_str(), bytes.data(), &length);
    lo_message_free(m);
    return bytes;
}

std::vector<uint8_t> floatMessage(const std::string& path, float v) {
    lo_message m = lo_message_new();
    lo_message_add_float(m, v);
    return serialise(path, m);
}

// A bundle holding `elements`, each given its size; the time tag is "immediately".
std::vector<uint8_t> bundle(const std::vector<std::vector<uint8_t>>& elements) {
    // Eight bytes of "#bundle" with its terminating zero, then an eight-byte time tag whose value
    // 1 means immediately. The elements follow the header.
    std::vector<uint8_t> b = {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 1};
    for (const auto& e : elements) {
        const uint32_t n = static_cast<uint32_t>(e.size());
        // Each element is preceded by its length as a big-endian 32-bit count.
        b.insert(b.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
        b.insert(b.end(), e.begin(), e.end());
    }
    return b;
}

// Runs `prl dump FILE`; its output.
std::string prlDump(const std::string& file) {
    const std::string command = std::string("'") + TORK_PRL_EXECUTABLE + "' dump '" + file + "'";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    // When the pipe cannot open, the dump is empty, so every find in the save test fails and
    // prints the empty dump.
    if (pipe == nullptr) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

}  // namespace

// The state is set directly on the App. Only after frame() is it published, and the queries answer
// from that published state.
TEST(OscControl, QueriesAnswerWithTheCurrentValues) {
    RemoteRig rig;
    App& app = rig.p.app;
    app.layers[0]->effectIndex = 3;
    app.layers[0]->blocks[3].slots[12].slider1 = 0.25;
    app.layers[0]->blocks[3].slots[13].ctr = ModSourceTable::sourceIndex("bass");
    app.layers[5]->mute = true;
    app.currentLayer = 6;
    app.currentBank = 2;
    rig.p.audio.gain = 5.5;
    // The status byte is in the low byte, the controller in the second byte and the value in the
    // third. Value 127 on controller 7 is what the query below reads back as 1.0.
    rig.p.app.midi[0]->handleShortMessage(0xB0 | 7 << 8 | 127 << 16);  // volume, full
    ASSERT_TRUE(rig.frame());

    struct Case {
        const char* path;
        const char* types;
        std::vector<double> numbers;
        std::vector<std::string> strings;
    };
    // A query for effect or ctr replies with both the number and its name. For ctr the number is
    // the index that ModSourceTable gives "bass".
    const Case cases[] = {
        {"/tork/layer/1/effect", "is", {3}, {"probe3"}},
        {"/tork/layer/6/mute", "i", {1}, {}},
        {"/tork/layer/1/slot/12/slider1", "f", {0.25}, {}},
        {"/tork/layer/1/slot/13/ctr", "is", {127}, {"bass"}},
        {"/tork/side", "s", {}, {"right"}},
        {"/tork/bank", "i", {2}, {}},
        {"/tork/gain", "f", {5.5}, {}},
        {"/tork/midi/1/cc/7", "f", {1.0}, {}},
        {"/tork/record", "i", {0}, {}},
    };
    for (const Case& c : cases) {
        // query() sends from the client's reply socket, so the server's answer returns to the
        // socket that receive() reads.
        rig.query(c.path);
        OscMessage reply;
        ASSERT_TRUE(rig.client->receive(reply)) << c.path;
        EXPECT_EQ(reply.path, c.path);
        EXPECT_EQ(reply.types, c.types) << c.path;
        ASSERT_EQ(reply.numbers.size(), c.numbers.size()) << c.path;
        for (size_t i = 0; i < c.numbers.size(); ++i) {
            // Replies travel as 32-bit floats, so 0.25 and 5.5 are compared within 1e-6.
            EXPECT_NEAR(reply.numbers[i], c.numbers[i], 1e-6) << c.path;
        }
        EXPECT_EQ(reply.strings, c.strings) << c.path;
    }

    rig.query("/tork/layers");
    OscMessage layers;
    ASSERT_TRUE(rig.client->receive(layers));
    // The reply holds eight pairs, each layer's effect name followed by its mute flag. numbers[5]
    // is therefore layer 6.
    EXPECT_EQ(layers.types, "sisisisisisisisi");
    EXPECT_EQ(layers.strings[0], "probe3");
    EXPECT_EQ(layers.strings[1], "");
    EXPECT_EQ(layers.numbers[5], 1);  // layer 6 muted
}

TEST(OscControl, SaveWritesTheLayerSetThatPrlDumpReadsBackAndLoadAndUndoFollow) {
    ScratchFolder folder;
    RemoteRig rig;
    rig.send("/tork/layer/2/effect", "i", 4);
    rig.send("/tork/layer/2/slot/12/slider1", "f", 0.375f);
    rig.send("/tork/layer/2/slot/15/ctr", "s", "sin3");
    rig.send("/tork/layer/2/slot/15/choice", "i", -7);
    rig.send("/tork/bank", "i", 3);
    rig.send("/tork/set", "i", 4);
    // /tork/save with 2 writes preset 1 under the current side, bank and set.
    rig.send("/tork/save", "i", 2);  // F2: preset 1
    ASSERT_TRUE(rig.frame());
    // The path is relative and uses left, the side the rig starts on, with the bank 3 and set 4
    // sent above.
    const fs::path file = fs::path("presets/brisko/left/bank3/set4/preset_1.prl");
    ASSERT_TRUE(fs::exists(file));
    const std::string dump = prlDump(fs::absolute(file).string());
    EXPECT_NE(dump.find("effect 4"), std::string::npos) << dump;
    EXPECT_NE(dump.find("slot 12"), std::string::npos) << dump;
    EXPECT_NE(dump.find("slider1 0.375"), std::string::npos) << dump;
    EXPECT_NE(dump.find("ctr sin3"), std::string::npos) << dump;
    EXPECT_NE(dump.find("choice -7"), std::string::npos) << dump;

    // Load it back over other settings, then undo: as F2 and F12 would.
    rig.send("/tork/layer/2/effect", "i", 1);
    ASSERT_TRUE(rig.frame());
    rig.send("/tork/load", "i", 2);
    ASSERT_TRUE(rig.frame());
    EXPECT_EQ(rig.p.app.layers[1]->effectIndex, 4);
    EXPECT_FLOAT_EQ(rig.p.app.layers[1]->blocks[4].slots[12].slider1, 0.375f);
    rig.send("/tork/undo", "");
    ASSERT_TRUE(rig.frame());
    EXPECT_EQ(rig.p.app.layers[1]->effectIndex, 1);
    // A push button's release (0) does nothing; its press loads.
    rig.send("/tork/load/2", "f", 0.0f);
    ASSERT_TRUE(rig.frame());
    EXPECT_EQ(rig.p.app.layers[1]->effectIndex, 1);
    rig.send("/tork/load/2", "f", 1.0f);
    ASSERT_TRUE(rig.frame());
    EXPECT_EQ(rig.p.app.layers[1]->effectIndex, 4);
}

TEST(OscControl, CopyAndPasteALayerAsTheClipboardKeysDo) {
    ScratchFolder folder;
    fs::create_directories("presets");  // the clipboard's folder, as a runtime folder has it
    RemoteRig rig;
    rig.send("/tork/layer/3/effect", "i", 5);
    rig.send("/tork/layer/3/slot/11/slider2", "f", -2.5f);
    rig.send("/tork/layer/3/copy", "");
    ASSERT_TRUE(rig.frame());
    rig.send("/tork/layer/8/paste", "i", 1);
    ASSERT_TRUE(rig.frame());
    // Layer 8 is index 7, and the slider lives in block 5 because the copied effect is 5.
    EXPECT_EQ(rig.p.app.layers[7]->effectIndex, 5);
    EXPECT_DOUBLE_EQ(rig.p.app.layers[7]->blocks[5].slots[11].slider2, -2.5);
}

TEST(OscControl, BadPacketsOfEveryKindChangeNothingAndAreCounted) {
    RemoteRig rig;
    App& app = rig.p.app;
    app.layers[0]->effectIndex = 1;
    rig.p.audio.gain = 3.0;
    ASSERT_TRUE(rig.frame());
    // Each bad packet below is compared against this one snapshot, so any change left by an
    // earlier case would fail every later one.
    const std::string before = captureStateText(app);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        Fault fault;
    };
    std::vector<uint8_t> truncated = floatMessage("/tork/layer/1/slot/12/slider1", 2.0f);
    // Cutting the last four bytes removes the float argument that the type tag promises.
    truncated.resize(truncated.size() - 4);
    std::vector<uint8_t> badTypeTag = floatMessage("/tork/gain", 2.0f);
    badTypeTag[12] = 'x';  // ",f" becomes ",x"
    std::vector<uint8_t> deep = floatMessage("/tork/gain", 9.0f);
    // Twelve wraps nest the message twelve bundles deep.
    for (int i = 0; i < 12; ++i) deep = bundle({deep});
    std::vector<uint8_t> lyingBundle = bundle({floatMessage("/tork/gain", 9.0f)});
    // The header takes bytes 0 to 15 and the size occupies bytes 16 to 19. The 20-byte message's
    // size becomes 127 in its low byte.
    lyingBundle[19] = 0x7F;  // the element claims more bytes than the bundle has
    lo_message blob = lo_message_new();
    const char data[4] = {1, 2, 3, 4};
    lo_blob b = lo_blob_new(4, data);
    lo_message_add_blob(blob, b);
    lo_blob_free(b);
    lo_message twoArgs = lo_message_new();
    lo_message_add_float(twoArgs, 1);
    lo_message_add_float(twoArgs, 2);
    lo_message text = lo_message_new();
    lo_message_add_string(text, "loud");

    const Case cases[] = {
        {"garbage", {0xde, 0xad, 0xbe, 0xef, 0, 0, 0, 0}, Fault::Malformed},
        {"odd size", {'/', 't', 0}, Fault::Malformed},
        {"truncated", truncated, Fault::Malformed},
        {"bad type tag", badTypeTag, Fault::Malformed},
        {"bundle too deep", deep, Fault::Malformed},
        {"bundle element too long", lyingBundle, Fault::Malformed},
        {"unknown address", floatMessage("/tork/volume", 1), Fault::UnknownAddress},
        {"other program's address", floatMessage("/other/gain", 1), Fault::UnknownAddress},
        {"pattern", floatMessage("/tork/layer/*/mute", 1), Fault::UnknownAddress},
        {"layer 9", floatMessage("/tork/layer/9/mute", 1), Fault::OutOfRange},
        {"layer 0", floatMessage("/tork/layer/0/mute", 1), Fault::OutOfRange},
        {"slot 20", floatMessage("/tork/layer/1/slot/20/slider1", 1), Fault::OutOfRange},
        {"unknown field", floatMessage("/tork/layer/1/slot/12/double2", 1), Fault::UnknownAddress},
        {"effect 99", floatMessage("/tork/layer/1/effect", 99), Fault::OutOfRange},
        {"source past the last",
         floatMessage("/tork/layer/1/slot/12/ctr", static_cast<float>(kSourceCount)),
         Fault::OutOfRange},
        {"preset 9", floatMessage("/tork/load", 9), Fault::OutOfRange},
        {"preset at the lowest whole number", floatMessage("/tork/load", -2147483648.0f),
         Fault::OutOfRange},
        {"bank 10", floatMessage("/tork/bank", 10), Fault::OutOfRange},
        {"MIDI input 3", floatMessage("/tork/midi/3/cc/1", 1), Fault::OutOfRange},
        {"NaN slider", floatMessage("/tork/layer/1/slot/12/slider1", NAN), Fault::NotANumber},
        {"infinite gain", floatMessage("/tork/gain", INFINITY), Fault::NotANumber},
        {"blob", serialise("/tork/gain", blob), Fault::WrongType},
        {"two arguments", serialise("/tork/gain", twoArgs), Fault::WrongType},
        {"text for a number", serialise("/tork/layer/1/mute", text), Fault::WrongType},
    };
    for (const Case& c : cases) {
        // The count of this case's fault kind is read before each send, so each case must add
        // exactly one to its own kind.
        const uint64_t faults = rig.remote.hub.faultCount(c.fault);
        rig.sendRaw(c.bytes);
        ASSERT_TRUE(rig.frame()) << c.what;
        EXPECT_EQ(rig.remote.hub.faultCount(c.fault), faults + 1) << c.what;
        EXPECT_EQ(captureStateText(app), before) << c.what;
    }
    // Still listening and answering.
    rig.query("/tork/gain");
    OscMessage reply;
    ASSERT_TRUE(rig.client->receive(reply));
    EXPECT_FLOAT_EQ(static_cast<float>(reply.numbers.at(0)), 3.0f);
}

TEST(OscControl, AFloodOfMessagesKeepsTheFramesGoing) {
    RemoteRig rig;
    rig.p.app.layers[0]->effectIndex = 1;
    constexpr int kMessages = 100000;
    std::atomic<bool> done{false};
    std::thread sender([&] {
        lo_address to = lo_address_new("127.0.0.1", std::to_string(rig.remote.osc()->port()).c_str());
        for (int i = 0; i < kMessages; ++i) {
            // Values cycle through 0 to 999 and never reach 4242, so seeing 4242 proves the final
            // message was applied.
            lo_send(to, "/tork/layer/1/slot/12/slider1", "f", static_cast<float>(i % 1000));
        }
        // The last value after a pause, so the socket's buffer has room for it.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        lo_send(to, "/tork/layer/1/slot/12/slider1", "f", 4242.0f);
        lo_address_free(to);
        done = true;
    });
    // Frames every 5 ms while the flood lasts and a little after: each one takes at most a queue
    // of commands, however many arrive.
    int frames = 0;
    size_t largestFrame = 0;
    // One frame drains the queued commands. largestFrame records the most commands any single
    // frame took.
    auto frameWithin = [&] {
        rig.remote.beginFrame();
        largestFrame = std::max<size_t>(largestFrame, rig.remote.frameCommands());
        ++frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    while (!done) frameWithin();
    sender.join();
    // After the sender finishes, frames continue for up to two seconds until the final value
    // lands.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until &&
           rig.p.app.layers[0]->blocks[1].slots[12].slider1 != 4242.0) {
        frameWithin();
    }
    EXPECT_GT(frames, 10);
    // However many datagrams arrive, a frame takes no more than the hub's capacity.
    EXPECT_LE(largestFrame, rig.remote.hub.capacity());
    EXPECT_DOUBLE_EQ(rig.p.app.layers[0]->blocks[1].slots[12].slider1, 4242.0);
    const uint64_t handled = rig.remote.osc()->packets();
    EXPECT_GT(handled, 0u);
    // Whatever the kernel did not drop came through, was applied or dropped from the queue.
    EXPECT_EQ(rig.remote.appliedCommands() + rig.remote.hub.faultCount(Fault::QueueFull), handled);
}

TEST(OscControl, BeyondLoopbackASenderIsHeardOnlyAfterPairingWithTheToken) {
    RemoteRig rig;  // its own server stays unused here
    OscServer paired(rig.remote.hub);
    std::string error;
    // The fifth argument of start() is true here, and the server then has a 16-character token. A
    // sender must pair with that token before its commands count.
    ASSERT_TRUE(paired.start("127.0.0.1", 0, error, true)) << error;
    ASSERT_EQ(paired.token().size(), 16u);
    OscClient client(paired.port());
    uint64_t sent = 0;
    // Waits, at most two seconds, until the paired server has read every datagram sent so far. It
    // then runs a frame of the rig's remote, whose hub the paired server shares.
    auto frame = [&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (paired.packets() < sent && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        rig.remote.beginFrame();
    };
    auto sendPair = [&](const char* token) {
        lo_message m = lo_message_new();
        lo_message_add_string(m, token);
        client.sendRaw(serialise("/tork/pair", m));
        ++sent;
    };
    // This goes out through liblo's own socket, not the reply socket that pairs below. Together
    // with the wrong token it makes the two Unpaired faults, and the bank stays 0.
    client.send("/tork/bank", "i", 3);
    ++sent;
    sendPair("not-the-token");
    frame();
    EXPECT_EQ(rig.p.app.currentBank, 0);
    EXPECT_EQ(rig.remote.hub.faultCount(Fault::Unpaired), 2u);
    sendPair(paired.token().c_str());
    OscMessage ok;
    // A correct token is answered on /tork/pair to the reply socket it came from.
    ASSERT_TRUE(client.receive(ok));
    EXPECT_EQ(ok.path, "/tork/pair");
    client.sendRaw(floatMessage("/tork/bank", 3));  // from the paired socket's host
    ++sent;
    frame();
    EXPECT_EQ(rig.p.app.currentBank, 3);
}

TEST(CommandHub, AFullQueueDropsTheOldestCommandsAndCountsThem) {
    CommandHub hub(4);
    // Banks 0 to 9 go into a queue of 4, so the six oldest (0 to 5) are dropped and 6 to 9 remain.
    for (int i = 0; i < 10; ++i) hub.submit(Command::chooseBank(i));
    std::vector<Command> drained;
    hub.drain(drained);
    ASSERT_EQ(drained.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(drained[i].number, 6 + i);
    EXPECT_EQ(hub.faultCount(Fault::QueueFull), 6u);
}

TEST(CommandHub, FaultLinesComeAtMostOncePerSecondPerKind) {
    CommandHub hub;
    const auto t0 = std::chrono::steady_clock::now();
    // count() with 3 adds three faults at once, and the first report at t0 gives a line for them.
    hub.count(Fault::Malformed, 3);
    EXPECT_EQ(hub.reportFaults(t0).size(), 1u);
    hub.count(Fault::Malformed, 5);
    hub.count(Fault::OutOfRange);
    const auto lines = hub.reportFaults(t0 + std::chrono::milliseconds(300));
    ASSERT_EQ(lines.size(), 1u);  // out of range only: malformed said its line 300 ms ago
    EXPECT_NE(lines[0].find("out of range"), std::string::npos);
    // At one second the malformed kind may speak again. Its line counts the 5 faults added since
    // its last line, not the total of 8.
    const auto later = hub.reportFaults(t0 + std::chrono::milliseconds(1000));
    ASSERT_EQ(later.size(), 1u);
    EXPECT_NE(later[0].find("5 malformed"), std::string::npos) << later[0];
    // Nothing new was counted after the one-second report, so no kind has a line to give.
    EXPECT_TRUE(hub.reportFaults(t0 + std::chrono::milliseconds(5000)).empty());
}
