/*
 * Fills the player's weapon data from the tables for whatever weapon is held. A fixed entry per
 * weapon gives the starting indexes, from which the info, keyframe ranges, status rows and aim
 * height are copied on each call. The sound bank and keyframe set are requested only when the
 * weapon's kind changes. The held weapon number must be set before equip runs.
 */
#include "game/src/corve/weapon.hpp"

#include "game/src/corve.hpp"
#include "game/src/corve/anims.hpp"
#include "game/src/corve/sounds.hpp"
#include "game/src/world.hpp"

namespace game::corve::weapon {

namespace {

// The three small indexes are starting points in the shared tables: weapon 32 uses info 6,
// animation rows 78 to 97 and keyframe ranges from 39 on.
struct Entry {
  std::uint8_t weapon, kind;
  std::uint8_t info, first_anim, first_keyframe;
  std::int32_t keyframe_record;
  std::int16_t aim_height;
  std::uint32_t bank;
};

constexpr Entry TABLE[] = {
    {0, 0, 1, 30, 15, 107, -4144, 164},  {1, 1, 2, 20, 10, 106, -3776, 164},  {2, 2, 5, 64, 32, 113, -4832, 163},
    {4, 3, 2, 10, 5, 106, -3776, 164},   {5, 4, 4, 50, 25, 112, -3728, 169},  {6, 5, 10, 40, 20, 114, -3872, 164},
    {7, 6, 3, 0, 0, 105, -4048, 164},    {32, 7, 6, 78, 39, 108, -5632, 166}, {33, 8, 7, 96, 48, 109, -4480, 167},
    {34, 9, 8, 114, 57, 110, -5632, 168}, {35, 10, 9, 132, 66, 111, -5648, 165},
};

const Entry* entry_of(std::int32_t w) {
  for (const auto& e : TABLE) {
    if (e.weapon == w) return &e;
  }
  return nullptr;
}

// The middle status list's rows count 20; a row past the table is absent.
constexpr std::size_t WEAPON_ROWS = 20;
constexpr std::uint32_t ABSENT = 2;

}  // namespace

void equip(world::World& world, sounds::Sinks& sinks, engine::loads::Loads& loads) {
  auto& c = world.corve;
  const auto& t = world.data->tables3d;
  c.target.present = 0;
  const std::uint8_t w = held_weapon(world);
  if (w == 255) {
    // Only the info is reset. The kind and rows stay, so taking up the same weapon again asks for
    // no new load.
    c.weapon.info = t.weapon_infos.empty() ? records::tables3d::WeaponInfo{} : t.weapon_infos[0];
    return;
  }
  const Entry* e = entry_of(w);
  if (!e) return;
  c.weapon.info = e->info < t.weapon_infos.size() ? t.weapon_infos[e->info] : records::tables3d::WeaponInfo{};
  for (std::size_t i = 0; i < c.weapon.keyframes.size(); ++i) {
    const std::size_t k = e->first_keyframe + i;
    c.weapon.keyframes[i] = k < t.weapon_keyframes.size() ? t.weapon_keyframes[k] : records::tables3d::WeaponKeyframes{};
  }
  auto& rows = c.status_rows[1];
  rows.assign(WEAPON_ROWS, StatusRow{});
  for (std::size_t i = 0; i < WEAPON_ROWS; ++i) {
    const std::size_t k = e->first_anim + i;
    if (k >= t.weapon_anims.size()) {
      // This mark makes row_of answer null for the row, so callers must handle a missing one.
      rows[i].variable = ABSENT;
      continue;
    }
    const auto& a = t.weapon_anims[k];
    rows[i] = StatusRow{a.variable ? 1u : 0u, a.duration, a.start_keyframe, a.end_keyframe,
                        static_cast<std::uint8_t>(a.playback == 1 || a.playback == 2 ? a.playback : 0), a.status,
                        a.link_status};
  }
  c.aim.aim_height = e->aim_height;
  if (c.weapon.kind == e->kind) return;
  c.weapon.kind = e->kind;
  sinks.request(e->bank);
  c.weapon_keyframes.chosen = 1;
  c.weapon_keyframes.chosen_for = static_cast<std::uint32_t>(e->keyframe_record);
  anims::ask_keyframes(world, loads, e->keyframe_record, true);
}

void load_weapon_sounds(world::World&, sounds::Sinks& sinks, std::int32_t w) {
  if (const Entry* e = entry_of(w)) sinks.request(e->bank);
}

}  // namespace game::corve::weapon
