// Not built yet: this scene shader's bodies draw nothing; they declare the interface the pipelines are made against.
#version 450
#extension GL_EXT_samplerless_texture_functions : require

const uint PATH_NEVER = 0u;
const uint PATH_ALWAYS = 1u;
const uint PATH_BY_VIEW = 2u;

// The scene's paths.
layout(constant_id = QM_ID_STEADY_3D) const uint STEADY_3D = PATH_BY_VIEW;
layout(constant_id = QM_ID_JITTER) const uint JITTER = PATH_BY_VIEW;
layout(constant_id = QM_ID_FINE_JITTER) const uint FINE_JITTER = PATH_BY_VIEW;
layout(constant_id = QM_ID_DOTS_PIXEL) const uint DOTS_PIXEL = PATH_BY_VIEW;
layout(constant_id = QM_ID_EFFECTS_ORIGINAL) const uint EFFECTS_ORIGINAL = PATH_BY_VIEW;
layout(constant_id = QM_ID_OWN_PICTURE) const uint OWN_PICTURE = PATH_BY_VIEW;
layout(constant_id = QM_ID_SMOOTH) const uint SMOOTH = PATH_BY_VIEW;
layout(constant_id = QM_ID_FOG) const uint FOG = PATH_BY_VIEW;
layout(constant_id = QM_ID_POINT_LIGHT) const uint POINT_LIGHT = PATH_BY_VIEW;
layout(constant_id = QM_ID_EFFECTS_FINE) const uint EFFECTS_FINE = PATH_BY_VIEW;
layout(constant_id = QM_ID_HDR_OVER) const bool HDR_OVER = true;
layout(constant_id = QM_ID_HDR_LIT) const bool HDR_LIT = true;
// The scene's other choices.
layout(constant_id = QM_ID_NO_LAYER) const bool NO_LAYER = false;
layout(constant_id = QM_ID_CUTS) const bool CUTS = true;
layout(constant_id = QM_ID_IN_ORDER) const bool IN_ORDER = false;
layout(constant_id = QM_ID_SHAKE) const float SHAKE = 0.0;
layout(constant_id = QM_ID_NAMES) const bool NAMES = false;

bool path_on(uint path, bool test) { return path == PATH_ALWAYS || (path == PATH_BY_VIEW && test); }

// Group 0, "scene".
layout(set = 0, binding = 0) uniform View { vec4 words[17]; } view;  // 272 bytes
layout(set = 0, binding = 1) readonly buffer Draws { uvec4 draws[]; };
layout(set = 0, binding = 2) readonly buffer Bones { vec4 bones[]; };
layout(set = 0, binding = 3) readonly buffer FogRamp { vec4 fog_ramp[]; };
layout(set = 0, binding = 4) readonly buffer Sheets { vec4 sheets[]; };
layout(set = 0, binding = 6) readonly buffer Orders { uint orders[]; };

#ifdef VERTEX
#if defined(vs_scene) || defined(vs_mesh)
#include_corner
#endif
#ifdef vs_mesh
// Group 2, "faces".
layout(set = 2, binding = 0) readonly buffer FaceCorners { uint face_corners[]; };
layout(set = 2, binding = 1) readonly buffer Faces { uvec4 faces[]; };
#endif
#if defined(vs_scene) || defined(vs_mesh)
void vs_scene() { gl_Position = nowhere(); }
void vs_mesh() { gl_Position = nowhere(); }
#endif
void vs_whole() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }
#endif

#ifdef FRAGMENT
#ifdef fs_lay
// Group 1, "marks": the marks laid so far.
layout(set = 1, binding = 7) uniform texture2D marks_laid;
#else
// Group 1, "picture".
layout(set = 1, binding = 0) uniform texture2DArray picture;
#endif
// The order picture.
layout(set = 0, binding = 5) uniform texture2D order_picture;

#if defined(fs_area_mark) || defined(fs_order) || defined(fs_order_clear)
layout(location = 0) out vec4 one;
#elif !defined(fs_lay)
layout(location = 0) out vec4 scene;
#endif
#if defined(fs_opaque) || defined(fs_opaque_hdr) || defined(fs_sky)
layout(location = 1) out vec4 mark;
#endif
#if defined(fs_opaque_hdr) || defined(fs_opaque_hdr_unmarked) || defined(fs_average_hdr) || \
    defined(fs_blend_hdr) || defined(fs_hold_hdr)
layout(location = 2) out vec4 over;
layout(location = 3) out vec4 layer;
layout(location = 4) out vec4 lit;
#endif

void fs_opaque() { discard; }
void fs_opaque_unmarked() { discard; }
void fs_opaque_hdr() { discard; }
void fs_opaque_hdr_unmarked() { discard; }
void fs_average() { discard; }
void fs_blend() { discard; }
void fs_hold() { discard; }
void fs_hold_white() { discard; }
void fs_average_hdr() { discard; }
void fs_blend_hdr() { discard; }
void fs_hold_hdr() { discard; }
void fs_lay() { discard; }
void fs_sky() { discard; }
void fs_sky_unmarked() { discard; }
void fs_area_mark() { discard; }
void fs_area_mark_stencil() { discard; }
void fs_order() { discard; }
void fs_order_clear() { discard; }
#endif
