#version 450
// The motion blur: the picture last shown drawn again behind this step's,
// at the game's level. Drawn inside the scene's pass.
#extension GL_EXT_samplerless_texture_functions : require
#ifdef VERTEX
void vs_blur() {
  const int i = gl_VertexIndex;
  gl_Position = vec4(float(((i << 1) & 2) * 2 - 1), float(1 - (i & 2) * 2), 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
layout(set = 0, binding = 0) uniform texture2D picture;
// x the level of 128; y, z the held picture's size over the scene's; w 1 with a smooth base.
layout(set = 0, binding = 1) uniform Level { vec4 level; };
layout(location = 0) out vec4 colour;
const float SMOOTH_MARK = 4.0;
void fs_blur() {
  const ivec2 size = textureSize(picture, 0);
  const ivec2 at = min(ivec2(floor(gl_FragCoord.xy * level.yz)), size - 1);
  const vec4 texel = texelFetch(picture, at, 0);
  const float l = level.x;
  const float a = texel.a > 2.0 ? texel.a - SMOOTH_MARK : texel.a;
  const float fog = clamp(a, 0.0, 1.0) * l / 128.0;
  if (level.w > 0.5) {
    const vec3 v = clamp(texel.rgb, 0.0, 248.0);
    if (all(lessThanEqual(v, vec3(0.0)))) discard;
    const vec3 k = ceil(v / 8.0);
    const vec3 taken = (k - floor(k * l / 128.0)) * 8.0;
    colour = vec4(clamp(v - taken, 0.0, 248.0) / 248.0, fog);
  } else {
    const vec3 own = clamp(floor(texel.rgb + 0.5), 0.0, 248.0);
    if (all(equal(floor(own / 8.0), vec3(0.0)))) discard;
    const vec3 tinted = floor(own * l / 128.0);
    colour = vec4(floor(tinted / 8.0) * 8.0 / 248.0, fog);
  }
}
#endif
