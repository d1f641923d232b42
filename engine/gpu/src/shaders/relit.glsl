#version 450
// The relit and trail looks: the held picture of the step before laid over
// this step's picture, the marks of where anything was drawn, and the floor.
#extension GL_EXT_samplerless_texture_functions : require
#ifdef VERTEX
void vs_relit() {
  const int i = gl_VertexIndex;
  gl_Position = vec4(float(((i << 1) & 2) * 2 - 1), float(1 - (i & 2) * 2), 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
layout(location = 0) out vec4 colour;
#ifdef fs_mark
// "relit marks": the held picture.
layout(set = 0, binding = 0) uniform texture2D picture;
// The scene's clear (black, alpha exactly 1) is the empty screen.
void fs_mark() {
  const vec4 held = texelFetch(picture, ivec2(gl_FragCoord.xy), 0);
  if (all(lessThanEqual(held.rgb, vec3(0.0))) && held.a == 1.0) discard;
  colour = vec4(1.0);
}
#else
// "relit": the held picture, its numbers, the marks.
layout(set = 0, binding = 0) uniform texture2D picture;
layout(set = 0, binding = 1) uniform Numbers {
  float darkened;
  float floor_level;
  float level;
  float look;
};
layout(set = 0, binding = 2) uniform texture2D marks;

vec4 held() { return texelFetch(picture, ivec2(gl_FragCoord.xy), 0); }

void fs_lit() {
  if (texelFetch(marks, ivec2(gl_FragCoord.xy), 0).r < 0.5) discard;
  const vec3 c = clamp(held().rgb, 0.0, 1.0) * 248.0;
  vec3 v = c;
  if (look != 1.0) v = floor(floor(c + 0.5) / 8.0) * 8.0;  // the console's 5 bits
  if (look != 2.0) v = max(v - 4.0, 0.0);                  // what an averaged layer loses
  colour = vec4(v / 248.0, 1.0);
}

void fs_relit() {
  const vec3 c = min(held().rgb, vec3(1.0));
  if (c == vec3(0.0)) discard;  // this step's picture stays
  colour = vec4(max(c - darkened, 0.0) * level, 1.0);
}

void fs_floor() { colour = vec4(floor_level, floor_level, floor_level, 1.0); }
#endif
#endif
