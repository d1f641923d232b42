// The output chain with HDR: joined after the output shaders, whose
// constants, layouts and rules are this module's too. The 2D writes what it
// covers into 'hdr left'; the 2D lights add their glow into 'hdr layer'; the
// final pass fits light above white into the display's room.

#ifdef VERTEX
#ifdef vs_canvas_light
// The canvas's corner; the instance index is the light's glow times 1000.
layout(location = 0) in vec3 light_position;
layout(location = 1) in vec2 light_place;
layout(location = 2) in vec4 light_colour;
layout(location = 3) in uvec2 light_info;
layout(location = 0) out vec2 v_place;
layout(location = 1) out vec4 v_colour;
layout(location = 2) flat out uvec2 v_info;
layout(location = 3) flat out float v_glow;
void vs_canvas_light() {
  gl_Position = vec4(light_position.xy, 0.0, light_position.z);
  v_place = light_place;
  v_colour = light_colour;
  v_info = light_info;
  v_glow = float(gl_InstanceIndex) / 1000.0;
}
#endif
#endif

#ifdef FRAGMENT
#if defined(fs_final_hdr) || defined(fs_shown_hdr)
// "hdr": the over, layer, lit, left and scene planes and the HDR numbers.
layout(set = 2, binding = 4) uniform texture2D over_plane;
layout(set = 2, binding = 5) uniform texture2D layer_plane;
layout(set = 2, binding = 6) uniform texture2D lit_plane;
layout(set = 2, binding = 7) uniform texture2D left_plane;
layout(set = 2, binding = 8) uniform texture2D scene_plane;
layout(set = 2, binding = 9) uniform HdrNumbers { vec4 a; vec4 lift; uvec4 flags; } hdr_numbers;

// Light above white brought into the display's room: never above it, the
// brighter staying brighter.
vec3 fit(vec3 l, float room) {
  vec3 x = max(l - 1.0, 0.0);
  return mix(l, 1.0 + x * (room - 1.0) / (x + room - 1.0), greaterThan(l, vec3(1.0)));
}

float brightest(vec3 l) { return max(l.r, max(l.g, l.b)); }

// Light scaled so its brightest channel m becomes m + gain t², t rising from
// the start to 1.
vec3 lifted(vec3 l, float gain, float start) {
  float m = brightest(l);
  if (!(gain > 0.0) || m <= start || start >= 1.0) return l;
  float t = (m - start) / (1.0 - start);
  return l * (m + gain * t * t) / m;
}

// Today's light of a graded pixel with part of its value taken out.
vec3 without(vec4 px, vec3 taken, vec2 at) { return final_of(vec4(max(px.rgb - taken, 0.0), px.a), at); }

vec4 final_hdr(vec4 px, vec2 at) {
  vec3 today = final_of(px, at);
  float room = hdr_numbers.a.x;
  vec2 size = vec2(textureSize(left_plane, 0));
  vec2 drawn_px = path(SCALED, LOOK.laid.z > 0.0) ? LOOK.drawn.xy + floor((at - LOOK.laid.xy) * LOOK.drawn.zw / LOOK.laid.zw) : at;
  if (room <= 1.0 || any(lessThan(drawn_px, vec2(0.0))) || any(greaterThanEqual(drawn_px, size))) return vec4(today, 1.0);
  ivec2 p = ivec2(drawn_px);
  vec4 left = texelFetch(left_plane, p, 0);
  vec4 over = texelFetch(over_plane, p, 0);
  float three_d = clamp(left.r, 0.0, 1.0);
  bool world = over.a > 0.5 && three_d > 0.5 && left.a < 0.5;
  uint flags = hdr_numbers.flags.x;
  bool quad = (flags & 2u) != 0u;
  vec3 l = today;
  // 1. The lift of bright 2D, not where the world or the item view shows.
  if (path(HDR_LIFT, (flags & 4u) != 0u) && !world && left.b < 0.5) {
    bool text = left.g > 0.5;
    l = lifted(l, text ? hdr_numbers.lift.z : hdr_numbers.lift.x, text ? hdr_numbers.lift.w : hdr_numbers.lift.y);
  }
  // 2. The light layers' share of the pixel.
  vec4 layer = texelFetch(layer_plane, p, 0);
  vec3 share = max(min(layer.rgb * three_d, px.rgb / 248.0), 0.0);
  bool layered = path(HDR_LAYERS, true) && any(greaterThan(share, vec3(0.0)));
  vec3 u = layered ? without(px, share * 248.0, at) : l;
  vec3 before = l;
  // 3. Bright surfaces: the surface's own light past the knee.
  float boost = hdr_numbers.a.z, knee = hdr_numbers.a.y;
  if (path(HDR_GREY, quad) && boost > 0.0 && world) {
    vec3 own = layered ? u : l;
    float m = brightest(own);
    if (m > knee) {
      float t = (m - knee) / (1.0 - knee);
      l = own * (m + boost * t * t) / m + (l - own);
    }
  }
  // 4. Each layer's glow on its share.
  if (layered) l += mix(vec3(0.0), vec3(layer.a) * (before - u), greaterThan(share, vec3(0.0)));
  // 5. The lit area.
  vec4 lit = texelFetch(lit_plane, p, 0);
  if (path(HDR_LIT_AREA, true) && quad && three_d > 0.5 && lit.a > 0.0) {
    vec3 q = max(min(lit.rgb * three_d, px.rgb / 248.0), 0.0);
    if (any(greaterThan(q, vec3(0.0))))
      l += mix(vec3(0.0), vec3(lit.a) * (today - without(px, q * 248.0, at)), greaterThan(q, vec3(0.0)));
  }
  // 6. The game's light past white, in the channels shown at 255.
  if (path(HDR_PAST_WHITE, (flags & 1u) != 0u) && quad) {
    vec3 scene = texelFetch(scene_plane, p, 0).rgb;
    vec3 e = max(over.rgb - min(scene, 1.0), 0.0) * three_d;
    vec3 shown = floor(on_line(px.rgb) + 0.5);
    bvec3 at_white = bvec3(vec3(greaterThanEqual(shown, vec3(255.0))) * vec3(greaterThan(e, vec3(0.0))));
    l += mix(vec3(0.0), 1.055 * pow(1.0 + e, vec3(1.0 / 2.4)) - 0.055 - 1.0, at_white);
  }
  // 7. Fitted into the room.
  return vec4(fit(l, room), 1.0);
}

#endif
#if defined(fs_final_hdr) || defined(fs_shown_hdr) || defined(fs_canvas_light) || defined(fs_canvas_hdr) || \
    defined(fs_view_hdr)
layout(location = 0) out vec4 hdr_colour;
#endif
#if defined(fs_shown_hdr) || defined(fs_canvas_hdr) || defined(fs_view_hdr)
// The shown picture beside, or the canvas's mark of what it drew over.
layout(location = 1) out vec4 hdr_beside;
#endif
#ifdef fs_canvas_light
layout(location = 3) flat in float v_glow;
#endif

#ifdef fs_final_hdr
void fs_final_hdr() {
  vec2 at = floor(gl_FragCoord.xy);
  vec4 px = drawn_at(at);
  hdr_colour = px.a < -0.5 && px.r < -0.5 ? vec4(0.0, 0.0, 0.0, 1.0) : final_hdr(px, at);
}
#endif
#ifdef fs_shown_hdr
void fs_shown_hdr() {
  vec2 at = floor(gl_FragCoord.xy);
  vec4 g = grade_at(at);
  hdr_beside = g;
  hdr_colour = final_hdr(kept_of(g), at);
}
#endif
#ifdef fs_canvas_light
void fs_canvas_light() {
  vec4 v = canvas_pixel(floor(gl_FragCoord.xy));
  hdr_colour = vec4(v.rgb / 248.0, v_glow);
}
#endif
#ifdef fs_canvas_hdr
void fs_canvas_hdr() {
  hdr_colour = canvas_pixel(floor(gl_FragCoord.xy));
  bool adds_alone = (v_info.x & (LIGHT_DRAW | GREY_DRAW)) != 0u;
  hdr_beside = adds_alone ? vec4(0.0) : vec4(0.0, (v_info.x & TEXT_DRAW) != 0u ? 1.0 : 0.0, 0.0, 1.0);
}
#endif
#ifdef fs_view_hdr
void fs_view_hdr() {
  int mark;
  vec4 t = texel_at(mark);
  hdr_colour = vec4(t.rgb * 248.0, t.a);
  hdr_beside = vec4(0.0, 0.0, t.a, t.a);
}
#endif
#endif
