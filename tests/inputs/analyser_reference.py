#!/usr/bin/env python3
"""Reference values of the audio analyser, computed from its formulas with single-precision
rounding where the analyser stores floats. Prints the table that AudioAnalyzerTest compares
against: 4 blocks of 1024 noise samples, then 2 blocks of silence, at gain 3.9."""
import math
import struct


def f32(v):
    return struct.unpack('f', struct.pack('f', v))[0]


RATE = 44100.0
Q = 1.0
ATTACK = f32(0.75)
RELEASE = f32(0.05)


def section(hz, low):
    ratio = min(max(hz / RATE, 0.0), 0.499)
    w = 2.0 * math.pi * ratio
    alpha = math.sin(w) / (2.0 * Q)
    c = math.cos(w)
    a0 = 1.0 + alpha
    if low:
        b = ((1 - c) / 2, 1 - c, (1 - c) / 2)
    else:
        b = ((1 + c) / 2, -(1 + c), (1 + c) / 2)
    return [f32(b[0] / a0), f32(b[1] / a0), f32(b[2] / a0), f32(-2 * c / a0),
            f32((1 - alpha) / a0), 0.0, 0.0, 0.0, 0.0]


def step(s, x):
    b0, b1, b2, a1, a2, x1, x2, y1, y2 = s
    y = f32(b0 * x)
    y = f32(y + f32(b1 * x1))
    y = f32(y + f32(b2 * x2))
    y = f32(y - f32(a1 * y1))
    y = f32(y - f32(a2 * y2))
    s[6], s[5], s[8], s[7] = x1, x, y1, y
    return y


def edge(k):
    return 40.0 * 1.25 ** k


bands = [(section(edge(k + 1), True), section(edge(k), False)) for k in range(32)]
levels = [0.0] * 32


def run(samples):
    peak = [0.0] * 32
    for x in samples:
        for k in range(32):
            lp, hp = bands[k]
            y = abs(step(hp, step(lp, x)))
            if y > peak[k]:
                peak[k] = y
    for k in range(32):
        level = levels[k]
        c = ATTACK if level < f32(peak[k] * 256.0) else RELEASE
        v = f32(f32(level / 256.0) * f32(1.0 - c))
        v = f32(v + f32(peak[k] * c))
        levels[k] = f32(v * 256.0)


def outputs():
    out = [f32(f32(levels[k] * levels[k]) / 100.0) for k in range(32)]
    s = 0.0
    for j in range(8, 32):
        s = f32(s + out[j])
    t = 0.0
    for j in range(32):
        t = f32(t + out[j])
    return s * s / 10000.0, t * t / 15000.0


state = 12345


def noise():
    global state
    state = (state * 1664525 + 1013904223) % (1 << 32)
    return ((state >> 8) / float(1 << 24) * 2.0 - 1.0) * 0.25


table = []
for block in range(4):
    run([f32(noise() * 3.9) for _ in range(1024)])
after_noise = list(levels)
sums_noise = outputs()
for block in range(2):
    run([0.0] * 1024)
after_silence = list(levels)
sums_silence = outputs()
for k in range(32):
    print("        {%2d, %.9g, %.9g}," % (k, after_noise[k], after_silence[k]))
print("snare/total after noise: %.9g %.9g" % sums_noise)
print("snare/total after silence: %.9g %.9g" % sums_silence)
