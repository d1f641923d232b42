// Not built yet: the item view's bodies draw nothing; they declare the interface the pipelines are made against.
#version 450
#extension GL_EXT_samplerless_texture_functions : require
// "item view": its numbers, records and lights.
layout(set = 0, binding = 0) uniform Numbers { vec4 words[8]; } numbers;  // 128 bytes
layout(set = 0, binding = 1) readonly buffer Records { uvec4 records[]; };
layout(set = 0, binding = 2) readonly buffer Lights { vec4 lights[]; };
#ifdef VERTEX
#include_corner
// Group 2, "faces".
layout(set = 2, binding = 0) readonly buffer FaceCorners { uint face_corners[]; };
layout(set = 2, binding = 1) readonly buffer Faces { uvec4 faces[]; };
void vs_item() { gl_Position = nowhere(); }
#endif
#ifdef FRAGMENT
layout(set = 1, binding = 0) uniform texture2DArray picture;
layout(location = 0) out vec4 colour;
void fs_item() { discard; }
#endif
