// Distortion: the picture seen through its own relief, like a sheet of hammered metal. The
// brightness slope at each pixel (toward the pixels two texels right and two up; one texel is
// 1 / "width" by 1 / "height" of the screen copy) shifts the lookup up the slope, and a fixed
// ripple bends the rows, both scaled by "power" (0 leaves the picture in place). "metallic"
// lights the same relief from the upper left: shaded flanks and bright highlights (0 gives none).
#version 110

uniform sampler2D noiseTex;
uniform float width;
uniform float height;
uniform float power;
uniform float metallic;

varying vec2 uv;
varying vec2 windowSize;

// Keeps a lookup inside the copied picture: the quad's texture coordinates grow by one texel
// per pixel from 0 at the window's lower-left corner, so the picture ends at windowSize texels.
vec2 inside(vec2 at) {
    vec2 texel = abs(vec2(dFdx(uv.x), dFdy(uv.y)));
    return clamp(at, 0.5 * texel, (windowSize - 0.5) * texel);
}

float luminance(vec2 at) {
    return dot(texture2D(noiseTex, inside(at)).rgb, vec3(0.299, 0.587, 0.114));
}

void main() {
    vec2 texel = vec2(1.0 / width, 1.0 / height);
    float here = luminance(uv);
    vec2 slope = vec2(luminance(uv + vec2(2.0 * texel.x, 0.0)) - here,
                      luminance(uv + vec2(0.0, 2.0 * texel.y)) - here) * 2.0;
    vec2 ripple = vec2(sin(uv.y * height * 0.11), sin(uv.x * width * 0.07));
    vec2 offset = power * (slope * 10.0 + ripple * 3.0) * texel;
    vec3 colour = texture2D(noiseTex, inside(uv + offset)).rgb;

    vec3 normal = normalize(vec3(-slope * 3.0, 1.0));
    vec3 light = normalize(vec3(-0.5, 0.6, 0.8));
    float diffuse = max(dot(normal, light), 0.0) / light.z;  // 1 where the picture is flat
    float highlight = pow(max(reflect(-light, normal).z, 0.0), 24.0);
    vec3 metal = colour * (0.45 + 0.55 * diffuse) + vec3(0.6 * highlight);
    float sheen = clamp(metallic * 0.6, 0.0, 1.0);

    gl_FragColor = vec4(clamp(mix(colour, metal, sheen), 0.0, 1.0), 1.0);
}
