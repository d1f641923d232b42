/*
 * Plays the closing scenes of the last place from cutscene tracks and hands the game over to the
 * credits and the cleared game's statistics. Asked tracks move from the loader into
 * `world.fight.tracks`; the one named by `track_name`, read at `track_time`, gives the player, the
 * switched-on slots, the camera and the light their places. Positions it leaves in `world.fight`
 * are then used to draw the place objects. `event` picks a scene by script number, and the credits
 * scripts keep their progress between calls in `world.steps[5]`.
 */
#include "game/src/maps/places/map7_s03_endings.hpp"

#include <algorithm>
#include <source_location>

#include "game/src/corve/anims.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/closing.hpp"
#include "game/src/maps/places/map7_s03.hpp"
#include "game/src/maps/places/map7_s03_before_fight.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/maps/shared.hpp"
#include "game/src/screens/credits.hpp"
#include "game/src/sound/requests/changes.hpp"
#include "game/src/states.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map7_s03::endings {
namespace {

using records::anims::Cutscene;

bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }

std::int32_t& event_step(world::World& world) { return world.steps[5]; }

// "BIN" alone or followed by a zero byte; a fourth letter is another name.
bool is_bin(const records::anims::CharacterTrack& c) {
  const auto& n = c.name;
  return n.size() >= 3 && n[0] == 'B' && n[1] == 'I' && n[2] == 'N' && (n.size() == 3 || n[3] == 0);
}

// The first character whose name begins with `prefix`.
const records::anims::CharacterTrack* beginning(const Cutscene& track, std::string_view prefix) {
  for (const auto& c : track.characters) {
    if (c.name.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), c.name.begin())) return &c;
  }
  return nullptr;
}

// A name the track lacks or a slot past the end changes nothing, so a switch may be on before its
// slot exists.
void place_slot(world::World& world, const Cutscene& track, std::string_view name, std::size_t slot,
                std::int32_t t) {
  const auto* c = track.character(name);
  if (!c || slot >= world.chars.slots.size()) return;
  const auto at = anim::cutscene::character_at(track, *c, t);
  world.chars.slots[slot].position = at.position;
  world.chars.slots[slot].rotation = at.rotation;
}

// The player frozen for a scene, his scene and pose bytes cleared.
void freeze_for_credits(world::World& world) { corve::scripts::freeze(world); }

}  // namespace

// The weapon code is read before `held.weapon` becomes -1, because the put-aside copy is made from
// it. Code 23 is kept as 3 and code 40 as 40. A held -1 stays -1 after the modulo and lands in the
// unsigned byte as 255, so a second call before the weapon is given back replaces the kept code.
void freeze_for_scene(world::World& world) {
  corve::scripts::freeze(world);
  const std::int8_t w = world.held.weapon;
  const std::int8_t reduced = w <= 31 ? static_cast<std::int8_t>(w % 10) : w;
  world.corve.put_aside_weapon = static_cast<std::uint8_t>(reduced);
  world.held.weapon = -1;
  world.events.border_status = 20;
  world.play_flags.set(flag_words::play::BORDERS_KEEP_CAMERA);
  corve::anims::swap_meshes(world.chars.models, world.chars.models.size(), 17);
}

// An entry is taken once: `asked` is cleared whether or not a cutscene came out, so a dropped one
// is not tried again here.
void take_tracks(world::World& world, engine::loads::Loads& loads) {
  for (AskedTrack& t : world.fight.tracks) {
    if (t.track || !t.asked || !loads.is_done(t.asked->load)) continue;
    t.track = loads.take<Cutscene>(t.asked->load);
    t.asked.reset();
  }
}

// The pointer leads into `world.fight.tracks` and lasts only as long as that entry's track. The
// first entry of the name decides, so none can also mean that its track has not arrived yet.
const Cutscene* track_of(const world::World& world, std::string_view name) {
  for (const AskedTrack& t : world.fight.tracks) {
    if (t.name == name) return t.track ? &*t.track : nullptr;
  }
  return nullptr;
}

void cutscene_tracks(world::World& world, engine::loads::Loads& loads) {
  take_tracks(world, loads);
  LastFight& f = world.fight;
  // A negative time turns the placing off. Otherwise 4096 make one track frame: frame 59 is
  // 241664.
  if (f.track_time < 0) return;
  const Cutscene* track = track_of(world, f.track_name);
  if (!track) return;
  const std::int32_t t = f.track_time;
  // The player and the two objects go by the lowest bit, the cast below by any value but 0: a
  // switch of 2 places VESSA but not BIN.
  const auto on = [&](Switch s) { return (f.scene_flags[s] & 1) != 0; };
  if (on(HERO)) {
    if (const auto* c = beginning(*track, "HERO")) {
      const auto at = anim::cutscene::character_at(*track, *c, t);
      world.corve.x = at.position[0];
      world.corve.y = at.position[1];
      world.corve.z = at.position[2];
      world.corve.angles = at.rotation;
    }
  }
  // The table and NAMES share one index, so they must be changed together. LITL uses VESSA's slot
  // 0 and BOS uses BRNIA's slot 2; with both of a pair on, the later entry wins.
  constexpr std::pair<Switch, std::size_t> CAST[] = {{VESSA, 0}, {QUARA, 1}, {BRNIA, 2}, {DRO, 3},
                                                     {OSK, 4},   {USK, 5},   {LITL, 0},  {BOS, 2}};
  constexpr std::string_view NAMES[] = {"VESSA", "QUARA", "BRNIA", "DRO", "OSK", "USK", "LITL", "BOS"};
  for (std::size_t i = 0; i < std::size(CAST); ++i) {
    if (f.scene_flags[CAST[i].first] != 0) place_slot(world, *track, NAMES[i], CAST[i].second, t);
  }
  if (on(BIN)) {
    const auto it = std::find_if(track->characters.begin(), track->characters.end(), is_bin);
    if (it != track->characters.end()) {
      const auto at = anim::cutscene::character_at(*track, *it, t);
      f.track_point = at.position;
      f.bin_angles = at.rotation;
    }
  }
  if (on(BABY)) {
    if (const auto* c = beginning(*track, "BABY")) {
      const auto at = anim::cutscene::character_at(*track, *c, t);
      f.track_point2 = at.position;
      f.baby_angles = at.rotation;
    }
  }
  shared::camera_along(world, *track, t);
  if (beginning(*track, "LIGH") && beginning(*track, "L_IN")) {
    script::light_on_track(world, std::optional<Cutscene>(*track), t);
  }
}

void update_world_objects(world::World& world, StepIo& io) {
  take_tracks(world, io.loads);
  LastFight& f = world.fight;
  const std::int32_t dt = world.clock.delta_time;
  const auto add = [&](Object o, const Point& at, const std::array<std::int16_t, 3>& a,
                       std::optional<std::uint16_t> instance, std::source_location site) {
    map::objects::add(world, f.objects[o], instance, site, at, map::objects::pack_angles(a[0], a[1], a[2]));
  };
  if (f.scene_flags[BIN] == 1) {
    // The running turn replaces the track's rotation, so only the position comes from the track.
    // The object is added before the turn steps, so the first frame shows the starting value; a
    // `dt` of 136 then takes off 557056 / 14745 = 37.
    f.bin_angles = {f.bin_turn, 0, 0};
    add(Object::BIN, f.track_point, f.bin_angles, std::nullopt, std::source_location::current());
    f.bin_turn = static_cast<std::int16_t>(f.bin_turn - (dt * 4096) / 14745);
  }
  if (f.scene_flags[NU] == 1) add(Object::NU, {572211, 0, -405913}, {0, -1024, 0}, std::nullopt, std::source_location::current());
  if (f.scene_flags[BABY] == 1) add(Object::BABY, f.track_point2, f.baby_angles, std::nullopt, std::source_location::current());
  if (flag(world, 577) && !flag(world, 578) && !flag(world, 582)) {
    before_fight::boss_view_camera(world, flag(world, 391) ? 2 : 4, false);
  }
  if (f.show_real == 0 && f.show_ura == 0) return;
  // A `show_ura` of 2 stops the movement while the panels stay drawn.
  if (f.show_ura != 2) {
    f.scroll = maths::add(f.scroll, (dt * 10936) >> 12);
    // Moving the layer on with the wrap keeps the picture unbroken. At scroll 82000 and layer 5,
    // panel 5 lies at -(82000 + 573440) = -655440; after the wrap, at scroll 80 and layer 6, it is
    // the `n - 1` panel at -(80 + 655360), the same place.
    if (f.scroll > 81920) {
      f.scroll -= 81920;
      ++f.scroll_layer;
    }
  }
  const std::uint8_t n = f.scroll_layer;
  const std::pair<Object, bool> shown[] = {{REAL, f.show_real != 0}, {URA, f.show_ura != 0}, {UNDER, f.show_under != 0}};
  for (const auto& [o, on] : shown) {
    if (!on) continue;
    const auto site = std::source_location::current();
    add(o, {409600, 0, -(f.scroll + 573440)}, {}, n, site);
    add(o, {409600, 0, -(f.scroll + 655360)}, {}, static_cast<std::uint8_t>(n - 1), site);
    add(o, {409600, 0, -(f.scroll + 491520)}, {}, static_cast<std::uint8_t>(n + 1), site);
  }
}

// Endings 1 and 2 go straight to the fade at step 3, with no roll loaded or song started here. The
// others can pass from step 0 to step 1 within one call, because `step` refers to the word that
// `next_step` changes.
void to_credits(world::World& world, StepIo& io) {
  LastFight& f = world.fight;
  std::int32_t& step = event_step(world);
  if (step == 0) {
    freeze_for_credits(world);
    if (f.ending == 1 || f.ending == 2) {
      step = 3;
      return;
    }
    screens::credits::load_roll(world, io);
    next_step(world);
  }
  if (step == 1) {
    if (!world.files.empty()) return;
    screens::credits::prepare_roll(world, f.ending);
    next_step(world);
  }
  if (step == 2) {
    if (screens::credits::start_song(world, io)) go_to_step(world, 3);
    return;
  }
  const std::int32_t s = world.fade.status;
  // A fade under way is waited out, and 4, 5, 12 and 13 count as its end. Any other status falls
  // to the last lines, which start one; the next call finds 10 and waits.
  if (s == 2 || s == 3 || s == 10 || s == 11) return;
  if (s == 4 || s == 5 || s == 12 || s == 13) {
    if (!world.files.empty()) return;
    // The state change clears the whole step block, the credits screen's
    // own step words with it: left at the game's, it would open at its end.
    states::go_to(world, GameState::Credits);
    world.save.set_story_flag(588);
    // The player stays held as step 0 left him: the credits and the
    // statistics after them play with no one to give him back to.
    world.play_state = PlayState::Gameplay;
    go_to_step(world, 0);
    return;
  }
  world.fade.status = 10;
  world.fade.speed = 4096;
}

void after_credits(world::World& world, StepIo& io) {
  world.fade.status = 5;  // held black
  std::int32_t& step = event_step(world);
  if (step == 0) {
    freeze_for_credits(world);
    go_to_step(world, 1);
    return;
  }
  // Nothing here moves step 1 on; that is left to `crossfade_to`.
  if (step == 1) {
    sound::requests::crossfade_to(world, 5);
    return;
  }
  // The clamp keeps the shifted bit inside one byte: ending 3 gives 4, ending 8 gives 128, and an
  // ending of 0 counts as 1.
  const std::int32_t e = std::clamp(world.fight.ending, 1, 8);
  closing::count_cleared(world, static_cast<std::uint8_t>(1u << (e - 1)));
  (void)io;
}

void event(world::World& world, StepIo& io, std::uint32_t script) {
  switch (script) {
    case 2: before_fight::before_last_fight(world, io); break;
    case 3: after_fight(world, io); break;
    case 4: closing_picture(world, io); break;
    case 5: conversation(world, io); break;
    case 6: vessa_scene(world, io); break;
    case 7: to_credits(world, io); break;
    case 8: after_credits(world, io); break;
    default: end_event(world); break;  // no scene here: the event just ends
  }
}

}  // namespace game::maps::places::map7_s03::endings
