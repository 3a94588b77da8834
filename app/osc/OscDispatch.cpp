// The OSC address space of the engine: parsing of datagrams, addresses and arguments into
// commands, and the replies to queries. The OSC server's thread (and the fuzz target's).
#include "app/osc/OscDispatch.h"

#include <lo/lo.h>

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "app/command/CommandHub.h"
#include "engine/ModSourceTable.h"

namespace {

// The argument of a message, as the address space reads it: none, one number (int, float,
// double, 64-bit int, true or false), one string, or something else (several arguments, a blob).
struct Value {
    // A default Value is None, so a message whose only arguments are nil or infinitum reads as a
    // query.
    enum class Kind { None, Number, Text, Other } kind = Kind::None;
    double number = 0;
    std::string text;

    bool none() const { return kind == Kind::None; }
    // A trigger (select, undo, copy, paste, a preset button): no argument, or a number that is
    // not 0 (a push button sends 1 when pressed and 0 when released; the release does nothing).
    bool pressed() const { return none() || (kind == Kind::Number && number != 0); }
};

// An argument of type T as liblo left it: its arguments are 4-byte aligned inside the packet,
// less than the union's own alignment, so they are copied out rather than read in place.
template <typename T>
T argument(const lo_arg* arg) {
    T value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(arg), sizeof value);
    return value;
}

// Nil and infinitum are skipped without being counted; a second real argument returns Other at
// once, as does any other type tag. For example, types "if" give Other at the second argument,
// while "N" alone leaves the Value as None. A 64-bit integer beyond 2^53 loses precision in the
// double.
Value readValue(lo_message m) {
    Value v;
    const int argc = lo_message_get_argc(m);
    const char* types = lo_message_get_types(m);
    lo_arg** argv = lo_message_get_argv(m);
    int used = 0;
    for (int i = 0; i < argc; ++i) {
        const char t = types[i];
        if (t == LO_NIL || t == LO_INFINITUM) continue;  // carry no value (an "impulse")
        if (++used > 1) return Value{Value::Kind::Other, 0, {}};
        switch (t) {
            case LO_INT32:
                v = {Value::Kind::Number, static_cast<double>(argument<int32_t>(argv[i])), {}};
                break;
            case LO_INT64:
                v = {Value::Kind::Number, static_cast<double>(argument<int64_t>(argv[i])), {}};
                break;
            case LO_FLOAT: v = {Value::Kind::Number, argument<float>(argv[i]), {}}; break;
            case LO_DOUBLE: v = {Value::Kind::Number, argument<double>(argv[i]), {}}; break;
            case LO_TRUE: v = {Value::Kind::Number, 1, {}}; break;
            case LO_FALSE: v = {Value::Kind::Number, 0, {}}; break;
            case LO_STRING:
            // The string is copied into the Value, so it outlives the message freed right after
            // readValue.
            case LO_SYMBOL: v = {Value::Kind::Text, 0, std::string(reinterpret_cast<const char*>(argv[i]))};
                break;
            default: return Value{Value::Kind::Other, 0, {}};
        }
    }
    return v;
}

// A serialised reply message.
class Reply {
  public:
    // Owns the liblo message and frees it when the Reply goes out of scope; copying is deleted so
    // it is freed once.
    Reply() : m_(lo_message_new()) {}
    ~Reply() { lo_message_free(m_); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;

    Reply& i(int v) {
        lo_message_add_int32(m_, v);
        return *this;
    }
    Reply& f(double v) {
        // Sent as a 32-bit float, so a double such as the gain is rounded on the wire.
        lo_message_add_float(m_, static_cast<float>(v));
        return *this;
    }
    Reply& s(const std::string& v) {
        lo_message_add_string(m_, v.c_str());
        return *this;
    }
    // Serialised under the address of the request being answered; an empty vector when
    // serialisation fails.
    std::vector<uint8_t> bytes(const std::string& path) const {
        size_t length = lo_message_length(m_, path.c_str());
        std::vector<uint8_t> out(length);
        // length goes in as the buffer's size and comes back as the bytes written.
        if (lo_message_serialise(m_, path.c_str(), out.data(), &length) == nullptr) return {};
        out.resize(length);
        return out;
    }

  private:
    lo_message m_;
};

// The parts of an address between slashes ("/tork/layer/3/mute": "tork", "layer", "3", "mute").
std::vector<std::string_view> splitAddress(std::string_view path) {
    // An address not starting with '/' gives no parts. A trailing slash gives a last empty part
    // ("/tork/" gives "tork" and ""), and splitting stops after nine parts, so a longer address
    // ends up with no handler and is counted as unknown.
    std::vector<std::string_view> parts;
    if (path.empty() || path[0] != '/') return parts;
    size_t start = 1;
    while (start <= path.size()) {
        const size_t end = path.find('/', start);
        const size_t stop = end == std::string_view::npos ? path.size() : end;
        parts.push_back(path.substr(start, stop - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
        if (parts.size() > 8) break;  // longer than any address of ours
    }
    return parts;
}

// A number written in decimal digits in an address (at most four); -1 when it is none.
int addressNumber(std::string_view part) {
    // Four digits at most keep n at 9999 or below, so it cannot overflow; leading zeros are
    // accepted ("03" is 3) and signs are not.
    if (part.empty() || part.size() > 4) return -1;
    int n = 0;
    for (char c : part) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// A number in range as an int; the caller checked the value is a finite number.
// Clamped to +-2147483647, so a number counted from 1 can still have one taken off it.
int wholeNumber(double v) {
    // The cast truncates toward zero: 2.9 becomes 2 and -0.5 becomes 0.
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483647.0) return -2147483647;
    return static_cast<int>(v);
}

}  // namespace

// Every packet enters at bundle depth 0; replies from all the messages it holds are gathered into
// one vector.
void OscDispatcher::handlePacket(const uint8_t* data, size_t size,
                                 std::vector<std::vector<uint8_t>>& replies) {
    handleElement(data, size, 0, replies);
}

void OscDispatcher::handleElement(const uint8_t* data, size_t size, int depth,
                                  std::vector<std::vector<uint8_t>>& replies) {
    static const char kBundleTag[8] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', '\0'};
    // An OSC packet is a whole number of 4-byte words, so a size like 6 is malformed before
    // anything is read.
    if (size == 0 || size % 4 != 0) {
        hub_.count(Fault::Malformed);
        return;
    }
    // Anything not starting with the 8-byte "#bundle" tag is handled as a single message.
    if (size < 8 || std::memcmp(data, kBundleTag, 8) != 0) {
        handleMessage(data, size, replies);
        return;
    }
    // "#bundle", an 8-byte time tag, then elements each preceded by its big-endian size.
    if (depth >= kMaxBundleDepth || size < 16) {
        hub_.count(Fault::Malformed);
        return;
    }
    size_t pos = 16;
    while (pos < size) {
        if (size - pos < 4) {
            hub_.count(Fault::Malformed);
            return;
        }
        const uint32_t n = (uint32_t(data[pos]) << 24) | (uint32_t(data[pos + 1]) << 16) |
                           (uint32_t(data[pos + 2]) << 8) | uint32_t(data[pos + 3]);
        pos += 4;
        // A zero size or one running past the packet ends the bundle; elements before it have
        // already been dispatched and their commands stay submitted.
        if (n == 0 || n > size - pos) {
            hub_.count(Fault::Malformed);
            return;
        }
        // The element goes through the same size checks, so an element whose size is not a
        // multiple of 4 is counted as malformed there.
        handleElement(data + pos, n, depth + 1, replies);
        pos += n;
    }
}

// A fixed window that restarts a second after windowStart_; once kRepliesPerSecond replies have
// gone out in it, queries still run but each further reply is dropped and counted as Flood until
// the window restarts.
bool OscDispatcher::replyAllowed() {
    const auto now = std::chrono::steady_clock::now();
    if (now - windowStart_ >= std::chrono::seconds(1)) {
        windowStart_ = now;
        repliesInWindow_ = 0;
    }
    if (repliesInWindow_ >= kRepliesPerSecond) {
        hub_.count(Fault::Flood);
        return false;
    }
    ++repliesInWindow_;
    return true;
}

void OscDispatcher::handleMessage(const uint8_t* data, size_t size,
                                  std::vector<std::vector<uint8_t>>& replies) {
    // liblo decodes from a buffer of its own (it may read the arguments in place).
    std::vector<uint8_t> buffer(data, data + size);
    // The address has to be terminated inside the packet: both liblo's parse and the std::string
    // built from the start of the buffer below read up to a nul.
    if (std::memchr(buffer.data(), '\0', buffer.size()) == nullptr) {
        hub_.count(Fault::Malformed);
        return;
    }
    int result = 0;
    lo_message m = lo_message_deserialise(buffer.data(), buffer.size(), &result);
    if (m == nullptr) {
        hub_.count(Fault::Malformed);
        return;
    }
    // The argument is read before the message is freed; the address is taken from the copied
    // buffer rather than from the message.
    const Value value = readValue(m);
    lo_message_free(m);
    const std::string path(reinterpret_cast<const char*>(buffer.data()));

    const std::vector<std::string_view> a = splitAddress(path);
    auto unknown = [&] { hub_.count(Fault::UnknownAddress); };
    auto wrongType = [&] { hub_.count(Fault::WrongType); };
    auto outOfRange = [&] { hub_.count(Fault::OutOfRange); };
    // Every address starts with /tork and has at least one more part; a bare "/tork" is unknown.
    if (a.size() < 2 || a[0] != "tork") return unknown();
    // Several arguments or a blob are refused on every address, queries included.
    if (value.kind == Value::Kind::Other) return wrongType();
    const bool query = value.none();
    // Text counts as WrongType and NaN or infinity as NotANumber; only a finite number is written
    // to out.
    auto number = [&](double& out) {
        if (value.kind != Value::Kind::Number) {
            wrongType();
            return false;
        }
        if (!std::isfinite(value.number)) {
            hub_.count(Fault::NotANumber);
            return false;
        }
        out = value.number;
        return true;
    };
    auto reply = [&](const Reply& r) {
        if (replyAllowed()) replies.push_back(r.bytes(path));
    };
    // One snapshot is held for the whole message, so every field a query reads comes from the same
    // published frame.
    const std::shared_ptr<const RemoteState> state = hub_.state();
    const std::string_view head = a[1];

    // Eight pairs of effect name and mute flag, one for each layer in order.
    if (head == "layers" && a.size() == 2) {
        if (!query) return wrongType();
        Reply r;
        for (const LayerState& l : state->layers) r.s(l.name).i(l.mute ? 1 : 0);
        return reply(r);
    }

    // Layers count from 1 on the wire: "/tork/layer/3/mute 1" acts on layer index 2. "0" or "9"
    // counts as out of range, while a part that is not digits counts as unknown.
    if (head == "layer" && a.size() >= 4) {
        const int n = addressNumber(a[2]);
        if (n < 0) return unknown();
        if (n < 1 || n > 8) return outOfRange();
        const int layer = n - 1;
        const LayerState& ls = state->layers[layer];
        const std::string_view what = a[3];
        if (a.size() == 4) {
            double v = 0;
            if (what == "effect") {
                if (query) return reply(Reply().i(ls.effect).s(ls.name));
                if (!number(v)) return;
                // The effect number is passed on without a range check here, only clamped by
                // wholeNumber.
                hub_.submit(Command::setEffect(layer, wholeNumber(v)));
                return;
            }
            if (what == "mute") {
                if (query) return reply(Reply().i(ls.mute ? 1 : 0));
                if (!number(v)) return;
                // Any non-zero number turns the mute on, 0.5 included.
                hub_.submit(Command::setMute(layer, v != 0));
                return;
            }
            // Triggers take no query: a bare message presses them, text is refused, and a 0 (a
            // button's release) does nothing.
            if (what == "select" || what == "copy" || what == "paste") {
                if (value.kind == Value::Kind::Text) return wrongType();
                if (!value.pressed()) return;
                hub_.submit(what == "select" ? Command::selectLayer(layer)
                            : what == "copy" ? Command::copyLayer(layer)
                                             : Command::pasteLayer(layer));
                return;
            }
            return unknown();
        }
        // The slot form is exactly "/tork/layer/L/slot/S/FIELD", six parts.
        if (what != "slot" || a.size() != 6) return unknown();
        const int slot = addressNumber(a[4]);
        if (slot < 0) return unknown();
        SlotField field;
        if (!slotFieldFromName(std::string(a[5]), field)) return unknown();
        // The field name is checked before the slot range, so "/tork/layer/1/slot/25/bogus" counts
        // as unknown, not out of range. Slots count from 0, unlike layers.
        if (slot > 19) return outOfRange();
        const SlotState& s = ls.slots[slot];
        // Every field has a case that returns, so the return after the switch is reached only for
        // a field value outside the enum.
        if (query) {
            switch (field) {
                case SlotField::Slider1: return reply(Reply().f(s.slider1));
                case SlotField::Slider2: return reply(Reply().f(s.slider2));
                case SlotField::Choice: return reply(Reply().i(s.choice));
                case SlotField::Count: return reply(Reply().i(s.count));
                case SlotField::Ctr:
                    return reply(Reply().i(s.ctr).s(ModSourceTable::sourceName(s.ctr)));
                case SlotField::Pool1: return reply(Reply().i(s.pool1));
                case SlotField::Smooth: return reply(Reply().i(s.smooth ? 1 : 0));
                case SlotField::Square: return reply(Reply().i(s.square ? 1 : 0));
                case SlotField::Flip: return reply(Reply().i(s.flip ? 1 : 0));
            }
            return;
        }
        double v = 0;
        // The controller also takes a source by name: "none" or the empty string give -1, a name
        // ModSourceTable does not know is out of range, and any other field needs a number.
        if (field == SlotField::Ctr && value.kind == Value::Kind::Text) {
            // A source by its display name; "none" (or the empty name) for no source.
            const int source = value.text == "none" || value.text.empty()
                                   ? -1
                                   : ModSourceTable::sourceIndex(value.text);
            if (source < 0 && !(value.text == "none" || value.text.empty())) return outOfRange();
            v = source;
        } else if (!number(v)) {
            return;
        }
        hub_.submit(Command::setSlotField(layer, slot, field, v));
        return;
    }

    // Two-part addresses name a control of the whole show rather than of one layer.
    if (a.size() == 2) {
        double v = 0;
        if (head == "side") {
            if (query) return reply(Reply().s(state->side == 0 ? "left" : "right"));
            int side = -1;
            if (value.kind == Value::Kind::Text) {
                side = value.text == "left" ? 0 : value.text == "right" ? 1 : -1;
                if (side < 0) return outOfRange();
            } else {
                if (!number(v)) return;
                // A number for the side is clamped by wholeNumber only; its range is not checked
                // here.
                side = wholeNumber(v);
            }
            hub_.submit(Command::chooseSide(side));
            return;
        }
        struct Simple {
            const char* name;
            Command (*make)(int);
            int offset;  // the number on the wire minus the command's (F-keys count from 1)
        };
        // The load and save numbers count from 1 like the F-keys, hence an offset of 1:
        // "/tork/load 3" loads preset index 2.
        static const Simple kSimple[] = {
            {"bank", Command::chooseBank, 0},
            {"set", Command::chooseSet, 0},
            {"load", Command::loadPreset, 1},
            {"save", Command::savePreset, 1},
        };
        for (const Simple& s : kSimple) {
            if (head != s.name) continue;
            if (query) {
                // For load and save a query answers the last preset plus one, so 0 means none in
                // this bank and set.
                const int current = head == "bank"   ? state->bank
                                    : head == "set"  ? state->set
                                    : head == "load" ? state->lastLoaded + 1
                                                     : state->lastSaved + 1;
                return reply(Reply().i(current));
            }
            if (!number(v)) return;
            hub_.submit(s.make(wholeNumber(v) - s.offset));
            return;
        }
        if (head == "undo") {
            if (value.kind == Value::Kind::Text) return wrongType();
            if (value.pressed()) hub_.submit(Command::undo());
            return;
        }
        if (head == "record" || head == "play") {
            // The flags go out as 32-bit ints, 1 or 0.
            if (query) return reply(Reply().i(head == "record" ? state->recording : state->playing));
            if (!number(v)) return;
            hub_.submit(head == "record" ? Command::record(v != 0) : Command::play(v != 0));
            return;
        }
        if (head == "quantise") {
            // 0 off, 1 beat, 2 bar, or the names; a query answers the number.
            if (query) return reply(Reply().i(state->quantise));
            int mode = -1;
            if (value.kind == Value::Kind::Text) {
                // The mode names map to the same numbers a query answers; any other name is out of
                // range, while a number is passed on clamped but unchecked.
                mode = value.text == "off" ? 0 : value.text == "beat" ? 1 : value.text == "bar" ? 2 : -1;
                if (mode < 0) return outOfRange();
            } else {
                if (!number(v)) return;
                mode = wholeNumber(v);
            }
            hub_.submit(Command::setQuantise(mode));
            return;
        }
        if (head == "tap") {
            if (value.kind == Value::Kind::Text) return wrongType();
            if (value.pressed()) hub_.submit(Command::tapTempo());
            return;
        }
        if (head == "bpm") {
            // The tempo is read only: it comes from the tempo clock's source.
            if (query) return reply(Reply().f(state->bpm));
            // A value sent to /tork/bpm is refused as WrongType.
            return wrongType();
        }
        if (head == "gain") {
            if (query) return reply(Reply().f(state->gain));
            if (!number(v)) return;
            // The gain is passed on as sent, any finite number.
            hub_.submit(Command::setGain(v));
            return;
        }
        return unknown();
    }

    // /tork/load/K and /tork/save/K: one address per F-key, for grids of push buttons.
    if ((head == "load" || head == "save") && a.size() == 3) {
        // Same numbering as the F-keys: K from 1 to 8 stands for preset index K-1.
        const int k = addressNumber(a[2]);
        if (k < 0) return unknown();
        if (k < 1 || k > 8) return outOfRange();
        if (value.kind == Value::Kind::Text) return wrongType();
        if (query) {
            const int current = head == "load" ? state->lastLoaded : state->lastSaved;
            // The query answers 1 when this button's preset is the last one loaded or saved, so a
            // grid can light one button.
            return reply(Reply().i(current == k - 1 ? 1 : 0));
        }
        if (value.pressed()) {
            hub_.submit(head == "load" ? Command::loadPreset(k - 1) : Command::savePreset(k - 1));
        }
        return;
    }

    // MIDI inputs count from 1 on the wire, 1 or 2; "next" is a trigger like select.
    if (head == "midi" && a.size() >= 4) {
        const int m = addressNumber(a[2]);
        if (m < 0) return unknown();
        if (m < 1 || m > 2) return outOfRange();
        const int input = m - 1;
        if (a.size() == 4 && a[3] == "next") {
            if (value.kind == Value::Kind::Text) return wrongType();
            if (value.pressed()) hub_.submit(Command::stepMidiDevice(input));
            return;
        }
        // Controllers and notes take exactly "/tork/midi/M/cc/K" or ".../note/K", with K from 0 to
        // 127.
        if (a.size() != 5 || (a[3] != "cc" && a[3] != "note")) return unknown();
        const int k = addressNumber(a[4]);
        if (k < 0) return unknown();
        if (k > 127) return outOfRange();
        const bool cc = a[3] == "cc";
        if (query) {
            return reply(Reply().f(cc ? state->controllers[input][k] : state->notes[input][k]));
        }
        double v = 0;
        if (!number(v)) return;
        // The value is passed on as sent, without a 0..1 range check here.
        hub_.submit(cc ? Command::midiController(input, k, v) : Command::midiNote(input, k, v));
        return;
    }
    // What no branch above takes ends here, for example "/tork/layer/3" with no field.
    unknown();
}
