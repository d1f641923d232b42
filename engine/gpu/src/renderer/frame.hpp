#pragma once
// What the renderer holds for the frame drawing, which is not built yet:
// each is empty until the drawing of frames fills it in.

namespace gpu::renderer {

// Per-frame lists of the frame drawing.
struct Scratch {};
// The frame's targets at the output's size.
struct Targets {};
// The "lights' order" picture and its depth.
struct OrderPictures {};
// The one-pixel read-back of the frame drawing.
struct OnePixel {};
// A picture a pass keeps between frames (relit, kept, softened, blur).
struct Held {};

}  // namespace gpu::renderer
