#include "game/src/chars/models.hpp"

#include <initializer_list>

namespace game::chars::models {

using anim::skeleton::Skeleton;

KindModel* model_of(std::vector<KindModel>& models, std::int32_t kind) {
  for (auto& m : models)
    if (m.kind == kind) return &m;
  return nullptr;
}

const KindModel* model_of(const std::vector<KindModel>& models, std::int32_t kind) {
  for (const auto& m : models)
    if (m.kind == kind) return &m;
  return nullptr;
}

namespace {

void set_hidden(Skeleton& s, std::uint32_t slot, std::uint8_t hidden) {
  if (slot < s.count && slot < s.slots.size()) s.slots[slot].hidden = hidden;
}

// Every slot a run-coded list names.
void mark(Skeleton& s, std::span<const std::uint8_t> list, std::uint8_t hidden) {
  std::uint32_t previous = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::uint8_t byte = list[i];
    if (byte == 254) return;
    if (byte == 253) {
      if (i + 1 >= list.size()) return;
      const std::uint32_t last = list[++i];
      for (std::uint32_t slot = previous; slot <= last; ++slot) set_hidden(s, slot, hidden);
      previous = last;
      continue;
    }
    previous = byte;
    set_hidden(s, byte, hidden);
  }
}

void swap(Skeleton& s, std::uint32_t way, std::span<const std::uint8_t> first, std::span<const std::uint8_t> second) {
  if (way == 1) {
    mark(s, second, 1);
    mark(s, first, 0);
  } else if (way == 2) {
    mark(s, first, 1);
    mark(s, second, 0);
  }
}

void show(Skeleton& s, std::initializer_list<std::uint32_t> slots) {
  for (auto slot : slots) set_hidden(s, slot, 0);
}

void hide_range(Skeleton& s, std::uint32_t from, std::uint32_t to) {
  for (std::uint32_t slot = from; slot <= to; ++slot) set_hidden(s, slot, 1);
}

using List = std::initializer_list<std::uint8_t>;

}  // namespace

void swap_pairs(Skeleton& skeleton, std::uint8_t state, std::span<const std::uint8_t> a,
                std::span<const std::uint8_t> b, std::span<const std::uint8_t> c, std::span<const std::uint8_t> d) {
  swap(skeleton, state & 0xF, a, b);
  swap(skeleton, state >> 4, c, d);
}

void swap_meshes(std::vector<KindModel>& models, std::int32_t kind, std::uint8_t state) {
  KindModel* model = model_of(models, kind);
  if (!model) return;
  Skeleton& s = model->skeleton;
  const auto pairs = [&](std::uint8_t st, List a, List b, List c, List d) {
    swap_pairs(s, st, std::span(a.begin(), a.size()), std::span(b.begin(), b.size()), std::span(c.begin(), c.size()),
               std::span(d.begin(), d.size()));
  };
  switch (kind) {
    case 14:
      pairs(state & 3, {26, 253, 34, 254}, {17, 253, 25, 254}, {254}, {254});
      break;
    case 24:
      pairs(state, {2, 254}, {3, 254}, {0, 254}, {0, 1, 254});
      break;
    case 26:
    case 27:
      pairs(state, {20, 254}, {20, 21, 254}, {18, 254}, {18, 19, 254});
      break;
    case 30:
    case 31: {
      const std::uint32_t c = state & 0xF;
      if (c == 0) break;
      hide_range(s, 0, 3);
      if (c == 1) show(s, {0});
      if (c == 2) show(s, {1, 2});
      if (c == 3) show(s, {3});
      break;
    }
    case 38:
    case 39: {
      const std::uint32_t c = state & 0xF;
      const std::uint32_t h = state >> 4;
      if (c != 0) {
        hide_range(s, 3, 6);
        if (c == 1) show(s, {3});
        if (c == 2) show(s, {4});
        if (c == 3) show(s, {4, 5});
        if (c == 4) show(s, {3, 6});
      }
      if (h != 0) {
        hide_range(s, 0, 2);
        if (h == 1) show(s, {0});
        if (h == 2) show(s, {1});
        if (h == 3) show(s, {1, 2});
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace game::chars::models
