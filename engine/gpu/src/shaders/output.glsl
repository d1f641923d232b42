// Not built yet: this output shader's bodies draw nothing; they declare the interface the pipelines are made against.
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

// The canvas's draw flags.
const uint DITHERED = 4u;
const uint OWN_COLOUR = 8u;
const uint SHADED = 16u;
const uint TEXT_DRAW = 32u;
const uint FULL_COLOUR = 256u;
const uint AREA_LIGHT = 512u;

#ifdef VERTEX
#ifdef vs_canvas
// The canvas's corner, 44 bytes.
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 place;
layout(location = 2) in vec4 colour_in;
layout(location = 3) in uvec2 info;
#endif
void vs_whole() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }
#ifdef vs_canvas
void vs_canvas() {
  gl_Position = vec4(0.0, 0.0, 0.0, 1.0) +
                0.0 * vec4(position, place.x + place.y + colour_in.x + float(info.x) + float(info.y));
}
#endif
#endif

#ifdef FRAGMENT
#if defined(fs_grade) || defined(fs_final) || defined(fs_shown)
// "final": the scene's picture, the black level, the look.
layout(set = 0, binding = 1) uniform texture2D scene_picture;
layout(set = 0, binding = 2) uniform BlackLevel { vec4 words[2]; } black_level;
layout(set = 0, binding = 3) uniform Look { vec4 words[9]; } look;
#endif
#ifdef fs_grade
// "effects' area: the grade's".
layout(set = 1, binding = 2) uniform texture2D area_picture;
layout(set = 1, binding = 3) uniform AreaNumbers { vec4 words[2]; } area_numbers;
#endif
#if defined(fs_canvas) || defined(fs_view) || defined(fs_black) || defined(fs_white) || defined(fs_canvas_mark) || \
    defined(fs_canvas_mark_stencil)
// "picture" and "under".
layout(set = 0, binding = 0) uniform texture2DArray picture;
layout(set = 1, binding = 0) uniform texture2D under;
layout(set = 1, binding = 1) uniform Look2d { vec4 words[4]; } look_2d;
#endif

// The HDR passes joined after these shaders declare their own outputs.
#if !defined(fs_canvas_mark_stencil) && !defined(fs_final_hdr) && !defined(fs_shown_hdr) && !defined(fs_canvas_light) && \
    !defined(fs_canvas_hdr) && !defined(fs_view_hdr)
layout(location = 0) out vec4 colour;
#endif
#ifdef fs_shown
layout(location = 1) out vec4 beside;
#endif

void fs_grade() { discard; }
void fs_final() { discard; }
void fs_shown() { discard; }
void fs_canvas() { discard; }
void fs_view() { discard; }
void fs_black() { discard; }
void fs_white() { discard; }
void fs_canvas_mark() { discard; }
void fs_canvas_mark_stencil() { discard; }
#endif
