#pragma once
// A World for the cast's tests: the synthetic game data with the running
// place renamed and given a member's named table, a member in slot 0, and
// sinks that record what the member's step sends out.

#include <string>
#include <string_view>
#include <vector>

#include "game/src/chars/cast.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/tests/corve/corve_fixture.hpp"

namespace game::testing {

struct KeyframeSound {
  std::int32_t sound = 0, volume = 0;
};

struct RecordingAnimSounds final : chars::enemy::AnimSounds {
  std::vector<KeyframeSound> played;
  void play_at_with_pitch(std::int32_t sound, const std::array<std::int32_t, 3>&, std::int32_t volume, std::int32_t,
                          std::int32_t) override {
    played.push_back({sound, volume});
  }
};

// First keyframe of the test tables' row for status s.
inline std::int16_t first_keyframe(std::size_t s) { return static_cast<std::int16_t>(100 + s); }

struct CastWorld : CorveWorld {
  RecordingAnimSounds anim;
  chars::cast::Io io{sinks, anim};

  // The place `place` holding the table `table` (rows 0 .. rows-1) for a member of `kind` in slot 0.
  CastWorld(std::string_view place, std::string_view table, std::int32_t kind, std::size_t rows = 64) {
    auto& map = game_data().maps.maps[0];
    map.name = std::string(place);
    map.anim_characters = {"hollek", std::string(table)};
    world.map.name = std::string(place);
    world.chars.map_anims.assign(2, {});
    for (std::size_t s = 0; s < rows; ++s) {
      anim::playback::StatusRow row;
      row.start_keyframe = first_keyframe(s);
      row.end_keyframe = static_cast<std::int16_t>(first_keyframe(s) + 50);
      row.status = static_cast<std::uint8_t>(s);
      world.chars.map_anims[1].push_back(row);
    }
    auto& s = chars::spawn::fresh(world.chars, 0);
    s.kind = kind;
    s.used = 1;
  }
  chars::Character& member() { return world.chars.slots[0]; }
  // A command given as a place script gives it: started mark 0.
  void command(std::int32_t n) {
    member().npc.words[chars::cast::COMMAND] = n;
    member().state_step = 0;
  }
};

}  // namespace game::testing
