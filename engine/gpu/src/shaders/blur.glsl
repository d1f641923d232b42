// Not built yet: the blur's bodies draw nothing; they declare the interface the pipelines are made against.
#version 450
#extension GL_EXT_samplerless_texture_functions : require
#ifdef VERTEX
void vs_blur() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }
#endif
#ifdef FRAGMENT
layout(set = 0, binding = 0) uniform texture2D picture;
layout(set = 0, binding = 1) uniform Level { vec4 level; };  // 16 bytes
layout(location = 0) out vec4 colour;
void fs_blur() { discard; }
#endif
