/*
 * Steers the camera round the merry-go-round during the fight, loads the player's animations for
 * it, and puts the player and the first character slot on the cutscene track. The camera runs on
 * two angles kept in the place's State, one for where it stands on a circle about the ride's
 * centre and one for where it looks. Each is eased toward a fresh aim every call, so a cut has to
 * reset both speeds. Angles count 4096 to a turn.
 */
#include "game/src/maps/places/map6_s04_fight.hpp"

#include <algorithm>
#include <cstdlib>

#include "game/src/anim/cutscene.hpp"
#include "game/src/chars/tables.hpp"
#include "game/src/maps/places/map6_s04_rides.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map6_s04::fight {
namespace {

using maths::wrap_angle;

// A speed pushed toward the sign of the gap `d` by `push`, held to ±most and
// to `per` times the gap, so that it never carries past its aim.
std::int32_t eased(std::int32_t speed, std::int32_t d, std::int32_t push, std::int32_t most, std::int32_t per) {
  speed = std::clamp(d >= 0 ? speed + push : speed - push, -most, most);
  // The cap applies only to a speed already heading for the aim. One running the other way is not
  // cut here: it is worn down by `push` call by call. At a gap of 0 a positive speed stops at
  // once.
  const std::int32_t room = per * std::abs(d);
  return d >= 0 ? std::min(speed, room) : std::max(speed, -room);
}

// Reads four little-endian 16-bit values; the cast restores the sign, so bytes FF FF give -1.
records::maps::SpecialAnim special_of(const std::array<std::uint8_t, 8>& b) {
  const auto half = [&](std::size_t i) { return static_cast<std::int16_t>(b[i] | (b[i + 1] << 8)); };
  return {half(0), half(2), half(4), half(6)};
}

// Place `at` of a list: overwritten when the list holds it, else appended.
template <typename T>
void put(std::vector<T>& list, std::size_t at, const T& value) {
  // Only an `at` up to the list's size lands where asked: with 5 entries, 5 appends in place, but
  // 8 would also land at 5. Callers must therefore fill in rising order from an index the list
  // already reaches.
  if (at < list.size()) {
    list[at] = value;
  } else {
    list.push_back(value);
  }
}

}  // namespace

// A heading outside the window goes to the same edge whichever side it left by. With `own` 0 and
// `leading`, 500 is kept but 600 becomes 2560, which is -1536 round the circle. The result may
// pass 4095; callers wrap it.
std::int32_t heading_in_window(std::int32_t k, std::int32_t own, bool leading) {
  const std::int32_t delta = wrap_angle(k - own);
  if (leading) return delta >= -1536 && delta <= 511 ? k : own + 2560;
  return delta >= -512 && delta <= 1536 ? k : own + 1536;
}

void fight_camera(world::World& world, std::int32_t cut) {
  State& s = st(world);
  const maths::Sines sine = world.data->tables.sine;
  const auto sin = [&](std::int32_t a) { return maths::sin(sine, a); };
  const auto cos = [&](std::int32_t a) { return maths::cos(sine, a); };
  auto& camera = world.camera;
  const std::int32_t dt = world.clock.delta_time;
  const std::int32_t x = world.corve.x, z = world.corve.z;
  const std::int32_t dx = maths::sub(x, rides::RIDE_X), dz = maths::sub(z, rides::RIDE_Z);
  const std::int32_t bearing = maths::atan2(dx, dz);
  const std::int32_t g = world.corve.heading();
  const bool reversed = world.options.view_reversed;
  const bool behind = reversed != ((camera.flags & camera::VIEW_HELD) != 0);
  // Taken from the angle of the previous call, before it is moved below, so the camera stays on
  // the side of the player it already holds.
  const bool leading = wrap_angle(s.camera_angle - bearing) > 0;

  // The camera's angle about the centre: a little off the player's bearing,
  // on its own side.
  std::int32_t aim = 0;
  if (behind) {
    aim = bearing + ((-113 * sin(g - bearing)) >> 12);
  } else {
    const std::int32_t side = cut == 1 || leading ? 426 : -426;
    aim = bearing + (sin(g - bearing) >> 4) + side;
  }
  if (cut == 1) {
    s.camera_turn = 0;
    s.camera_angle = static_cast<std::uint16_t>(aim);
  } else {
    const std::int32_t d = wrap_angle(aim - s.camera_angle);
    // A gap of 100 caps the turn at 500, which at a delta of 136 moves the angle by 16.
    s.camera_turn = static_cast<std::int16_t>(eased(s.camera_turn, d, dt >> 1, MOST_TURN, 5));
    s.camera_angle = static_cast<std::uint16_t>(s.camera_angle + ((s.camera_turn * dt) >> 12));
  }
  const std::int32_t camx = rides::RIDE_X + ((sin(s.camera_angle) * CAMERA_RADIUS) >> 12);
  const std::int32_t camz = rides::RIDE_Z + ((cos(s.camera_angle) * CAMERA_RADIUS) >> 12);

  // Its heading: behind the player it looks 8 units ahead of him; else at a
  // point by the player's side, kept inside a window round its own bearing.
  std::int32_t heading = 0;
  if (behind) {
    // On a cut the eye still stands at its old place, so the new one is used instead.
    const std::int32_t rx = cut == 1 ? camx : camera.eye[0], rz = cut == 1 ? camz : camera.eye[2];
    heading = maths::atan2(maths::add(maths::sub(x, rx), 8 * sin(g)), maths::add(maths::sub(z, rz), 8 * cos(g)));
  } else {
    // The point lies on the player's side of the centre, from 1.4 units nearer to it than he is
    // when he faces inward to 0.6 farther when he faces outward, and swings up to 284 toward the
    // side he faces.
    const std::int32_t reach = maths::add(cos(g - bearing) - 1638, maths::flat_length(dx, dz));
    const std::int32_t j = (sin(g - bearing) * 284) >> 12;
    const std::int32_t o = maths::q12(reach, sin(bearing + j)), p = maths::q12(reach, cos(bearing + j));
    const std::int32_t cx = camx - rides::RIDE_X, cz = camz - rides::RIDE_Z;
    const std::int32_t k = maths::atan2(maths::sub(o, cx), maths::sub(p, cz));
    heading = heading_in_window(k, maths::atan2(cx, cz), leading);
  }
  if (cut == 1) {
    s.camera_heading_turn = 0;
    s.camera_heading = static_cast<std::uint16_t>(heading);
  } else {
    const std::int32_t d = wrap_angle(heading - s.camera_heading);
    s.camera_heading_turn = static_cast<std::int16_t>(eased(s.camera_heading_turn, d, 2 * dt, MOST_HEADING_TURN, 8));
    s.camera_heading = static_cast<std::uint16_t>(s.camera_heading + ((s.camera_heading_turn * dt) >> 12));
  }
  // It looks down at 20 degrees over 3 units.
  const std::int32_t drop = maths::div(maths::mul(maths::sine_entry(sine, 3869), -12288), maths::sine_entry(sine, 797));
  // 797 is 3869 plus a quarter turn, so the drop is a sine over its cosine times 3 units, about
  // 1.09 units.
  const Point look{camx + 3 * sin(s.camera_heading), CAMERA_Y + drop, camz + 3 * cos(s.camera_heading)};

  // The angles above are eased even when his own eyes are used, so the fight view resumes from a
  // current position.
  if (!behind || !world.options.self_view) {
    camera.goal = {camx, CAMERA_Y, camz};
    camera.look = look;
    camera.flags = (camera.flags & ~camera::PLAIN_FOLLOW) | 0xFu;
    camera_moves_from_own(world);
    if (cut == 0) {
      camera.cut_key.tag = 3;
      camera.cut_key.name = "the Vessa fight";
    } else {
      camera.cut_key.tag = -1;
      camera.force_cut = 1;
    }
    return;
  }
  // The player looks from his own eyes: the camera is given back.
  camera.flags &= ~0x3u;
  const std::uint32_t view = camera.flags & 0x600u;
  if ((view == 0x400u && reversed) || (view == 0x200u && !reversed)) {
    camera.flags |= 0x1Cu;
    camera.force_cut = 1;
    camera.cut_key.tag = -1;
  }
  camera.projection = static_cast<std::int16_t>(camera.normal);
}

void add_fight_animations(world::World& world) {
  corve::Corve& c = world.corve;
  const records::maps::Map* record = world.data->map(world.map.name);
  if (record != nullptr) {
    if (const auto table = record->anim_table("corve_fight"); table && *table < record->anim_tables.size()) {
      auto& rows = c.status_rows[2];  // the map's own rows, statuses 76 up
      const auto& source = record->anim_tables[*table];
      for (std::size_t i = 0; i < source.size(); ++i) put(rows, FIGHT_ROWS_FROM + i, chars::tables::status_row(source[i]));
    }
  }
  std::vector<records::maps::SpecialAnim> list;
  if (record != nullptr) list = record->corve_special_anims;
  // The list is a copy of the map's, so the record stays untouched and a second call builds the
  // same table again.
  for (std::size_t i = 0; i < FIGHT_SPECIALS.size(); ++i) put(list, FIGHT_SPECIALS_FROM + i, special_of(FIGHT_SPECIALS[i]));
  c.special_table = std::move(list);
}

void corve_and_vessa_on_track(world::World& world) {
  const State& s = st(world);
  const std::int32_t t = s.track_time;
  place_corve(world, t);
  anim::cutscene::CharacterAt at;
  if (s.track) {
    // Without a track or this character, `at` keeps its defaults, and those are still written to
    // the slot below.
    if (const auto* vessa = s.track->character("MKQ")) at = anim::cutscene::character_at(*s.track, *vessa, t);
  }
  if (world.chars.slots.empty()) return;
  chars::Character& first = world.chars.slots[0];
  first.position = at.position;
  first.rotation = at.rotation;
}

}  // namespace game::maps::places::map6_s04::fight
