// Vertex shader of the screen filters: the quad goes through the fixed transform and hands on
// its texture coordinates (the part of the screen copy it covers) and the window size in pixels,
// read from the pixel projection glOrtho(0, w, h, 0, -1, 1) the quad is drawn with. With both,
// a fragment shader knows where the copied picture ends and can keep its lookups inside it.
#version 110

varying vec2 uv;
varying vec2 windowSize;

void main() {
    uv = gl_MultiTexCoord0.xy;
    windowSize = abs(2.0 / vec2(gl_ProjectionMatrix[0][0], gl_ProjectionMatrix[1][1]));
    gl_Position = ftransform();
}
