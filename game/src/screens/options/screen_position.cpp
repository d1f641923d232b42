/*
 * Shows a test pattern over which the player shifts the whole picture, and answers the pad. Each
 * call of run first carries the Options' position over to the world's picture offset, then takes
 * the input, advances the backdrop's cross-fade and queues the pattern. A press therefore changes
 * the box and the numbers at once, but the offset only on the following call. The page's own step
 * value goes from 0 (set-up) to 2 (input) to 3 (waiting for the fade-out) and back to 0 on
 * leaving. Shapes go into links with (0, 0) as the centre, texts straight to the canvas.
 */
#include "game/src/screens/options/screen_position.hpp"

#include <algorithm>

#include "game/src/screens/options.hpp"
#include "game/src/step.hpp"
#include "game/src/text.hpp"
#include "game/src/world.hpp"

namespace game::screens::options::screen_position {

namespace {

using engine::draw2d::Kind;
using engine::scene::Rgb;

void rectangle(Links& links, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, Rgb colour) {
  Draw d;
  d.kind = Kind::Rectangle;
  d.colour = colour;
  d.rect = {x, y, w, h};
  d.tag = 25;
  d.order = 16;
  links.push(d);
}

void line(Links& links, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint8_t grey) {
  Draw d;
  d.kind = Kind::Line;
  d.colour = {grey, grey, grey};
  d.corners[0] = {static_cast<float>(x0), static_cast<float>(y0)};
  d.corners[1] = {static_cast<float>(x1), static_cast<float>(y1)};
  d.tag = 26;
  d.order = 10;
  d.dither = 1;
  links.push(d);
}

// Copies the Options' position, kept in its ranges, to the picture offset.
void follow(world::World& world) {
  auto& p = world.options_screen.position;
  auto& o = world.options;
  // Nothing happens while the position equals the one last applied, so the clamp runs only after a
  // change. shown_x and shown_y are stored after it and hold the limited values.
  if (p.shown_x == o.screen_x && p.shown_y == o.screen_y) return;
  o.screen_x = static_cast<std::int8_t>(std::clamp<std::int32_t>(o.screen_x, -X_LIMIT, X_LIMIT));
  o.screen_y = static_cast<std::int8_t>(std::clamp<std::int32_t>(o.screen_y, -Y_LIMIT, Y_LIMIT));
  world.offset_x = o.screen_x;
  world.offset_y = o.screen_y;
  p.shown_x = o.screen_x;
  p.shown_y = o.screen_y;
}

// The page's input; false once the page has handed back to the main page.
bool input(world::World& world) {
  auto& p = world.options_screen.position;
  auto& page = world.steps[PAGE_STEP];
  switch (page) {
    case 0:
      world.fade.status = fade::IN;
      // At 255 no cross-fade is running. p.mode is not touched, so the page comes up with the
      // backdrop that mode stands for.
      p.cross_fade = 255;
      page = 2;
      world.steps[STEP_COUNTER] = 0;
      break;
    case 1:
      page = 2;
      break;
    case 2: {
      if (world.pads.empty()) break;
      const auto& pad = world.pads[0];
      auto& o = world.options;
      const auto along = [&](std::int8_t& v, std::uint32_t less, std::uint32_t more, std::int32_t limit) {
        const bool l = (pad.repeat & less) != 0, m = (pad.repeat & more) != 0;
        // Opposite directions together cancel out. At a limit the clamp gives the old value back
        // (x 11 + 1 stays 11), and the false result keeps the move sound silent.
        if (l == m) return false;
        const auto next = static_cast<std::int8_t>(std::clamp<std::int32_t>(v + (m ? 1 : -1), -limit, limit));
        const bool changed = next != v;
        v = next;
        return changed;
      };
      // Both axes are worked out before they are tested; written straight into the || below, a
      // vertical move would skip the horizontal one.
      const bool y = along(o.screen_y, input::GO_UP, input::GO_DOWN, Y_LIMIT);
      const bool x = along(o.screen_x, input::GO_LEFT, input::GO_RIGHT, X_LIMIT);
      if (x || y) menu_sound(world, SOUND_MOVE);
      // Enter counts only at 255, so a running swap cannot be turned round halfway.
      if ((pad.pressed & o.control(Action::Enter)) != 0 && p.cross_fade == 255) {
        p.cross_fade = 0;
        p.mode = 1 - p.mode;
      }
      if ((pad.pressed & o.control(Action::Cancel)) != 0) {
        menu_sound(world, SOUND_BACK);
        world.fade.status = fade::OUT;
        page = 3;
        world.steps[STEP_COUNTER] = 0;
      }
      break;
    }
    case 3:
      // Waits until the fade is held, then hands over. The page value goes back to 0 so that the
      // next visit starts with the set-up.
      if (!fade::held(world.fade)) break;
      world.fade.status = fade::IN;
      world.steps[FRAMES_IN_STEP] = 0;
      world.steps[0] = LEAVE_SCREEN_POS;
      page = 0;
      world.steps[STEP_COUNTER] = 0;
      p.backdrop = 0;
      return false;
    default:
      break;
  }
  return true;
}

}  // namespace

void run(world::World& world, StepIo& io, Links& links) {
  auto& p = world.options_screen.position;
  follow(world);
  // The step that hands back leaves the backdrop off: the cross-fade would
  // light it again over the main page.
  std::int32_t line_grey = 255;
  if (input(world)) {
    p.cross_fade = std::min(p.cross_fade + 16, 255);
    if (p.mode == 0) {
      p.backdrop = static_cast<std::uint8_t>(255 - p.cross_fade);
      line_grey = p.cross_fade;
    } else if (p.mode == 1) {
      p.backdrop = static_cast<std::uint8_t>(p.cross_fade);
      line_grey = 255 - p.cross_fade;
    }
  }
  const auto& o = world.options;
  const Rgb red{255, 0, 0};
  for (std::int32_t y : {-97, -1, 95}) rectangle(links, -160, y, 320, 2, red);
  for (std::int32_t x : {-145, -1, 143}) rectangle(links, x, -120, 2, 240, red);
  const auto g = static_cast<std::uint8_t>(line_grey);
  // Eleven rows from y -81 to 79 and seventeen columns from x -129 to 127, 16 apart. Each is 2
  // thick, which makes the grid even about the centre.
  for (std::int32_t i = 0; i <= 10; ++i) rectangle(links, -160, -81 + 16 * i, 320, 2, Rgb{g, g, g});
  for (std::int32_t i = 11; i <= 27; ++i) rectangle(links, 16 * i - 305, -120, 2, 240, Rgb{g, g, g});

  const auto& arrows = world.data->tables.arrows;
  const std::int32_t counter = world.steps[ANIMATION];
  for (std::int32_t i = 0; i < 4; ++i) draw_arrow_moved(counter, links, arrows.position, i, true, 0);
  const std::uint32_t shown = world.pads.empty() ? 0 : (world.pads[0].held | world.pads[0].pressed);
  constexpr std::uint32_t DIRECTIONS[4] = {input::GO_UP, input::GO_DOWN, input::GO_LEFT, input::GO_RIGHT};
  for (std::int32_t i = 0; i < 4; ++i) {
    if (shown & DIRECTIONS[i]) draw_arrow_moved(counter, links, arrows.position_frames, i, false, 0);
  }

  // The position is subtracted, so the box moves against it: at screen_x 5 it runs from -65 to 55.
  // The two values below use the same shift to stay inside.
  const std::int32_t l = -60 - o.screen_x, r = 60 - o.screen_x, t = 40 - o.screen_y, b = 70 - o.screen_y;
  line(links, l, t, l, b, 240);
  line(links, l, b, r, b, 240);
  line(links, r, b, r, t, 128);
  line(links, r, t, l, t, 128);
  Draw box;
  box.kind = Kind::Shape;
  box.quad = true;
  // The corners go in a zigzag (left top, left bottom, right top, right bottom), not round the
  // outline.
  box.corners = {Point{static_cast<float>(l), static_cast<float>(t)}, Point{static_cast<float>(l), static_cast<float>(b)},
                 Point{static_cast<float>(r), static_cast<float>(t)}, Point{static_cast<float>(r), static_cast<float>(b)}};
  box.tag = 26;
  box.order = 10;
  links.push(box);

  const auto& texts = world.data->tables.options;
  auto& cursor = world.text;
  const auto value = [&](std::int32_t x, const std::string& label, std::int32_t n) {
    cursor.x = cursor.line_start = x - o.screen_x;
    cursor.y = 50 - o.screen_y;
    cursor.layer = 6;
    text::draw_glyphs(world, io.canvas, label, 10);
    text::draw_number(world, io.canvas, n);
  };
  value(-52, texts.position_x, o.screen_x);
  value(8, texts.position_y, o.screen_y);
}

}  // namespace game::screens::options::screen_position
