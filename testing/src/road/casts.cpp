// The character kinds' files: a figure model, a skeletal animation and a
// picture for each kind a place runs, and the player's, at the rows the 3D
// tables name.
#include <fmt/format.h>

#include "convert/tests/file_bytes.hpp"
#include "testing/src/road/content.hpp"
#include "testing/src/road/roster.hpp"

namespace testing::road {
namespace {

// The character table's length: every kind a place runs has its entry.
constexpr std::size_t KINDS = 45;
// Keyframes of every figure's animation: past the last keyframe a
// creature's statuses play.
constexpr std::uint32_t KEYFRAMES = 720;

// The bones of a kind's figure: the player's 18, and more where a kind's
// code turns bones past them.
std::uint32_t bones_of(std::size_t kind) { return kind == 15 ? 31 : 18; }

}  // namespace

std::string_view table_name(std::uint8_t routine) {
  static constexpr std::string_view NAMES[] = {
      "air_skrell", "varrow",      "larval_dimmet",      "dimmet",  "hanged_noosel",  "mirlet",        "hollek",
      "gorvane",    "hovrak",      "wirenan",            "wirelath", "tendrak",       "sanguel",       "vexarch",
      "monster_vessa", "locker_dead_body", "vessa",      "wyndra",  "cat",            "quarra",        "teyl",
      "bloody_teyl", "brinne",     "ghost_child_brinne", "broodel", "bloody_broodel", "drossler",      "quorvex",
      "little_vexarch", "ghost_doctor", "parasite"};
  return routine < std::size(NAMES) ? NAMES[routine] : std::string_view{};
}

void casts(Content& c) {
  auto& characters = c.d.tables3d.characters;
  characters.assign(KINDS, {});
  // The player: rows the tests know.
  c.at(HERO_ANIM, file_of("CHARA/HERO.ANM", figure_anim(18, KEYFRAMES)));
  c.at(HERO_MODELS, file_of("CHARA/HERO.PLM", figure_library(18, "HERO")));
  c.models["CHARA/HERO.PLM"] = 18;
  c.at(HERO_PICTURE, file_of("CHARA/HERO.TIM", picture(16, 16, 0x2D6B)));
  characters[1].animation_file = HERO_ANIM;
  characters[1].model_file = HERO_MODELS;
  characters[1].texture_file = HERO_PICTURE;
  // A second model library the tests know, for a kind no place runs.
  {
    convert::bytes::LibraryDesc lamp = convert::bytes::one_triangle();
    lamp.models[0].name = "LAMP";
    c.at(LAMP_MODELS, file_of("CHARA/LAMP.PLM", convert::bytes::lay_library(lamp).bytes.b));
    c.models["CHARA/LAMP.PLM"] = lamp.models.size();
    characters[44].model_file = LAMP_MODELS;
  }
  // The player's keyframe sets: of the places (60 + map, and 55 to 57 of
  // the scenes that ask their own) and of the weapons (105 to 114).
  for (std::uint32_t row : {55u, 56u, 57u}) c.at(row, file_of(fmt::format("ANIM/HB_M{:03}.ANM", row), player_keyframes(300)));
  for (std::uint32_t m = 0; m < 45; ++m) c.at(60 + m, file_of(fmt::format("ANIM/HB_M{:03}.ANM", 60 + m), player_keyframes(300)));
  for (std::uint32_t w = 0; w < 10; ++w) c.at(105 + w, file_of(fmt::format("ANIM/HB_WEP{}.ANM", w), player_keyframes(60)));
  // Every kind a place runs, by the road's own table of the places.
  std::vector<bool> run(KINDS, false);
  for (const roster::Place& place : roster::all()) {
    for (const roster::Character& ch : place.characters) {
      if (ch.kind < KINDS) run[ch.kind] = true;
    }
  }
  // And the cast the last place's scenes bring in themselves: Vessa, the
  // Vexarch, Quarra, Brinne, the Broodel and its bloody form, Drossler, the
  // little Vexarch.
  for (std::size_t kind : {22, 27, 31, 34, 36, 37, 39, 41}) run[kind] = true;
  // The animations those scenes play on Vessa (27), the bloody Broodel (39)
  // and Drossler (37) from rows of their own.
  for (const auto& [row, kind] : {std::pair<std::uint32_t, std::size_t>{156, 27}, {129, 39}, {21, 37}}) {
    c.at(row, file_of(fmt::format("CHARA/S{:02}.ANM", kind), figure_anim(bones_of(kind), KEYFRAMES)));
  }
  for (std::size_t kind = 0; kind < KINDS; ++kind) {
    if (!run[kind] || kind == 1) continue;
    const std::string stem = fmt::format("C{:02}", kind);
    // Grey, a level a kind: no character shows a hue of the places' codes.
    const auto level = static_cast<std::uint16_t>(8 + kind % 16);
    const auto colour = static_cast<std::uint16_t>(level | level << 5 | level << 10);
    characters[kind].animation_file =
        static_cast<std::int16_t>(c.add(file_of("CHARA/" + stem + ".ANM", figure_anim(bones_of(kind), KEYFRAMES))));
    characters[kind].model_file =
        static_cast<std::int16_t>(c.add(file_of("CHARA/" + stem + ".PLM", figure_library(bones_of(kind), stem))));
    c.models["CHARA/" + stem + ".PLM"] = bones_of(kind);
    characters[kind].texture_file = static_cast<std::int16_t>(c.add(file_of("CHARA/" + stem + ".TIM", picture(16, 16, colour))));
  }
}

}  // namespace testing::road
