// Not built yet: the kept picture's bodies draw nothing; they declare the interface the pipelines are made against.
#version 450
#extension GL_EXT_samplerless_texture_functions : require
#ifdef VERTEX
void vs_kept() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }
#endif
#ifdef FRAGMENT
layout(set = 0, binding = 0) uniform texture2D picture;
layout(set = 0, binding = 1) uniform Numbers { vec4 numbers; };  // 16 bytes
layout(location = 0) out vec4 colour;
void fs_kept() { discard; }
#endif
