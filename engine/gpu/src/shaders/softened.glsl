#version 450
// The 3D picture laid back over itself, one game pixel each way.
#extension GL_EXT_samplerless_texture_functions : require
#ifdef VERTEX
void vs_softened() {
  const int i = gl_VertexIndex;
  gl_Position = vec4(float(((i << 1) & 2) * 2 - 1), float(1 - (i & 2) * 2), 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
layout(set = 0, binding = 0) uniform texture2D picture;
layout(set = 0, binding = 1) uniform Softened { int pixel; };
layout(location = 0) out vec4 colour;
vec3 at(ivec2 p) { return texelFetch(picture, clamp(p, ivec2(0), textureSize(picture, 0) - 1), 0).rgb; }
void fs_softened() {
  const ivec2 p = ivec2(gl_FragCoord.xy);
  const vec3 sum = at(p + ivec2(-pixel, 0)) + at(p + ivec2(pixel, 0)) + at(p + ivec2(0, -pixel)) + at(p + ivec2(0, pixel));
  colour = vec4(sum * 0.25, 1.0);
}
#endif
