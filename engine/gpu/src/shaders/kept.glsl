#version 450
// The kept picture laid over a later step's picture, placed where it was kept.
#extension GL_EXT_samplerless_texture_functions : require
#ifdef VERTEX
void vs_kept() {
  const int i = gl_VertexIndex;
  gl_Position = vec4(float(((i << 1) & 2) * 2 - 1), float(1 - (i & 2) * 2), 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
layout(set = 0, binding = 0) uniform texture2D picture;
layout(set = 0, binding = 1) uniform Placing { vec2 scale; vec2 offset; };
layout(location = 0) out vec4 colour;
void fs_kept() {
  const ivec2 size = textureSize(picture, 0);
  const ivec2 at = clamp(ivec2(floor(gl_FragCoord.xy * scale + offset)), ivec2(0), size - 1);
  colour = vec4(texelFetch(picture, at, 0).rgb, 1.0);
}
#endif
