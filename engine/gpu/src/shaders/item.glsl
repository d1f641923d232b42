// Not built yet: the item view's bodies draw nothing; they declare the interface the pipelines are made against.
#version 450
#extension GL_EXT_samplerless_texture_functions : require
// "item view": its numbers, records and lights.
layout(set = 0, binding = 0) uniform Numbers { vec4 words[8]; } numbers;  // 128 bytes
layout(set = 0, binding = 1) readonly buffer Records { uvec4 records[]; };
layout(set = 0, binding = 2) readonly buffer Lights { vec4 lights[]; };
#ifdef VERTEX
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 place;
layout(location = 3) in vec4 shade;
layout(location = 4) in uint bone;
layout(location = 5) in uint stack;
// Group 2, "faces".
layout(set = 2, binding = 0) readonly buffer FaceCorners { uint face_corners[]; };
layout(set = 2, binding = 1) readonly buffer Faces { uvec4 faces[]; };
void vs_item() {
  gl_Position = vec4(0.0, 0.0, 0.0, 1.0) +
                0.0 * vec4(position + normal, place.x + place.y + shade.x + float(bone) + float(stack));
}
#endif
#ifdef FRAGMENT
layout(set = 1, binding = 0) uniform texture2DArray picture;
layout(location = 0) out vec4 colour;
void fs_item() { discard; }
#endif
