/*
 * Runs the brightness page: run takes its page step from a reset through fade-in, input and
 * fade-out, and draws the page unless play has been reopened. During input, row_input serves the
 * settings rows, then level_and_leave serves the level and the way out. They share the swallowed
 * mask, which hides a button that a row has used from level_and_leave until it is released.
 * Restoring the defaults moves the level through slide, whose direction bits level_and_leave
 * handles like the player's own.
 */
#include "game/src/screens/options/brightness_page.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/core/src/controller.hpp"
#include "engine/core/src/log.hpp"
#include "game/src/fade.hpp"
#include "game/src/screens/options.hpp"
#include "game/src/screens/options/brightness_rows.hpp"
#include "game/src/screens/options/flow.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::screens::options::brightness_page {

namespace {

namespace ctl = engine::controller;
using engine::draw2d::Kind;
using engine::scene::Rgb;
using world::World;

// The same directions from every source: the d-pad, the stick and the
// combined bits.
constexpr std::uint32_t UP_DOWN_ALL = 0x05050050;
constexpr std::uint32_t LEFT_RIGHT_ALL = 0x0A0A00A0;
constexpr std::uint8_t SLIDE_NONE = 2, SLIDE_WAITING = 0, SLIDE_ISSUED = 1;
constexpr std::uint32_t SLIDE_GAP = 2;     // steps waited between two level steps
constexpr std::uint32_t SLIDE_TRIES = 12;  // issues of one level step before giving up
constexpr std::uint8_t TARGET_LEVEL = 3;
constexpr std::uint32_t ADJUSTED_STEPS = 60;
// The limits and the adjusted peak are multiples of PEAK_STEP (240 = 3 × 80, 4000 = 50 × 80), so
// stepping can land exactly on both ends.
constexpr std::uint16_t PEAK_ADJUSTED = 1600, PEAK_LOW = 240, PEAK_HIGH = 4000, PEAK_STEP = 80;

bool hdr_on(std::uint8_t mode) { return mode != engine::hdr::OFF; }

// The highest row reachable in the present settings.
std::int32_t limited(const Brightness& b, std::int32_t row) {
  // Each limit is one less than the count row_count gives for the same settings, so the two
  // functions have to change together.
  if (!b.black_level.on) return std::min(row, 1);
  if (!b.hdr_available) return std::min(row, 3);
  if (!hdr_on(b.hdr.mode)) return std::min(row, 4);
  return std::min(row, 6);
}

void restore_defaults(World& world) {
  auto& b = world.options_screen.brightness;
  b.swallowed |= ctl::L1;
  b.adjusted = 0;
  // Copied before the change, so the sound below plays only if a setting really differs.
  const auto before = std::tuple{b.black_level.on, b.black_level.lit_places, b.black_level.colour, b.hdr};
  // The black level is restored member by member, so a member not listed here keeps its value,
  // while hdr is replaced whole.
  b.black_level.on = b.default_black_level.on;
  b.black_level.lit_places = b.default_black_level.lit_places;
  b.black_level.colour = b.default_black_level.colour;
  b.hdr = b.default_hdr;
  // At the target level no slide is needed, and the sound is played here. Otherwise the level
  // steps bring their own sounds in level_and_leave.
  if (world.options.brightness == TARGET_LEVEL) {
    if (before != std::tuple{b.black_level.on, b.black_level.lit_places, b.black_level.colour, b.hdr}) {
      menu_sound(world, SOUND_MOVE);
    }
    return;
  }
  b.slide = SLIDE_WAITING;
  b.slide_count = 0;
}

// The "Default" slide: answers the direction bit it issues this step.
std::uint32_t slide(World& world) {
  auto& b = world.options_screen.brightness;
  const std::uint8_t level = world.options.brightness;
  const auto issue = [&](std::uint32_t bit) {
    b.slide = SLIDE_ISSUED;
    b.slide_step = bit;
    // Kept so the next call can tell whether the issued step changed the level.
    b.slide_level = level;
    return bit;
  };
  if (b.slide == SLIDE_WAITING) {
    // From level 5 the second waiting call issues GO_LEFT and level_and_leave makes it 4 in the
    // same step; the next call sees the change and starts waiting again. One level thus takes
    // three steps, and at level 3 the second waiting call ends the slide.
    if (++b.slide_count < SLIDE_GAP) return 0;
    if (level == TARGET_LEVEL) {
      b.slide = SLIDE_NONE;
      return 0;
    }
    b.slide_tries = 1;
    return issue(level < TARGET_LEVEL ? input::GO_RIGHT : input::GO_LEFT);
  }
  if (level != b.slide_level) {
    b.slide = SLIDE_WAITING;
    b.slide_count = 0;
    return 0;
  }
  // The level did not move, so the same bit is issued again, up to 12 times in all. After that the
  // slide gives up and the level stays where it is.
  if (b.slide_tries < SLIDE_TRIES) {
    ++b.slide_tries;
    return issue(b.slide_step);
  }
  engine::log::line("brightness", "Default: the game's level stayed {}", unsigned{level});
  b.slide = SLIDE_NONE;
  return 0;
}

void row_input(World& world, std::int32_t n) {
  auto& b = world.options_screen.brightness;
  const std::uint32_t held = flow::held(world), pressed = flow::pressed(world), repeat = flow::repeat(world);
  const std::uint32_t enter = world.options.control(Action::Enter), cancel = world.options.control(Action::Cancel);
  // L1 restores the defaults unless it is bound to Enter or Cancel, where one press would both
  // restore and leave.
  if ((pressed & ctl::L1) && ((enter | cancel) & ctl::L1) == 0) {
    restore_defaults(world);
    return;
  }
  if (repeat & (input::GO_UP | input::GO_DOWN)) {
    // Adding n - 1 modulo n moves one row up: with 4 rows, row 0 goes to 3.
    b.row = limited(b, (b.row + ((repeat & input::GO_UP) ? n - 1 : 1)) % n);
    b.swallowed |= held & UP_DOWN_ALL;
    menu_sound(world, SOUND_MOVE);
    return;
  }
  // The switches use fresh presses, so holding a direction flips them once. The colour and peak
  // rows use the repeat bits and go on while it is held.
  const bool left = pressed & input::GO_LEFT, right = pressed & input::GO_RIGHT;
  const bool sideways = left || right;
  const int d = right ? 1 : -1;
  switch (b.row) {
    case 1:
      if (!sideways) break;
      b.black_level.on = !b.black_level.on;
      b.row = limited(b, b.row);
      menu_sound(world, SOUND_MOVE);
      break;
    case 2:
      if (!sideways) break;
      b.black_level.lit_places = !b.black_level.lit_places;
      menu_sound(world, SOUND_MOVE);
      break;
    case 3: {
      const int step = ((repeat & input::GO_RIGHT) ? 1 : 0) - ((repeat & input::GO_LEFT) ? 1 : 0);
      if (step == 0) break;
      // The colour is kept per brightness level, so this row edits the entry of the level now set.
      const std::int32_t level = std::min<std::int32_t>(world.options.brightness, 7);
      const std::int32_t current = brightness_rows::colour_value(world, level);
      const std::int32_t next = std::clamp(current + step, -50, 100);
      // At -50 or 100 the clamp gives the same value back, and the press ends without a sound.
      if (next == current) break;
      auto& pair = b.black_level.colour[static_cast<std::size_t>(level)];
      // Landing on the default empties the entry, so this row stores only values that differ from
      // it.
      if (next == brightness_rows::default_colour(world, level)) {
        pair.reset();
      } else {
        pair = static_cast<std::int16_t>(next);
      }
      menu_sound(world, SOUND_MOVE);
      break;
    }
    case 4: {
      if (!sideways) break;
      // A mode other than OFF or DARK counts as LIT. The double modulo keeps the index in range:
      // left from OFF gives -1, then 2, which is LIT.
      const int index = b.hdr.mode == engine::hdr::OFF ? 0 : b.hdr.mode == engine::hdr::DARK ? 1 : 2;
      constexpr std::array<std::uint8_t, 3> MODES = {engine::hdr::OFF, engine::hdr::DARK, engine::hdr::LIT};
      b.hdr.mode = MODES[static_cast<std::size_t>(((index + d) % 3 + 3) % 3)];
      b.row = limited(b, b.row);
      menu_sound(world, SOUND_MOVE);
      break;
    }
    case 5: {
      const bool down = (repeat & input::GO_LEFT) && !(repeat & input::GO_RIGHT);
      const bool up = (repeat & input::GO_RIGHT) && !(repeat & input::GO_LEFT);
      if (!down && !up) break;
      const std::uint32_t peak = b.hdr.peak;
      // Goes to the next multiple of 80 even from a value between two: 1650 goes down to 1600 or
      // up to 1680, and 1600 goes down to 1520.
      const std::uint32_t next = down ? (peak == 0 ? 0 : (peak - 1) / PEAK_STEP * PEAK_STEP)
                                      : peak / PEAK_STEP * PEAK_STEP + PEAK_STEP;
      // A step beyond the limits is refused, not clamped, and leaves the peak and the countdown as
      // they were.
      if (next != peak && next >= PEAK_LOW && next <= PEAK_HIGH) {
        b.hdr.peak = static_cast<std::uint16_t>(next);
        b.adjusted = 0;
        menu_sound(world, SOUND_MOVE);
      }
      break;
    }
    case 6:
      if (sideways || (pressed & enter)) {
        b.hdr.peak = PEAK_ADJUSTED;
        // run lowers this by one each step; a change of the peak by hand or a restore clears it
        // early.
        b.adjusted = ADJUSTED_STEPS;
        menu_sound(world, SOUND_MOVE);
      }
      // Enter starts the adjustment on this row, so it is swallowed; otherwise level_and_leave
      // would take the same press as leaving the page.
      b.swallowed |= held & enter;
      break;
    default:
      break;
  }
  // Row 0 leaves left and right to level_and_leave, which moves the level. On the other rows they
  // are hidden from it, or changing a setting would move the level as well.
  if (b.row >= 1) b.swallowed |= held & LEFT_RIGHT_ALL;
}

// Page step 2's level steps and the leave check.
void level_and_leave(World& world, std::uint32_t slide_step) {
  auto& b = world.options_screen.brightness;
  // The slide's bit is added after the mask, because run swallows the held buttons during a slide
  // and could otherwise mask out that very direction.
  const std::uint32_t r = (flow::repeat(world) & ~b.swallowed) | slide_step;
  const std::uint32_t p = flow::pressed(world) & ~b.swallowed;
  auto& level = world.options.brightness;
  if ((r & input::GO_LEFT) && level > 0) {
    --level;
    menu_sound(world, SOUND_MOVE);
  }
  if ((r & input::GO_RIGHT) && level < 7) {
    ++level;
    menu_sound(world, SOUND_MOVE);
  }
  const std::uint32_t enter = world.options.control(Action::Enter), cancel = world.options.control(Action::Cancel);
  if ((p & (enter | cancel)) == 0) return;
  menu_sound(world, (p & enter) ? SOUND_CHOOSE : SOUND_BACK);
  // A page opened from the pause menu stays up in page step 9 until the picture is ready; in other
  // cases the fade starts at once.
  if (flow::opened_at_page(world) && flow::picture_wait(world)) {
    world.steps[PAGE_STEP] = 9;
  } else {
    world.fade.status = fade::OUT;
    world.steps[PAGE_STEP] = 3;
  }
  world.steps[STEP_COUNTER] = 0;
}

Point pt(std::int32_t x, std::int32_t y) { return {static_cast<float>(x), static_cast<float>(y)}; }

void views(World& world, engine::draw2d::Canvas& canvas, bool all_hdr, bool b_and_h) {
  const auto level = static_cast<std::uint8_t>(std::min<std::uint32_t>(world.options.brightness, 7));
  // cx and cy give the corner cut out, lx and ly where it is laid, both with the same width and
  // height.
  const auto view = [&](std::uint8_t place, std::int32_t cx, std::int32_t cy, std::int32_t lx, std::int32_t ly,
                        std::int32_t w, std::int32_t h) {
    engine::draw2d::View v;
    v.crop_x = cx, v.crop_y = cy, v.crop_width = w, v.crop_height = h;
    v.laid_x = lx, v.laid_y = ly, v.laid_width = w, v.laid_height = h;
    v.place = place;
    v.brightness = level;
    canvas.views.push_back(v);
  };
  if (all_hdr) {
    view(4, 78, 40, 0, 0, 158, 84);
    view(5, 95, 44, 162, 0, 158, 84);
    return;
  }
  // With b_and_h the squares lose 6 on each side, 44 - 12 = 32, and are laid at y 55 instead of
  // 83. Adding c to the corners keeps the crops centred: 129 + 22 and 135 + 16 are both 151.
  const std::int32_t c = b_and_h ? 6 : 0, s = 44 - 2 * c, e = c == 6 ? 55 : 83;
  view(0, 129 + c, 58 + c, 40 + c, e, s, s);
  view(1, 133 + c, 46 + c, 89 + c, e, s, s);
  view(2, 26 + c, 52 + c, 138 + c, e, s, s);
  view(2, 110 + c, 130 + c, 187 + c, e, s, s);
  view(3, 238 + c, 150 + c, 236 + c, e, s, s);
}


bool game_shown_here(const World& world) {
  return world.options_screen.token == 2 && world.game_state == GameState::Options && from_play_with_scene(world);
}

void draw(World& world, engine::draw2d::Canvas& canvas, Links& links) {
  const auto& s = world.options_screen;
  const auto& b = s.brightness;
  const bool B = b.black_level.on, H = b.hdr_available, M = hdr_on(b.hdr.mode);
  const bool all_hdr = B && H && M;
  if (all_hdr) {
    // With HDR on, the picture and its grey lines are left out, and views lays two large crops
    // instead of five squares.
    world.frame_flags.set(flag_words::frame::FULL_SCREEN_2D);
  } else {
    draw_full_picture(world, canvas, s.brightness_picture.asked, s.brightness_picture.ticket, B && H ? 16 : 0);
    const auto w = static_cast<std::int32_t>(canvas.width), h = static_cast<std::int32_t>(canvas.height) / 2;
    const auto [a, z] = B && H ? std::pair{44, 51} : std::pair{60, 73};
    // The lines' grey follows the level: level 3 gives 28 and level 7 gives 60.
    const auto grey = static_cast<std::uint8_t>((world.options.brightness * 8u + 4u) & 0xFF);
    for (std::int32_t i = -10; i <= 10; ++i) {
      Draw d;
      d.kind = Kind::Line;
      d.colour = Rgb{grey, grey, grey};
      // The 21 lines are spaced evenly around x 0: a canvas 320 wide gives (320 - 64) / 20 = 12,
      // so they run from -120 to 120. Taking half the height off y makes it relative to the centre
      // too.
      const std::int32_t x = i * ((w - 64) / 20);
      d.corners = {pt(x, a - h), pt(x, z - h), Point{}, Point{}};
      d.tag = 27;
      d.order = 16;
      links.push(d);
    }
  }
  // Counts the rows drawn, which can exceed the rows reachable: with HDR available but off, seven
  // are drawn while row_count gives 5.
  const std::int32_t n = B && H ? 7 : B ? 4 : 2;
  // At 16 apart, seven rows from 92 and four rows from 140 both end at 188, the height strip_row
  // uses.
  const std::int32_t first_y = B && H ? 92 : 140;
  for (std::int32_t k = 0; k < n; ++k) brightness_rows::draw_row(world, canvas, links, k, first_y + 16 * k, k == b.row);
  views(world, canvas, all_hdr, B && H);
  brightness_rows::draw_default(world, canvas, links, game_shown_here(world) ? 14 : 16);
  if (b.row == 2 && !all_hdr) {
    // The hint's box and both text lines move up together when seven rows are shown.
    const std::int32_t g = B && H ? 16 : 0;
    Draw box;
    box.kind = Kind::Rectangle;
    box.rect = {-144, -88 - g, 288, 36};
    box.tag = 32;
    box.order = 15;
    links.push(box);
    draw_centred(world, canvas, "Black_level_in_lit_places,_such_as", -86 - g, 6);
    draw_centred(world, canvas, "the_cafe_and_the_town_by_day", -70 - g, 6);
  }
}

}  // namespace

std::int32_t row_count(const Brightness& b) {
  if (!b.black_level.on) return 2;
  if (!b.hdr_available) return 4;
  return hdr_on(b.hdr.mode) ? 7 : 5;
}

bool run(World& world, StepIo& io, Links& links) {
  auto& s = world.options_screen;
  auto& b = s.brightness;
  auto& page = world.steps[PAGE_STEP];
  // flow::to leaves the page step at 0, so each visit starts on row 0 with no slide or swallowed
  // button carried over.
  if (page == 0) {
    b.row = 0;
    b.swallowed = 0;
    b.slide = SLIDE_NONE;
    b.adjusted = 0;
  }
  brightness_rows::keep_icon(world, io.loads, io.textures);
  const std::uint32_t held = flow::held(world);
  const std::int32_t n = row_count(b);
  // Released buttons leave the mask before input is read, so their next press counts again.
  b.swallowed &= held;
  // hdr_available comes from the application and can change between steps, which may shorten the
  // list under the cursor.
  b.row = std::clamp(b.row, 0, n - 1);
  if (b.adjusted != 0) --b.adjusted;
  std::uint32_t slide_step = 0;
  if (page == 2) {
    // Holding both buttons stops a slide and empties the mask. The rows are skipped in that step,
    // but level_and_leave still runs.
    if ((held & ctl::CREATE) && (held & ctl::OPTIONS)) {
      b.swallowed = 0;
      b.slide = SLIDE_NONE;
    } else if (b.slide != SLIDE_NONE) {
      // Hides the player's buttons while the slide runs, so only its own bits move the level and
      // no press leaves the page.
      b.swallowed |= held;
      slide_step = slide(world);
    } else {
      row_input(world, n);
    }
    // Tested anew because row_input may have just started a slide.
    if (b.slide == SLIDE_NONE) show_game::control(world, 2);
  } else {
    b.slide = SLIDE_NONE;
  }
  switch (page) {
    case 0:
      page = 1;
      world.steps[STEP_COUNTER] = 0;
      break;
    case 1:
      world.fade.status = fade::IN;
      page = 2;
      world.steps[STEP_COUNTER] = 0;
      break;
    case 2:
      // Has to run after row_input, so that the mask already holds what the row used in this step.
      level_and_leave(world, slide_step);
      break;
    case 3:
      if (!flow::black(world)) break;
      if (flow::opened_at_page(world)) {
        // While the picture is still being prepared the page stays black in page step 3 and tests
        // again in the next step.
        if (!flow::picture_wait(world)) {
          flow::back_to_play(world);
          return false;
        }
      } else {
        world.fade.status = fade::IN;
        // This also sets page to 0, as it refers to the page step word. The page is drawn once
        // more below, and transition moves on to the main page in the next step.
        flow::to(world, LEAVE_BRIGHTNESS);
        s.position.backdrop = 0;
      }
      break;
    case 9:
      if (!flow::picture_wait(world)) {
        world.fade.status = fade::OUT;
        page = 3;
        world.steps[STEP_COUNTER] = 0;
      }
      break;
    default:
      break;
  }
  draw(world, io.canvas, links);
  return true;
}

std::pair<std::int32_t, std::int32_t> strip_row(World& world, engine::draw2d::Canvas& canvas, Links& links) {
  const auto& b = world.options_screen.brightness;
  const std::int32_t n = row_count(b);
  // Clamped in a local copy; the stored row is left for run to correct.
  const std::int32_t row = std::clamp(b.row, 0, n - 1);
  brightness_rows::draw_row(world, canvas, links, row, 188, true);
  brightness_rows::draw_default(world, canvas, links, 14);
  return {row, n};
}

}  // namespace game::screens::options::brightness_page
