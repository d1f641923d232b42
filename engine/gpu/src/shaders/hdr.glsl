// Not built yet: the HDR passes' bodies draw nothing; they declare the interface the pipelines are made against.
// Joined after the output shaders: their constants, layouts and entries are this module's too.

#ifdef VERTEX
#ifdef vs_canvas_light
// The canvas's corner; the instance index is the light's glow number.
layout(location = 0) in vec3 light_position;
layout(location = 1) in vec2 light_place;
layout(location = 2) in vec4 light_colour;
layout(location = 3) in uvec2 light_info;
void vs_canvas_light() {
  gl_Position = vec4(0.0, 0.0, 0.0, 1.0) +
                0.0 * vec4(light_position, light_place.x + light_colour.x + float(light_info.x + gl_InstanceIndex));
}
#endif
#endif

#ifdef FRAGMENT
#if defined(fs_final_hdr) || defined(fs_shown_hdr)
// "final", "effects' area: the grade's", then "hdr": the over, layer, lit,
// left and scene planes and the HDR numbers.
layout(set = 0, binding = 1) uniform texture2D hdr_scene_picture;
layout(set = 0, binding = 2) uniform HdrBlackLevel { vec4 words[2]; } hdr_black_level;
layout(set = 0, binding = 3) uniform HdrLook { vec4 words[9]; } hdr_look;
layout(set = 1, binding = 2) uniform texture2D hdr_area_picture;
layout(set = 1, binding = 3) uniform HdrAreaNumbers { vec4 words[2]; } hdr_area_numbers;
layout(set = 2, binding = 4) uniform texture2D over_plane;
layout(set = 2, binding = 5) uniform texture2D layer_plane;
layout(set = 2, binding = 6) uniform texture2D lit_plane;
layout(set = 2, binding = 7) uniform texture2D left_plane;
layout(set = 2, binding = 8) uniform texture2D scene_plane;
layout(set = 2, binding = 9) uniform HdrNumbers { vec4 a; vec4 lift; uvec4 flags; } hdr_numbers;
#endif
#if defined(fs_canvas_light) || defined(fs_canvas_hdr) || defined(fs_view_hdr)
// "picture" and "under".
layout(set = 0, binding = 0) uniform texture2DArray light_picture;
layout(set = 1, binding = 0) uniform texture2D light_under;
layout(set = 1, binding = 1) uniform LightLook2d { vec4 words[4]; } light_look_2d;
#endif
#if defined(fs_final_hdr) || defined(fs_shown_hdr) || defined(fs_canvas_light) || defined(fs_canvas_hdr) || \
    defined(fs_view_hdr)
layout(location = 0) out vec4 hdr_colour;
#endif
#if defined(fs_shown_hdr) || defined(fs_canvas_hdr) || defined(fs_view_hdr)
// The shown picture beside, or the canvas's mark of what it drew over.
layout(location = 1) out vec4 hdr_beside;
#endif

void fs_final_hdr() { discard; }
void fs_shown_hdr() { discard; }
void fs_canvas_light() { discard; }
void fs_canvas_hdr() { discard; }
void fs_view_hdr() { discard; }
#endif
