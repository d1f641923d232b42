#include "engine/core/src/draw2d.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "engine/core/src/log.hpp"

namespace engine::draw2d {

std::optional<Blend> blend_of_word(std::uint16_t word) {
  switch (word) {
    case 0x000: return Blend::Opaque;  // the sprite layer
    case 0x100: return Blend::Opaque;
    case 0x101: return Blend::Add;
    case 0x102: return Blend::Subtract;
    default: return std::nullopt;
  }
}

void Canvas::clear_step() {
  draws.clear();
  views.clear();
  lights.clear();
  kinds.clear();
  flags = 0;
}

std::vector<Draw> Canvas::take_from(std::size_t from) {
  std::vector<Draw> taken;
  if (from >= draws.size()) return taken;
  taken.assign(std::make_move_iterator(draws.begin() + static_cast<std::ptrdiff_t>(from)),
               std::make_move_iterator(draws.end()));
  draws.resize(from);
  auto gone = [from](const NamedDraw& named) { return named.draw >= from; };
  lights.erase(std::remove_if(lights.begin(), lights.end(), gone), lights.end());
  kinds.erase(std::remove_if(kinds.begin(), kinds.end(), gone), kinds.end());
  return taken;
}

void Canvas::painting_order_with_kinds(std::vector<Painted>& out) const {
  out.clear();
  for (const Draw& draw : draws) out.push_back(Painted{&draw, nullptr});
  // The first name given to a draw in the first list holds.
  for (auto it = lights.rbegin(); it != lights.rend(); ++it) {
    if (it->draw < out.size()) out[it->draw].kind = &it->kind;
  }
  // Greater order first; equal orders keep list order (the draw's place
  // breaks ties, so an unstable sort gives the stable result without a
  // buffer).
  std::sort(out.begin(), out.end(), [](const Painted& a, const Painted& b) {
    if (a.draw->order != b.draw->order) return a.draw->order > b.draw->order;
    return a.draw < b.draw;
  });
}

TexId Textures::add(std::vector<std::uint8_t> texels, std::uint32_t width, std::uint32_t height) {
  // A picture too large to hold (over 1 GiB) is kept as an empty one.
  constexpr std::uint64_t LARGEST = 1ull << 30;
  std::uint64_t wanted = static_cast<std::uint64_t>(width) * height;
  if (wanted > LARGEST / 4) {
    log::line("2d", "a picture of {} by {} is too large: kept empty", width, height);
    width = 0;
    height = 0;
    texels.clear();
  } else if (texels.size() != wanted * 4) {
    wanted *= 4;
    log::line("2d", "a picture of {} by {} came with {} bytes, not {}: fitted", width, height, texels.size(),
              wanted);
    texels.resize(static_cast<std::size_t>(wanted), 0);
  }
  const TexId id = next;
  // Ids are never 0, never a page's and never handed out twice while the
  // table holds them.
  const auto after = [](TexId t) { return t + 1 >= PAGES ? 1 : t + 1; };
  next = after(next);
  while (pictures.count(next) != 0 || next == 0) next = after(next);
  pictures[id] = Texture{width, height, std::move(texels)};
  changes.push_back(TextureChange{true, id});
  return id;
}

void Textures::remove(TexId id) {
  auto it = pictures.find(id);
  if (it == pictures.end()) return;
  pictures.erase(it);
  factors.erase(id);
  changes.push_back(TextureChange{false, id});
}

void Textures::set_factors(TexId id, Factors given) {
  factors[id] = Factors{std::max<std::uint32_t>(given.across, 1), std::max<std::uint32_t>(given.down, 1)};
}

std::vector<TextureChange> Textures::take_changes() { return std::exchange(changes, {}); }

}  // namespace engine::draw2d
