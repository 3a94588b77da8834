// Achromatopsia: the picture as seen without colour vision. Rod vision sees only brightness,
// with less acuity (a slight softening) and strong glare: the brightness is compressed by
// 1 - exp(-y * intensity * bri), so "intensity" and "bri" both push it toward white, and the
// corners of the window fall off a little. "fade" is how far the colour gives way to that grey
// (0 keeps the picture, 1 is fully grey). "xmul" and "ymul" are the texture coordinates of the
// window's right and top edges, which map the copy's used part onto 0..1.
#version 110

uniform sampler2D texture;
uniform float bri;
uniform float intensity;
uniform float fade;
uniform float xmul;
uniform float ymul;

varying vec2 uv;
varying vec2 windowSize;

// Keeps a lookup inside the copied picture: the quad's texture coordinates grow by one texel
// per pixel from 0 at the window's lower-left corner, so the picture ends at windowSize texels.
vec2 inside(vec2 at) {
    vec2 texel = abs(vec2(dFdx(uv.x), dFdy(uv.y)));
    return clamp(at, 0.5 * texel, (windowSize - 0.5) * texel);
}

float luminance(vec3 c) {
    return dot(c, vec3(0.299, 0.587, 0.114));
}

void main() {
    vec3 colour = texture2D(texture, uv).rgb;
    // Half a pixel up and right the lookup averages a 2 x 2 block: a soft copy at one fetch.
    vec2 halfPixel = vec2(0.5 / 800.0 * xmul, 0.5 / 600.0 * ymul);
    float soft = luminance(texture2D(texture, inside(uv + halfPixel)).rgb);
    float y = mix(luminance(colour), soft, 0.5);

    float glare = 1.0 - exp(-max(y, 0.0) * max(intensity, 0.0) * max(bri, 0.0));
    vec2 p = uv / vec2(xmul, ymul) - 0.5;
    float falloff = 1.0 - 0.35 * dot(p, p);
    vec3 grey = vec3(clamp(glare * falloff, 0.0, 1.0));

    gl_FragColor = vec4(mix(colour, grey, clamp(fade, 0.0, 1.0)), 1.0);
}
