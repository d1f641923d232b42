#pragma once
// State that all characters of one kind share, kept in the character list
// beside the slots. Only the kinds' routines write it.

#include <array>
#include <cstdint>
#include <vector>

namespace game::chars {

// The Dimmets' group.
struct Dimmets {
  std::array<std::int32_t, 2> ahead{};  // the target pair the group heads for
  std::array<std::int32_t, 5> speeds{};
  std::array<std::uint16_t, 5> headings{};
  std::array<std::int32_t, 2> last{};
  std::uint8_t frames = 0;
  std::uint16_t group_flags = 0;  // bit 1: a leap or lunge is under way
  friend bool operator==(const Dimmets&, const Dimmets&) = default;
};

// The flying creatures'.
struct AirSkrells {
  std::int32_t flags = 0;
  std::array<std::array<std::int32_t, 4>, 6> channels{};
  std::int32_t ground_below = 0;
  std::array<std::int32_t, 3> velocity{}, push_velocity{}, bounce{}, push_bounce{};
  std::uint32_t sensed = 0;
  std::int32_t corve_distance = 0, corve_angles = 0, corve_draw = 0, corve_noise = 0;
  friend bool operator==(const AirSkrells&, const AirSkrells&) = default;
};

// One dust cloud or clod of the Tendrak's dirt.
struct DirtCloud {
  std::int32_t kind = 0;  // 0, 1 leg dust to the left or right; 2 from an earth source
  std::int32_t life = 0;  // busy while above 0
  std::int32_t size = 0;
  std::int32_t clod_phase = 0;  // 0 waiting, 1 flying
  std::int32_t clod_wait = 0;
  std::array<std::uint8_t, 180> corners{};  // 9 rows of 20 corner values
  std::array<std::int16_t, 3> velocity{};
  std::array<std::int16_t, 3> position{};  // local units
  std::array<std::uint8_t, 133> density{};  // 11 rows of 12, the last row seeded
  std::uint8_t clod_mark = 0;
  std::uint8_t drawn_mark = 0;
  friend bool operator==(const DirtCloud&, const DirtCloud&) = default;
};

// A ground mark where a leg struck.
struct DirtMark {
  std::int32_t life = 0, fade = 0;
  std::int16_t x = 0, y = 0, z = 0;
  friend bool operator==(const DirtMark&, const DirtMark&) = default;
};

// A crack or a heap of rubble.
struct DirtPiece {
  std::int32_t life = 0, fade = 0, size = 0;
  std::int16_t x = 0, y = 0, z = 0;
  friend bool operator==(const DirtPiece&, const DirtPiece&) = default;
};

// Where the Tendrak came up or went down.
struct EarthSource {
  std::uint64_t slot = 0;
  std::int32_t stage = 0, timer = 0;
  std::int32_t x = 0, y = 0, z = 0;
  std::uint8_t kind = 2;  // 0 rising, 1 digging down, 2 free
  friend bool operator==(const EarthSource&, const EarthSource&) = default;
};

// The broken ground around the Tendrak.
struct Dirt {
  std::int32_t active = 0, stamp = 0;
  std::array<DirtCloud, 16> clouds{};
  std::array<EarthSource, 3> slots{};
  std::array<std::int32_t, 2> origin{};
  std::array<DirtMark, 16> marks{};
  std::vector<DirtPiece> rubble = std::vector<DirtPiece>(2);
  std::array<std::int32_t, 3> earth_source{};
  std::vector<DirtPiece> cracks = std::vector<DirtPiece>(3);
  friend bool operator==(const Dirt&, const Dirt&) = default;
};

struct Tendraks {
  std::uint8_t awake = 0;  // bit 0: kind 20 is the grown Tendrak, else its larvae
  std::array<std::uint8_t, 24> preferred{};
  Dirt dirt;
  friend bool operator==(const Tendraks&, const Tendraks&) = default;
};

struct HovrakShared {
  std::int32_t flap_rate = 0;  // the flying loop's speed
  std::int32_t recoil_timer = 0;
  std::int16_t spit_pause = 0;
  std::array<std::int16_t, 3> push{};
  std::array<std::int32_t, 24> trail{};  // the player's recent positions
  std::array<std::int16_t, 15> bends{};
  friend bool operator==(const HovrakShared&, const HovrakShared&) = default;
};

struct Mirlets {
  std::int8_t unanswered = 0;  // calls no Mirlet has answered yet
  friend bool operator==(const Mirlets&, const Mirlets&) = default;
};

struct HangedNoosels {
  std::int32_t fall_anim_speed = 0;
  friend bool operator==(const HangedNoosels&, const HangedNoosels&) = default;
};

struct Holleks {
  std::int32_t run_pace = 0;  // the run rows' speed
  friend bool operator==(const Holleks&, const Holleks&) = default;
};

}  // namespace game::chars
