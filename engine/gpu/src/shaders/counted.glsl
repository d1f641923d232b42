#version 450
// Counted: the placeholder handed out while a thread counts pipelines; nothing draws with it.
#ifdef VERTEX
void vs() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }
#endif
#ifdef FRAGMENT
layout(location = 0) out vec4 colour;
void fs() { colour = vec4(0.0); }
#endif
