// The hospital where Quarra is met: its State, the objects it names at map
// entry, the rules it runs every step and its short events.
#include "game/src/maps/places/map3_s06.hpp"

#include "game/src/events/items.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/inspect.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/src/maps/places/pad_corner.hpp"
#include "game/src/maps/places/school.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map3_s06 {
namespace {

using maps::objects::Cell;

constexpr const char* NAMES[OBJECT_COUNT] = {"PAD_NEAR", "MAP_HIDE", "MAP2_HID", "KEY_HIDE", "AIDKIT_N"};

bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }

// Script 7: a picture with its message, and a sound at its first step.
void picture_with_sound(world::World& world, StepIo& io) {
  if (world.steps[6] == 0) sound::requests::sfx::play_at_with_pitch(world, 1308, {252805, -3276, 411688}, 128, 0);
  inspect::show_message_over_picture(world, io, 1916, 0, 0, 41);
  world.save.set_story_flag(203);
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
  if (cell == Cell{1, 4}) {
    pad_corner::show_pad_corner(world, {s.objects[PAD], s.objects[MAP], s.objects[MAP_TAKEN], s.objects[AID_KIT]});
  } else if (cell == Cell{3, 3}) {
    // Quarra's key lies here from the talk until it is taken.
    if (!flag(world, 296) && flag(world, 297)) {
      maps::objects::show(world, s.objects[KEY], {392126, -3302, 409143}, {0, -408, 0});
    }
  }
  if (flag(world, 296) && flag(world, 171)) world.save.set_story_flag(317);
}

std::int32_t ask_about_map(world::World& world, StepIo& io) { return pickups::paper_map_question(world, io, 17, 35); }

void event(world::World& world, StepIo& io, std::uint32_t script) {
  if (script <= 1 && school::ordinary_script(world, io, script)) return;
  switch (script) {
    case 3: events::items::take_item(world, io, 33, 1, 199, 5); break;
    case 4: talk(world, io); break;
    case 5:
      if (pickups::take_paper_map(world, io, 17, 207, 35) != 0) shared::wait_then(world, io, ask_about_map);
      break;
    case 6: events::items::take_item(world, io, 76, 1, 296, 36); break;
    case 7: picture_with_sound(world, io); break;
    default: end_event(world); break;  // script 2 and those past the table: the event ends so that play goes on
  }
}

}  // namespace game::maps::places::map3_s06
