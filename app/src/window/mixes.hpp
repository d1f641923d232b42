#pragma once
// Settings mixes ahead of need: a mix is one combination of the display
// settings that decide which GPU programs the renderer needs (the picture,
// the black level, HDR). The drawing makes the programs of the mix in force
// and of the mixes near it ahead of need; here are how much it makes
// (PREPARE_ALL, FIRST_START_HOLDS), the mixes one graphics-page change away,
// the renderer's settings of a mix and the walk's start.

#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/src/black_level.hpp"
#include "engine/core/src/hdr.hpp"
#include "engine/core/src/looks.hpp"
#include "engine/core/src/picture.hpp"
#include "engine/gpu/src/renderer/mixes.hpp"

namespace quellmoor_vantorel::window {

struct Mix {
  engine::picture::Picture picture;
  engine::black_level::BlackLevel black_level;
  engine::hdr::Hdr hdr;
  bool operator==(const Mix&) const = default;
};
// Whether two mixes need other programs: the picture, the black level's
// switches and lit-places amount, the HDR mode (not the eight amounts nor
// the peak).
bool same_programs(const Mix& a, const Mix& b);

struct NamedMix {
  std::string name;
  Mix mix;
};

// PREPARE_ALL: false (let go once made, kept in the system's store), true
// ("keep": kept made), none ("off": nothing made ahead).
std::optional<bool> prepare_all_of(const char* value);
// Read once and said once.
std::optional<bool> prepare_all();

enum class FirstStartHolds : std::uint8_t { InForceOnly, OneSwitchAway };
FirstStartHolds first_start_holds_of(const char* value);
// Read once and said once.
FirstStartHolds first_start_holds();

// Whether the graphics page shows `row` for `picture` at a 2D picture
// height of `height`.
bool row_visible(int row, const engine::picture::Picture& picture, std::uint32_t height);

// The mix itself ("in force") and every mix one graphics-page change away,
// sorted by their row's distance from `cursor` when asked; then the black
// level, lit places and the two other HDR modes switched.
std::vector<NamedMix> one_switch_from(const Mix& mix, std::uint32_t height, bool sort, int cursor);

// The HDR part of a mix's settings.
struct HdrPart {
  engine::hdr::ProfileLook profile;
  float curve = 1.0f;
  float white = 1.0f;
};
// The peak curve and white values for a peak and a headroom.
std::pair<float, float> curve_and_white(std::uint16_t peak, float headroom);

// The renderer's settings of one mix.
struct MixSettings {
  gpu::renderer::Mix mix;  // its name, looks, profile, room, black level and picture
  std::optional<HdrPart> hdr_on;
  engine::black_level::BlackLevel black_level;
  engine::hdr::Hdr hdr;
};
MixSettings settings_of(std::string name, const Mix& mix, const std::optional<engine::hdr::Looks>& profiles,
                        const engine::looks::Looks& looks, float headroom);

// A list of set keys as one number, stable within a run.
std::uint64_t list_hash(const std::vector<std::uint64_t>& keys);

// The walk over every mix the menus reach.
struct Mixes {
  std::deque<std::pair<std::uint32_t, Mix>> expansion;
  std::vector<std::pair<std::string, Mix>> stack;
  std::set<std::uint64_t> keys_seen;
  std::set<std::uint64_t> lists_seen;
  std::uint64_t looked_at = 0;
  std::uint64_t brought_new = 0;
  std::uint32_t height = 0;
  std::uint32_t distance = 0;

  static Mixes from(const Mix& in_force, std::uint32_t height);
};

}  // namespace quellmoor_vantorel::window
