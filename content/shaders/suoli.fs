// Suoli's tube surface: the colour picture (texture1) lit through the normal map (normal1). The
// viewer carries a head lamp whose light fades down the tube, the key light "light" gives the
// wall a steady side light, and the lamp at "camera" adds a moist highlight. "bri" scales the
// result and "coloradj" tints it.
uniform sampler2D texture1;
uniform sampler2D normal1;
uniform float bri;
uniform vec3 coloradj;

varying vec3 surface;
varying vec3 normal;
varying vec3 tangent;
varying vec3 bitangent;
varying vec3 lamp;
varying vec3 keyLight;

// The normal map's frame at this point: the tangent and bitangent that come with the geometry,
// made perpendicular to the (possibly turned) normal. They vary smoothly over the tube, so the
// lighting shows no triangle edges.
mat3 tangentFrame(vec3 n) {
    vec3 t = tangent - n * dot(n, tangent);
    vec3 b = bitangent - n * dot(n, bitangent);
    t *= inversesqrt(max(dot(t, t), 1e-20));
    b *= inversesqrt(max(dot(b, b), 1e-20));
    return mat3(t, b, n);
}

void main() {
    vec2 uv = gl_TexCoord[0].st;
    vec3 colour = texture2D(texture1, uv).rgb;
    vec3 bump = texture2D(normal1, uv).rgb * 2.0 - 1.0;

    float distance = length(surface);
    vec3 V = -surface / max(distance, 1e-6);

    // The wall as seen from inside: turn the normal towards the viewer.
    vec3 n = normalize(normal);
    if (dot(n, V) < 0.0) n = -n;
    vec3 N = normalize(tangentFrame(n) * bump);

    // Head lamp at the eye, fading with depth.
    float head = max(dot(N, V), 0.0) / (1.0 + 0.015 * distance * distance);
    // Key light from a fixed direction, wrapped so the far side is not pitch black.
    float key = 0.5 + 0.5 * dot(N, normalize(keyLight));
    key = key * key / (1.0 + 0.01 * distance * distance);
    // Highlight of the lamp at "camera".
    vec3 toLamp = lamp - surface;
    float lampDistance = length(toLamp);
    vec3 H = normalize(toLamp / max(lampDistance, 1e-6) + V);
    float shine = pow(max(dot(N, H), 0.0), 32.0) * 4.0 / (1.0 + 0.05 * lampDistance * lampDistance);

    vec3 lit = colour * coloradj * (0.08 + 1.1 * head + 0.45 * key) + vec3(shine) * coloradj;
    gl_FragColor = vec4(lit * bri, 1.0);
}
