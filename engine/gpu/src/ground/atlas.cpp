/*
 * Hands out rectangles in a layered square atlas, and runs of indices from a growing range. Each
 * layer packs charts on shelves, rows filled from left to right. A request tries the layers in
 * order, then adds layers, then empties the least recently used one and hands its owners back to
 * the caller. Placing a chart or marking its layer records the frame, and that mark alone keeps a
 * layer from being taken back. The index runs are kept apart from all this.
 */
#include "engine/gpu/src/ground/atlas.hpp"

#include <algorithm>

namespace gpu::ground::atlas {

std::optional<std::array<std::uint32_t, 2>> Shelves::place(std::uint32_t w, std::uint32_t h) {
  if (w > SIDE || h > SIDE) return std::nullopt;
  // A chart keeps off shelves more than a third taller than itself, except low ones.
  for (auto& shelf : shelves) {
    // A shelf holds its top, height and used width. One 12 high takes charts 9 to 12 high (4 * 9
    // >= 3 * 12) but refuses one of 8.
    if (shelf[1] >= h && shelf[2] + w <= SIDE && (shelf[1] <= 8 || 4 * h >= 3 * shelf[1])) {
      const std::array<std::uint32_t, 2> at{shelf[2], shelf[0]};
      shelf[2] += w;
      return at;
    }
  }
  if (top + h > SIDE) return std::nullopt;
  shelves.push_back({top, h, w});
  const std::array<std::uint32_t, 2> at{0, top};
  top += h;
  return at;
}

Atlas Atlas::of(std::uint32_t layers, std::uint32_t most_layers) {
  Atlas a;
  a.layers = layers;
  a.most_layers = most_layers;
  a.shelves.resize(layers);
  a.owners.resize(layers);
  a.last_used.resize(layers, 0);
  return a;
}

std::optional<Placed> Atlas::place(std::uint32_t w, std::uint32_t h, const Owner& owner, std::uint64_t frame) {
  if (w > SIDE || h > SIDE) return std::nullopt;
  Placed placed;
  auto first_fit = [&]() -> bool {
    for (std::uint32_t layer = 0; layer < layers; ++layer)
      if (const auto at = shelves[layer].place(w, h)) {
        placed.at = {(*at)[0], (*at)[1], layer};
        return true;
      }
    return false;
  };
  bool found = first_fit();
  if (!found && layers < most_layers) {
    placed.grown_from = layers;
    layers = layers == 0 ? 1 : std::min(layers * 2, most_layers);
    shelves.resize(layers);
    owners.resize(layers);
    last_used.resize(layers, 0);
    found = first_fit();
  }
  if (!found) {
    // The least recently used layer not used this frame; the lowest on a tie.
    std::optional<std::uint32_t> oldest;
    for (std::uint32_t layer = 0; layer < layers; ++layer)
      if (last_used[layer] < frame && (!oldest || last_used[layer] < last_used[*oldest])) oldest = layer;
    // In frame 0 no layer counts as older, so none is taken back.
    if (!oldest) return std::nullopt;
    placed.let_go = std::move(owners[*oldest]);
    owners[*oldest].clear();
    placed.took_back = !placed.let_go.empty();
    // The new chart becomes the layer's only shelf, so it may overlie rectangles handed out
    // earlier.
    shelves[*oldest] = {{{0, h, w}}, h};
    placed.at = {0, 0, *oldest};
  }
  std::vector<Owner>& held = owners[placed.at[2]];
  if (std::find(held.begin(), held.end(), owner) == held.end()) held.push_back(owner);
  used(placed.at[2], frame);
  return placed;
}

void Atlas::used(std::uint32_t layer, std::uint64_t frame) {
  // The larger frame wins, so a late mark with an older frame cannot age a layer.
  if (layer < last_used.size()) last_used[layer] = std::max(last_used[layer], frame);
}

void Atlas::empty() {
  for (std::uint32_t layer = 0; layer < layers; ++layer) {
    shelves[layer] = {};
    owners[layer].clear();
    last_used[layer] = 0;
  }
}

void forget(std::vector<std::vector<Owner>>& owners, const Owner& owner) {
  // Shelf space stays taken until the layer is emptied or taken back.
  for (auto& layer : owners) std::erase(layer, owner);
}

std::uint32_t Blocks::take(std::uint32_t n) {
  for (auto it = free.begin(); it != free.end(); ++it) {
    if ((*it)[1] < n) continue;
    const std::uint32_t start = (*it)[0];
    if ((*it)[1] == n) {
      free.erase(it);
    } else {
      (*it)[0] += n;
      (*it)[1] -= n;
    }
    return start;
  }
  const std::uint32_t start = end;
  end += n;
  return start;
}

void Blocks::give(std::uint32_t start, std::uint32_t n) {
  if (n == 0) return;
  free.push_back({start, n});
  std::sort(free.begin(), free.end());
  std::vector<std::array<std::uint32_t, 2>> merged;
  for (const auto& run : free) {
    // The sum is 64 bits wide so that it cannot wrap and join unrelated runs.
    if (!merged.empty() && std::uint64_t{merged.back()[0]} + merged.back()[1] == run[0])
      merged.back()[1] += run[1];
    else
      merged.push_back(run);
  }
  free = std::move(merged);
  // With end at 10, giving back 6 to 9 lowers end to 6 instead of leaving a free run there.
  if (!free.empty() && std::uint64_t{free.back()[0]} + free.back()[1] == end) {
    end = free.back()[0];
    free.pop_back();
  }
}

}  // namespace gpu::ground::atlas
