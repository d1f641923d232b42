#pragma once
// The save record: where the player is, the story flags, the items, the
// enemy states, the play clock and the statistics. Its bytes are a record
// file, written as a save file by the save-files service.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/src/named.hpp"
#include "engine/core/src/result.hpp"

namespace game::saves::record {

using engine::named::field;

inline constexpr std::size_t ITEM_SLOTS = 40;
inline constexpr std::size_t ENEMY_STATES = 45;
inline constexpr std::uint8_t EMPTY_ITEM = 255;
// Story flag numbers the game can name: every i16. A flag beyond is refused
// like a negative one, so a bad number never grows the list without bound.
inline constexpr std::int32_t STORY_FLAGS = 32768;

// A save file's body is a few kilobytes; one that claims more than this is
// refused before anything is made of it (saves come from any folder).
inline constexpr std::uint64_t BODY_CAP = std::uint64_t{16} << 20;

// The play clock's laps: 0xFEE20000 Q12 seconds (1,044,000 s) each.
inline constexpr std::uint32_t LAP = 0xFEE20000u;
inline constexpr std::uint8_t LAST_LAP = 3;
inline constexpr std::uint32_t LAST_LAP_LIMIT = 0x72420000u;

struct ItemSlot {
  static constexpr std::string_view type_name = "game::saves::record::ItemSlot";
  std::uint8_t item = EMPTY_ITEM;
  std::uint8_t count = 0;
  std::uint8_t command = 0;
  std::uint8_t sort_key = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const ItemSlot&, const ItemSlot&) = default;
};

struct Corve {
  static constexpr std::string_view type_name = "game::saves::record::Corve";
  std::int32_t x = 0, z = 0, heading = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Corve&, const Corve&) = default;
};

struct Stats {
  static constexpr std::string_view type_name = "game::saves::record::Stats";
  std::int16_t saves_made = 0;
  std::uint8_t continues = 0;
  std::uint16_t fight_kills = 0, shot_kills = 0, items_picked_up = 0;
  std::uint8_t games_cleared = 0;    // at most 99
  std::uint8_t endings_cleared = 0;  // bits of the endings reached
  std::uint8_t ending_reached = 0;   // the kind of the last clearing
  std::uint32_t aim_time = 0;
  std::uint16_t shots = 0, close_shots = 0, middle_shots = 0, far_shots = 0, dark_shots = 0;
  std::uint16_t middle_hits = 0, far_hits = 0, dark_hits = 0;
  std::uint16_t blows = 0, blow_hits = 0, strong_attacks = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Stats&, const Stats&) = default;
};

struct Save {
  static constexpr std::string_view type_name = "game::saves::record::Save";
  std::int32_t map = 0;       // place number; 42 has no particles
  std::int32_t room = 0;      // written as a sign-extended byte
  std::int8_t location = 0;   // the save point's place
  std::vector<std::uint8_t> story_flags;  // one byte per flag, bit 0 set
  Corve corve;
  std::int32_t health = 0;    // Q12, 409600 = 100.0
  std::array<ItemSlot, ITEM_SLOTS> items{};
  std::uint8_t slots_used = 0;
  std::uint8_t equipped_weapon = 0;  // an item number, 0 none
  std::uint8_t inventory_flags = 0;
  std::uint32_t item_toggles = 0;    // bit 0 the radio is on, bit 1 the flashlight is off
  std::array<std::uint32_t, ENEMY_STATES> enemy_states = all_ones();  // per place: bit n, spawn n may still come
  std::uint8_t paper_map = 0;        // the paper map of the current place
  std::uint32_t paper_maps = 0;      // bit n: paper map n held
  std::int32_t health_saturation = 0;  // Q12, 0..0x12C000
  std::uint32_t walk_distance = 0;   // 1/4096 m, saturating
  std::uint32_t run_distance = 0;
  std::uint32_t play_time = 0;       // Q12 seconds
  std::uint8_t play_time_laps = 0;   // 0..3
  std::int32_t difficulty = 0;       // -1 easy, 0 normal, 1 hard
  std::uint8_t renfold = 0;          // the second playthrough
  std::uint8_t special_items = 0;
  std::uint8_t unnamed = 0;
  std::uint8_t next_place = 0;       // the place byte of the next start
  std::vector<std::uint8_t> used_spawn_points;
  std::uint32_t spawn_word = 0;      // handed to creature spawning
  Stats stats;

  void visit(engine::named::Visitor& v);
  // Field by field: the saves import finds duplicates with it.
  friend bool operator==(const Save&, const Save&) = default;

  // Whether story flag n is set: bit 0 of byte n. A flag past the end reads
  // clear; a negative or too large n says so and reads clear. A clear flag
  // is answered by the thread's listener when one is installed.
  static bool story_flag(const std::vector<std::uint8_t>& flags, std::int32_t n);
  bool story_flag(std::int32_t n) const { return story_flag(story_flags, n); }

  // Sets story flag n: the list grows with zero bytes to n + 1, byte n
  // becomes 1. A negative or too large n says so and changes nothing.
  static void set_story_flag(std::vector<std::uint8_t>& flags, std::int32_t n);
  void set_story_flag(std::int32_t n) { set_story_flag(story_flags, n); }

  // Clears story flag n: byte n becomes 0 when the list reaches it; past the
  // end nothing happens.
  static void clear_story_flag(std::vector<std::uint8_t>& flags, std::int32_t n);
  void clear_story_flag(std::int32_t n) { clear_story_flag(story_flags, n); }

  // Adds a step to the play clock by the console's rule.
  void add_play_time(std::uint32_t step) { add_play_time(play_time, play_time_laps, step); }
  static void add_play_time(std::uint32_t& time, std::uint8_t& laps, std::uint32_t step);

  // The save file's bytes: a record file of the save's fields.
  engine::Result<std::vector<std::uint8_t>> to_bytes() const;
  // A save from a save file's bytes, or what is wrong with them.
  static engine::Result<Save> from_bytes(std::span<const std::uint8_t> bytes);

 private:
  static constexpr std::array<std::uint32_t, ENEMY_STATES> all_ones() {
    std::array<std::uint32_t, ENEMY_STATES> a{};
    for (auto& x : a) x = 0xFFFFFFFFu;
    return a;
  }
};

// The name of a save point's place, by the save's location read as an
// unsigned byte: 0 "Anywhere" to 24 "Renfold"; nothing past them.
std::optional<std::string_view> location_name(std::uint8_t location);

// A story-flag listener: answers for a flag that reads clear (the place
// previews list what place code asks).
using Listener = std::function<bool(std::int32_t)>;


// The calling thread's listener, or nothing.
extern thread_local const Listener* ANSWERS;
// Listings running anywhere; while 0 a flag test skips the thread's slot.
extern std::atomic<int> LISTINGS;


// Installs `listener` on this thread while `body` runs and answers body's
// result; the previous listener comes back afterwards, also when body throws.
class Ends {
 public:
  explicit Ends(const Listener* listener) : previous_(ANSWERS) {
    ANSWERS = listener;
    LISTINGS.fetch_add(1, std::memory_order_relaxed);
  }
  ~Ends() {
    ANSWERS = previous_;
    LISTINGS.fetch_sub(1, std::memory_order_relaxed);
  }
  Ends(const Ends&) = delete;
  Ends& operator=(const Ends&) = delete;

 private:
  const Listener* previous_;
};

template <typename Body>
auto listing_answers(const Listener& listener, Body&& body) {
  Ends ends(&listener);
  return body();
}

}  // namespace game::saves::record
