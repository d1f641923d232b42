// The effects' area: the game's pixels marked by the light layers, grown,
// kept out of the area's own scene, and the area's picture laid over the scene.
#version 450
#extension GL_EXT_samplerless_texture_functions : require
#ifdef VERTEX
// One triangle over the whole target.
void vs_whole() {
  const vec2 corners[3] = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
  gl_Position = vec4(corners[gl_VertexIndex], 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
// The numbers: start (xy), per, reach; wide, a gap, the game's screen's size.
#ifdef fs_grid_stencil
// "effects' area: the scene's stencil".
layout(set = 0, binding = 1) uniform Numbers { vec4 words[2]; } numbers;
layout(set = 0, binding = 3) uniform utexture2D stencil;
#else
// "effects' area".
layout(set = 0, binding = 0) uniform texture2D source;
layout(set = 0, binding = 1) uniform Numbers { vec4 words[2]; } numbers;
layout(set = 0, binding = 2) uniform texture2D area_picture;
#endif
#ifndef fs_keep_out
layout(location = 0) out vec4 colour;
#endif

vec2 start() { return numbers.words[0].xy; }
// Game pixels to a picture pixel, across and down.
vec2 per() { return numbers.words[0].z * vec2(numbers.words[1].x > 0.0 ? numbers.words[1].x : 1.0, 1.0); }

// The picture pixels whose middles lie in game pixel g along one side: the
// first and last (last < first: none).
ivec2 run_of(int g, float from, float q, int size) {
  int lo = max(int(floor(from + float(g) / q)) - 1, 0);
  int hi = min(int(ceil(from + float(g + 1) / q)) + 1, size - 1);
  int first = hi + 1, last = lo - 1;
  for (int c = lo; c <= hi; ++c) {
    if (int(floor((float(c) + 0.5 - from) * q)) == g) {
      first = min(first, c);
      last = max(last, c);
    }
  }
  return ivec2(first, last);
}

#ifdef fs_grid_stencil
// Whether any pixel of the box (low and high corners, inclusive) carries the
// area mark: eight along a row at a time, tested once.
bool marked(ivec2 lo, ivec2 hi) {
  for (int y = lo.y; y <= hi.y; ++y) {
    for (int x = lo.x; x <= hi.x; x += 8) {
      uint m = 0u;
      for (int i = 0; i < 8; ++i) m |= texelFetch(stencil, ivec2(min(x + i, hi.x), y), 0).r;
      if ((m & 0x80u) != 0u) return true;
    }
  }
  return false;
}
ivec2 picture_size() { return textureSize(stencil, 0); }
#else
bool marked(ivec2 lo, ivec2 hi) {
  for (int y = lo.y; y <= hi.y; ++y) {
    for (int x = lo.x; x <= hi.x; x += 8) {
      float m = 0.0;
      for (int i = 0; i < 8; ++i) m = max(m, texelFetch(source, ivec2(min(x + i, hi.x), y), 0).r);
      if (m > 0.5) return true;
    }
  }
  return false;
}
ivec2 picture_size() { return textureSize(source, 0); }

// Whether the picture pixel here lies in the grown area.
bool in_area() {
  ivec2 grid = textureSize(source, 0);
  ivec2 g = clamp(ivec2(floor((gl_FragCoord.xy - start()) * per())), ivec2(0), grid - 1);
  return texelFetch(source, g, 0).r >= 0.5;
}
#endif

// A game pixel is marked when any picture pixel lying in it is.
bool grid_marked() {
  ivec2 g = ivec2(gl_FragCoord.xy);
  ivec2 size = picture_size();
  vec2 q = per();
  ivec2 across = run_of(g.x, start().x, q.x, size.x);
  ivec2 down = run_of(g.y, start().y, q.y, size.y);
  if (across.y < across.x || down.y < down.x) return false;
  return marked(ivec2(across.x, down.x), ivec2(across.y, down.y));
}

#ifdef fs_grid
void fs_grid() { colour = vec4(grid_marked() ? 1.0 : 0.0); }
#endif
#ifdef fs_grid_stencil
void fs_grid_stencil() { colour = vec4(grid_marked() ? 1.0 : 0.0); }
#endif
#ifdef fs_grow
// Marked when any game pixel within the reach across and down is.
void fs_grow() {
  ivec2 g = ivec2(gl_FragCoord.xy);
  ivec2 r = ivec2(numbers.words[0].w);
  ivec2 grid = textureSize(source, 0);
  colour = vec4(marked(max(g - r, ivec2(0)), min(g + r, grid - 1)) ? 1.0 : 0.0);
}
#endif
#ifdef fs_keep_out
// Outside the grown area the nearest depth, so no later draw lands there.
void fs_keep_out() {
  if (in_area()) discard;
  gl_FragDepth = 1.0;
}
#endif
#ifdef fs_lay
// Inside the grown area the area's own drawing, marked as the area's.
void fs_lay() {
  if (!in_area()) discard;
  vec4 c = texelFetch(area_picture, ivec2(gl_FragCoord.xy), 0);
  colour = vec4(c.rgb, c.a + 2.0);
}
#endif
#endif
