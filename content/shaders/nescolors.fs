// Home-console colours: every pixel moves toward the nearest colour of a small fixed palette, as
// an old games console would show it, with a 4 x 4 ordered dither so that gradients break into
// patterns instead of bands. "val" is how far each pixel moves (0 keeps the picture, 1 or more
// shows only palette colours); "palette" picks the palette: 0 the console's full set of 32
// colours, 1 four greys, 2 a sky palette, 3 an earth palette (repeating every 4).
#version 120

uniform sampler2D texture;
uniform float val;
uniform float palette;

varying vec2 uv;

// The full palette: eight families of four, from dark to light (greys, blues, violets,
// magentas, reds, browns and yellows, greens, teals).
const vec3 kFull[32] = vec3[32](
    vec3(0.000, 0.000, 0.000), vec3(0.486, 0.486, 0.486),
    vec3(0.737, 0.737, 0.737), vec3(0.973, 0.973, 0.973),
    vec3(0.000, 0.000, 0.737), vec3(0.000, 0.345, 0.973),
    vec3(0.235, 0.737, 0.988), vec3(0.643, 0.894, 0.988),
    vec3(0.267, 0.157, 0.737), vec3(0.408, 0.267, 0.988),
    vec3(0.596, 0.471, 0.973), vec3(0.847, 0.722, 0.973),
    vec3(0.580, 0.000, 0.518), vec3(0.847, 0.000, 0.800),
    vec3(0.973, 0.471, 0.973), vec3(0.973, 0.722, 0.973),
    vec3(0.659, 0.063, 0.000), vec3(0.973, 0.220, 0.000),
    vec3(0.973, 0.471, 0.345), vec3(0.941, 0.816, 0.690),
    vec3(0.314, 0.188, 0.000), vec3(0.675, 0.486, 0.000),
    vec3(0.973, 0.722, 0.000), vec3(0.973, 0.847, 0.471),
    vec3(0.000, 0.345, 0.000), vec3(0.000, 0.659, 0.000),
    vec3(0.722, 0.973, 0.094), vec3(0.722, 0.973, 0.722),
    vec3(0.000, 0.251, 0.345), vec3(0.000, 0.533, 0.533),
    vec3(0.000, 0.910, 0.847), vec3(0.000, 0.988, 0.988));

// The three small palettes, four colours each.
const vec3 kSmall[12] = vec3[12](
    vec3(0.000, 0.000, 0.000), vec3(0.486, 0.486, 0.486),
    vec3(0.737, 0.737, 0.737), vec3(0.973, 0.973, 0.973),
    vec3(0.000, 0.000, 0.737), vec3(0.000, 0.345, 0.973),
    vec3(0.235, 0.737, 0.988), vec3(0.973, 0.973, 0.973),
    vec3(0.000, 0.000, 0.000), vec3(0.659, 0.063, 0.000),
    vec3(0.973, 0.471, 0.345), vec3(0.941, 0.816, 0.690));

const vec3 kLuma = vec3(0.299, 0.587, 0.114);
const vec3 kWeights = vec3(3.0, 4.0, 2.0);

// Threshold of the 2 x 2 and 4 x 4 ordered-dither matrices at pixel a, in 0..1.
float bayer2(vec2 a) {
    a = floor(a);
    return fract(dot(a, vec2(0.5, a.y * 0.75)));
}

float bayer4(vec2 a) {
    return bayer2(0.5 * a) * 0.25 + bayer2(a);
}

// How far apart two colours look, green counted most and blue least.
float distance2(vec3 a, vec3 b) {
    vec3 d = a - b;
    return dot(kWeights * d, d);
}

vec3 nearestFull(vec3 c) {
    vec3 best = kFull[0];
    float bestDistance = distance2(c, best);
    for (int i = 1; i < 32; ++i) {
        float d = distance2(c, kFull[i]);
        if (d < bestDistance) {
            bestDistance = d;
            best = kFull[i];
        }
    }
    return best;
}

vec3 nearestSmall(vec3 c, int first) {
    vec3 best = kSmall[first];
    float bestDistance = distance2(c, best);
    for (int i = 1; i < 4; ++i) {
        float d = distance2(c, kSmall[first + i]);
        if (d < bestDistance) {
            bestDistance = d;
            best = kSmall[first + i];
        }
    }
    return best;
}

void main() {
    vec3 colour = texture2D(texture, uv).rgb;
    // The palette's colours are strong: muted colours are pushed out first so that they find
    // their hue rather than a grey.
    float y = dot(colour, kLuma);
    vec3 vivid = clamp(y + (colour - y) * 2.0, 0.0, 1.0);
    vec3 dithered = vivid + (bayer4(gl_FragCoord.xy) - 0.5) * 0.12;
    int choice = int(mod(floor(palette), 4.0));
    vec3 target = choice == 0 ? nearestFull(dithered) : nearestSmall(dithered, (choice - 1) * 4);
    gl_FragColor = vec4(mix(colour, target, clamp(val, 0.0, 1.0)), 1.0);
}
