#version 450
// Lay: a finished picture laid onto a rectangle of the output, with a fade to white or black.
#extension GL_EXT_samplerless_texture_functions : require
#include_presenting
layout(set = 0, binding = 1) uniform Place {
  vec4 rect;   // left, top, width, height in the output's pixels
  vec4 sizes;  // the output's width and height, the picture's width and height
  vec4 fade;   // x the level (0: none), y above 0.5 to white, else to black
} place;

#ifdef VERTEX
void vs_lay() {
  gl_Position = over_rect(place.rect, place.sizes.xy);
}
#endif

#ifdef FRAGMENT
layout(set = 0, binding = 0) uniform texture2D picture;
layout(location = 0) out vec4 colour;

void fs_lay() {
  // The texel nearest the pixel's place, the rectangle scaled to the picture.
  vec2 inside = (gl_FragCoord.xy - place.rect.xy) * place.sizes.zw / max(place.rect.zw, vec2(1.0));
  ivec2 texel = clamp(ivec2(floor(inside)), ivec2(0), ivec2(place.sizes.zw) - 1);
  vec3 c = texelFetch(picture, texel, 0).rgb;
  float level = place.fade.x;
  if (level > 0.0) {
    vec3 shown = IN_LIGHT ? to_shown(c) : c;
    if (place.fade.y > 0.5) {
      shown = max(shown, min(shown + level, vec3(1.0)));
    } else {
      shown = max(shown - level, vec3(0.0));
    }
    c = IN_LIGHT ? to_light(shown) : shown;
  }
  colour = vec4(c, 1.0);
}
#endif
