// Synthesis of the show's music (see Music.h). Each part renders its notes straight into a
// stereo bus; the buses are ducked by the kick, sent through a delay and a small reverb, and
// summed with a soft limiter. Everything is computed in floats at the output rate.
#include "tools/gen/Music.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "tools/gen/GenCommon.h"
#include "tools/gen/Mp3Writer.h"

namespace {

constexpr float kTwoPi = 6.28318531f;

// Stereo bus: left and right planes.
struct Bus {
    std::vector<float> l, r;
    explicit Bus(size_t n) : l(n, 0.0f), r(n, 0.0f) {}
    void add(size_t i, float v, float pan) {  // pan -1 (left) .. 1 (right)
        if (i >= l.size()) return;
        l[i] += v * (0.5f - 0.5f * pan) * 1.4142f;
        r[i] += v * (0.5f + 0.5f * pan) * 1.4142f;
    }
};

float midiHz(float note) {
    return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f);
}

// Band-limited step correction for saw and pulse oscillators.
inline float polyBlep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

struct Saw {
    float phase = 0;
    float next(float dt) {
        float v = 2.0f * phase - 1.0f - polyBlep(phase, dt);
        phase += dt;
        if (phase >= 1.0f) phase -= 1.0f;
        return v;
    }
};

struct Pulse {
    float phase = 0;
    float next(float dt, float width) {
        float v = phase < width ? 1.0f : -1.0f;
        v += polyBlep(phase, dt);
        float p2 = phase + 1.0f - width;
        if (p2 >= 1.0f) p2 -= 1.0f;
        v -= polyBlep(p2, dt);
        phase += dt;
        if (phase >= 1.0f) phase -= 1.0f;
        return v;
    }
};

// Two-pole state-variable filter (trapezoidal form); stable for any cutoff below Nyquist.
struct Svf {
    float ic1 = 0, ic2 = 0;
    float g = 0, k = 1, a1 = 0, a2 = 0, a3 = 0;
    void set(float cutoffHz, float resonance, float sampleRate) {
        cutoffHz = std::clamp(cutoffHz, 20.0f, sampleRate * 0.45f);
        g = std::tan(3.14159265f * cutoffHz / sampleRate);
        k = 2.0f - 2.0f * resonance;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    // Returns the low-pass output; band and high pass through the optional pointers.
    float process(float v0, float* band = nullptr, float* high = nullptr) {
        float v3 = v0 - ic2;
        float v1 = a1 * ic1 + a2 * v3;
        float v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0f * v1 - ic1;
        ic2 = 2.0f * v2 - ic2;
        if (band) *band = v1;
        if (high) *high = v0 - k * v1 - v2;
        return v2;
    }
};

struct Song {
    int rate;
    double samplesPerBeat;
    size_t end;     // samples of the song that are rendered (all of it, or the cut)
    size_t length;  // `end` and a tail for the delay and the reverb
    // Drums, bass, pad, the delayed parts (arpeggio and lead) and effects with the reverb send.
    Bus drums, bass, pad, melodic, fx;
    std::vector<float> duck;  // gain applied to bass and pad, dips after every kick
    Rng rng{0x5eed50a9ull};

    Song(int sampleRate, size_t endSample)
        : rate(sampleRate),
          samplesPerBeat(sampleRate * kSongBeatMs / 1000.0),
          end(endSample),
          length(endSample + static_cast<size_t>(sampleRate) * 2),
          drums(length),
          bass(length),
          pad(length),
          melodic(length),
          fx(length),
          duck(length, 1.0f) {}

    size_t at(double beat) const { return static_cast<size_t>(beat * samplesPerBeat); }
    // Whether a note starting at `beat` is heard in this render.
    bool heard(double beat) const { return at(beat) < end; }
};

// The song's sections, in beats from t = 0. Each starts its bars afresh, so its first beat is a
// downbeat; the starts sit on the beats nearest to the show's layer-set changes.
struct Section {
    int start = 0, end = 0;  // beats; `end` is the next section's start
    bool kick = false, snare = false, hats = false, openHats = false, bass = false, pad = false,
         arp = false, lead = false;
    bool altChords = false;  // the second chord progression
    bool soft = false;       // hats and arpeggio at a low level (the intro)
    bool impact = false;     // a boom and a crash on the first beat
    bool stabs = false;      // chord stabs on beats 1, 1.5 and 2 and on the last beat
    int riserBeats = 0;      // a noise sweep over the last beats, into the next section
    int rollBeats = 0;       // a snare roll over the last beats
    float padFrom = 1.0f, padTo = 1.0f;        // pad level over the section
    float brightFrom = 1.0f, brightTo = 1.0f;  // pad filter opening over the section
};

const Section kSections[] = {
    // The opening hit (show 0..1.1 s), the pad alone, then hats and arpeggio creep in and a
    // sweep leads into the first groove.
    {.start = 0, .end = 2, .pad = true, .impact = true, .padFrom = 0.5f, .padTo = 0.55f,
     .brightFrom = 0.2f, .brightTo = 0.2f},
    {.start = 2, .end = 10, .pad = true, .padFrom = 0.55f, .padTo = 0.9f, .brightFrom = 0.2f,
     .brightTo = 0.4f},
    {.start = 10, .end = 22, .hats = true, .pad = true, .arp = true, .soft = true,
     .riserBeats = 4, .padFrom = 0.9f, .brightFrom = 0.4f, .brightTo = 0.8f},
    // First groove (12.1 s), the build with its roll (20.35 s), the drop with the lead (25.3 s).
    {.start = 22, .end = 37, .kick = true, .hats = true, .openHats = true, .bass = true,
     .pad = true, .impact = true},
    {.start = 37, .end = 46, .kick = true, .snare = true, .hats = true, .openHats = true,
     .bass = true, .pad = true, .arp = true, .riserBeats = 8, .rollBeats = 4, .brightFrom = 0.7f},
    {.start = 46, .end = 72, .kick = true, .snare = true, .hats = true, .openHats = true,
     .bass = true, .pad = true, .arp = true, .lead = true, .impact = true},
    // The break: stabs and a sweep (39.6 s), then the second drop (42.9 s).
    {.start = 72, .end = 78, .pad = true, .arp = true, .stabs = true, .riserBeats = 4,
     .rollBeats = 1, .padFrom = 0.8f, .brightFrom = 0.5f, .brightTo = 0.9f},
    {.start = 78, .end = 87, .kick = true, .snare = true, .hats = true, .openHats = true,
     .bass = true, .pad = true, .arp = true, .lead = true, .impact = true},
    // A groove on the other chords (47.85 s), the peak (57.75 s), a breakdown (64.9 s) and the
    // long peak (69.85 s) of the closing loop.
    {.start = 87, .end = 105, .kick = true, .snare = true, .hats = true, .bass = true,
     .pad = true, .arp = true, .altChords = true, .rollBeats = 1},
    {.start = 105, .end = 118, .kick = true, .snare = true, .hats = true, .openHats = true,
     .bass = true, .pad = true, .arp = true, .lead = true, .impact = true},
    {.start = 118, .end = 127, .hats = true, .pad = true, .arp = true, .soft = true,
     .riserBeats = 5, .rollBeats = 2, .padFrom = 0.9f, .brightFrom = 0.5f},
    {.start = 127, .end = 159, .kick = true, .snare = true, .hats = true, .openHats = true,
     .bass = true, .pad = true, .arp = true, .lead = true, .impact = true, .rollBeats = 1},
    {.start = 159, .end = 191, .kick = true, .snare = true, .hats = true, .bass = true,
     .pad = true, .arp = true, .altChords = true, .rollBeats = 1},
    {.start = 191, .end = 207, .pad = true, .arp = true, .lead = true, .riserBeats = 4,
     .rollBeats = 2, .padFrom = 0.9f, .brightFrom = 0.5f, .brightTo = 0.9f},
    {.start = 207, .end = 271, .kick = true, .snare = true, .hats = true, .openHats = true,
     .bass = true, .pad = true, .arp = true, .lead = true, .impact = true, .rollBeats = 1},
    {.start = 271, .end = 303, .kick = true, .hats = true, .openHats = true, .bass = true,
     .pad = true, .arp = true},
    // The outro: pad and arpeggio while the song fades.
    {.start = 303, .end = kSongBeats, .pad = true, .arp = true, .soft = true, .padTo = 0.7f,
     .brightFrom = 0.8f, .brightTo = 0.3f},
};

struct Chord {
    int root;                  // bass note
    std::array<int, 3> notes;  // pad voicing
};

Chord chordOf(int bar, bool alt) {
    static const Chord main[4] = {
        {33, {57, 60, 64}}, {29, {57, 60, 65}}, {36, {55, 60, 64}}, {31, {55, 59, 62}}};
    static const Chord other[4] = {
        {38, {57, 62, 65}}, {33, {57, 60, 64}}, {29, {57, 60, 65}}, {28, {56, 59, 64}}};
    return alt ? other[bar % 4] : main[bar % 4];
}

// --- sounds -------------------------------------------------------------------------------
// Every sound is rendered once into a clip and mixed in wherever it plays: a pattern repeats the
// same notes many times, and mixing a clip costs far less than synthesising it again.

struct Clip {
    std::vector<float> l, r;  // r empty: mono, panned when mixed
};

void mixClip(Bus& bus, size_t start, const Clip& clip, float gain, float pan = 0.0f) {
    const size_t n = std::min(clip.l.size(), start < bus.l.size() ? bus.l.size() - start : 0);
    if (clip.r.empty()) {
        const float gl = gain * (0.5f - 0.5f * pan) * 1.4142f,
                    gr = gain * (0.5f + 0.5f * pan) * 1.4142f;
        for (size_t i = 0; i < n; ++i) {
            bus.l[start + i] += clip.l[i] * gl;
            bus.r[start + i] += clip.l[i] * gr;
        }
    } else {
        for (size_t i = 0; i < n; ++i) {
            bus.l[start + i] += clip.l[i] * gain;
            bus.r[start + i] += clip.r[i] * gain;
        }
    }
}

Clip renderKick(float fs) {
    Clip c;
    float phase = 0;
    const size_t n = static_cast<size_t>(0.45f * fs);
    for (size_t i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / fs;
        float freq = 46.0f + 110.0f * std::exp(-t * 30.0f);
        phase += freq / fs;
        float env = std::exp(-t * 7.0f) * std::min(1.0f, t * 2000.0f);
        float click = std::exp(-t * 300.0f) * 0.4f;
        c.l.push_back(std::tanh(
            1.6f * (std::sin(kTwoPi * phase) * env + click * std::sin(kTwoPi * 1500.0f * t))));
    }
    return c;
}

Clip renderSnare(float fs, Rng& rng) {
    Clip c;
    Svf bp;
    bp.set(1800.0f, 0.3f, fs);
    const size_t n = static_cast<size_t>(0.3f * fs);
    for (size_t i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / fs;
        float band;
        bp.process(static_cast<float>(rng.uniform() * 2.0 - 1.0), &band);
        float body = std::sin(kTwoPi * (185.0f * t + 20.0f * t * std::exp(-t * 40.0f))) *
                     std::exp(-t * 25.0f);
        c.l.push_back(band * 1.4f * std::exp(-t * 14.0f) + body * 0.6f);
    }
    return c;
}

Clip renderHat(float fs, Rng& rng, float decay) {
    Clip c;
    Svf hp;
    hp.set(7500.0f, 0.2f, fs);
    const size_t n = static_cast<size_t>(std::min(0.5f, 6.0f / decay) * fs);
    for (size_t i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / fs;
        float high;
        hp.process(static_cast<float>(rng.uniform() * 2.0 - 1.0), nullptr, &high);
        c.l.push_back(high * std::exp(-t * decay));
    }
    return c;
}

Clip renderBass(float fs, size_t n, float note) {
    Clip c;
    Saw saw;
    float sub = 0;
    Svf lp;
    const float dt = midiHz(note) / fs;
    for (size_t i = 0; i < n + 400; ++i) {
        float t = static_cast<float>(i) / fs;
        if ((i & 15) == 0) lp.set(180.0f + 1400.0f * std::exp(-t * 14.0f), 0.55f, fs);
        float release = i < n ? 1.0f : 1.0f - static_cast<float>(i - n) / 400.0f;
        float env = std::min(1.0f, t * 400.0f) * release;
        sub += dt;
        if (sub >= 1.0f) sub -= 1.0f;
        c.l.push_back((lp.process(saw.next(dt)) * 0.8f + std::sin(kTwoPi * sub) * 0.6f) * env);
    }
    return c;
}

Clip renderPad(float fs, size_t n, const std::array<int, 3>& notes, float brightness, Rng& rng) {
    const size_t tail = static_cast<size_t>(0.4f * fs);
    Clip c;
    c.l.assign(n + tail, 0.0f);
    c.r.assign(n + tail, 0.0f);
    const float detune[3] = {-0.11f, 0.0f, 0.13f};
    const float pans[3] = {-0.6f, 0.0f, 0.6f};
    for (int v = 0; v < 3; ++v) {
        for (int d = 0; d < 3; ++d) {
            Saw saw;
            saw.phase = static_cast<float>(rng.uniform());
            Svf lp;
            const float dt = midiHz(static_cast<float>(notes[v]) + detune[d]) / fs;
            const float pan = pans[d] * 0.8f + 0.1f * (v - 1);
            const float gl = (0.5f - 0.5f * pan) * 1.4142f * 0.12f,
                        gr = (0.5f + 0.5f * pan) * 1.4142f * 0.12f;
            for (size_t i = 0; i < n + tail; ++i) {
                float t = static_cast<float>(i) / fs;
                if ((i & 31) == 0)
                    lp.set(600.0f + brightness * (1200.0f + 700.0f * std::sin(0.7f * t + v)), 0.2f,
                           fs);
                float attack = std::min(1.0f, t / 0.35f);
                float release = i < n ? 1.0f : 1.0f - static_cast<float>(i - n) / tail;
                float out = lp.process(saw.next(dt)) * attack * release;
                c.l[i] += out * gl;
                c.r[i] += out * gr;
            }
        }
    }
    return c;
}

Clip renderPluck(float fs, size_t n, float note, float width) {
    Clip c;
    Pulse osc;
    Svf lp;
    const float dt = midiHz(note) / fs;
    for (size_t i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / fs;
        if ((i & 15) == 0) lp.set(700.0f + 5000.0f * std::exp(-t * 18.0f), 0.35f, fs);
        float env = std::exp(-t * 9.0f) * std::min(1.0f, t * 800.0f);
        if (i + 200 > n) env *= static_cast<float>(n - i) / 200.0f;
        c.l.push_back(lp.process(osc.next(dt, width)) * env);
    }
    return c;
}

Clip renderLead(float fs, size_t n, float note) {
    Clip c;
    const size_t tail = static_cast<size_t>(0.12f * fs);
    Saw a, b;
    Svf lp;
    for (size_t i = 0; i < n + tail; ++i) {
        float t = static_cast<float>(i) / fs;
        float vibrato = 0.12f * std::sin(kTwoPi * 5.5f * t) * std::min(1.0f, t * 3.0f);
        float dt1 = midiHz(note + vibrato) / fs, dt2 = midiHz(note + vibrato + 0.08f) / fs;
        if ((i & 15) == 0) lp.set(2500.0f + 1500.0f * std::exp(-t * 6.0f), 0.3f, fs);
        float env = std::min(1.0f, t * 60.0f) * (0.75f + 0.25f * std::exp(-t * 5.0f));
        if (i >= n) env *= 1.0f - static_cast<float>(i - n) / tail;
        c.l.push_back(lp.process(0.5f * (a.next(dt1) + b.next(dt2))) * env);
    }
    return c;
}

// Renders each distinct sound once; keys name the sound and its pitch and length.
class ClipCache {
  public:
    template <typename Render>
    const Clip& get(const std::string& key, Render render) {
        auto it = clips.find(key);
        if (it == clips.end()) it = clips.emplace(key, render()).first;
        return it->second;
    }

  private:
    std::map<std::string, Clip> clips;
};

std::string key(const char* kind, double a, double b = 0, double c = 0, double d = 0) {
    char text[96];
    std::snprintf(text, sizeof text, "%s %.4f %.4f %.4f %.4f", kind, a, b, c, d);
    return text;
}

// --- parts --------------------------------------------------------------------------------

void kick(Song& s, ClipCache& cache, double beat) {
    const size_t start = s.at(beat);
    const float fs = static_cast<float>(s.rate);
    mixClip(s.drums, start, cache.get("kick", [&] { return renderKick(fs); }), 1.0f);
    // Side-chain: bass and pad dip under the kick and come back within a beat.
    const size_t duckLength = static_cast<size_t>(s.samplesPerBeat * 0.9);
    for (size_t i = 0; i < duckLength && start + i < s.length; ++i) {
        float g = 1.0f - 0.55f * std::exp(-static_cast<float>(i) / fs * 9.0f);
        s.duck[start + i] = std::min(s.duck[start + i], g);
    }
}

void snare(Song& s, ClipCache& cache, double beat, float level) {
    const Clip& clip =
        cache.get("snare", [&] { return renderSnare(static_cast<float>(s.rate), s.rng); });
    // The effects bus plays dry and feeds the reverb, so part of the snare goes there.
    mixClip(s.drums, s.at(beat), clip, level * 0.65f, 0.05f);
    mixClip(s.fx, s.at(beat), clip, level * 0.35f);
}

void hat(Song& s, ClipCache& cache, double beat, float level, float decay, float pan) {
    const Clip& clip = cache.get(
        key("hat", decay), [&] { return renderHat(static_cast<float>(s.rate), s.rng, decay); });
    mixClip(s.drums, s.at(beat), clip, level, pan);
}

void bassNote(Song& s, ClipCache& cache, double beat, double beats, float note, float level) {
    const size_t n = static_cast<size_t>(beats * s.samplesPerBeat);
    mixClip(s.bass, s.at(beat),
            cache.get(key("bass", note, beats),
                      [&] { return renderBass(static_cast<float>(s.rate), n, note); }),
            level);
}

void padChord(Song& s, ClipCache& cache, double beat, double beats, const std::array<int, 3>& notes,
              float level, float brightness) {
    const size_t n = static_cast<size_t>(beats * s.samplesPerBeat);
    const Clip& clip = cache.get(
        key("pad", notes[0] * 10000.0 + notes[1] * 100.0 + notes[2], beats, brightness),
        [&] { return renderPad(static_cast<float>(s.rate), n, notes, brightness, s.rng); });
    mixClip(s.pad, s.at(beat), clip, level);
}

void pluck(Song& s, ClipCache& cache, double beat, double beats, float note, float level, float pan,
           float width) {
    width = std::round(width * 16.0f) / 16.0f;  // a few timbres are enough
    const size_t n =
        static_cast<size_t>(beats * s.samplesPerBeat) + static_cast<size_t>(0.05 * s.rate);
    mixClip(s.melodic, s.at(beat),
            cache.get(key("pluck", note, beats, width),
                      [&] { return renderPluck(static_cast<float>(s.rate), n, note, width); }),
            level, pan);
}

void leadNote(Song& s, ClipCache& cache, double beat, double beats, float note, float level) {
    const size_t n = static_cast<size_t>(beats * s.samplesPerBeat);
    mixClip(s.melodic, s.at(beat),
            cache.get(key("lead", note, beats),
                      [&] { return renderLead(static_cast<float>(s.rate), n, note); }),
            level, 0.1f);
}

// Lead melody of one four-bar phrase: (sixteenth within the phrase, length, note).
struct MelodyNote {
    int at, length, note;
};
const MelodyNote kMelody[] = {
    {0, 4, 76},  {4, 2, 72},  {6, 2, 74},  {8, 3, 76},  {11, 1, 79}, {12, 4, 81},
    {16, 6, 81}, {22, 2, 79}, {24, 4, 77}, {28, 4, 76}, {32, 4, 76}, {36, 4, 79},
    {40, 6, 84}, {46, 2, 83}, {48, 4, 83}, {52, 2, 81}, {54, 2, 79}, {56, 8, 74},
};
const MelodyNote kMelodyAnswer[] = {
    {0, 2, 72},  {2, 2, 74},  {4, 4, 76},  {8, 4, 81},  {12, 4, 79}, {16, 4, 77},
    {20, 4, 76}, {24, 8, 72}, {32, 2, 76}, {34, 2, 79}, {36, 4, 84}, {40, 4, 83},
    {44, 4, 79}, {48, 4, 79}, {52, 4, 74}, {56, 8, 69},
};

// --- effects ------------------------------------------------------------------------------

// Ping-pong delay of `beats` beats, mixed back into the bus.
void pingPong(Bus& bus, const Song& s, double beats, float feedback, float wet) {
    size_t d = static_cast<size_t>(beats * s.samplesPerBeat);
    std::vector<float> dl(d, 0.0f), dr(d, 0.0f);
    size_t p = 0;
    for (size_t i = 0; i < bus.l.size(); ++i) {
        float outL = dl[p], outR = dr[p];
        float inMono = 0.5f * (bus.l[i] + bus.r[i]);
        dl[p] = inMono + outR * feedback;
        dr[p] = outL * feedback;
        bus.l[i] += outL * wet;
        bus.r[i] += outR * wet;
        if (++p == d) p = 0;
    }
}

// Schroeder reverb: four combs and two all-passes per side, slightly different lengths left
// and right for width.
void reverbInto(const Bus& send, Bus& out, float wet) {
    const int combL[4] = {1557, 1617, 1491, 1422};
    const int allL[2] = {225, 556};
    for (int side = 0; side < 2; ++side) {
        const std::vector<float>& in = side ? send.r : send.l;
        std::vector<float>& dst = side ? out.r : out.l;
        std::vector<float> acc(in.size(), 0.0f);
        for (int c = 0; c < 4; ++c) {
            std::vector<float> line(static_cast<size_t>(combL[c] + side * 23), 0.0f);
            size_t p = 0;
            float damp = 0;
            for (size_t i = 0; i < in.size(); ++i) {
                float y = line[p];
                damp = y * 0.7f + damp * 0.3f;
                line[p] = in[i] + damp * 0.82f;
                acc[i] += y;
                if (++p == line.size()) p = 0;
            }
        }
        for (int a = 0; a < 2; ++a) {
            std::vector<float> line(static_cast<size_t>(allL[a] + side * 11), 0.0f);
            size_t p = 0;
            for (size_t i = 0; i < acc.size(); ++i) {
                float b = line[p];
                float y = -acc[i] + b;
                line[p] = acc[i] + b * 0.5f;
                acc[i] = y;
                if (++p == line.size()) p = 0;
            }
        }
        for (size_t i = 0; i < in.size(); ++i) dst[i] += acc[i] * wet * 0.25f;
    }
}

// --- arrangement --------------------------------------------------------------------------

// A boom and a long crash on the first beat of a section.
Clip renderImpact(float fs, Rng& rng) {
    Clip c;
    Svf hp;
    hp.set(3000.0f, 0.1f, fs);
    float phase = 0;
    const size_t n = static_cast<size_t>(1.6f * fs);
    for (size_t i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / fs;
        phase += (38.0f + 60.0f * std::exp(-t * 12.0f)) / fs;
        float boom = std::sin(kTwoPi * phase) * std::exp(-t * 2.5f) * std::min(1.0f, t * 1500.0f);
        float high;
        hp.process(static_cast<float>(rng.uniform() * 2.0 - 1.0), nullptr, &high);
        c.l.push_back(std::tanh(1.3f * boom) * 0.9f + high * 0.5f * std::exp(-t * 3.2f));
    }
    return c;
}

void impact(Song& s, ClipCache& cache, double beat) {
    const Clip& clip =
        cache.get("impact", [&] { return renderImpact(static_cast<float>(s.rate), s.rng); });
    mixClip(s.drums, s.at(beat), clip, 0.7f);
    mixClip(s.fx, s.at(beat), clip, 0.25f);  // into the reverb
}

// A rising band of noise over [from, to) beats, loudest at its end.
void riser(Song& s, double from, double to) {
    const size_t start = s.at(from), n = s.at(to) - start;
    Svf bp;
    for (size_t i = 0; i < n && start + i < s.end; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(n);
        if ((i & 31) == 0) bp.set(300.0f + 6000.0f * t * t, 0.5f, static_cast<float>(s.rate));
        float band;
        bp.process(static_cast<float>(s.rng.uniform() * 2.0 - 1.0), &band);
        s.fx.add(start + i, band * 0.5f * t, std::sin(8.0f * t));
    }
}

// A short chord hit an octave up, with a kick under it.
void stab(Song& s, ClipCache& cache, double beat, const Chord& chord) {
    for (int v = 0; v < 3; ++v)
        pluck(s, cache, beat, 0.3, static_cast<float>(chord.notes[v] + 12), 0.22f,
              0.4f * (v - 1), 0.5f);
    kick(s, cache, beat);
}

void arrangeSection(Song& s, ClipCache& cache, const Section& sec) {
    const auto heard = [&](double beat) { return beat < sec.end && s.heard(beat); };
    if (sec.impact && heard(sec.start)) impact(s, cache, sec.start);
    const int span = sec.end - sec.start;
    for (int bar = 0; sec.start + bar * 4 < sec.end; ++bar) {
        const double b0 = sec.start + bar * 4.0;
        if (!s.heard(b0)) break;
        const Chord chord = chordOf(bar, sec.altChords);
        const float along = static_cast<float>(bar * 4) / static_cast<float>(span);
        const float padLevel = sec.padFrom + (sec.padTo - sec.padFrom) * along;
        const float brightness = sec.brightFrom + (sec.brightTo - sec.brightFrom) * along;
        const double barBeats = std::min(4.0, sec.end - b0);
        if (sec.pad) padChord(s, cache, b0, barBeats, chord.notes, padLevel, brightness);
        for (int q = 0; q < 4 && heard(b0 + q); ++q) {
            if (sec.kick) kick(s, cache, b0 + q);
            if (sec.snare && (q == 1 || q == 3)) snare(s, cache, b0 + q, 0.55f);
            if (sec.openHats) hat(s, cache, b0 + q + 0.5, 0.16f, 14.0f, 0.3f);
        }
        if (sec.hats) {
            for (int k = 0; k < 16 && heard(b0 + k * 0.25); ++k) {
                float accent = (k % 4 == 2) ? 0.12f : 0.07f;
                if (sec.soft) accent *= 0.5f + 0.5f * along;
                hat(s, cache, b0 + k * 0.25, accent, 60.0f, 0.25f);
            }
        }
        if (sec.bass) {
            static const int pattern[8] = {0, 12, 0, 0, 12, 0, 7, 12};
            for (int e = 0; e < 8 && heard(b0 + e * 0.5); ++e) {
                if (!sec.snare && e % 2 == 1) continue;  // plainer line without the snare
                bassNote(s, cache, b0 + e * 0.5, 0.4, static_cast<float>(chord.root + pattern[e]),
                         0.5f);
            }
        }
        if (sec.arp) {
            const int tones[4] = {chord.notes[0] + 12, chord.notes[1] + 12, chord.notes[2] + 12,
                                  chord.notes[0] + 24};
            static const int order[16] = {0, 1, 2, 3, 2, 1, 0, 2, 1, 3, 2, 0, 3, 1, 2, 1};
            const float level = sec.soft ? 0.05f + 0.09f * along : 0.16f;
            for (int k = 0; k < 16 && heard(b0 + k * 0.25); ++k) {
                const int step = static_cast<int>(b0 * 4) + k;
                pluck(s, cache, b0 + k * 0.25, 0.22, static_cast<float>(tones[order[k]]), level,
                      (k % 2) ? 0.35f : -0.35f, 0.3f + 0.2f * std::sin(0.4f * step));
            }
        }
        if (sec.lead && bar % 4 == 0) {
            const bool answer = (bar / 4) % 2 == 1;
            const MelodyNote* melody = answer ? kMelodyAnswer : kMelody;
            const size_t count = answer ? std::size(kMelodyAnswer) : std::size(kMelody);
            for (size_t i = 0; i < count; ++i) {
                const double at = b0 + melody[i].at * 0.25;
                if (!heard(at)) break;
                const double length = std::min(melody[i].length * 0.25 * 0.9, sec.end - at);
                leadNote(s, cache, at, length, static_cast<float>(melody[i].note), 0.22f);
            }
        }
    }
    if (sec.stabs) {
        const Chord chord = chordOf(0, sec.altChords);
        for (double at : {0.0, 0.5, 1.0, span - 1.0})
            if (heard(sec.start + at)) stab(s, cache, sec.start + at, chord);
    }
    if (sec.riserBeats > 0) riser(s, sec.end - sec.riserBeats, sec.end);
    // The roll: sixteenths getting louder into the next section.
    for (int k = 0; k < sec.rollBeats * 4; ++k) {
        const double at = sec.end - sec.rollBeats + k * 0.25;
        if (heard(at)) snare(s, cache, at, 0.2f + 0.4f * k / (sec.rollBeats * 4));
    }
}

void arrange(Song& s) {
    ClipCache cache;
    for (const Section& sec : kSections) arrangeSection(s, cache, sec);
}

}  // namespace

std::vector<float> synthesizeSong(int sampleRate, double seconds) {
    const size_t songEnd = static_cast<size_t>(kSongBeats * kSongBeatMs / 1000.0 * sampleRate);
    size_t end = songEnd;
    if (seconds > 0) end = std::min(end, static_cast<size_t>(seconds * sampleRate + 0.5));
    Song s(sampleRate, end);
    arrange(s);
    pingPong(s.melodic, s, 0.75, 0.42f, 0.45f);

    // The drum bus becomes the output; the effects bus becomes the reverb send.
    Bus& out = s.drums;
    Bus& reverbSend = s.fx;
    for (size_t i = 0; i < s.length; ++i) {
        float d = s.duck[i];
        float fxL = s.fx.l[i], fxR = s.fx.r[i];
        out.l[i] += (s.bass.l[i] * 0.9f + s.pad.l[i]) * d + s.melodic.l[i] + fxL;
        out.r[i] += (s.bass.r[i] * 0.9f + s.pad.r[i]) * d + s.melodic.r[i] + fxR;
        reverbSend.l[i] = s.pad.l[i] * 0.5f + s.melodic.l[i] * 0.6f + fxL;
        reverbSend.r[i] = s.pad.r[i] * 0.5f + s.melodic.r[i] * 0.6f + fxR;
    }
    std::vector<float>().swap(s.bass.l);
    std::vector<float>().swap(s.bass.r);
    reverbInto(reverbSend, out, 0.6f);

    // Fade the last four bars of the song, limit softly and scale to leave headroom for the
    // encoder.
    const size_t fadeStart = s.at(kSongBeats - 16);
    float peak = 1e-6f;
    for (size_t i = 0; i < end; ++i) {
        float g = i < fadeStart ? 1.0f
                                : 1.0f - static_cast<float>(i - fadeStart) / (songEnd - fadeStart);
        out.l[i] = std::tanh(out.l[i] * 0.8f) * g;
        out.r[i] = std::tanh(out.r[i] * 0.8f) * g;
        peak = std::max({peak, std::fabs(out.l[i]), std::fabs(out.r[i])});
    }
    const float gain = 0.89f / peak;
    std::vector<float> interleaved(end * 2);
    for (size_t i = 0; i < end; ++i) {
        interleaved[2 * i] = out.l[i] * gain;
        interleaved[2 * i + 1] = out.r[i] * gain;
    }
    return interleaved;
}

bool generateMusic(const std::string& dataDir) {
    std::vector<float> song = synthesizeSong(kSongSampleRate);
    return writeMp3(dataDir + "/duvedodaro.mp3", song, kSongSampleRate, 128);
}
