/*
 * Pushes screen-wide quads onto the canvas for scripted scenes. The borders are a state machine in
 * world.events that update_borders moves on by one step a call, also bending the camera's
 * projection. Pictures go through the file queue: a request stores a ticket, and the draw calls
 * turn it into a texture once it has loaded. Drawing a picture sets FULL_SCREEN_2D, and while that
 * flag is set the borders neither move nor draw.
 */
#include "game/src/events/screen.hpp"

#include <algorithm>

#include "engine/core/src/draw2d.hpp"
#include "game/src/map.hpp"
#include "game/src/step.hpp"
#include "game/src/events.hpp"
#include "game/src/world.hpp"

namespace game::events::screen {

namespace {

using engine::draw2d::Draw;

// One border band: a shaded quad across the picture's 320 units, its outer
// edge at `outer` and its inner edge at `inner` units from the centre.
void band(engine::draw2d::Canvas& canvas, std::int32_t inner, std::int32_t outer, std::uint8_t outer_grey,
          std::uint8_t inner_grey) {
  const float cx = static_cast<float>(canvas.width) / 2, cy = static_cast<float>(canvas.height) / 2;
  Draw d;
  d.kind = engine::draw2d::Kind::Shaded;
  d.quad = true;
  // The offsets are signed, so for the upper band the outer edge, -112, is the smaller; sorting
  // them keeps the first corner pair on top.
  const float top = cy + static_cast<float>(std::min(inner, outer));
  const float bottom = cy + static_cast<float>(std::max(inner, outer));
  d.corners = {engine::draw2d::Point{cx - 160, top}, {cx + 160, top}, {cx - 160, bottom}, {cx + 160, bottom}};
  const engine::scene::Rgb o{outer_grey, outer_grey, outer_grey}, i{inner_grey, inner_grey, inner_grey};
  // The outer edge is the top pair for the upper band, the bottom pair for the lower.
  if (outer < inner) {
    d.colours = {o, o, i, i};
  } else {
    d.colours = {i, i, o, o};
  }
  d.blend = engine::draw2d::Blend::Subtract;
  d.tag = 4;
  d.order = 0x46;
  d.dither = 0x01;  // the flag pair 0x0102: subtracting, then 1
  canvas.draws.push_back(d);
}

// The full-screen quad of a picture with its blend word and grey.
void quad(world::World&, engine::draw2d::Canvas& canvas, engine::draw2d::TexId texture, std::uint16_t word,
          float c) {
  Draw d;
  d.kind = engine::draw2d::Kind::Picture;
  d.texture = texture;
  d.tint = {c, c, c};
  d.source = {0, 0, 320, 240};
  const auto cx = static_cast<std::int32_t>(canvas.width / 2), cy = static_cast<std::int32_t>(canvas.height / 2);
  d.rect = {cx - 160, cy - 120, 320, 240};
  // A word that names no blend is drawn opaque.
  d.blend = engine::draw2d::blend_of_word(word).value_or(engine::draw2d::Blend::Opaque);
  d.tag = static_cast<std::int16_t>(word);
  d.order = word == 0 ? 0 : 1;
  canvas.draws.push_back(d);
}

void draw_with_word(world::World& world, StepIo& io, std::uint16_t word, Picture& p) {
  // A picture still loading draws nothing, but the code below uses up the dim flag and marks the
  // frame all the same.
  if (p.requested == 1) {
    if (auto texture = world.files.picture(p.ticket)) {
      // 128 is full brightness, so 64 halves the picture. Dimming lasts one draw and must be asked
      // for again each frame.
      const float c = p.dim ? static_cast<float>(p.brightness) / 128.0f : 1.0f;
      quad(world, io.canvas, *texture, word, c);
    }
  }
  p.dim = 0;
  world.frame_flags.set(flag_words::frame::FULL_SCREEN_2D);
}

}  // namespace

void update_borders(world::World& world, StepIo& io) {
  auto& ev = world.events;
  // Keeps the progress from before this step.
  ev.border_named = ev.border_progress;
  if (world.frame_flags.has(flag_words::frame::FULL_SCREEN_2D)) return;
  const std::int32_t delta = world.clock.delta_time;
  switch (ev.border_status) {
    case 0:
      ev.border_status = 1;
      ev.border_progress = 0;
      world.play_flags.clear(flag_words::play::BORDERS_KEEP_CAMERA);
      return;
    case 1: return;
    case 18: ev.border_status = 19; [[fallthrough]];
    case 19:
      ev.border_progress += delta;
      if (ev.border_progress >= 4095) {
        ev.border_progress = 4095;
        ev.border_status = 20;
      }
      break;
    // 20 moves on to 21, which has no case and so holds the borders at full. 22 moves on to 23 and
    // begins the way out from full, even if the way in was cut short.
    case 20:
    case 22:
      ev.border_progress = 4095;
      ++ev.border_status;
      break;
    case 23:
      ev.border_progress -= delta;
      if (ev.border_progress < 1) {
        // Nothing is drawn on this step; the next call takes status 0 to idle and clears the
        // keep-camera flag.
        ev.border_status = 0;
        ev.border_progress = 0;
        return;
      }
      break;
    default: break;
  }
  const auto outer = static_cast<std::uint8_t>(std::clamp(ev.border_progress >> 4, 0, 255));
  const auto inner = static_cast<std::uint8_t>(std::clamp(ev.border_progress >> 5, 0, 255));
  // During the fade the inner edge has half the outer grey, at most 127; at full progress both
  // jump to 255 and the band becomes solid.
  const bool full = ev.border_progress == 4095;
  band(io.canvas, 96, 112, full ? 255 : outer, full ? 255 : inner);
  band(io.canvas, -96, -112, full ? 255 : outer, full ? 255 : inner);
  if (!world.play_flags.has(flag_words::play::BORDERS_KEEP_CAMERA)) {
    const std::int32_t normal = world.camera.normal;
    // Moves from the normal projection towards 377: with a normal of 277, progress 2048 gives 327.
    world.camera.projection =
        static_cast<std::int16_t>(normal + (((377 - normal) * ev.border_progress) >> 12));
  }
}

std::int64_t picture(world::World& world, StepIo& io, std::int32_t mode, std::uint32_t disc_file,
                     bool by_services_step) {
  auto& p = world.events.picture;
  const auto request = [&] {
    p.ticket = world.files.request_picture(io.loads, world.data->record_name(disc_file));
    p.requested = 1;
    return static_cast<std::int64_t>(p.ticket);
  };
  if (mode == 0) return request();
  if (mode == 2) {
    draw_picture(world, io);
    return 0;
  }
  // steps[7] guards against asking again on every call, so it must be 0 when the caller enters
  // this step.
  if (mode >= 3 && world.steps[7] == 0) {
    request();
    ++world.steps[7];
  }
  if (!map::chunks::chunks_loaded(world, io.loads)) return 0;
  advance(world, by_services_step);
  return 1;
}

void draw_picture(world::World& world, StepIo& io) { draw_with_word(world, io, 0x100, world.events.picture); }

void draw_picture_sprites(world::World& world, StepIo& io) { draw_with_word(world, io, 0, world.events.picture); }

void ask_second_picture(world::World& world, StepIo& io, std::uint32_t disc_file) {
  auto& p = world.events.second_picture;
  p.ticket = world.files.request_picture(io.loads, world.data->record_name(disc_file));
  p.requested = 1;
}

void draw_second_picture(world::World& world, StepIo& io) {
  draw_with_word(world, io, 0x100, world.events.second_picture);
}

void read_picture(world::World& world, StepIo& io) {
  auto& p = world.events.picture;
  p.ticket = world.files.request_picture(io.loads, world.data->record_name(1864));
  p.requested = 1;
}

void cross_fade_pictures(world::World& world, StepIo& io, bool first_requested, std::uint32_t first_ticket,
                         bool second_requested, std::uint32_t second_ticket, std::int32_t blend) {
  // 4096 gives 128 and so 1.0, the end of the fade; 2048 gives 0.5. Because of the mask, 8192
  // would start again at 0.
  const float d = static_cast<float>((blend >> 5) & 255) / 128.0f;
  if (first_requested) {
    if (auto texture = world.files.picture(first_ticket)) {
      quad(world, io.canvas, *texture, 0x100, 1.0f);
      // Subtracts the share d of the first picture from the full copy just drawn, so the order of
      // these two matters.
      quad(world, io.canvas, *texture, 0x102, d);
    }
  }
  if (second_requested) {
    if (auto texture = world.files.picture(second_ticket)) quad(world, io.canvas, *texture, 0x101, d);
  }
  world.frame_flags.set(flag_words::frame::FULL_SCREEN_2D);
}

}  // namespace game::events::screen
