/*
 * Holds the rules of the save record: testing and changing story flags, advancing the play clock,
 * and turning a save into bytes and back. Encoding and decoding both go through Save::visit, and
 * decoding adds range checks that the flag and clock code relies on. A flag test may also consult
 * a listener, found through a per-thread pointer and a count shared by all threads.
 */
#include "game/src/saves/record.hpp"

#include <zstd.h>

#include <iterator>

#include "engine/core/src/log.hpp"

namespace game::saves::record {


// Not owned: it points at a listener that must outlive the Ends object that installed it.
thread_local const Listener* ANSWERS = nullptr;
// Another thread's listing can make this non-zero, so a reader must still test its own pointer for
// null. Relaxed order is enough because a thread sees its own increment.
std::atomic<int> LISTINGS{0};


// The shared gate of the three flag functions: 0 to 32767 pass, anything else is logged and
// refused.
static bool named_flag(std::int32_t n) {
  if (n >= 0 && n < STORY_FLAGS) return true;
  engine::log::line("save", "story flag {} does not exist; left alone", n);
  return false;
}

std::optional<std::string_view> location_name(std::uint8_t location) {
  static constexpr std::string_view NAMES[] = {
      "Anywhere",  "Cafe",         "Bus",     "Store",        "Infirmary",    "Doghouse",   "Brevin",
      "Church",    "Garage",       "Police",  "Reception",    "Room 302",     "Director's", "Jewelry shop",
      "Pool hall", "Antique shop", "Theme park", "Boat",      "Bridge",       "Motel",      "Lighthouse",
      "Sewer",     "Nowhere",      "Child's room", "Renfold",
  };
  // The index is the stored location number, so the order of the names matters. A location of -1
  // read as an unsigned byte is 255 and gets nothing.
  if (location >= std::size(NAMES)) return std::nullopt;
  return NAMES[location];
}

bool Save::story_flag(const std::vector<std::uint8_t>& flags, std::int32_t n) {
  if (!named_flag(n)) return false;
  const auto i = static_cast<std::size_t>(n);
  // Only bit 0 counts: a byte of 3 reads set, a byte of 2 does not. The size test must come first,
  // as the list may be shorter than n.
  if (i < flags.size() && (flags[i] & 1) != 0) return true;
  // The listener is asked only for a valid flag that is clear; its answer is returned but not
  // stored in the flags.
  if (LISTINGS.load(std::memory_order_relaxed) != 0 && ANSWERS != nullptr) {
    return (*ANSWERS)(n);
  }
  return false;
}

void Save::set_story_flag(std::vector<std::uint8_t>& flags, std::int32_t n) {
  if (!named_flag(n)) return;
  const auto i = static_cast<std::size_t>(n);
  // Setting flag 100 in a list of 10 grows it to 101 bytes. The gate above bounds the list at
  // 32768, the most from_bytes accepts.
  if (flags.size() <= i) flags.resize(i + 1, 0);
  flags[i] = 1;
}

void Save::clear_story_flag(std::vector<std::uint8_t>& flags, std::int32_t n) {
  if (!named_flag(n)) return;
  const auto i = static_cast<std::size_t>(n);
  // The list never shrinks, so a cleared flag leaves a zero byte, and the save compares unequal to
  // one whose list never reached it.
  if (i < flags.size()) flags[i] = 0;
}

void Save::add_play_time(std::uint32_t& time, std::uint8_t& laps, std::uint32_t step) {
  // Unsigned arithmetic: the sum wraps at 32 bits as on the console, kept on purpose.
  time += step;
  // From a time below LAP, a step of up to 0x011E0000 (4576 s) cannot wrap, so the lap is noticed
  // here.
  if (time >= LAP) {
    if (laps < LAST_LAP) {
      laps = static_cast<std::uint8_t>(laps + 1);
      // Example: 0xFEE20005 + 0x011E0000 wraps to 5, the time left over in the new lap.
      time += 0x011E0000u;  // = time - LAP, modulo 2^32
    } else {
      time = LAP - 1;
    }
  }
  // Also runs when this very call entered the last lap. Three laps of 1,044,000 s plus the limit's
  // 468,000 s stop the clock at 3,600,000 s, or 1000 hours. Landing exactly on the lap's start
  // gives 1, not 0.
  if (laps == LAST_LAP) {
    if (time > LAST_LAP_LIMIT) time = LAST_LAP_LIMIT;
    if (time == 0) time = 1;
  }
}

engine::Result<std::vector<std::uint8_t>> Save::to_bytes() const {
  Save copy = *this;  // the visit walks a mutable value
  return engine::named::encode(copy);
}

// Checks the claimed size first, then decodes, then tests the values a well-formed record could
// still have wrong.
engine::Result<Save> Save::from_bytes(std::span<const std::uint8_t> bytes) {
  // The body's stated size follows the magic and the version.
  constexpr std::size_t HEAD = engine::named::MAGIC.size() + 4;
  if (bytes.size() > HEAD) {
    // Reads only the zstd frame header, so an oversized claim is refused before any unpacking.
    const unsigned long long stated = ZSTD_getFrameContentSize(bytes.data() + HEAD, bytes.size() - HEAD);
    // The two zstd markers are huge unsigned values and would look like sizes over the cap. Such
    // frames go on to the decoder, which is given the same cap.
    if (stated != ZSTD_CONTENTSIZE_ERROR && stated != ZSTD_CONTENTSIZE_UNKNOWN && stated > BODY_CAP) {
      return engine::fail("a damaged save: its body claims {} bytes, more than the {} a save may hold", stated, BODY_CAP);
    }
  }
  auto save = engine::named::decode<Save>(bytes, engine::named::Limits{BODY_CAP, std::uint64_t{1} << 20});
  if (!save) return save;
  if (save->story_flags.size() > static_cast<std::size_t>(STORY_FLAGS)) {
    return engine::fail("a damaged save: its story_flags hold {} flags, more than the {} the game has",
                        save->story_flags.size(), STORY_FLAGS);
  }
  // add_play_time applies its final limit only when laps equals 3, so a larger count would escape
  // it.
  if (save->play_time_laps > LAST_LAP) {
    return engine::fail("a damaged save: its play_time_laps is {}, more than {}", save->play_time_laps, LAST_LAP);
  }
  return save;
}

}  // namespace game::saves::record

namespace game::saves::record {

// The records' fields, written and read by the same walk.
void ItemSlot::visit(engine::named::Visitor& v) {
  field(v, "item", item);
  field(v, "count", count);
  field(v, "command", command);
  field(v, "sort_key", sort_key);
}

void Corve::visit(engine::named::Visitor& v) {
  field(v, "x", x);
  field(v, "z", z);
  field(v, "heading", heading);
}

void Stats::visit(engine::named::Visitor& v) {
  field(v, "saves_made", saves_made);
  field(v, "continues", continues);
  field(v, "fight_kills", fight_kills);
  field(v, "shot_kills", shot_kills);
  field(v, "items_picked_up", items_picked_up);
  field(v, "games_cleared", games_cleared);
  field(v, "endings_cleared", endings_cleared);
  field(v, "ending_reached", ending_reached);
  field(v, "aim_time", aim_time);
  field(v, "shots", shots);
  field(v, "close_shots", close_shots);
  field(v, "middle_shots", middle_shots);
  field(v, "far_shots", far_shots);
  field(v, "dark_shots", dark_shots);
  field(v, "middle_hits", middle_hits);
  field(v, "far_hits", far_hits);
  field(v, "dark_hits", dark_hits);
  field(v, "blows", blows);
  field(v, "blow_hits", blow_hits);
  field(v, "strong_attacks", strong_attacks);
}

// A new field needs a line here too: without one it keeps its default after loading, while
// operator== still compares it.
void Save::visit(engine::named::Visitor& v) {
  field(v, "map", map);
  field(v, "room", room);
  field(v, "location", location);
  field(v, "story_flags", story_flags);
  field(v, "corve", corve);
  field(v, "health", health);
  field(v, "items", items);
  field(v, "slots_used", slots_used);
  field(v, "equipped_weapon", equipped_weapon);
  field(v, "inventory_flags", inventory_flags);
  field(v, "item_toggles", item_toggles);
  field(v, "enemy_states", enemy_states);
  field(v, "paper_map", paper_map);
  field(v, "paper_maps", paper_maps);
  field(v, "health_saturation", health_saturation);
  field(v, "walk_distance", walk_distance);
  field(v, "run_distance", run_distance);
  // Time and laps form one clock: 2 laps and 4096 mean 2,088,001 seconds.
  field(v, "play_time", play_time);
  field(v, "play_time_laps", play_time_laps);
  field(v, "difficulty", difficulty);
  field(v, "renfold", renfold);
  field(v, "special_items", special_items);
  field(v, "unnamed", unnamed);
  field(v, "next_place", next_place);
  field(v, "used_spawn_points", used_spawn_points);
  field(v, "spawn_word", spawn_word);
  field(v, "stats", stats);
}

}  // namespace game::saves::record
