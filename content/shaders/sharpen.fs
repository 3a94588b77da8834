// Sharpen: the picture minus its local average. A five-tap kernel (4 at the centre, -1 at each
// direct neighbour) is added to the picture; "width" x "height" is the size of the screen copy,
// so one texel is (1 / width, 1 / height). At the window's borders the picture's own edge
// pixels stand in for the missing neighbours.
#version 110

uniform sampler2D noiseTex;
uniform float width;
uniform float height;

varying vec2 uv;
varying vec2 windowSize;

// Keeps a lookup inside the copied picture: the quad's texture coordinates grow by one texel
// per pixel from 0 at the window's lower-left corner, so the picture ends at windowSize texels.
vec2 inside(vec2 at) {
    vec2 texel = abs(vec2(dFdx(uv.x), dFdy(uv.y)));
    return clamp(at, 0.5 * texel, (windowSize - 0.5) * texel);
}

void main() {
    vec2 texel = vec2(1.0 / width, 1.0 / height);
    vec3 centre = texture2D(noiseTex, uv).rgb;
    vec3 around = texture2D(noiseTex, inside(uv + vec2(texel.x, 0.0))).rgb
                + texture2D(noiseTex, inside(uv - vec2(texel.x, 0.0))).rgb
                + texture2D(noiseTex, inside(uv + vec2(0.0, texel.y))).rgb
                + texture2D(noiseTex, inside(uv - vec2(0.0, texel.y))).rgb;
    vec3 sharpened = centre + (4.0 * centre - around);
    gl_FragColor = vec4(clamp(sharpened, 0.0, 1.0), 1.0);
}
