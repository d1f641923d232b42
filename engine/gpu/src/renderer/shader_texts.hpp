#pragma once
// The renderer's GLSL texts, held by the program (embedded when it is built
// from the files in engine/gpu/src/shaders).

#include <string_view>

namespace gpu::renderer {

// The text of a shader file by its stem ("scene", "facing", "output", ...);
// empty for a name the program does not hold.
std::string_view shader_text(std::string_view name);

}  // namespace gpu::renderer
