#pragma once
// Tiny rooms for the bake: a chunk list and, for each chunk, a floor 1 m
// square at y = 0 looking up, as converted records; and a stand-in for the
// bake's card that answers late.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/src/grounding.hpp"
#include "engine/core/src/assets.hpp"
#include "engine/core/src/named.hpp"
#include "engine/gpu/src/device.hpp"
#include "engine/gpu/src/ground.hpp"
#include "game/src/records/chunks.hpp"

namespace quellmoor_vantorel::grounding::testing_rooms {

inline engine::assets::Mesh floor_mesh() {
  engine::assets::Mesh m;
  m.positions = {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1};
  m.normals = {0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0};
  m.places = {0, 0, 1, 0, 0, 1, 1, 1};
  m.colours.assign(16, 128);
  m.bones.assign(4, 0);
  m.indices = {0, 1, 2, 2, 1, 3};
  m.parts = {{0, 0, 6, 0, 0}};
  m.materials = {{}};
  m.bounds = {0, 0, 0, 1, 0, 1};
  return m;
}

// What a bake reported: (step, first count, second count) each.
using Reports = std::vector<std::array<std::uint64_t, 3>>;
inline Told recording(Reports& reports) {
  return [&reports](std::uint8_t step, std::uint64_t first, std::uint64_t second) {
    reports.push_back({step, first, second});
    return engine::Status{};
  };
}

// Writes the chunk list of `names` and a floor mesh for each of `floors`.
inline void write_rooms(const std::filesystem::path& data, const std::vector<std::string>& names,
                        const std::vector<std::string>& floors) {
  game::records::chunks::Chunks list;
  std::uint32_t number = 0;
  for (const std::string& n : names) list.chunks.push_back({n, ++number});
  ASSERT_TRUE(engine::named::write_record(data, "chunks/chunks", list));
  for (const std::string& n : floors) {
    auto mesh = floor_mesh();
    ASSERT_TRUE(engine::named::write_record(data, "meshes/" + n, mesh));
  }
}

// A stand-in for the bake's card: the real card, answering `late_by` after
// it has finished each piece of work (never, with none), on a clock of its
// own. While the real card works a pause between two polls sleeps as the
// real one does; after, it moves the clock on by a second without
// sleeping, so that a wait of minutes is over at once.
struct LateCard {
  std::optional<std::chrono::seconds> late_by;
  std::shared_ptr<std::chrono::steady_clock::time_point> now =
      std::make_shared<std::chrono::steady_clock::time_point>();
  // The longest one wait lasted on the stand-in's clock.
  std::shared_ptr<std::chrono::steady_clock::duration> longest = std::make_shared<std::chrono::steady_clock::duration>();

  MakeBaker opening() const {
    return [card = *this](const std::filesystem::path& data) {
      auto made = gpu::ground::Baker::make(data);
      if (made) made->card = card.watch(made->card);
      return made;
    };
  }
  gpu::device::Watch watch(gpu::device::Watch real) const {
    auto finished_at = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
    auto waiting_since = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
    gpu::device::Watch card;
    card.now = [now = now] { return *now; };
    card.pause = [now = now, real, finished_at] {
      if (*finished_at) {
        *now += std::chrono::seconds(1);
      } else {
        real.pause();
      }
    };
    card.poll = [real, late = late_by, now = now, longest = longest, finished_at, waiting_since] {
      if (!*waiting_since) *waiting_since = *now;
      gpu_backend::PollResult polled = real.poll();
      if (polled.queue_empty) {
        if (!*finished_at) *finished_at = *now;
        if (!late || *now - **finished_at < *late) polled.queue_empty = false;
      }
      *longest = std::max(*longest, *now - **waiting_since);
      if (polled.queue_empty) finished_at->reset(), waiting_since->reset();
      return polled;
    };
    return card;
  }
};

}  // namespace quellmoor_vantorel::grounding::testing_rooms
