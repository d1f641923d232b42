#version 450
// Overlay: the window's note and the readout laid over the output, premultiplied.
#extension GL_EXT_samplerless_texture_functions : require
#include_presenting
layout(set = 0, binding = 1) uniform Place {
  vec4 rect;      // left, top, width, height in the output's pixels
  vec4 out_size;  // the output's width and height, two unused
} place;

#ifdef VERTEX
void vs_overlay() {
  gl_Position = over_rect(place.rect, place.out_size.xy);
}
#endif

#ifdef FRAGMENT
layout(set = 0, binding = 0) uniform texture2D sprite;
layout(location = 0) out vec4 colour;
#ifdef fs_overlay_beside
layout(location = 1) out vec4 beside;
#endif

vec4 laid() {
  vec4 texel = texelFetch(sprite, ivec2(gl_FragCoord.xy - place.rect.xy), 0);
  if (texel.a <= 0.0) return vec4(0.0);
  vec3 shown = clamp(texel.rgb / texel.a, 0.0, 1.0);
  vec3 c = IN_LIGHT ? to_light(shown) : shown;
  return vec4(c * texel.a, texel.a);
}

void fs_overlay() { colour = laid(); }

#ifdef fs_overlay_beside
void fs_overlay_beside() {
  colour = laid();
  beside = vec4(0.0);
}
#endif
#endif
