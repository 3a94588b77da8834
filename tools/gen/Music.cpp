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
    int bars;
    double samplesPerBeat;
    size_t length;
    // Drums, bass, pad, the delayed parts (arpeggio and lead) and effects with the reverb send.
    Bus drums, bass, pad, melodic, fx;
    std::vector<float> duck;  // gain applied to bass and pad, dips after every kick
    Rng rng{0x5eed50a9ull};

    Song(int sampleRate, int barCount)
        : rate(sampleRate),
          bars(barCount),
          samplesPerBeat(sampleRate * 60.0 / kSongBpm),
          length(static_cast<size_t>(barCount * 4 * sampleRate * 60.0 / kSongBpm) + sampleRate * 2),
          drums(length),
          bass(length),
          pad(length),
          melodic(length),
          fx(length),
          duck(length, 1.0f) {}

    size_t at(double beat) const { return static_cast<size_t>(beat * samplesPerBeat); }
};

// Sections, by bar: which parts play.
struct Section {
    bool kick, snare, hats, openHats, bass, pad, arp, lead, altChords;
};

Section sectionOf(int bar) {
    if (bar < 4) return {false, false, false, false, false, true, false, false, false};
    if (bar < 8) return {false, false, true, false, false, true, true, false, false};
    if (bar < 24) return {true, false, true, true, true, true, false, false, false};
    if (bar < 40) return {true, true, true, true, true, true, true, false, false};
    if (bar < 48) return {false, false, bar >= 44, false, false, true, true, true, false};
    if (bar < 72) return {true, true, true, true, true, true, true, true, false};
    if (bar < 80) return {true, true, true, false, true, true, true, false, true};
    if (bar < 84) return {true, false, true, true, true, true, true, false, false};
    return {bar < 86, false, bar < 88, false, bar < 86, true, true, false, false};
}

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

void arrange(Song& s) {
    ClipCache cache;
    for (int bar = 0; bar < s.bars; ++bar) {
        const Section sec = sectionOf(bar);
        const Chord chord = chordOf(bar, sec.altChords);
        const double b0 = bar * 4.0;
        // Fade the pad in over the intro and out over the last bars.
        float padLevel = bar < 4 ? 0.5f + 0.125f * bar : 1.0f;
        float brightness = bar < 8 ? 0.2f + 0.1f * bar : (bar >= 40 && bar < 48 ? 0.6f : 1.0f);
        if (sec.pad) padChord(s, cache, b0, 4.0, chord.notes, padLevel, brightness);
        for (int q = 0; q < 4; ++q) {
            if (sec.kick) kick(s, cache, b0 + q);
            if (sec.snare && (q == 1 || q == 3)) snare(s, cache, b0 + q, 0.55f);
            if (sec.openHats) hat(s, cache, b0 + q + 0.5, 0.16f, 14.0f, 0.3f);
        }
        if (sec.hats) {
            for (int k = 0; k < 16; ++k) {
                float accent = (k % 4 == 2) ? 0.12f : 0.07f;
                if (bar < 8) accent *= 0.5f + 0.1f * (bar - 4);
                hat(s, cache, b0 + k * 0.25, accent, 60.0f, 0.25f);
            }
        }
        // Fill on the last beat of every eighth bar.
        if (sec.snare && bar % 8 == 7)
            for (int k = 0; k < 4; ++k) snare(s, cache, b0 + 3.0 + k * 0.25, 0.25f + 0.1f * k);
        if (sec.bass) {
            static const int pattern[8] = {0, 12, 0, 0, 12, 0, 7, 12};
            for (int e = 0; e < 8; ++e) {
                if (!sec.snare && e % 2 == 1) continue;  // plainer line in the first groove
                bassNote(s, cache, b0 + e * 0.5, 0.4, static_cast<float>(chord.root + pattern[e]),
                         0.5f);
            }
        }
        if (sec.arp) {
            const int tones[4] = {chord.notes[0] + 12, chord.notes[1] + 12, chord.notes[2] + 12,
                                  chord.notes[0] + 24};
            static const int order[16] = {0, 1, 2, 3, 2, 1, 0, 2, 1, 3, 2, 0, 3, 1, 2, 1};
            float level = bar < 8 ? 0.05f + 0.02f * (bar - 4) : 0.16f;
            for (int k = 0; k < 16; ++k)
                pluck(s, cache, b0 + k * 0.25, 0.22, static_cast<float>(tones[order[k]]), level,
                      (k % 2) ? 0.35f : -0.35f, 0.3f + 0.2f * std::sin(0.4f * (bar * 16 + k)));
        }
        if (sec.lead && bar % 4 == 0) {
            const bool answer = (bar / 4) % 2 == 1;
            const MelodyNote* melody = answer ? kMelodyAnswer : kMelody;
            size_t count = answer ? std::size(kMelodyAnswer) : std::size(kMelody);
            for (size_t i = 0; i < count; ++i) {
                if (bar + melody[i].at / 16 >= s.bars) break;
                leadNote(s, cache, b0 + melody[i].at * 0.25, melody[i].length * 0.25 * 0.9,
                         static_cast<float>(melody[i].note), 0.22f);
            }
        }
        // A rising noise sweep into the drop.
        if (bar == 46 || bar == 47) {
            size_t start = s.at(b0);
            size_t n = static_cast<size_t>(4 * s.samplesPerBeat);
            Svf bp;
            for (size_t i = 0; i < n && start + i < s.length; ++i) {
                float t = (static_cast<float>(i) + (bar == 47 ? n : 0)) / (2.0f * n);
                if ((i & 31) == 0)
                    bp.set(300.0f + 6000.0f * t * t, 0.5f, static_cast<float>(s.rate));
                float noise = static_cast<float>(s.rng.uniform() * 2.0 - 1.0);
                float band;
                bp.process(noise, &band);
                s.fx.add(start + i, band * 0.5f * t, std::sin(8.0f * t));
            }
        }
    }
}

}  // namespace

std::vector<float> synthesizeSong(int sampleRate, int bars) {
    bars = std::clamp(bars, 1, kSongBars);
    Song s(sampleRate, bars);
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

    // Fade the last four bars, limit softly and scale to leave headroom for the encoder.
    const size_t songEnd = s.at(bars * 4.0);
    const size_t fadeStart = bars > 8 ? s.at((bars - 4) * 4.0) : songEnd;
    float peak = 1e-6f;
    for (size_t i = 0; i < songEnd; ++i) {
        float g =
            i < fadeStart ? 1.0f : 1.0f - static_cast<float>(i - fadeStart) / (songEnd - fadeStart);
        if (bars < kSongBars) g = 1.0f;
        out.l[i] = std::tanh(out.l[i] * 0.8f) * g;
        out.r[i] = std::tanh(out.r[i] * 0.8f) * g;
        peak = std::max({peak, std::fabs(out.l[i]), std::fabs(out.r[i])});
    }
    const float gain = 0.89f / peak;
    std::vector<float> interleaved(songEnd * 2);
    for (size_t i = 0; i < songEnd; ++i) {
        interleaved[2 * i] = out.l[i] * gain;
        interleaved[2 * i + 1] = out.r[i] * gain;
    }
    return interleaved;
}

bool generateMusic(const std::string& dataDir) {
    std::vector<float> song = synthesizeSong(kSongSampleRate);
    return writeMp3(dataDir + "/duvedodaro.mp3", song, kSongSampleRate, 128);
}
