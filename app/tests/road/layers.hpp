#pragma once
// The road's music layers heard: in the layered place each of its song's
// layered channels sounds where the room the player stands in has a word
// that sounds its layer, and is silent where it has not.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/tests/road/runs.hpp"
#include "testing/src/road/content.hpp"
#include "testing/src/road/plan_layers.hpp"

namespace quellmoor_vantorel::road_runs {

// The game frames heard in each room: the last two seconds the player
// stood in it, the song playing, before he left it (by then the fade
// into it is done: it takes two at most).
constexpr std::uint64_t LAYER_HEARD = 120;

struct Stay {
  std::uint64_t from = 0, to = 0;  // game frames, `to` past the last
};

// The longest stretch of steps in room `room` by the plan's grid, the
// song `song` playing.
inline std::optional<Stay> longest_stay(const std::vector<Step>& steps, const plan::Rooms& grid, std::uint8_t room,
                                        std::int64_t song) {
  std::optional<Stay> best, now;
  for (const Step& s : steps) {
    const bool in = s.game_state == "in_game" && s.song == song &&
                    plan::room_at(grid, static_cast<std::int32_t>(s.x), static_cast<std::int32_t>(s.z)) == room;
    const auto t = static_cast<std::uint64_t>(s.time);
    if (!in) {
      now.reset();
      continue;
    }
    if (!now) now = Stay{t, t};
    now->to = t + 1;
    if (!best || now->to - now->from > best->to - best->from) best = now;
  }
  return best;
}

inline void expect_layers_heard(const RoadRun& run, const std::vector<Step>& steps, const ::testing::road::Place& place,
                                std::span<const std::uint16_t> pitches) {
  const auto channels = plan::channels_of(static_cast<std::size_t>(place.song));
  ASSERT_EQ(place.song, plan::LAYERED_SONG);
  ASSERT_GE(channels.size(), 3u) << "the layered song's channels";
  const plan::Rooms grid{.bounds = place.room_bounds, .cells = place.rooms};
  const auto& words = place.room_layers;
  std::size_t heard_on = 0, heard_off = 0;
  for (const std::uint8_t room : {plan::SOUTH_ROOM, plan::NORTH_ROOM}) {
    SCOPED_TRACE(fmt::format("room {}", int{room}));
    ASSERT_LT(room, words.size());
    const std::uint16_t word = words[room];
    const auto stay = longest_stay(steps, grid, room, 768 + place.song);
    ASSERT_TRUE(stay) << "never in room " << int{room} << " with the song playing";
    ASSERT_GE(stay->to - stay->from, LAYER_HEARD) << "in room " << int{room} << " from frame " << stay->from;
    const auto sound = sound_between(run, stay->to - LAYER_HEARD, stay->to);
    const double whole = ::testing::road::strength(sound, 48000, key_hertz(pitches, channels[0].key));
    EXPECT_GT(whole, 0.0) << "layer 0 silent in room " << int{room};
    for (std::size_t j = 1; j < channels.size(); ++j) {
      const double s = ::testing::road::strength(sound, 48000, key_hertz(pitches, channels[j].key));
      const std::string what = fmt::format("channel {} (layer {}, key {}) in room {} (word {}), frames {} to {}: {} against layer 0's {}",
                                           j, int{channels[j].layer}, int{channels[j].key}, int{room}, word,
                                           stay->to - LAYER_HEARD, stay->to, s, whole);
      if (plan::sounds(word, channels[j].layer)) {
        ++heard_on;
        EXPECT_GT(s, 0.3 * whole) << "a layer the room's word sounds is not heard: " << what;
      } else {
        ++heard_off;
        EXPECT_LT(s, 0.1 * whole) << "a layer the room's word holds down is heard: " << what;
      }
    }
  }
  // Each layer was heard in one room and held down in the other.
  EXPECT_EQ(heard_on, channels.size() - 1);
  EXPECT_EQ(heard_off, channels.size() - 1);
}

}  // namespace quellmoor_vantorel::road_runs
