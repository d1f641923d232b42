#pragma once
// The steps every asker of the renderer shares, and the variant keys of a
// whole set; the askers themselves are the renderer's methods.

#include <cstdint>

#include "engine/gpu/src/renderer/fitted.hpp"
#include "engine/gpu/src/renderer/keys.hpp"

namespace gpu::renderer {

// `set_keys` under a given up-front mode.
SetKeys set_keys_in(std::uint8_t mode, const Prepared& prepared);

// The common steps of every asker: mark (when marking and the cache keeps
// marks), stop when asked already, check the precondition, launch.
template <typename K, typename V, typename Ready, typename Builder>
bool ask_variant(bool marking, Fitted<K, V>& cache, const K& key, Ready ready, Builder builder) {
  if (marking && cache.marked) cache.marked->insert(key);
  if (cache.asked(key)) return true;
  if (!ready()) return false;
  cache.ask(key, builder());
  return true;
}

}  // namespace gpu::renderer
