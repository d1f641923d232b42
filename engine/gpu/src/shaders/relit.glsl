// Not built yet: the relit and feedback bodies draw nothing; they declare the interface the pipelines are made against.
#version 450
#extension GL_EXT_samplerless_texture_functions : require
#ifdef VERTEX
void vs_relit() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }
#endif
#ifdef FRAGMENT
#ifdef fs_mark
// "relit marks".
layout(set = 0, binding = 0) uniform texture2D marks;
#else
// "relit".
layout(set = 0, binding = 0) uniform texture2D picture;
layout(set = 0, binding = 1) uniform Numbers { vec4 numbers; };  // 16 bytes
layout(set = 0, binding = 2) uniform texture2D lights;
#endif
layout(location = 0) out vec4 colour;
void fs_relit() { discard; }
void fs_floor() { discard; }
void fs_lit() { discard; }
void fs_mark() { discard; }
#endif
