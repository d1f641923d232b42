// The hospital's entrance: its State, the objects it names at map entry, the
// rules it runs every step and its short events.
#include "game/src/maps/places/map3_s00.hpp"

#include "game/src/events/items.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/src/maps/places/pad_corner.hpp"
#include "game/src/maps/places/school.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map3_s00 {
namespace {

using maps::objects::Cell;
using maps::objects::show;

constexpr const char* NAMES[OBJECT_COUNT] = {"TRUNK_HI", "BIRD_HID", "BIRD2_HI", "PAD_NEAR",
                                             "MAP_HIDE", "MAP2_HID", "AIDKIT_N"};
constexpr std::array<std::int32_t, 3> CHANCE_PLACE{92160, -6144, 561152};

bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }

// While flag 200 is unset, each step by the far wall plays the sound with a
// chance of the sine of the distance over 12288, once for good.
void chance_sound(world::World& world) {
  const std::int32_t x = world.corve.x;
  if (flag(world, 200) || x > 98303) return;
  const auto r = static_cast<std::int32_t>((world.random.next() >> 17) % 12288);
  const std::int32_t a = ((98304 - x) / 3) % 4096;
  const std::int32_t s = maths::sine_entry(world.data->tables.sine, a);
  if (s <= r) return;
  sound::requests::sfx::play_noted(world, CHANCE_SOUND, sound::requests::sfx::stereo_balance(world, CHANCE_PLACE), 31);
  world.save.set_story_flag(200);
}

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

MapState start_map_state() { return fresh<State>(); }

void init_world_objects(world::World& world, StepIo&) {
  std::array<std::uint64_t, OBJECT_COUNT> made{};
  for (std::size_t i = 0; i < OBJECT_COUNT; ++i) made[i] = map::objects::set_model_name(world, NAMES[i]);
  st(world).objects = made;
}

void update_world_objects(world::World& world, StepIo&) {
  const State& s = st(world);
  const Cell cell = maps::objects::cell_of_player(world);
  if (cell == Cell{3, 3}) {
    if (!flag(world, 198)) show(world, s.objects[TRUNK], {398334, 0, 411004});
    show(world, s.objects[BIRD], {403256, 0, 414052});
    show(world, s.objects[BIRD_2], {403256, 0, 414052});
  } else if (cell == Cell{1, 4}) {
    pad_corner::show_pad_corner(world, {s.objects[PAD], s.objects[MAP], s.objects[MAP_TAKEN], s.objects[AID_KIT]});
    chance_sound(world);
  }
}

std::int32_t ask_about_map(world::World& world, StepIo& io) { return pickups::paper_map_question(world, io, 17, 48); }

void event(world::World& world, StepIo& io, std::uint32_t script) {
  if (script <= 1 && school::ordinary_script(world, io, script)) return;
  switch (script) {
    case 3: events::items::take_item(world, io, 33, 1, 199, 5); break;
    case 4: talk(world, io); break;
    case 5:
      if (pickups::take_paper_map(world, io, 17, 207, 48) != 0) shared::wait_then(world, io, ask_about_map);
      break;
    default: end_event(world); break;  // no scene: the event ends so that play goes on
  }
}

}  // namespace game::maps::places::map3_s00
