// Suoli's tube: hands the fragment shader the surface point, its normal, the lamp at "camera"
// and the key light "light", all in eye coordinates, and the surface's texture coordinates.
// The tube is drawn in world coordinates, so the modelview matrix is the camera's view.
uniform vec3 camera;
uniform vec3 light;

varying vec3 surface;
varying vec3 normal;
varying vec3 lamp;
varying vec3 keyLight;

void main() {
    vec4 p = gl_ModelViewMatrix * gl_Vertex;
    surface = p.xyz / p.w;
    normal = gl_NormalMatrix * gl_Normal;
    lamp = (gl_ModelViewMatrix * vec4(camera, 1.0)).xyz;
    keyLight = (gl_ModelViewMatrix * vec4(light, 0.0)).xyz;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = ftransform();
}
