// Builds the companion's torn backs from arbitrary bytes: the back's numbers
// as "vessa." settings lines, then a back mesh, a second part, a picture and
// a parasite part made from the bytes (floats either small numbers or raw
// bit patterns, so that infinities and NaNs reach the geometry). Nothing may
// crash or read outside a list, and what is made must hold together.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/src/log.hpp"
#include "engine/core/src/settings.hpp"
#include "game/src/chars/on_back.hpp"
#include "game/src/chars/on_back/torn.hpp"

namespace {

using engine::assets::Mesh;

void must(bool held) {
  if (!held) std::abort();
}

struct Bytes {
  std::span<const std::uint8_t> data;
  std::size_t at = 0;
  std::uint8_t byte() { return at < data.size() ? data[at++] : 0; }
  std::uint32_t word() {
    std::uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w |= std::uint32_t{byte()} << (8 * i);
    return w;
  }
  float number() {
    const std::uint8_t kind = byte();
    if (kind == 0xFF) return std::bit_cast<float>(word());
    return static_cast<float>(static_cast<std::int16_t>(word() & 0xFFFF)) / 2000.0f;
  }
};

Mesh mesh_of(Bytes& b, bool with_normals) {
  Mesh m;
  const std::size_t n = 3 + b.byte() % 24;
  for (std::size_t v = 0; v < n; ++v) {
    for (int k = 0; k < 3; ++k) m.positions.push_back(b.number());
    if (with_normals) {
      for (int k = 0; k < 3; ++k) m.normals.push_back(b.number());
    }
    m.places.push_back(b.number() * 50);
    m.places.push_back(b.number() * 50);
    for (int k = 0; k < 4; ++k) m.colours.push_back(b.byte());
    m.bones.push_back(static_cast<std::uint16_t>(b.byte() % 4));
  }
  const std::size_t triangles = 1 + b.byte() % 16;
  for (std::size_t i = 0; i < 3 * triangles; ++i) m.indices.push_back(b.byte() % (n + 1));  // one past the end too
  const std::uint32_t layers[] = {2, 10, 0, 3};
  m.materials = {{"pictures3d/back", layers[b.byte() % 4]}, {"pictures3d/other", layers[b.byte() % 4]}};
  const auto count = static_cast<std::uint32_t>(m.indices.size());
  const std::uint32_t split = 3 * (b.byte() % (triangles + 1));
  m.parts = {{b.byte() % 3u, 0, split}, {b.byte() % 3u, split, count - split + 3 * (b.byte() % 2)}};
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace game::chars::on_back;
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t end = std::min(all.find('\0'), all.size());
  engine::log::Capture quiet;
  engine::settings::Settings settings;
  std::string_view lines = all.substr(0, end);
  while (!lines.empty()) {
    const std::size_t nl = std::min(lines.find('\n'), lines.size());
    const std::string_view line = lines.substr(0, nl);
    lines.remove_prefix(std::min(nl + 1, lines.size()));
    const std::size_t eq = line.find('=');
    if (eq != std::string_view::npos) settings.set("vessa." + std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
  }
  const auto v = read_numbers(settings);
  for (std::size_t i = 0; i < v.size(); ++i) must(v[i] >= NUMBERS[i].least && v[i] <= NUMBERS[i].most);

  Bytes b{std::span(data, size).subspan(std::min(end + 1, size))};
  const Mesh back = mesh_of(b, b.byte() % 2 == 0);
  const Mesh second = mesh_of(b, true);
  engine::assets::Picture picture;
  picture.width = b.byte() % 17;
  picture.height = b.byte() % 17;
  picture.layers = b.byte() % 13;
  const std::size_t full = std::size_t{picture.width} * picture.height * picture.layers * 4;
  picture.texels.resize(full >= 4 && b.byte() % 2 != 0 ? full - 4 : full);  // sometimes a texel short
  for (auto& t : picture.texels) t = b.byte();
  const Mesh part = mesh_of(b, true);
  game::records::anims::Anim still;
  still.bone_count = 3;
  for (std::int8_t i = 0; i < 3; ++i) {
    game::records::anims::Bone bone;
    bone.parent = static_cast<std::int8_t>(i - 1);
    bone.rotation = bone.translation = static_cast<std::int8_t>(-128);
    still.bones.push_back(bone);
  }
  std::vector<Mesh> parts = {part};
  torn::Inputs in;
  in.back = &back;
  in.second = b.byte() % 2 ? &second : nullptr;
  in.picture = &picture;
  in.fight = &still;
  in.parasite = {&still, parts};
  in.numbers = {v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
  const auto made = torn::build(in);
  if (!made) return 0;
  must(made->height >= 16 && made->height <= torn::MOST_HEIGHT);
  for (const std::uint8_t key : {0, 1}) {
    const auto p = torn::picture(*made, key);
    must(p.texels.size() == std::size_t{256} * p.height * 4);
    const Mesh m = torn::mesh(*made, back, key, "pictures3d/made");
    const std::size_t corners = m.corner_count();
    must(m.places.size() == 2 * corners);
    // A skin triangle keeps its own corners, even one past the source's end;
    // every corner the making adds is in the list.
    const bool source_sound =
        std::all_of(back.indices.begin(), back.indices.end(), [&](std::uint32_t i) { return i < back.corner_count(); });
    if (source_sound) {
      for (const std::uint32_t i : m.indices) must(i < corners);
    }
    for (const auto& part_of : m.parts) must(std::size_t{part_of.first} + part_of.count <= m.indices.size());
  }
  return 0;
}
