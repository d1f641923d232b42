#version 450
// Again: the held picture laid onto the output texel for texel.
#extension GL_EXT_samplerless_texture_functions : require
#ifdef VERTEX
void vs_again() {
  // One triangle covering the output: (-1, -1), (3, -1), (-1, 3).
  vec2 corner = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
layout(set = 0, binding = 0) uniform texture2D held;
layout(location = 0) out vec4 colour;
void fs_again() { colour = texelFetch(held, ivec2(gl_FragCoord.xy), 0); }
#endif
