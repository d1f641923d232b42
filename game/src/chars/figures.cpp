/*
 * Drives five single-scene characters, one call a frame for each slot. Apart from the ghost
 * doctor, each sets its slot up once while control_state is 0 and then raises it, so writing 0
 * back starts the figure afresh. A function settles the animation status and time first and poses
 * afterwards from a table found by name in the running map. The locker body and the cat go through
 * pose, which stops the game when the table is missing; the other three go through play_named,
 * which moves the root first.
 */
#include "game/src/chars/figures.hpp"

#include <fmt/format.h>

#include "game/src/chars.hpp"
#include "game/src/chars/npc.hpp"
#include "game/src/maths.hpp"
#include "game/src/physics/movement.hpp"
#include "game/src/world.hpp"

namespace game::chars::figures {

namespace {

// Poses the slot with its status row of the named table; false (and the
// game stopped with `missing`) when the running map lacks the table.
bool pose(world::World& world, Character& self, std::string_view table, std::string_view missing) {
  const auto t = cast::table_named(world, table);
  if (!t) {
    world::stop(world, fmt::format(fmt::runtime(missing), world.map.name));
    return false;
  }
  // A status beyond the table's rows plays nothing yet still answers true; a missing table is the
  // one case that stops the game.
  if (*t < world.chars.map_anims.size() && self.anim.status < world.chars.map_anims[*t].size()) {
    enemy::play_animation(world, self, world.chars.map_anims[*t][self.anim.status]);
  }
  return true;
}

// The time carries 12 fraction bits, so keyframe 16 is stored as 65536. anim.keyframe is left
// alone, and callers that need it to agree at once write it themselves.
void at_time(Character& self, std::uint8_t status, std::int32_t keyframes) {
  self.anim.status = status;
  self.anim.time = keyframes << 12;
}

// The root turned and placed, then the named table played.
void play_named(world::World& world, Character& self, std::string_view table) {
  npc::turn_root(world, self);
  npc::place_root(world, self);
  // The lookup result is handed on unchecked, so a missing table is left to npc::play.
  npc::play(world, self, cast::table_named(world, table));
}

// Flag 106 has no effect while 105 is unset, because locker_body returns before reading it.
constexpr std::int32_t LOCKER_SEEN = 105, LOCKER_OPENED = 106;

}  // namespace

void locker_body(world::World& world, cast::Io&, std::size_t slot) {
  Character& self = world.chars.slots[slot];
  if (self.control_state == 0) {
    at_time(self, 5, 0);
    self.control_state = 1;
    self.position[1] = 0;
  }
  // This comes before pose, so a hidden body does not stop the game on a map without its table.
  if (!world.save.story_flag(LOCKER_SEEN)) {
    self.anim.visible = 0;
    self.shape.kind = 0;
    return;
  }
  self.anim.visible = 1;
  if (world.save.story_flag(LOCKER_OPENED)) {
    // Written again each frame, which holds the body at keyframe 16 whatever the last playback did
    // to the time.
    at_time(self, 7, 16);
    self.anim.keyframe = 16;
    self.shape.kind = 3;
  } else {
    if (self.anim.status == 5) self.anim.status = 3;
    self.shape.kind = 0;
  }
  if (!pose(world, self, "locker_dead_body", "the running map {} holds no locker body")) return;
  const maths::Sines sines = world.data->tables.sine;
  const std::int32_t f = self.rotation[1], s = maths::sin(sines, f), c = maths::cos(sines, f);
  // The last two values are the offset (245, 3809) turned by the facing, with 4096 to a full turn:
  // facing 0 gives (245, 3809) and facing 1024 gives (3809, -245).
  self.shape.values = {-1228, 0, 0, 0, 1351, 0, 0, 0, static_cast<std::int16_t>((c * 245 + s * 3809) / 4096),
                       static_cast<std::int16_t>((c * 3809 - s * 245) / 4096)};
}

void cat(world::World& world, cast::Io& io, std::size_t slot) {
  Character& self = world.chars.slots[slot];
  if (self.control_state == 0) {
    self.control_state = 1;
    at_time(self, 7, 7);
    self.anim.keyframe = 7;
    self.anim.alpha = 0;
    self.position[1] = 0;
    self.extras.as<extras::Cat>().second_meow = 0;
    // Marks the step as done, so the block below does not replace the status just set.
    self.state_step = 1;
  }
  if (self.state_step == 0) {
    if (self.control_state == 2) at_time(self, 3, 7);
    else if (self.control_state == 3) at_time(self, 5, 23);
    self.state_step = 1;
  }
  if (!pose(world, self, "cat", "the running map {} holds no cat")) return;
  auto& second = self.extras.as<extras::Cat>().second_meow;
  const std::int32_t k = self.anim.keyframe;
  const bool short_row = self.anim.status == 3;
  // second_meow picks the window: in status 3 keyframes 20 to 22, then 25 to 27; otherwise 29 to
  // 31, then 36 to 38. Flipping it after a meow moves the window on, so the same three keyframes
  // cannot sound twice.
  const std::int32_t from = second ? (short_row ? 25 : 36) : (short_row ? 20 : 29);
  if (k < from || k > from + 2) return;
  const std::int32_t balance = world.options.mono ? 0 : io.sinks.stereo_balance(self.position);
  // For a loudness of 0 to 255 the XOR gives 255 minus it, so 200 becomes 55.
  const std::int32_t volume = io.sinks.volume_at_distance(self.position, 128) ^ 0xFF;
  const auto pitch = static_cast<std::int32_t>((world.random.next() >> 17) & 15) - 7;
  io.sinks.play_with_pitch(1447, balance, volume, pitch);
  second = second ? 0 : 1;
}

// Eight keyframes are 32768 time units, and dividing by 8 maps them onto 0 to 4096: keyframe 17
// gives 16384 / 8 = 2048, half size.
std::int32_t quorvex_growth(std::int32_t time) {
  if (time <= (13 << 12)) return 0;
  if (time >= (21 << 12)) return 4096;
  return (time - (13 << 12)) / 8;
}

void quorvex(world::World& world, cast::Io&, std::size_t slot) {
  Character& self = world.chars.slots[slot];
  if (self.control_state == 0) {
    self.control_state = 1;
    at_time(self, 3, 0);
  }
  // Read before play_named, so the growth goes by the time with which the frame began.
  const std::int32_t growth = quorvex_growth(self.anim.time);
  play_named(world, self, "quorvex");
  if (auto* model = models::model_of(world.chars.models, self.kind)) {
    // Scaled after play_named so that the factor goes onto this frame's pose; without a model
    // there is nothing to scale.
    for (std::size_t bone = 6; bone <= 10; ++bone) physics::movement::scale_bone(model->bones, bone, growth, growth, growth);
  }
}

void ghost_doctor(world::World& world, cast::Io&, std::size_t slot) {
  Character& self = world.chars.slots[slot];
  if (self.npc.words[cast::COMMAND] == 0) {
    if (self.state_step == 0) {
      self.anim.status = 2;
      self.state_step = 1;
    }
    // Runs each frame while the command is 0, whereas state_step lets status 2 be set once.
    cast::done(self);
  }
  play_named(world, self, "ghost_doctor");
}

void parasite(world::World& world, cast::Io&, std::size_t slot) {
  Character& self = world.chars.slots[slot];
  if (self.control_state == 0) {
    self.control_state = 1;
    at_time(self, 3, 0);
    self.anim.keyframe = self.anim.alpha = 0;
  }
  play_named(world, self, "parasite");
}

}  // namespace game::chars::figures
