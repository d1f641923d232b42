#pragma once
// The last place's record, kept in the World: the place holds no State of
// its own. Its fight (phase, beams, the fight's own random pair, the heat
// blast and burst), the cutscene tracks it asked for, and the fields its
// scenes and endings run by.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/src/effects/heat.hpp"
#include "game/src/files.hpp"
#include "game/src/records/anims.hpp"

namespace game::maps::places::map7_s03 {

using Point = std::array<std::int32_t, 3>;

namespace beams {

// One beam as drawn: a cone from `start` to `end`, world units.
struct Beam {
  Point start{};
  std::int32_t start_lift = 0;
  Point end{};
  std::int32_t end_lift = 0;
  std::uint16_t width = 0;
  std::int16_t brightness = 0;
  std::int16_t cap = 0;
  std::uint8_t kind = 0;  // bit 0: the width shrinks with the start's depth
  friend bool operator==(const Beam&, const Beam&) = default;
};

// Per beam: width speed, end speed, end progress, start speed, start progress.
enum Speed : std::size_t { WIDTH_SPEED, END_SPEED, END_PROGRESS, START_SPEED, START_PROGRESS };

}  // namespace beams

// A cutscene record the place asked for, by its track name; taken in once
// its ticket is answered.
struct AskedTrack {
  std::string name;
  std::optional<files::Asked> asked;
  std::optional<records::anims::Cutscene> track;
};

// The fight's own random pair, a generator of its own (32-bit wrapping
// products). Entry seeds it (0, 500000).
struct RandomPair {
  std::uint32_t a = 0, b = 500000;
  // One advance; then A.
  std::uint32_t next() {
    a = 2772939678u ^ static_cast<std::uint32_t>(static_cast<std::int32_t>(b * 1902750773u) >> 3);
    b = 3327806359u ^ ((a * 2301456796u) >> 3);
    return a;
  }
  // An advance only when the frame's time step is not 0; else A again.
  std::uint32_t next_if(std::int32_t dt) { return dt != 0 ? next() : a; }
  friend bool operator==(const RandomPair&, const RandomPair&) = default;
};

inline constexpr std::size_t SCENE_FLAGS = 12;

struct LastFight {
  // ---- the fight ----
  std::uint64_t beam_on = 0;
  std::uint64_t beam = 0;
  std::array<beams::Beam, 2> beams{};
  std::array<beams::Beam, 2> beams_from{};
  RandomPair random;
  std::int32_t phase = 0;  // 0..15; -1 no fight effects
  std::int32_t step = 0;
  std::int32_t timer = 0;  // Q12 s
  std::int32_t count = 0;
  std::int32_t clock = 0;  // Q12 s since the phase was set
  std::array<std::array<std::int16_t, 5>, 2> speeds{};
  Point boss_point{};
  effects::heat::Blast blast;
  effects::heat::Blast burst;
  std::string track_name;
  std::array<std::uint64_t, 6> objects{};
  std::int32_t ending = 0;  // 1..4
  std::int32_t track_time = -1;  // Q12 track frames; below 0 no placement
  Point track_point{573440, 0, -409600};
  Point track_point2{573440, 0, -409600};
  // ---- the ending effects' switches ----
  std::uint8_t running = 0;
  std::uint8_t held = 0;
  std::uint8_t flash = 0;
  // ---- the scenes ----
  std::uint8_t scene_phase = 0;
  std::uint8_t voice_count = 0;
  std::uint8_t look_stamp = 0;  // 1: the opening asks the motion blur every step
  std::array<std::uint8_t, SCENE_FLAGS> scene_flags{};
  std::uint8_t broodel_left = 0;
  std::uint8_t last_model = 0;
  std::uint8_t model_asked = 0;
  std::uint8_t quarra_stage = 0;
  std::uint8_t bolts_on = 0;
  std::uint8_t corve_turned = 0;
  // ---- the endings ----
  std::uint8_t show_real = 0, show_ura = 0, show_under = 0;
  std::uint8_t scroll_layer = 0;
  std::int32_t scroll = 0;
  std::int32_t blend = 0;
  std::int16_t bin_turn = 0;
  std::array<std::int16_t, 3> bin_angles{}, baby_angles{};
  std::array<std::uint32_t, 5> event_marks{};
  std::int32_t spark_state = 0;
  std::uint8_t no_random_burst = 0;  // the closing picture's sparks burst by no chance
  // ---- kept over entries: the cutscene tracks asked for ----
  std::vector<AskedTrack> tracks;
};

}  // namespace game::maps::places::map7_s03
