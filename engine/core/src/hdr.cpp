/*
 * Turns the HDR settings into a mode, a peak and the numbers for lights, surfaces and 2D screens,
 * then works out those numbers for a given map. A value is set in two steps: `target_of` finds the
 * floats its key names inside a `Look`, and `numbers` checks the text before a float is written.
 * `ProfileLook::from_settings` sends the built-in pairs and then the player's through `take`,
 * which sets base values at once but keeps map, area and screen pairs as text. `ProfileLook::at`
 * lays area pairs, map pairs and the power curve over a copy of the base look, in that order.
 */
#include "engine/core/src/hdr.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/src/log.hpp"
#include "engine/core/src/looks.hpp"
#include "engine/core/src/setting_values.hpp"
#include "engine/core/src/settings.hpp"

namespace engine::hdr {

namespace values = engine::setting_values;

namespace {

// The position found here also indexes the matching array in `Look` (`glow`, `lit`, `lift`), so
// the order of a word list and of its array must stay the same.
template <std::size_t N>
std::optional<std::size_t> index_in(const std::array<std::string_view, N>& words, std::string_view word) {
  for (std::size_t i = 0; i < N; ++i) {
    if (words[i] == word) return i;
  }
  return std::nullopt;
}

// Where a key's numbers go: the first number's slot and the ranges.
struct Target {
  // Points into the `Look` given to `target_of`, so a Target must not outlive that object. The
  // `count` floats from here on lie side by side.
  float* first = nullptr;
  std::size_t count = 0;
  // The largest value allowed for the first number; `high_rest` is the limit for those after it.
  // The lower limit is 0 for both.
  float high_first = 8;
  float high_rest = 100;
};

// The numbers a key names, or its error.
Result<Target> target_of(Look& look, std::string_view key) {
  // Splits the key at its dots: "lift.menu.text" gives three parts and "bright_surfaces" one. The
  // number of parts is checked with the first word, so "glow" alone or "glow.fire.x" ends as "no
  // such element".
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const auto dot = key.find('.', start);
    parts.push_back(key.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (parts.size() == 2 && parts[0] == "glow") {
    const auto kind = index_in(LIGHT_KINDS, parts[1]);
    if (!kind) return fail("no such kind of light");
    return Target{&look.glow[*kind], 1, 8, 8};
  }
  if (parts.size() == 1 && parts[0] == "bright_surfaces") return Target{&look.bright_surfaces, 1, 8, 8};
  if (parts.size() == 2 && parts[0] == "lit") {
    const auto source = index_in(LIT_SOURCES, parts[1]);
    if (!source) return fail("no such source of light");
    return Target{look.lit[*source].data(), 3, 8, 100};
  }
  if (parts.size() == 1 && parts[0] == "text_in_play") return Target{look.text_in_play.data(), 2, 2, 95};
  if (parts.size() == 3 && parts[0] == "lift") {
    const auto kind = index_in(SCREEN_KINDS, parts[1]);
    if (!kind) return fail("no such kind of 2D screen");
    if (parts[2] != "picture" && parts[2] != "text") return fail("picture or text");
    // Slot 0 of a kind holds the picture's pair and slot 1 the text's.
    return Target{look.lift[*kind][parts[2] == "text" ? 1 : 0].data(), 2, 2, 95};
  }
  return fail("no such element");
}

// Sets one key whose "on" or "off" prefix has already been taken away by `Look::set`. The key and
// the value are both checked before anything is written, so a failure leaves the look as it was.
Status set_on(Look& look, std::string_view key, std::string_view value) {
  if (key == "game_light") {
    const auto on = values::on_off(value);
    if (!on) return fail("on or off");
    look.game_light = *on;
    return {};
  }
  auto target = target_of(look, key);
  if (!target) return std::move(target).take_error();
  auto read = numbers(value, target->count);
  if (!read) return std::move(read).take_error();
  // Numbers out of range are pulled to the nearest limit, not refused: "3 99" for "lift.menu.text"
  // becomes 2 and 95, and "-1" for a glow becomes 0.
  for (std::size_t i = 0; i < target->count; ++i)
    target->first[i] = values::clamped((*read)[i], 0.0f, i == 0 ? target->high_first : target->high_rest);
  return {};
}

// Rows with fewer than five codes leave the rest as empty strings, which `area_of` has to skip.
struct MapArea {
  std::string_view area;
  std::array<std::string_view, 5> codes;
};

// The number after "map" does not decide the area: map4 codes are spread over central-town,
// hospital-other and town-other. Each code stands in one row only, as `area_of` stops at the first
// match; a code in no row has no area.
constexpr MapArea MAP_AREAS[] = {
    {"opening", {"map0_s00"}},
    {"old-town", {"map0_s01", "map0_s02", "map2_s00", "map2_s01"}},
    {"school", {"map1_s00", "map1_s01", "map1_s06"}},
    {"school-other", {"map1_s02", "map1_s03", "map1_s05"}},
    {"central-town", {"map2_s02", "map2_s04", "map4_s01"}},
    {"hospital", {"map3_s00", "map3_s01", "map3_s06"}},
    {"hospital-other", {"map3_s02", "map3_s03", "map3_s04", "map3_s05", "map4_s04"}},
    {"town-other", {"map4_s02", "map4_s03", "map4_s05"}},
    {"sewer", {"map5_s00"}},
    {"resort", {"map5_s01", "map5_s02", "map5_s03"}},
    {"resort-other", {"map6_s00", "map6_s01", "map6_s02"}},
    {"sewer-other", {"map6_s03"}},
    {"park", {"map6_s04"}},
    {"nowhere", {"map7_s00", "map7_s01", "map7_s02", "map7_s03"}},
};

// The pointer leads into `list` and holds only until the list is changed; null means that nothing
// was kept under the name, which `apply` takes as nothing to do.
const Pairs* pairs_of(const Named& list, std::string_view name) {
  for (const auto& [n, pairs] : list) {
    if (n == name) return &pairs;
  }
  return nullptr;
}

// Applies kept pairs to a look: 2D lifts are the screens' business here.
void apply(Look& look, const Pairs* pairs) {
  // Pairs are set in the order kept. One that does not parse changes nothing, and the pairs after
  // it are still applied.
  if (!pairs) return;
  for (const auto& [key, value] : *pairs) {
    if (key.starts_with("lift.")) continue;
    (void)look.set(key, value);
  }
}

// Bends x along (x + 1)^power - 1, which keeps 0 at 0 and, for powers below 1, lowers large values
// more than small ones: with power 0.5, 3 becomes 1 and 8 becomes 2.
float powered(float x, float power) {
  // Written as a negation so that NaN is returned unchanged too, along with zero and negative
  // values.
  if (!(x > 0.0f)) return x;
  // For a tiny x, x + 1 can round to 1 and the result to 0. The lower limit keeps a positive
  // number positive, so that something faint does not turn into something switched off.
  return std::max(std::pow(x + 1.0f, power) - 1.0f, std::min(x, 0x1p-23f));
}

// Applies one (key, value) of a profile: a named screen's lift, an area's or
// a map code's pair, or the base look's.
void take(ProfileLook& profile, std::string_view prefix, std::string_view key, std::string_view value) {
  constexpr std::string_view SCREEN = "screen.";
  if (key.starts_with(SCREEN)) {
    const std::string_view rest = key.substr(SCREEN.size());
    const auto dot = rest.find('.');
    // The name ends at the first dot and must not be empty. A key whose remaining part is not
    // exactly "picture" or "text" falls through to the checks below.
    if (dot != std::string_view::npos && dot > 0) {
      const std::string_view name = rest.substr(0, dot);
      const std::string_view part = rest.substr(dot + 1);
      if (part == "picture" || part == "text") {
        // Screen names are free text with no slot in `Look`, so the value is tried on a throwaway
        // look under a key of the same shape. A bad value is logged and not kept, which leaves an
        // earlier pair for that screen in force.
        Look scratch = blank_look();
        if (auto tried = scratch.set(fmt::format("lift.menu.{}", part), value); !tried) {
          log::line("settings", "{}{}={}: {}", prefix, key, value, tried.error());
        } else {
          // The text is kept as written, not the parsed numbers, so "off 0.7 50" still carries its
          // 0.7.
          keep(profile.screens, name, part, value);
        }
        return;
      }
    }
  }
  const auto dot = key.find('.');
  if (dot != std::string_view::npos) {
    const std::string_view name = key.substr(0, dot);
    // Only a map code or an area name before the first dot makes a pair local to a place. Other
    // keys, such as "glow.fire", go whole to the base look below.
    if (looks::is_map_code(name) || index_in(AREAS, name)) {
      // Tried only when `at` applies it.
      keep(profile.areas, name, key.substr(dot + 1), value);
      return;
    }
  }
  if (auto set = profile.look.set(key, value); !set) log::line("settings", "{}{}={}: {}", prefix, key, value, set.error());
}

}  // namespace

// Starts from the defaults, and a key that is absent or unreadable leaves its default in place.
// "on" is accepted as another word for "dark", and `keys` writes it back as "dark".
Hdr Hdr::from_settings(const settings::Settings& settings) {
  Hdr h;
  if (const auto mode = settings.get("hdr")) {
    if (*mode == "off") {
      h.mode = OFF;
    } else if (*mode == "dark" || *mode == "on") {
      h.mode = DARK;
    } else if (*mode == "lit") {
      h.mode = LIT;
    } else {
      settings::report_bad("hdr", *mode, "off, dark or lit", "off");
    }
  }
  if (const auto peak = settings.get("hdr_peak")) {
    if (const auto n = values::unsigned_32(*peak)) {
      // A number outside the range is moved to the nearest end without a message; only text that
      // is no number is logged. The clamp comes before the narrowing to 16 bits, so a large number
      // cannot wrap round to a small one.
      h.peak = static_cast<std::uint16_t>(values::clamped<std::uint32_t>(*n, PEAK_LOW, PEAK_HIGH));
    } else {
      log::line("settings", "hdr_peak={}: a number, {} to {}: {} kept", *peak, PEAK_LOW, PEAK_HIGH, PEAK_DEFAULT);
    }
  }
  return h;
}

Pairs Hdr::keys() const {
  static constexpr std::string_view MODES[] = {"off", "dark", "lit"};
  // The mode is used as an index, so the words must stay in the order of OFF, DARK and LIT. A
  // value beyond LIT is written as "off" instead of reading past the array.
  return {{"hdr", std::string(MODES[mode <= LIT ? mode : OFF])}, {"hdr_peak", fmt::format("{}", peak)}};
}

// A look whose first numbers for sources, text and lifts are 0, with middling values in the
// others; glows and bright surfaces keep what `Look` itself starts with.
Look blank_look() {
  Look look;
  for (auto& source : look.lit) source = {0.0f, 75.0f, 50.0f};
  look.text_in_play = {0.0f, 50.0f};
  for (auto& kind : look.lift) kind = {LiftPair{0.0f, 50.0f}, LiftPair{0.0f, 50.0f}};
  return look;
}

// Accepts "3.5 75 70", "on 3.5 75 70" and "off 3.5 75 70"; the first two mean the same. For
// `game_light` the word is the value itself, so it must not be stripped as a prefix.
Status Look::set(std::string_view key, std::string_view raw) {
  const std::string_view value = values::trim(raw);
  const auto blank = value.find_first_of(" \t");
  const std::string_view first = value.substr(0, blank);
  const std::string_view rest = blank == std::string_view::npos ? std::string_view() : values::trim(value.substr(blank));
  if (key != "game_light" && first == "on") return set_on(*this, key, rest);
  if (key != "game_light" && first == "off") {
    // The numbers are required and checked even when off: "off 0.7 50" stores 0 and 50, while
    // "off" alone is an error and changes nothing.
    if (auto set = set_on(*this, key, rest); !set) return set;
    // "off" keeps the other numbers and takes the first to 0.
    if (auto target = target_of(*this, key)) *target->first = 0.0f;
    return {};
  }
  return set_on(*this, key, value);
}

// An unknown kind gives 0, the same answer as a known kind whose glow is 0.
float Look::glow_of(std::string_view kind) const {
  const auto i = index_in(LIGHT_KINDS, kind);
  return i ? glow[*i] : 0.0f;
}

// Reads exactly `count` numbers parted by blanks. A word that is no number is reported before the
// count is looked at, so "a b" for three numbers says "not numbers" and "1 2" says "3 numbers".
Result<std::vector<float>> numbers(std::string_view text, std::size_t count) {
  std::vector<float> out;
  std::size_t at = 0;
  while (true) {
    at = text.find_first_not_of(" \t\r\n", at);
    if (at == std::string_view::npos) break;
    const auto end = std::min(text.find_first_of(" \t\r\n", at), text.size());
    const auto number = values::f32(text.substr(at, end - at));
    if (!number) return fail("not numbers");
    out.push_back(*number);
    at = end;
  }
  // Nothing at all is no number either.
  if (out.empty()) return fail("not numbers");
  if (out.size() != count) return fail("{} numbers", count);
  // Infinity and NaN are refused here, so the clamping in `set_on` deals with finite numbers only.
  for (const float f : out) {
    if (!std::isfinite(f)) return fail("{} numbers", count);
  }
  return out;
}

// Holds one entry per name and one pair per key, the latest value winning. `key` and `value` must
// not be views into the entry's own pairs, because the old pair is erased before they are copied.
void keep(Named& list, std::string_view name, std::string_view key, std::string_view value) {
  auto entry = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.first == name; });
  if (entry == list.end()) {
    list.emplace_back(std::string(name), Pairs{});
    // Adding an entry may move the whole list in memory, so the iterator is taken again.
    entry = list.end() - 1;
  }
  auto& pairs = entry->second;
  std::erase_if(pairs, [&](const auto& pair) { return pair.first == key; });
  pairs.emplace_back(std::string(key), std::string(value));
}

std::string_view area_of(std::string_view map_code) {
  for (const auto& a : MAP_AREAS) {
    for (const auto code : a.codes) {
      // Without the check for empty codes, an empty `map_code` would match the unused places of
      // the first row and be reported as "opening".
      if (!code.empty() && code == map_code) return a.area;
    }
  }
  return {};
}

// Gives the exponent for which (x + 1)^power - 1 takes 15 to (room - 1) * peak / 1600. With room 7
// and peak 800, q is 1 + 6 * 0.5 = 4, and log 4 / log 16 gives 0.5.
float power_of(float room, std::uint16_t peak) {
  // No room above 1, or a NaN, gives 1, which leaves values unbent.
  if (!(room > 1.0f)) return 1.0f;
  const float q = 1.0f + (room - 1.0f) * static_cast<float>(peak) / 1600.0f;
  // From 16 upwards the exponent would be 1 or more and would raise values, so 1 is returned
  // instead; a NaN ends here as well.
  if (!(q < 16.0f)) return 1.0f;
  return std::log(q) / std::log(16.0f);
}

// The built-in pairs go first so that the player's replace them key by key. A base or screen value
// that does not parse is logged and the built-in one stays.
ProfileLook ProfileLook::from_settings(const settings::Settings& settings, std::string_view name) {
  ProfileLook profile;
  const std::string prefix = fmt::format("hdr.{}.", name);
  for (const auto& [key, value] : built_in()) take(profile, prefix, key, value);
  for (const auto& [key, value] : settings.under(prefix))
    take(profile, prefix, std::string_view(key).substr(prefix.size()), value);
  return profile;
}

// The map's own pairs come after its area's and win over them. On map6_s04, "lit.place" is built
// in as "4 75 50" in place of the base "2 60 100"; keys without a local pair keep the base value.
Look ProfileLook::at(std::string_view map_code) const {
  Look out = look;
  if (const auto area = area_of(map_code); !area.empty()) apply(out, pairs_of(areas, area));
  apply(out, pairs_of(areas, map_code));
  // Comes last, so that numbers from areas and maps are bent as well. Only the first number of
  // each group changes; the second and third stay as set.
  if (power != 1.0f) {
    for (auto& g : out.glow) g = powered(g, power);
    out.bright_surfaces = powered(out.bright_surfaces, power);
    for (auto& source : out.lit) source[0] = powered(source[0], power);
    out.text_in_play[0] = powered(out.text_in_play[0], power);
    for (auto& kind : out.lift) {
      for (auto& pair : kind) pair[0] = powered(pair[0], power);
    }
  }
  return out;
}

// Both profiles start from the same built-in pairs and differ only by the settings under
// "hdr.dark." and "hdr.lit.". They are placed by position, so their order here must match the
// members of `Looks`.
Looks Looks::from_settings(const settings::Settings& settings) {
  return {ProfileLook::from_settings(settings, "dark"), ProfileLook::from_settings(settings, "lit")};
}

// Keys are written as in the settings, without the "hdr.{name}." prefix, and pass through the same
// checks in `take`. The list is made once, on first use, and its views point at string literals,
// so the reference and the views last as long as the program.
const std::vector<std::pair<std::string_view, std::string_view>>& built_in() {
  static const std::vector<std::pair<std::string_view, std::string_view>> pairs = {
      {"game_light", "on"},
      {"glow.flashlight", "3"},
      {"glow.fire", "4"},
      {"glow.gunfire", "6.5"},
      {"glow.lighter", "5.5"},
      {"glow.arclance", "8"},
      {"glow.tv-room-flashlight", "2.5"},
      {"glow.tv-screens", "5"},
      {"glow.tv-light", "2.5"},
      {"glow.boiler-glow", "5.5"},
      {"glow.boiler-lamps", "6"},
      {"glow.quorvex", "2"},
      {"glow.carousel", "4.5"},
      {"glow.lighthouse-floor", "1"},
      {"glow.resort-floor", "2.5"},
      {"glow.ufo-light", "1"},
      {"glow.lock", "1"},
      {"glow.sewer-key", "2.5"},
      {"glow.nowhere-glow", "1.5"},
      {"glow.boss-sparks", "3.5"},
      {"glow.boss-halo", "1"},
      {"glow.smoke", "4.8"},
      {"bright_surfaces", "4"},
      {"lit.flashlight", "3.5 75 70"},
      {"lit.lighter", "5 60 70"},
      {"lit.place", "2 60 100"},
      {"lit.gunfire-flash", "4.5 75 75"},
      {"lit.daylight", "1.5 75 50"},
      {"lit.tv-room-flashlight", "1.5 60 35"},
      {"text_in_play", "0.6 50"},
      {"lift.menu.picture", "2 0"},
      {"lift.menu.text", "0.7 50"},
      {"lift.close-up.picture", "2 0"},
      {"lift.close-up.text", "0.7 50"},
      {"lift.item.picture", "0 50"},
      {"lift.item.text", "0 50"},
      {"lift.map.picture", "0 50"},
      {"lift.map.text", "0 50"},
      {"lift.movie.picture", "1 50"},
      {"lift.movie.text", "0 50"},
      {"lift.logo.picture", "0 50"},
      {"lift.logo.text", "0 50"},
      {"resort.lit.place", "4.5 75 100"},
      {"map4_s01.lit.place", "3 55 100"},
      {"map4_s02.lit.flashlight", "2.75 45 55"},
      {"map4_s02.lit.tv-room-flashlight", "2.75 45 55"},
      {"map4_s03.lit.tv-room-flashlight", "1.5 20 35"},
      {"map6_s02.lit.place", "1.75 55 100"},
      {"map6_s03.lit.flashlight", "1.5 60 65"},
      {"map6_s03.lit.tv-room-flashlight", "1.5 60 65"},
      {"map6_s04.bright_surfaces", "off 0"},
      {"map6_s04.lit.flashlight", "1.5 100 65"},
      {"map6_s04.lit.place", "4 75 50"},
      {"map6_s04.lit.tv-room-flashlight", "1.25 60 65"},
      {"map7_s03.glow.boss-halo", "off 0.5"},
      {"map7_s03.lit.place", "0.5 70 100"},
      {"screen.items.picture", "0.95 0"},
      {"screen.title.picture", "1 0"},
      {"screen.options.picture", "1.25 0"},
      {"screen.options-controller.picture", "1 0"},
      {"screen.save.picture", "1 0"},
      {"screen.CLOCK.picture", "1.8 0"},
      {"screen.PAPER1.picture", "1.2 15"},
      {"screen.USCBOOK.picture", "2 0"},
      {"screen.GOLD1.picture", "2 0"},
      {"screen.GOLD1.text", "off 0.5 50"},
      {"screen.LIBRBOOK.picture", "0.65 0"},
      {"screen.LIBRBOOK.text", "off 0.5 50"},
      {"screen.SKETCHBK.picture", "2 0"},
      {"screen.STKENNEL.text", "off 0.7 50"},
      {"screen.DORPANEL.picture", "0.5 0"},
      {"screen.RECEPPIC.picture", "2 0"},
      {"screen.PAPER2.text", "off 0.5 50"},
      {"screen.PIANO1.picture", "0.6 0"},
      {"screen.LMONSTER.text", "off 0 50"},
      {"screen.PLCSMEMO.text", "off 0.7 50"},
      {"screen.PLCSBORD.text", "off 0.7 50"},
      {"screen.NEWSP1.picture", "2 0"},
      {"screen.SHATVIAL.picture", "2 0"},
      {"screen.PLATECLR.picture", "0.5 0"},
      {"screen.PLATECLR.text", "0.5 50"},
      {"screen.DIARYMTL.picture", "0.95 0"},
      {"screen.DIARYMTL.text", "off 0.5 50"},
      {"screen.CLOCKKEY.picture", "0.9 0"},
      {"screen.ABUSEDSK.text", "off 0.7 50"},
      {"screen.options-extra.picture", "1.25 0"},
      {"screen.PAPER3.text", "off 0.7 50"},
      {"screen.GOLD2.text", "off 0.7 50"},
      {"screen.SILVER2.text", "off 0.7 50"},
      {"screen.SILVER1.text", "off 0.7 50"},
      {"screen.PIANO2.picture", "1.6 0"},
      {"screen.SCORE.text", "off 0.7 50"},
      {"screen.CLOCKATQ.picture", "1 0"},
      {"screen.ELEVAT_4.picture", "0.6 0"},
      {"screen.ELCWIRE0.picture", "1.15 0"},
      {"screen.LITHGR_2.picture", "1.6 0"},
      {"screen.BRINNE.text", "off 0.7 50"},
      {"screen.DIARYINR.text", "off 0.7 50"},
      {"screen.PICT_INR.text", "off 0.7 50"},
      {"screen.MEMO_INR.picture", "1.2 0"},
      {"screen.MEMO_INR.text", "off 0.7 50"},
      {"screen.NEWSP2.text", "off 0.7 50"},
      {"screen.UFO4.picture", "1.35 0"},
      {"screen.UFO2.picture", "1.05 0"},
      {"screen.LITHGRPH.picture", "1.25 0"},
      {"screen.LITHGR_3.picture", "1.3 0"},
      {"screen.LITHGR_3.text", "off 0.7 50"},
      {"screen.ALERTDOR.picture", "1.45 0"},
      {"screen.TEYDIARY.text", "off 0.7 50"},
      {"screen.HS_7.picture", "1.45 0"},
      {"screen.HS_0.picture", "1.55 0"},
      {"screen.HS_1.picture", "1.45 0"},
      {"screen.HS_PANEL.picture", "1.4 0"},
      {"screen.HS_3.picture", "1.45 0"},
      {"screen.3X3HINT1.picture", "2 0"},
      {"screen.3X3PICT1.text", "off 0.7 50"},
      {"screen.NEWSP3.text", "off 0.7 50"},
      {"screen.PLANTBK.text", "off 0.7 50"},
      {"screen.3X3DOR.picture", "1.1 0"},
      {"screen.CHAINRF1.picture", "1.1 0"},
      {"screen.CHAINRF2.picture", "1.1 0"},
      {"screen.LASTDOOR.picture", "1.5 0"},
      {"screen.LASTDOOR.text", "off 0.7 50"},
      {"screen.HS_6.picture", "1.45 0"},
      {"screen.HS_9.picture", "1.45 0"},
      {"screen.HS_10.picture", "1.45 0"},
      {"screen.ELCWIRE1.picture", "1.45 0"},
      {"screen.results.picture", "0.95 0"},
  };
  return pairs;
}

}  // namespace engine::hdr
