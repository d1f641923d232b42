// Feeds arbitrary bytes to the carried-item design readers as a settings
// value and a design's item.txt, mesh.obj and placements.txt (parts split at
// zero bytes): they must answer picks or fault lines, never crash, hang or
// give a vertex that is not finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/src/log.hpp"
#include "engine/core/src/settings.hpp"
#include "game/src/chars/on_corve.hpp"

namespace {

bool finite(const game::chars::on_corve::MeshVertex& v) {
  return std::isfinite(v.u) && std::isfinite(v.v) && std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) &&
         std::isfinite(v.nx) && std::isfinite(v.ny) && std::isfinite(v.nz);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace game::chars::on_corve;
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t end = all.find('\0', start);
    if (end == std::string_view::npos) break;
    parts.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  parts.push_back(all.substr(std::min(start, all.size())));
  while (parts.size() < 4) parts.push_back({});

  const auto mesh = design::parse_obj(parts[2]);
  if (const auto* v = std::get_if<0>(&mesh)) {
    if (v->size() % 3 != 0) __builtin_trap();
    for (const auto& x : *v) {
      if (!finite(x)) __builtin_trap();
    }
  }
  (void)design::parse_placements(parts[3]);
  (void)design::parse_item(parts[1]);

  engine::log::Capture quiet;
  engine::settings::Settings settings;
  settings.set("on_corve.radio", std::string(parts[0]));
  design::DesignFiles files;
  files.name = "Fuzz";
  files.item_text = std::string(parts[1]);
  files.mesh_text = std::string(parts[2]);
  files.placements_text = std::string(parts[3]);
  files.pixels.assign(1, {1, 2, 3, 4});
  files.width = files.height = 1;
  for (const Worn& w : picked(settings, {files}, 0)) {
    if (w.placement >= w.design.placements.size()) __builtin_trap();
    (void)tag(w);
  }
  return 0;
}
