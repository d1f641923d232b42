// Not built yet: the effects' area's bodies draw nothing; they declare the interface the pipelines are made against.
#version 450
#extension GL_EXT_samplerless_texture_functions : require
#ifdef VERTEX
void vs_whole() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }
#endif
#ifdef FRAGMENT
#ifdef fs_grid_stencil
// "effects' area: the scene's stencil".
layout(set = 0, binding = 1) uniform Numbers { vec4 words[2]; } numbers;
layout(set = 0, binding = 3) uniform utexture2D stencil;
#else
// "effects' area".
layout(set = 0, binding = 0) uniform texture2D marks;
layout(set = 0, binding = 1) uniform Numbers { vec4 words[2]; } numbers;
layout(set = 0, binding = 2) uniform texture2D grown;
#endif
#ifndef fs_keep_out
layout(location = 0) out vec4 colour;
#endif
void fs_keep_out() { discard; }
void fs_grid() { discard; }
void fs_grid_stencil() { discard; }
void fs_grow() { discard; }
void fs_lay() { discard; }
#endif
