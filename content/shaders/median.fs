// Median: every pixel becomes the median, channel by channel, of 9 pixels of the picture on a
// 3 x 3 grid that reaches "radiusx" by "radiusy" (in texture coordinates) to each side of it
// (the pass reads the copy unfiltered, so each sample is the pixel nearest its grid point).
// Single bright or dark specks vanish while edges stay sharp; large radii give flat, painted
// areas. The median of the 9 samples is exact: a selection network (repeatedly dropping the
// smallest and largest of the candidates while the remaining samples come in) leaves the 5th
// smallest value.
#version 110

uniform sampler2D texture;
uniform float radiusx;
uniform float radiusy;

varying vec2 uv;
varying vec2 windowSize;

// Keeps a lookup inside the copied picture: the quad's texture coordinates grow by one texel
// per pixel from 0 at the window's lower-left corner, so the picture ends at windowSize texels.
vec2 inside(vec2 at) {
    vec2 texel = abs(vec2(dFdx(uv.x), dFdy(uv.y)));
    return clamp(at, 0.5 * texel, (windowSize - 0.5) * texel);
}

// Compare-exchange: a gets the smaller, b the larger value of each channel.
#define s2(a, b) t = a; a = min(t, b); b = max(t, b);

vec3 tap(float i, float j) {
    return texture2D(texture, inside(uv + vec2(i * radiusx, j * radiusy))).rgb;
}

void main() {
    vec3 t;
    vec3 v0 = tap(-1.0, -1.0), v1 = tap(0.0, -1.0), v2 = tap(1.0, -1.0);
    vec3 v3 = tap(-1.0, 0.0), v4 = tap(0.0, 0.0), v5 = tap(1.0, 0.0);
    vec3 v6 = tap(-1.0, 1.0), v7 = tap(0.0, 1.0), v8 = tap(1.0, 1.0);

    s2(v0, v1); s2(v0, v2); s2(v0, v3); s2(v0, v4);
    s2(v0, v5); s2(v1, v5); s2(v2, v5); s2(v3, v5);
    s2(v4, v5); s2(v1, v2); s2(v1, v3); s2(v1, v4);
    s2(v1, v6); s2(v2, v6); s2(v3, v6); s2(v4, v6);
    s2(v2, v3); s2(v2, v4); s2(v2, v7); s2(v3, v7);
    s2(v4, v7); s2(v3, v4); s2(v3, v8); s2(v4, v8);

    gl_FragColor = vec4(v4, 1.0);
}
