# Writes the shader texts of a folder (every *.glsl, by file stem) into one
# C++ source, so the program holds them without reading files at run time.
file(GLOB files ${FOLDER}/*.glsl)
list(SORT files)
set(body "")
foreach(f ${files})
  get_filename_component(stem ${f} NAME_WE)
  file(READ ${f} text)
  string(APPEND body "    {\"${stem}\", R\"qmglsl(${text})qmglsl\"},\n")
endforeach()
set(out "// Made by cmake/embed_glsl.cmake from engine/gpu/src/shaders; not edited by hand.
#include \"engine/gpu/src/renderer/shader_texts.hpp\"

#include <array>
#include <utility>

namespace gpu::renderer {
namespace {
constexpr std::pair<std::string_view, std::string_view> TEXTS[] = {
${body}};
}  // namespace

std::string_view shader_text(std::string_view name) {
  for (const auto& [stem, text] : TEXTS) {
    if (stem == name) return text;
  }
  return {};
}

}  // namespace gpu::renderer
")
file(WRITE ${OUT}.new "${out}")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
