// Suoli's tube: hands the fragment shader the surface point, its normal and the normal map's
// tangent and bitangent (coordinate sets 1 and 2, computed with the geometry), the lamp at
// "camera" and the key light "light", all in eye coordinates, and the surface's texture
// coordinates.
// The tube is drawn in world coordinates, so the modelview matrix is the camera's view.
uniform vec3 camera;
uniform vec3 light;

varying vec3 surface;
varying vec3 normal;
varying vec3 tangent;
varying vec3 bitangent;
varying vec3 lamp;
varying vec3 keyLight;

void main() {
    vec4 p = gl_ModelViewMatrix * gl_Vertex;
    surface = p.xyz / p.w;
    normal = gl_NormalMatrix * gl_Normal;
    tangent = gl_NormalMatrix * gl_MultiTexCoord1.xyz;
    bitangent = gl_NormalMatrix * gl_MultiTexCoord2.xyz;
    lamp = (gl_ModelViewMatrix * vec4(camera, 1.0)).xyz;
    keyLight = (gl_ModelViewMatrix * vec4(light, 0.0)).xyz;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = ftransform();
}
