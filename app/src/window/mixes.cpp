/*
 * Works out which combinations of display settings lie near a given one and what each asks of the
 * renderer. one_switch_from lists the neighbours of a mix, settings_of turns a mix into renderer
 * settings, and list_hash reduces the resulting set keys to one number for telling lists apart.
 * Mixes holds the state of the walk, which starts here with the mix in force. The two environment
 * settings each have a parser and a reader that keeps the first answer, so a later change of the
 * variable has no effect.
 */
#include "app/src/window/mixes.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "engine/core/src/log.hpp"
#include "game/src/screens/options/graphics_page.hpp"

namespace quellmoor_vantorel::window {
namespace {

namespace page = game::screens::options::graphics_page;

// The rows that can change a mix's programs, in the order they are cycled.
constexpr std::array<int, 13> ROWS = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14};

const char* on_off(bool on) { return on ? "on" : "off"; }
const char* mode_text(std::uint8_t mode) {
  return mode == engine::hdr::DARK ? "dark" : mode == engine::hdr::LIT ? "lit" : "off";
}

}  // namespace

// A setting left out here starts no new plan when it changes: two mixes that differ only in the
// HDR peak compare as the same. A setting that comes to decide programs has to be added.
bool same_programs(const Mix& a, const Mix& b) {
  return a.picture == b.picture && a.black_level.on == b.black_level.on &&
         a.black_level.lit_places == b.black_level.lit_places && a.black_level.amount == b.black_level.amount &&
         a.hdr.mode == b.hdr.mode;
}

// The optional carries three answers: empty means off, and the bool inside says whether programs
// are kept. An unset variable and any unknown text give false, so testing the optional and testing
// its value ask different things.
std::optional<bool> prepare_all_of(const char* value) {
  const std::string_view v = value ? value : "";
  if (v == "keep") return true;
  if (v == "off") return std::nullopt;
  return false;
}

std::optional<bool> prepare_all() {
  // A static's initialiser runs once, even with several threads calling, so the log line appears a
  // single time.
  static const std::optional<bool> value = [] {
    const auto v = prepare_all_of(std::getenv("PREPARE_ALL"));
    engine::log::line("prepared", "every setting: {}", !v ? "off" : *v ? "kept made" : "in the system's store");
    return v;
  }();
  return value;
}

// Only the exact text "in-force" narrows the hold; null or any other spelling includes the mixes
// one switch away.
FirstStartHolds first_start_holds_of(const char* value) {
  return value && std::string_view(value) == "in-force" ? FirstStartHolds::InForceOnly
                                                        : FirstStartHolds::OneSwitchAway;
}

FirstStartHolds first_start_holds() {
  static const FirstStartHolds value = [] {
    const FirstStartHolds v = first_start_holds_of(std::getenv("FIRST_START_HOLDS"));
    engine::log::line("prepared", "a first start holds play for: {}",
                      v == FirstStartHolds::InForceOnly ? "the settings in force only"
                                                        : "the settings in force and those one switch away");
    return v;
  }();
  return value;
}

bool row_visible(int row, const engine::picture::Picture& p, std::uint32_t height) {
  const auto& r = p.resolution;
  const bool steady_row = r.is_times(1) && 224 < height;
  switch (row) {
    case 2:
    case 3:
      // At a height of 1080 a factor of 4 gives 896 and shows the row, while 5 gives 1120 and
      // hides it.
      return r.tag == engine::picture::Resolution::Tag::Times && std::uint32_t{r.factor} * 224 < height;
    case 6:
      return !(p.original_dither && !p.jitter.on);
    case 8:
      return steady_row;
    case 9:
    case 10:
      return p.steady != engine::picture::Steady::Off && steady_row;
    default:
      return true;
  }
}

std::vector<NamedMix> one_switch_from(const Mix& mix, std::uint32_t height, bool sort, int cursor) {
  // The mix itself is entry 0 with row -1. The loop over entries and the sort both start after it,
  // so it stays first.
  std::vector<page::Reached> list{{"in force", -1, mix.picture, mix.picture}};
  for (int row : ROWS) page::round_row(list, row, std::nullopt, mix.picture, height);
  std::vector<int> hidden;
  for (int row : ROWS) {
    if (!row_visible(row, mix.picture, height)) hidden.push_back(row);
  }
  // Entries appended here are visited too: the loop runs to the list's end.
  for (std::size_t i = 1; i < list.size(); ++i) {
    for (int row : hidden) {
      // A copy, because round_row adds to the list and may move its elements, which would leave a
      // reference dangling.
      const page::Reached entry = list[i];
      // The row is gone through only where this entry's own change uncovers it: hidden at its
      // start, shown at the picture it reached.
      if (!row_visible(row, entry.start, height) && row_visible(row, entry.reached, height)) {
        page::round_row(list, row, entry.name, entry.reached, height);
      }
    }
  }
  if (sort) {
    // Stable, so rows equally far from the cursor keep their order: with cursor 5, rows 4 and 6
    // are both at distance 1 and stay as listed.
    std::stable_sort(list.begin() + 1, list.end(), [cursor](const page::Reached& a, const page::Reached& b) {
      return std::abs(a.row - cursor) < std::abs(b.row - cursor);
    });
  }
  std::vector<NamedMix> mixes;
  for (page::Reached& r : list) mixes.push_back({std::move(r.name), {r.reached, mix.black_level, mix.hdr}});
  Mix black = mix;
  black.black_level.on = !mix.black_level.on;
  mixes.push_back({fmt::format("Black Level {}", on_off(black.black_level.on)), black});
  Mix lit = mix;
  lit.black_level.lit_places = !mix.black_level.lit_places;
  mixes.push_back({fmt::format("Lit Places {}", on_off(lit.black_level.lit_places)), lit});
  // Steps of 1 and 2 modulo 3 give the two other modes: from 2 they are 0 and 1.
  for (int step = 1; step <= 2; ++step) {
    Mix other = mix;
    other.hdr.mode = static_cast<std::uint8_t>((mix.hdr.mode + step) % 3);
    mixes.push_back({fmt::format("HDR {}", mode_text(other.hdr.mode)), other});
  }
  return mixes;
}

// With peak 800 and headroom 3, room is 1 + 2 * 800 / 1600 = 2, the curve ln 2 / ln 16 = 0.25 and
// white (800 + 2400) / 1600 = 2. The curve stops at 1 from a room of 16 on. Both forms of white
// give the headroom itself at a peak of 1600, so there is no jump between them.
std::pair<float, float> curve_and_white(std::uint16_t peak, float h) {
  const float p = peak;
  const float room = 1.0f + (h - 1.0f) * p / 1600.0f;
  const float curve = room < 16.0f ? std::log(room) / std::log(16.0f) : 1.0f;
  const float white = p > 1600.0f ? (h * p) / 1600.0f : (1600.0f - p + h * p) / 1600.0f;
  return {curve, white};
}

MixSettings settings_of(std::string name, const Mix& mix, const std::optional<engine::hdr::Looks>& profiles,
                        const engine::looks::Looks& looks, float headroom) {
  MixSettings s;
  // All four conditions are needed for an HDR part. Otherwise hdr_on stays empty and the profile
  // below is not set, though the headroom is still passed on as the room.
  if (profiles && mix.hdr.mode != engine::hdr::OFF && mix.black_level.on && headroom > 1.0f) {
    const auto [curve, white] = curve_and_white(mix.hdr.peak, headroom);
    s.hdr_on = HdrPart{mix.hdr.mode == engine::hdr::LIT ? profiles->lit : profiles->dark, curve, white};
  }
  const auto& p = mix.picture;
  s.mix.looks = looks.in_game(p.lighting, p.light_way, p.grounding ? std::optional(p.ground_way) : std::nullopt);
  s.mix.names.push_back(std::move(name));
  if (s.hdr_on) s.mix.hdr = s.hdr_on->profile;
  s.mix.room = headroom;
  s.mix.black_level = mix.black_level.on;
  s.mix.picture = p;
  s.black_level = mix.black_level;
  s.hdr = mix.hdr;
  return s;
}

std::uint64_t list_hash(const std::vector<std::uint64_t>& keys) {
  // 64-bit FNV-1a over the list's length and its keys.
  std::uint64_t h = 0xcbf29ce484222325ull;
  // Takes the low byte first by shifting, so the result does not depend on the machine's byte
  // order.
  const auto eat = [&h](std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= (v >> (8 * i)) & 0xff;
      h *= 0x100000001b3ull;
    }
  };
  eat(keys.size());
  for (std::uint64_t k : keys) eat(k);
  return h;
}

Mixes Mixes::from(const Mix& in_force, std::uint32_t height) {
  Mixes m;
  // The walk looks at this mix first, at distance 0, and then expands it to reach its neighbours.
  m.stack.emplace_back("in force", in_force);
  m.height = height;
  return m;
}

}  // namespace quellmoor_vantorel::window
