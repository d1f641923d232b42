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

vec4 final_hdr(vec4 px, vec2 at) {
  vec3 today = final_of(px, at);
  float room = hdr_numbers.a.x;
  if (room <= 1.0) return vec4(today, 1.0);
  return vec4(fit(today, room), 1.0);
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
  hdr_colour = final_hdr(half_below(g), at);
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
