// Not built yet: the looks' bodies draw nothing; they declare the interface the looks' pipelines are made against.
// Joined after the scene shader and the face rule: their constants, groups 0 to 2 and entries are this module's too.

// The looks byte, each bit a choice of its own.
layout(constant_id = QM_ID_LIGHTING) const bool LIGHTING = false;
layout(constant_id = QM_ID_SHADOWS) const bool SHADOWS = false;
layout(constant_id = QM_ID_GROUNDING) const bool GROUNDING = false;
layout(constant_id = QM_ID_REFERENCE) const bool REFERENCE = false;
layout(constant_id = QM_ID_SHOW_GROUND) const bool SHOW_GROUND = false;
layout(constant_id = QM_ID_SHOW_SHADOW) const bool SHOW_SHADOW = false;
layout(constant_id = QM_ID_BEAM) const bool BEAM = false;
// The lighting ways; by the looks' numbers unless fixed.
layout(constant_id = QM_ID_SOFT_WAY) const uint SOFT_WAY = PATH_BY_VIEW;
layout(constant_id = QM_ID_LAMP_WAY) const uint LAMP_WAY = PATH_BY_VIEW;
layout(constant_id = QM_ID_BEAM_RIM) const uint BEAM_RIM = PATH_BY_VIEW;
// Whether the beam's casters may cut texels out.
layout(constant_id = QM_ID_BEAM_CUTS) const bool BEAM_CUTS = true;

#if defined(vs_mesh_looks) || defined(fs_opaque_looks) || defined(fs_opaque_looks_unmarked) ||           \
    defined(fs_average_looks) || defined(fs_blend_looks) || defined(fs_hold_looks) ||                    \
    defined(fs_hold_white_looks) || defined(fs_opaque_hdr_looks) || defined(fs_opaque_hdr_looks_unmarked) || \
    defined(fs_average_hdr_looks) || defined(fs_blend_hdr_looks) || defined(fs_hold_hdr_looks)
#define LOOKS_GROUP
#endif
#if defined(vs_shadow) || defined(fs_shadow) || defined(vs_beam_shadow) || defined(fs_beam_shadow)
#define SHADOW_GROUP
#endif

#if defined(LOOKS_GROUP) || defined(SHADOW_GROUP)
// Group 3, "looks" or "shadow": the frame's looks numbers (544 bytes) and one record per draw.
layout(set = 3, binding = 0) uniform Looks { vec4 words[34]; } looks;
layout(set = 3, binding = 1) readonly buffer LookDraws { uvec4 look_draws[]; };
#endif

#ifdef VERTEX
#if defined(vs_mesh_looks) || defined(vs_shadow) || defined(vs_beam_shadow)
#include_corner
// Group 2, "faces".
layout(set = 2, binding = 0) readonly buffer LooksFaceCorners { uint looks_face_corners[]; };
layout(set = 2, binding = 1) readonly buffer LooksFaces { uvec4 looks_faces[]; };
#endif
#ifdef LOOKS_GROUP
layout(set = 3, binding = 2) readonly buffer GroundPlaces { vec4 ground_places[]; };
void vs_mesh_looks() { gl_Position = nowhere(); }
#endif
#ifdef SHADOW_GROUP
// The record of the face of the shadow map drawn into.
layout(set = 3, binding = 10) uniform ShadowFace { uvec4 words[16]; } shadow_face;
void vs_shadow() { gl_Position = nowhere(); }
void vs_beam_shadow() { gl_Position = nowhere(); }
#endif
#endif

#ifdef FRAGMENT
#ifdef LOOKS_GROUP
layout(set = 3, binding = 3) uniform texture2DArray ground_atlas;
layout(set = 3, binding = 4) uniform sampler ground_sampler;
layout(set = 3, binding = 5) uniform textureCube shadow_map;
layout(set = 3, binding = 6) uniform samplerShadow shadow_compare;
layout(set = 3, binding = 7) uniform sampler shadow_plain;
layout(set = 3, binding = 8) readonly buffer Occluders { vec4 occluders[]; };
layout(set = 3, binding = 9) uniform texture2D reference_ground;
layout(set = 3, binding = 11) uniform texture2D beam_map;
layout(set = 3, binding = 12) uniform texture2D beam_ranges;
layout(set = 3, binding = 13) uniform texture2D bearer_map;
layout(set = 3, binding = 14) uniform texture2D bearer_ranges;
#endif
#if defined(fs_opaque_looks) || defined(fs_opaque_hdr_looks)
layout(location = 1) out vec4 looks_mark;
#endif
#if defined(fs_opaque_hdr_looks) || defined(fs_opaque_hdr_looks_unmarked) || defined(fs_average_hdr_looks) || \
    defined(fs_blend_hdr_looks) || defined(fs_hold_hdr_looks)
layout(location = 2) out vec4 looks_over;
layout(location = 3) out vec4 looks_layer;
layout(location = 4) out vec4 looks_lit;
#endif

void fs_opaque_looks() { discard; }
void fs_opaque_looks_unmarked() { discard; }
void fs_average_looks() { discard; }
void fs_blend_looks() { discard; }
void fs_hold_looks() { discard; }
void fs_hold_white_looks() { discard; }
void fs_opaque_hdr_looks() { discard; }
void fs_opaque_hdr_looks_unmarked() { discard; }
void fs_average_hdr_looks() { discard; }
void fs_blend_hdr_looks() { discard; }
void fs_hold_hdr_looks() { discard; }
// Cut-out texels cast no shadow.
void fs_shadow() { discard; }
void fs_beam_shadow() {
  if (BEAM_CUTS) discard;
}
#endif
