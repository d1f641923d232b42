// The output chain: the grade (the scene's picture to the game's whole
// values), the 2D canvas painted over the graded picture on those values,
// and the final pass that lays them on the screen's line with Black Level.
// Every value here is the game's whole value (eight to each of the console's
// 5-bit steps, 248 its white) until the final pass turns it into light.
#version 450
#extension GL_EXT_samplerless_texture_functions : require
#include_presenting

// The output's paths (1 always, 0 never, 2 by the look's numbers).
layout(constant_id = QM_ID_SCALED) const uint SCALED = 2u;
layout(constant_id = QM_ID_BLACK_LEVEL) const uint BLACK_LEVEL = 2u;
layout(constant_id = QM_ID_SMOOTH_BASE) const uint SMOOTH_BASE = 2u;
layout(constant_id = QM_ID_ORIGINAL) const uint ORIGINAL = 2u;
layout(constant_id = QM_ID_EFFECTS_DOTS) const uint EFFECTS_DOTS = 2u;
layout(constant_id = QM_ID_GREY) const uint GREY = 2u;
layout(constant_id = QM_ID_JITTER_2D) const uint JITTER_2D = 2u;
layout(constant_id = QM_ID_DOTS_PIXEL_2D) const uint DOTS_PIXEL_2D = 2u;
layout(constant_id = QM_ID_FINE_2D) const uint FINE_2D = 2u;
layout(constant_id = QM_ID_HDR_LIFT) const uint HDR_LIFT = 2u;
layout(constant_id = QM_ID_HDR_GREY) const uint HDR_GREY = 2u;
layout(constant_id = QM_ID_HDR_PAST_WHITE) const uint HDR_PAST_WHITE = 2u;
layout(constant_id = QM_ID_HDR_LAYERS) const uint HDR_LAYERS = 2u;
layout(constant_id = QM_ID_HDR_LIT_AREA) const uint HDR_LIT_AREA = 2u;
layout(constant_id = QM_ID_LARGE) const uint LARGE = 2u;
layout(constant_id = QM_ID_TWO_LEVELS) const uint TWO_LEVELS = 2u;

// A path fixed by the pipeline, or its test when left to the numbers.
bool path(uint chosen, bool test) { return chosen == 2u ? test : chosen == 1u; }

// The canvas's draw flags.
const uint DITHERED = 4u;
const uint OWN_COLOUR = 8u;
const uint SHADED = 16u;
const uint TEXT_DRAW = 32u;
const uint LIGHT_DRAW = 64u;
const uint GREY_DRAW = 128u;
const uint FULL_COLOUR = 256u;
const uint AREA_LIGHT = 512u;

// The Look numbers (nine 4-vectors).
struct LookNumbers {
  vec4 laid;       // where a picture drawn below the output's pixels is laid
  vec4 drawn;      // the drawn picture's 4:3 area
  vec4 how;        // sharp, jitter share, its colour, dots to a pixel down
  vec4 dots_from;  // start, more across, Original Dither above 2.5
  vec4 dots;       // a dot on each pixel (2) and their count, smooth base, Fine Jitter's step
  vec4 two_d;      // 2D undithered, effects' dots, each dot a game pixel, more across for 3D
  vec4 grey_area;  // left, top, right, bottom
  vec4 grey;       // colour in bytes, how it is written
  vec4 area;       // how an area light is written, dots down
};

#ifdef VERTEX
#ifdef vs_canvas
// The canvas's corner, 44 bytes.
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 place;
layout(location = 2) in vec4 colour_in;
layout(location = 3) in uvec2 info;
layout(location = 0) out vec2 v_place;
layout(location = 1) out vec4 v_colour;
layout(location = 2) flat out uvec2 v_info;
#endif
// One triangle over the whole target.
void vs_whole() {
  const vec2 corners[3] = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
  gl_Position = vec4(corners[gl_VertexIndex], 0.0, 1.0);
}
#ifdef vs_canvas
void vs_canvas() {
  gl_Position = vec4(position.xy, 0.0, position.z);
  v_place = place;
  v_colour = colour_in;
  v_info = info;
}
#endif
#endif

#ifdef FRAGMENT
#if defined(fs_grade) || defined(fs_final) || defined(fs_shown) || defined(fs_final_hdr) || defined(fs_shown_hdr)
#define GRADE_SIDE
// "final": the source picture, the black level, the look.
layout(set = 0, binding = 1) uniform texture2D scene_picture;
layout(set = 0, binding = 2) uniform BlackLevel { vec4 how; vec4 fog; } black;
layout(set = 0, binding = 3) uniform Look { LookNumbers n; } look_block;
#define LOOK look_block.n
#endif
#if defined(fs_grade) || defined(fs_shown) || defined(fs_final_hdr) || defined(fs_shown_hdr)
// "effects' area: the grade's".
layout(set = 1, binding = 2) uniform texture2D area_picture;
layout(set = 1, binding = 3) uniform AreaNumbers { vec4 words[2]; } area_numbers;
#endif
#if defined(fs_canvas) || defined(fs_view) || defined(fs_black) || defined(fs_white) || defined(fs_canvas_mark) || \
    defined(fs_canvas_mark_stencil) || defined(fs_canvas_hdr) || defined(fs_view_hdr) || defined(fs_canvas_light)
#define CANVAS_SIDE
// "picture" and "under".
layout(set = 0, binding = 0) uniform texture2DArray picture;
layout(set = 1, binding = 0) uniform texture2D under;
layout(set = 1, binding = 1) uniform Look2d { LookNumbers n; } look_2d;
#define LOOK look_2d.n
layout(location = 0) in vec2 v_place;
layout(location = 1) in vec4 v_colour;
layout(location = 2) flat in uvec2 v_info;
#endif

#if !defined(fs_canvas_mark_stencil) && !defined(fs_final_hdr) && !defined(fs_shown_hdr) && !defined(fs_canvas_light) && \
    !defined(fs_canvas_hdr) && !defined(fs_view_hdr)
layout(location = 0) out vec4 colour;
#endif
#ifdef fs_shown
layout(location = 1) out vec4 beside;
#endif

// ---- The console's writes ----------------------------------------------------

// The console's 4x4 dot, -4 to 3.
float dot4(ivec2 g) {
  int x = g.x & 3, y = g.y & 3;
  int a = x ^ y;
  return float((((a & 1) << 3) | ((y & 1) << 2) | (a & 2) | ((y & 2) >> 1)) >> 1) - 4.0;
}

// The console's own 5-bit value, or the value less 4 where the game dithers.
vec3 laid(vec3 v, bool dithered) { return dithered ? clamp(v - 4.0, 0.0, 248.0) : min(floor(v / 8.0), 31.0) * 8.0; }

#if defined(GRADE_SIDE) || defined(CANVAS_SIDE)
// A write the game dithers, with the picture's jitter.
vec3 jittered(vec3 v, vec2 at) {
  vec3 full = laid(v, true);
  float share = LOOK.how.y;
  if (!path(JITTER_2D, share > 0.0)) return full;
  vec2 g = path(DOTS_PIXEL_2D, LOOK.dots.x > 1.5) ? floor((at - LOOK.dots_from.xy) * LOOK.dots.y)
                                                  : floor((at - LOOK.dots_from.xy) * LOOK.how.w * vec2(LOOK.dots_from.z, 1.0));
  float d4 = dot4(ivec2(g));
  vec3 d;
  float s = LOOK.dots.w;
  if (path(FINE_2D, s > 0.0)) {
    vec3 cut = clamp(floor((full + (d4 + 4.5) * s / 8.0) / s) * s, 0.0, 248.0);
    d = cut - full;
  } else {
    vec3 console = clamp(floor((v + d4) / 8.0), 0.0, 31.0) * 8.0;
    d = console - full;
  }
  float grey = dot(d, vec3(0.299, 0.587, 0.114));
  return clamp(roundEven(full + share * (d + (1.0 - LOOK.how.z) * (grey - d))), 0.0, 248.0);
}
#endif

// A byte put on the screen's line: the whole value the screen shows it as.
vec3 off_line(vec3 s) {
  vec3 run = floor(s / 33.0);
  vec3 rest = s - 33.0 * run;
  return 32.0 * run + min(rest, 24.0) + max(rest - 24.0, 0.0) * 8.0 / 9.0;
}

// A whole value on the screen's line (of every 32 values the last 8 rise 9).
vec3 on_line(vec3 whole) {
  vec3 y = clamp(whole, 0.0, 248.0);
  vec3 run = floor(y / 32.0);
  return y + run + max(y - 32.0 * run - 24.0, 0.0) / 8.0;
}

// The half float at or below v.
float half_below(float v) {
  float a = abs(v);
  float cut = a < 6.103515625e-05 ? floor(a * 16777216.0) / 16777216.0 : uintBitsToFloat(floatBitsToUint(a) & 0xFFFFE000u);
  return v < 0.0 ? -cut : cut;
}
vec4 half_below(vec4 v) { return vec4(half_below(v.x), half_below(v.y), half_below(v.z), half_below(v.w)); }

// ---- The grade ----------------------------------------------------------------

#if defined(fs_grade) || defined(fs_shown) || defined(fs_shown_hdr)
// Whether the grade may give a value no half float holds: only a base
// carried smooth or the area's large pixels moved by their middle's value
// do; otherwise it gives whole values and the scene's own halves less 2, which
// the graded picture keeps as they are, so the cut is left out.
bool grade_off_halves() {
  return path(SMOOTH_BASE, LOOK.dots.z > 0.5) ||
         (path(EFFECTS_DOTS, LOOK.two_d.y > 0.0) && path(LARGE, LOOK.two_d.z > 0.5));
}

// The value the graded picture keeps of the grade's result.
vec4 kept_of(vec4 g) { return grade_off_halves() ? half_below(g) : g; }

vec4 grade_at(vec2 at) {
  ivec2 p = ivec2(at);
  vec4 c = texelFetch(scene_picture, p, 0);
  bool dots_on = path(EFFECTS_DOTS, LOOK.two_d.y > 0.0);
  if (dots_on) {
    // The grown grid at the pixel's game pixel.
    ivec2 s = textureSize(area_picture, 0);
    vec2 per = area_numbers.words[0].z * vec2(area_numbers.words[1].x > 0.0 ? area_numbers.words[1].x : 1.0, 1.0);
    ivec2 g = clamp(ivec2(floor((at + 0.5 - area_numbers.words[0].xy) * per)), ivec2(0), s - 1);
    if (texelFetch(area_picture, g, 0).r >= 0.5) c.a = unpackHalf2x16(packHalf2x16(vec2(c.a + 2.0))).x;
  }
  vec3 halves = floor(c.rgb * 496.0 + 0.5);
  bool own = c.a > 1.5;
  vec3 whole = floor(halves / 2.0);
  bool smooth_base = path(SMOOTH_BASE, LOOK.dots.z > 0.5);
  bool carried = smooth_base && !own;
  if (path(ORIGINAL, LOOK.dots_from.w > 2.5) && !own) {
    whole = floor(halves / 16.0) * 8.0;
  } else if (dots_on && own) {
    vec2 g = floor((at - LOOK.dots_from.xy) * LOOK.two_d.y * vec2(LOOK.two_d.w, 1.0));
    float d4 = dot4(ivec2(g));
    if (path(LARGE, LOOK.two_d.z > 0.5)) {
      vec2 per = vec2(LOOK.two_d.y * LOOK.two_d.w, LOOK.two_d.y);
      ivec2 m = clamp(ivec2(floor(LOOK.dots_from.xy + (g + 0.5) / per)), ivec2(0), textureSize(scene_picture, 0) - 1);
      vec3 there = clamp(texelFetch(scene_picture, m, 0).rgb, 0.0, 1.0) * 248.0;
      whole = (smooth_base ? c.rgb * 248.0 : whole) + clamp(floor((there + d4 + 4.5) / 8.0), 0.0, 31.0) * 8.0 - there;
    } else {
      whole = clamp(floor((c.rgb * 248.0 + d4 + 4.5) / 8.0), 0.0, 31.0) * 8.0;
    }
  } else if (carried) {
    whole = c.rgb * 248.0;
  }
  vec3 graded = clamp(whole, 0.0, 248.0);
  vec4 area = LOOK.grey_area;
  if (path(GREY, LOOK.grey.w > 0.5) && at.x >= area.x && at.y >= area.y && at.x < area.z && at.y < area.w) {
    vec3 v = LOOK.grey.w > 1.5 ? jittered(LOOK.grey.rgb, at) : min(floor(LOOK.grey.rgb / 8.0), 31.0) * 8.0;
    graded = min(kept_of(vec4(graded, 0.0)).rgb + v, 248.0);
  }
  float a = c.a - (own ? 2.0 : 0.0) + (carried ? 4.0 : 0.0);
  return vec4(graded, a);
}
#endif

// ---- The final pass ---------------------------------------------------------

#ifdef GRADE_SIDE
float colourful(vec3 x) {
  float hi = max(x.r, max(x.g, x.b));
  float lo = min(x.r, min(x.g, x.b));
  return hi > 0.0 ? (hi - lo) / hi : 0.0;
}

// Black Level on the pixel's bytes c with a fog share of bytes f.
vec3 black_level_of(vec3 c, vec3 fog, bool whole) {
  vec3 f = min(fog, c);
  vec3 w = c - f;
  float b = black.how.y;
  if (b > 0.0) {
    float t = b * (1.0 - colourful(w));
    if (t > 0.0) {
      w = (w - t) * 255.0 / (255.0 - t);
      if (whole) w = floor(w + 0.5);
      w = clamp(w, 0.0, 255.0);
    }
  }
  vec3 p = f + w;
  float k = 1.0 + black.how.z / 100.0 * (1.0 - colourful(p));
  float luma = dot(p, vec3(0.299, 0.587, 0.114));
  vec3 r = luma + (p - luma) * k;
  return whole ? clamp(floor(r + 0.5), 0.0, 255.0) : clamp(r, 0.0, 255.0);
}

// The shown value (0 to 1, or light) of a graded pixel.
vec3 final_of(vec4 px, vec2 at) {
  bool smooth_px = false;
  if (path(SMOOTH_BASE, LOOK.dots.z > 0.5) && px.a > 2.0) {
    px.a -= 4.0;
    vec3 line = on_line(px.rgb);
    smooth_px = any(greaterThan(abs(line - floor(line + 0.5)), vec3(1.0 / 64.0)));
  }
  vec3 line = on_line(px.rgb);
  vec3 c = smooth_px ? line : floor(line + 0.5);
  vec3 shown = c;
  if (path(BLACK_LEVEL, black.how.x >= 0.5)) {
    float left = black.how.w;
    vec3 fog = vec3(0.0);
    if (left > 0.0) {
      fog = on_line(jittered(black.fog.rgb * clamp(px.a, 0.0, 1.0), at));
      if (!smooth_px) fog = floor(fog + 0.5);
    }
    shown = black_level_of(c, fog, !smooth_px);
    if (path(TWO_LEVELS, left > 0.0 && left < 1.0)) {
      vec3 none = black_level_of(c, vec3(0.0), !smooth_px);
      shown = none + (shown - none) * left;
      if (!smooth_px) shown = floor(shown + 0.5);
    }
  }
  shown /= 255.0;
  return IN_LIGHT ? to_light(shown) : shown;
}

// The graded pixel under an output pixel.
vec4 drawn_at(vec2 at) {
  if (!path(SCALED, LOOK.laid.z > 0.0)) return texelFetch(scene_picture, ivec2(at), 0);
  vec2 p = at - LOOK.laid.xy;
  if (any(lessThan(p, vec2(0.0))) || any(greaterThanEqual(p, LOOK.laid.zw))) return vec4(-1.0);
  vec2 k = LOOK.laid.zw / LOOK.drawn.zw;
  if (LOOK.how.x < 0.5) {
    vec2 t = LOOK.drawn.xy + min(floor((p + 0.5) / k), LOOK.drawn.zw - 1.0);
    return texelFetch(scene_picture, ivec2(t), 0);
  }
  vec2 left = floor(p / k);
  vec2 f = clamp(((p + 1.0) / k - left - 1.0) * k, 0.0, 1.0);
  ivec2 hi = ivec2(LOOK.drawn.xy + LOOK.drawn.zw - 1.0);
  ivec2 a = ivec2(LOOK.drawn.xy + left);
  ivec2 b = min(a + 1, hi);
  vec4 top = mix(texelFetch(scene_picture, a, 0), texelFetch(scene_picture, ivec2(b.x, a.y), 0), f.x);
  vec4 bottom = mix(texelFetch(scene_picture, ivec2(a.x, b.y), 0), texelFetch(scene_picture, b, 0), f.x);
  return mix(top, bottom, f.y);
}
#endif

// ---- The 2D canvas --------------------------------------------------------------

#ifdef CANVAS_SIDE
vec4 texel_at(out int mark) {
  ivec3 size = textureSize(picture, 0);
  ivec2 p = clamp(ivec2(floor(v_place)), ivec2(0), size.xy - 1);
  vec4 t = texelFetch(picture, ivec3(p, 0), 0);
  mark = t.a < 0.25 ? 0 : (t.a < 0.75 ? 1 : 2);
  return t;
}

// Whether the draw's texel test passes.
bool drawn_texel(uint flags, int mark) {
  uint which = flags & 3u;
  return (which == 0u && mark != 0) || (which == 1u && mark == 2) || (which == 2u && mark == 1);
}

bool five_bit(float byte) {
  float c = floor(byte / 8.0);
  return byte == c * 8.0 + floor(c / 4.0);
}

// A game picture's texel smoothed over its like neighbours: the 5-bit mean.
vec3 smoothed_texel(vec3 bytes, int mark) {
  ivec3 size = textureSize(picture, 0);
  ivec2 p = clamp(ivec2(floor(v_place)), ivec2(0), size.xy - 1);
  vec3 own = floor(bytes / 8.0);
  vec3 sum = own;
  vec3 n = vec3(1.0);
  for (int k = 0; k < 9; ++k) {
    ivec2 q = p + ivec2(k % 3 - 1, k / 3 - 1);
    if (k == 4 || any(lessThan(q, ivec2(0))) || any(greaterThanEqual(q, size.xy))) continue;
    vec4 t = texelFetch(picture, ivec3(q, 0), 0);
    int m = t.a < 0.25 ? 0 : (t.a < 0.75 ? 1 : 2);
    vec3 b = floor(t.rgb * 255.0 + 0.5);
    vec3 c = floor(b / 8.0);
    // Like texels: the same mark, 5-bit colours themselves, within one step.
    vec3 like = vec3(equal(b, c * 8.0 + floor(c / 4.0))) * vec3(lessThanEqual(abs(c - own), vec3(1.0))) *
                (m == mark ? 1.0 : 0.0);
    sum += c * like;
    n += like;
  }
  return sum / n;
}

// The canvas pixel rule: the whole value the draw writes and the fog's share.
vec4 canvas_pixel(vec2 at) {
  uint flags = v_info.x;
  uint code = v_info.y & 255u;
  vec3 one = vec3(uvec3(v_info.y >> 8, v_info.y >> 16, v_info.y >> 24) & 255u);
  int mark;
  vec4 texel = texel_at(mark);
  if (!drawn_texel(flags, mark)) discard;
  bool dithered = (flags & DITHERED) != 0u;
  vec3 v;
  if ((flags & OWN_COLOUR) != 0u) {
    // Corner colours spread over a shape; a hair above keeps equal corners whole.
    vec3 c = (flags & SHADED) != 0u ? floor(v_colour.rgb + 1.0 / 512.0) : one;
    v = dithered ? jittered(c, at) : laid(c, false);
  } else {
    vec3 bytes = floor(texel.rgb * 255.0 + 0.5);
    if ((flags & FULL_COLOUR) != 0u) {
      v = dithered ? jittered(bytes, at) : laid(bytes, false);
    } else if (LOOK.two_d.x > 0.5 && (flags & TEXT_DRAW) == 0u && five_bit(bytes.r) && five_bit(bytes.g) &&
               five_bit(bytes.b)) {
      vec3 m = smoothed_texel(bytes, mark);
      vec3 lo = floor(m);
      vec3 lo_v = floor(lo * one / 16.0), hi_v = floor((lo + 1.0) * one / 16.0);
      vec3 a = dithered ? jittered(lo_v, at) : laid(lo_v, false);
      vec3 b = dithered ? jittered(hi_v, at) : laid(hi_v, false);
      v = mix(a, b, m - lo);
    } else if (one == vec3(128.0) && !dithered) {
      v = off_line(bytes);
    } else {
      vec3 t = floor(floor(bytes / 8.0) * one / 16.0);
      v = dithered ? jittered(t, at) : laid(t, false);
    }
  }
  float share = 0.0;
  bool original = path(ORIGINAL, LOOK.dots_from.w > 2.5);
  if (code == 3u) {
    vec4 u = texelFetch(under, ivec2(at), 0);
    vec3 b = clamp(u.rgb, 0.0, 248.0);
    v = original ? min(floor((b + v) / 16.0) * 8.0, 248.0) : min(floor(max(b + v - 4.0, 0.0) / 2.0), 248.0);
    share = (u.a > 2.0 ? u.a - 4.0 : u.a) * 0.5;
  } else if (code == 4u) {
    v = original ? floor(v / 32.0) * 8.0 : floor(max(v - 12.0, 0.0) / 4.0);
  }
  return vec4(v, share);
}
#endif

// ---- Entries --------------------------------------------------------------------

#ifdef fs_grade
void fs_grade() { colour = grade_at(floor(gl_FragCoord.xy)); }
#endif
#ifdef fs_final
void fs_final() {
  vec2 at = floor(gl_FragCoord.xy);
  vec4 px = drawn_at(at);
  colour = px.a < -0.5 && px.r < -0.5 ? vec4(0.0, 0.0, 0.0, 1.0) : vec4(final_of(px, at), 1.0);
}
#endif
#ifdef fs_shown
void fs_shown() {
  vec2 at = floor(gl_FragCoord.xy);
  vec4 g = grade_at(at);
  beside = g;
  colour = vec4(final_of(kept_of(g), at), 1.0);
}
#endif
#ifdef fs_canvas
void fs_canvas() { colour = canvas_pixel(floor(gl_FragCoord.xy)); }
#endif
#ifdef fs_view
void fs_view() {
  int mark;
  vec4 t = texel_at(mark);
  colour = vec4(t.rgb * 248.0, t.a);
}
#endif
#ifdef fs_black
void fs_black() { colour = vec4(0.0); }
#endif
#ifdef fs_white
void fs_white() { colour = vec4(248.0); }
#endif
#ifdef fs_canvas_mark
void fs_canvas_mark() {
  int mark;
  texel_at(mark);
  if (!drawn_texel(v_info.x, mark)) discard;
  colour = vec4(1.0);
}
#endif
#ifdef fs_canvas_mark_stencil
void fs_canvas_mark_stencil() {
  int mark;
  texel_at(mark);
  if (!drawn_texel(v_info.x, mark)) discard;
}
#endif
#endif
