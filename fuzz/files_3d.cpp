// Feeds arbitrary bytes to the readers of the disc's model libraries, room
// chunks, animations and cutscenes, and what they accept to the mesh
// builders, the checks and the skeleton: nothing may crash, read outside
// its input or allocate without bound, and a model mesh built from what
// the reader accepts must pass its check. The first byte chooses the reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "convert/src/anims.hpp"
#include "convert/src/chunks.hpp"
#include "convert/src/meshes.hpp"
#include "convert/src/models.hpp"

namespace {

void must(const engine::Status& status) {
  if (!status) std::abort();
}

void library(std::span<const std::uint8_t> bytes) {
  auto lib = convert::models::library(bytes);
  if (!lib) return;
  const auto owners = convert::meshes::owners(*lib);
  const auto look = convert::meshes::Look::of(lib->materials, {}, 1, true);
  for (std::size_t m = 0; m < lib->models.size(); ++m) {
    auto built = convert::meshes::model_mesh(*lib, owners, look, m, 0);
    must(convert::meshes::check_model(*lib, owners, true, m, built.mesh, built.sources));
  }
}

void chunk(std::span<const std::uint8_t> bytes) {
  auto c = convert::chunks::chunk(convert::chunks::Bytes("FUZZ", bytes));
  if (!c) return;
  const auto owners = convert::meshes::owners(c->library);
  const auto look = convert::meshes::Look::of(c->library.materials, {}, 1, false);
  const convert::meshes::LibraryRef own{&c->library, &owners, &look};
  auto built = convert::meshes::room_mesh(*c, own, &own);
  // Placements far out may leave a float's reach; the check then says so.
  (void)convert::meshes::check_room(*c, own, &own, built.mesh, built.sources);
}

void anim(std::span<const std::uint8_t> bytes) {
  auto a = convert::anims::anim("FUZZ", bytes);
  if (a) (void)convert::meshes::skeleton(*a);
  (void)convert::anims::keyframes(bytes, 0, 1, 17);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  switch (data[0] % 4) {
    case 0: library(bytes); break;
    case 1: chunk(bytes); break;
    case 2: anim(bytes); break;
    default: (void)convert::anims::cutscene("FUZZ", bytes); break;
  }
  return 0;
}
