// Map entry's step in the load screen, the map's first reads, and the chunk and object drawing.
#include "game/src/map.hpp"

#include "game/src/camera/follow.hpp"
#include "game/src/corve/anims.hpp"
#include "game/src/environment.hpp"
#include "game/src/events/places.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::map {

namespace {

// Sets up the player standing in the new map while it loads: a fixed camera
// shot, the loading light and the start of the idle row.
void show_player_first(world::World& world, StepIo& io) {
  // Here only a change of map places the player at the entry point, and it has to come before the
  // camera below reads his position.
  if (world.entry_mode == enter::MAP_CHANGE) events::places::place_corve(world, io, enter::entry_point(world));
  camera::follow::start_corve_in_map(world);
  auto& c = world.corve;
  auto& cam = world.camera;
  // The arguments lie 1024 apart, a quarter of a 4096-step turn, so s and k are the sine and
  // cosine of one angle, 256 steps (22.5 degrees) off the player's facing.
  const std::int32_t s = world.data->sine(maths::wrap16(c.angles[1]) - 256);
  const std::int32_t k = world.data->sine(maths::wrap16(c.angles[1]) + 768);
  cam.look = {c.x, -2457, c.z};
  cam.goal = {c.x - 2 * s, -4096, c.z - 2 * k};
  // The shot moves and turns by the automatic tuning, held as the scripted blocks.
  maps::camera_moves_from_own(world);
  cam.flags = (cam.flags & ~camera::PLAIN_FOLLOW) | camera::SCRIPTED_MOVE | camera::SCRIPTED_TURN | camera::SNAP_EYE |
              camera::SNAP_ANGLES;
  cam.force_cut = 1;
  cam.cut_key = camera::CutKey{};
  auto& e = world.environment;
  e.origin_on_bone = 1;
  e.origin_bone = 0;
  e.direction_flags = 1;
  e.direction_bone = 0;
  e.offset = {0, -819, -8192};
  e.spot_gain = 4096;
  e.pitch = 113;
  e.yaw = 0;
  environment::set_presets(world, 0, 0);
  c.lower_anim.unlocked = 1;
  c.lower_anim.visible = 1;
  // Starts at keyframe 26, the idle row's first, in 12-bit fixed point.
  c.lower_anim.time = 26 << 12;
  c.y = 819;
  world.map.entry.start_row.status = c.lower_anim.status;
  // Bone 0 is written directly below, so an empty list needs one bone first.
  if (c.bones.list.empty()) c.bones.grow(1);
  auto& root = c.bones.list[0];
  maths::rotation(root.rotation, world.data->tables.sine, {c.angles[0], c.angles[1], c.angles[2]}, 2);
  // World units become bone units by a shift of 4: the height 819 set above gives the 51 here.
  root.translation = {c.x >> 4, 51, c.z >> 4};
  root.fresh = 0;
}

std::int32_t no_speed(void*) { return 0; }

}  // namespace

void enter_step(world::World& world, StepIo& io) {
  auto& entry = world.map.entry;
  const std::uint8_t show = entry.show_player_while_loading;
  bool shown = false;
  // A value other than 0 or 1 still sets the fade but leaves the player undrawn, and from step
  // value 10 on neither happens.
  if (show != 0 && world.steps[0] <= 9) {
    world.fade.status = 7;
    world.fade.progress = 3276;
    shown = show == 1;
  }
  if (shown) {
    // The setup runs once per entry; later steps go straight to playing the idle row, moving the
    // camera and drawing.
    if (entry.player_shown == 0) {
      show_player_first(world, io);
      entry.player_shown = 1;
    }
    auto& c = world.corve;
    if (const auto* model = chars::models::model_of(world.chars.models, 1); model && model->anim) {
      anim::playback::PoseSource source;
      source.anim = model->anim;
      anim::playback::play(c.lower_anim, entry.start_row, source, c.bones, world.clock.delta_time, nullptr, no_speed);
    }
    camera::follow::follow(world, 1);
    environment::environment_update(world);
    chars::models::draw_corve(world, io);
  } else {
    world.effects.status_word = 1;
    world.effects.status_ticks = static_cast<std::uint32_t>(world.clock.ticks);
    // The byte alternates between 128 and 127 as the low bit of the frame sum changes.
    world.effects.status_byte = (world.clock.frame_sum & 1) ? 128 : 127;
  }
  enter::start_up(world, io);
  // The door's delayed sounds, on the 21st step after the door asked for them.
  if (world.play_flags.has(flag_words::play::DOOR_SOUNDS_PENDING)) {
    auto& count = world.events.pair_7_byte;
    count = static_cast<std::uint8_t>(count + 1);
    if (count >= 21) {
      world.play_flags.clear(flag_words::play::DOOR_SOUNDS_PENDING);
      sound::requests::tasks::request(world, 1502);
      sound::requests::tasks::request(world, 1501);
    }
  }
}
void draw_world_chunks(world::World& world, StepIo&) { draw_world_chunks(world); }

void draw_world_chunks(world::World& world) {
  const chunks::Chunks& c = world.map.chunks;
  // The global chunks hold everything back: when they are absent and refused or still on their
  // way, or when a read of them is unfinished, the list stays empty.
  const bool global_missing = !c.global && (c.global_asked.refused() || c.global_asked.waiting());
  const bool global_open = c.global_asked.waiting() && !c.global_asked.finished(world.files);
  std::vector<chunks::ShownChunk> list;
  if (!global_missing && !global_open) list = chunks::shown_chunks(c, world.files);
  // An empty list is stored too, so this tick's stamp never sits on an older list.
  world.map.shown_list.emplace(static_cast<std::uint32_t>(world.clock.ticks), std::move(list));
}
void draw_world_objects(world::World& world, StepIo&) { draw_world_objects(world); }

}  // namespace game::map

namespace game::map::chunks {
// The in-game step's entry; kept with the map's step entries.
void choose_chunks(world::World& world, StepIo& io) { choose_chunks(world, io.loads); }
}  // namespace game::map::chunks

namespace game::map::enter {

void start_map_read(world::World& world, StepIo& io, std::int32_t map) {
  const auto ask = [&world, &io](const std::string& name) { effects::ask_picture(world, io, name); };
  // Old map pictures go before any new one is asked for, so that this map's own requests are not
  // dropped with them.
  effects::let_map_pictures_go(world);
  const auto& s = world.save;
  switch (map) {
    case 1:
      if (!s.story_flag(47)) ask("glass");
      break;
    case 5: case 6: ask("water_drops"); break;
    case 8:
      ask("fire_flakes");
      std::erase_if(world.effects.named_pictures, [](const auto& p) { return p.first == "strands"; });
      break;
    case 20:
      if (!s.story_flag(284)) ask("fire_flakes");
      break;
    case 23:
      if (!s.story_flag(306)) ask("fire_flakes");
      break;
    case 29: case 36: case 44: ask("wave_reflection"); break;
    default: break;
  }
  auto& keyframes = world.corve.map_keyframes;
  const bool held = keyframes.chosen == 1 && keyframes.chosen_for == static_cast<std::uint32_t>(map);
  // Keyframes already chosen for this map are not asked for again, except on maps 37, 40 and 41,
  // which ask on every call. Map 20 asks with number 80.
  if (!held || map == 37 || map == 40 || map == 41) {
    keyframes.chosen = 1;
    keyframes.chosen_for = static_cast<std::uint32_t>(map);
    corve::anims::ask_keyframes(world, io.loads, maths::add(map, 60), false);
  }
  // 0x3C joins NEW_GAME, CONTINUE, LOAD_SAVE and DEMO (4 + 8 + 16 + 32 = 60); a room or map
  // change, mode 1 or 2, skips the lookup.
  if ((world.entry_mode & 0x3C) != 0) items::held::hold_last_weapon(world.held);
  corve::anims::swap_meshes(world.chars.models, world.chars.models.size(), mesh_state(world.held.weapon));
}

}  // namespace game::map::enter
