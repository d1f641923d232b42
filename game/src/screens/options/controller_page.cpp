/*
 * Shows the actions with their button icons and lets the player give buttons, choose a preset or
 * leave. prepare fills world.options_screen.controller, the state the functions here share, and
 * run then advances it one step at a time: it takes the icons once loaded, raises count, reads
 * input unless the page is leaving, and draws. Leaving just sets a flag and starts the fade; when
 * the screen is black, clean_up gives back the textures and the canvas size and sets the next
 * options step.
 */
#include "game/src/screens/options/controller_page.hpp"

#include <algorithm>
#include <bit>

#include "engine/core/src/controller.hpp"
#include "engine/core/src/log.hpp"
#include "game/src/fade.hpp"
#include "game/src/frame/logos.hpp"
#include "game/src/screens/options.hpp"
#include "game/src/screens/options/controller_config.hpp"
#include "game/src/screens/options/flow.hpp"
#include "game/src/settings.hpp"
#include "game/src/sound/requests/tasks.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::screens::options::controller_page {

namespace {

namespace ctl = engine::controller;
namespace cc = controller_config;
using engine::draw2d::Kind;
using engine::scene::Rgb;
using world::World;

// A refusal blinks with bit 2 of count, 4 steps hidden and 4 shown, so 24 steps make three whole
// blinks. Refused at count 100, it shows through count 123, as run clears it at 124 before
// drawing.
constexpr std::uint32_t FLASH_STEPS = 24;
// Must agree with the 11 rows cc::move_action scrolls by, or the highlighted action could fall
// outside the rows drawn.
constexpr std::uint32_t SHOWN = 11;
constexpr Rgb BLUE{0, 40, 255};

void sound(World& world, std::uint32_t number) {
  sound::requests::tasks::request(world, static_cast<std::uint16_t>(number));
}

Point pt(std::int32_t x, std::int32_t y) { return {static_cast<float>(x), static_cast<float>(y)}; }

void flat_triangle(Links& links, Point a, Point b, Point c) {
  Draw d;
  d.kind = Kind::Shape;
  d.colour = BLUE;
  d.corners = {a, b, c, Point{}};
  d.tag = 22;
  d.order = 10;
  links.push(d);
}

// A button pressed straight while picking offers its part: the first of
// these that is pressed.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 10> DIRECT = {{
    {ctl::TRIANGLE, 0}, {ctl::SQUARE, 3}, {ctl::L1, 11}, {ctl::R1, 12}, {ctl::L2, 9},
    {ctl::R2, 10}, {ctl::CREATE, 4}, {ctl::OPTIONS, 8}, {ctl::R3, 7}, {ctl::TOUCH_PAD, 5},
}};

// icons_asked means the load's ticket is still held. It is cleared before the result is taken, so
// the picture is taken once and clean_up does not let go of a ticket already used. If the load
// failed, c.strip stays empty and icons draws no pictures.
void keep_icon_strip(World& world, StepIo& io) {
  auto& c = world.options_screen.controller;
  if (!c.icons_asked || !io.loads.is_done(c.icons_load)) return;
  c.icons_asked = false;
  auto picture = io.loads.take_picture(c.icons_load);
  if (!picture) {
    engine::log::line("options", "the button icons' picture {}: none (the list without its icons)",
                      world.data->record_name(ICONS_FILE));
    return;
  }
  c.strip = io.textures.add(cc::icon_strip(*picture), cc::STRIP_WIDTH, cc::STRIP_HEIGHT);
}

void clean_up(World& world, StepIo& io) {
  auto& c = world.options_screen.controller;
  // placements also tells whether c.atlas holds a texture, as prepare sets the two together, so it
  // must be tested before it is reset.
  if (c.placements) io.textures.remove(c.atlas);
  c.placements.reset();
  if (c.strip) io.textures.remove(*c.strip);
  c.strip.reset();
  if (c.icons_asked) io.loads.let_go(c.icons_load);
  c.icons_asked = false;
  if (c.canvas_kept) {
    frame::logos::set_screen(world, io.canvas, static_cast<std::int32_t>(c.canvas_kept->first),
                             static_cast<std::int32_t>(c.canvas_kept->second));
  }
  c.canvas_kept.reset();
  world.fade.status = fade::IN;
  world.steps[FRAMES_IN_STEP] = 0;
  world.steps[0] = LEAVE_CONTROLLER;
  world.steps[STEP_COUNTER] = 0;
}

void leave(World& world) {
  auto& c = world.options_screen.controller;
  c.leaving = true;
  world.fade.status = fade::GOING_OUT;
  sound(world, SOUND_BACK);
}

// What the press does depends on the state, tested in this order: while picking it gives or takes
// off the offered button, on an action it starts picking, on the Exit row it leaves, and on a type
// row it restores that preset.
void cross(World& world) {
  auto& c = world.options_screen.controller;
  auto& controls = world.options.controls;
  if (c.picking) {
    // On a refusal picking stays on, so another part can be tried. The action that flashes is the
    // one that would lose its last button, which need not be the highlighted one.
    if (const auto refused = cc::give(controls, c.action_row, c.offered)) {
      c.flash = true;
      c.flash_action = *refused;
      c.flash_end = c.count + FLASH_STEPS;
      sound(world, SOUND_END);
      return;
    }
    c.picking = false;
    sound(world, SOUND_CHOOSE);
  } else if (c.actions_column) {
    const std::uint16_t set = cc::parts_of(controls[c.action_row % controls.size()]);
    // Picking starts on the action's first givable part, or on part 0 when it has none. With
    // circle and r1 (parts 1 and 12) the offer is 1, and a second cross then asks give to take
    // circle off.
    c.offered = 0;
    for (std::uint32_t k : cc::givable()) {
      if (set & (1u << k)) {
        c.offered = k;
        break;
      }
    }
    c.picking = true;
    sound(world, SOUND_CHOOSE);
  } else if (c.type_row == 0) {
    leave(world);
  } else {
    // Row 0 was handled above, so rows 1 to 3 become presets 0 to 2.
    settings::restore_controls(controls, world.data->tables.default_controls, c.type_row - 1);
    sound(world, SOUND_CHOOSE);
  }
}

// Goes back one level per press: from picking to the action list, from there or a type row to the
// Exit row, and from Exit out of the page. Leaving while picking therefore takes three presses.
void circle(World& world) {
  auto& c = world.options_screen.controller;
  if (c.picking) {
    c.picking = false;
    sound(world, SOUND_BACK);
  } else if (c.actions_column || c.type_row != 0) {
    c.actions_column = false;
    c.type_row = 0;
    sound(world, SOUND_BACK);
  } else {
    leave(world);
  }
}

void input(World& world) {
  auto& c = world.options_screen.controller;
  if (world.pads.empty()) return;
  const auto& pad = world.pads[0];
  if (pad.pressed & ctl::CROSS) return cross(world);
  if (pad.pressed & ctl::CIRCLE) return circle(world);
  // The menu repeat word: at most one direction, vertical first.
  const std::uint32_t r = pad.menu_repeat;
  if (r & (input::GO_UP | input::GO_DOWN | input::GO_LEFT | input::GO_RIGHT)) {
    for (const auto& [bit, move] : {std::pair{input::GO_UP, -1}, std::pair{input::GO_DOWN, 1}}) {
      if ((r & bit) == 0 || c.picking) continue;
      if (c.actions_column) {
        cc::move_action(c, move);
      } else {
        // Adding 4 keeps the unsigned sum from going below zero: up from row 0 gives 3, and down
        // from row 3 gives 8 % 4 = 0.
        c.type_row = (c.type_row + static_cast<std::uint32_t>(4 + move)) % 4;
      }
      sound(world, SOUND_MOVE);
    }
    for (const auto& [bit, d] : {std::pair{input::GO_LEFT, -1}, std::pair{input::GO_RIGHT, 1}}) {
      if ((r & bit) && cc::step(c, d)) sound(world, SOUND_MOVE);
    }
    return;
  }
  // Reached without cross, circle or a direction. Cross and circle have their own meaning above,
  // so their parts can be offered with left and right but not by pressing them.
  if (!c.picking) return;
  for (const auto& [button, part] : DIRECT) {
    if ((pad.pressed & button) == 0) continue;
    if (part != c.offered) {
      c.offered = part;
      sound(world, SOUND_MOVE);
    }
    return;
  }
}

// The masks the rows show: a preset while its type row is highlighted.
std::array<std::uint32_t, 14> shown_masks(const World& world) {
  const auto& c = world.options_screen.controller;
  const auto& presets = world.data->tables.default_controls;
  if (c.actions_column || c.type_row == 0 || c.type_row > presets.size()) return world.options.controls;
  // A copy, so the touch pad added below for the preview does not reach the preset table.
  auto masks = presets[c.type_row - 1];
  for (auto& m : masks) {
    if (m & ctl::CREATE) m |= ctl::TOUCH_PAD;
  }
  return masks;
}

void icons(World& world, Links& links, std::uint32_t i, std::int32_t y, std::int32_t end_x, std::uint16_t set) {
  const auto& c = world.options_screen.controller;
  const bool here = i == c.action_row && c.actions_column;
  const bool picking = here && c.picking;
  // The offered part joins the set even when the action lacks it, so it has a place in the row to
  // blink in.
  if (picking) set = static_cast<std::uint16_t>(set | 1u << c.offered);
  const auto j = static_cast<std::int32_t>(std::popcount(set));
  std::int32_t x = 266, advance = 14;
  // While picking, four or more icons close up so that the row still ends at 308: four start at
  // 266 (266 + 30 + 12), five at 256 (256 + 40 + 12). Starting at least 14 past the text takes
  // precedence over that right edge.
  if (picking && j >= 4) advance = 10;
  if (picking && j > 4) x = std::max(306 - 10 * j, end_x + 14);
  const std::int32_t s = x;
  for (std::uint32_t k = 0; k < cc::PART_COUNT; ++k) {
    if ((set & (1u << k)) == 0) continue;
    // A hidden icon still advances x below, so its neighbours stay in place during a blink.
    const bool hidden = (picking && k == c.offered && c.count % 30 >= 20) ||
                        (c.flash && c.flash_action == i && (c.count & 4) == 0);
    if (!hidden && c.strip) {
      Draw d;
      d.kind = Kind::Picture;
      d.texture = *c.strip;
      d.quad = true;
      d.source = {static_cast<std::int32_t>(k * cc::CELL_WIDTH), 0, 12, 11};
      d.corners = {pt(x - 160, y - 118), pt(x - 148, y - 118), pt(x - 160, y - 107), pt(x - 148, y - 107)};
      d.tag = 28;
      d.order = 16;
      links.push(d);
    }
    x += advance;
  }
  if (!picking) return;
  // The right edge of the last icon: three icons at advance 14 give 266 + 28 + 12 = 306. Both
  // arrows then stand 5 pixels clear of the icons.
  const std::int32_t e = j == 0 ? s : s + advance * (j - 1) + 12;
  flat_triangle(links, pt(s - 172, y - 113), pt(s - 165, y - 121), pt(s - 165, y - 106));
  flat_triangle(links, pt(e - 148, y - 113), pt(e - 155, y - 121), pt(e - 155, y - 106));
}

void draw(World& world, engine::draw2d::Canvas& canvas, Links& links) {
  const auto& c = world.options_screen.controller;
  const auto masks = shown_masks(world);
  draw_centred(world, canvas, "CONTROLLER_CONFIG", -112, 6);
  constexpr std::array<std::string_view, 4> TYPES = {"Exit", "Type_1", "Type_2", "Type_3"};
  for (std::uint32_t k = 0; k < TYPES.size(); ++k) {
    cc::row(world, canvas, links, 10, 158 + 16 * static_cast<std::int32_t>(k), 24, TYPES[k],
            k == c.type_row && !c.actions_column);
  }
  std::int32_t y = 36;
  const std::uint32_t last = std::min<std::uint32_t>(c.first_shown + SHOWN, cc::ACTIONS.size());
  for (std::uint32_t i = c.first_shown; i < last; ++i) {
    const bool highlighted = i == c.action_row && c.actions_column;
    const std::int32_t end = cc::row(world, canvas, links, 170, y, 22, cc::ACTIONS[i], highlighted);
    icons(world, links, i, y, end, cc::parts_of(masks[i]));
    // Six extra pixels set the first three actions apart. The down arrow hangs from the final y,
    // so it follows this gap.
    y += i == 2 ? 22 : 16;
  }
  if (c.first_shown > 0) flat_triangle(links, pt(84, -93), pt(76, -86), pt(91, -86));
  if (last < cc::ACTIONS.size()) flat_triangle(links, pt(84, y - 112), pt(76, y - 119), pt(91, y - 119));
  if (c.placements) {
    std::uint16_t lit = 0;
    if (c.actions_column) lit = c.picking ? static_cast<std::uint16_t>(1u << c.offered) : cc::parts_of(masks[c.action_row % 14]);
    const auto quad = [&](const Placement& p) {
      Draw d;
      d.kind = Kind::Picture;
      d.texture = c.atlas;
      d.quad = true;
      d.source = {p.atlas_x, p.atlas_y, p.width, p.height};
      const std::int32_t x = p.x - 160, top = p.y - 120;
      d.corners = {pt(x, top), pt(x + p.width, top), pt(x, top + p.height), pt(x + p.width, top + p.height)};
      d.tag = 34;
      d.order = 16;
      d.dither = 1;
      links.push(d);
    };
    quad(c.base);
    for (const Placement& p : *c.placements) {
      // A piece is drawn when its parts are all lit: a piece for parts 0 and 1 stays out while
      // just part 0 is lit. An empty set would pass that test at any time, so it is ruled out
      // first.
      if (p.parts != 0 && (p.parts & ~lit) == 0) quad(p);
    }
  }
  world.text.colour = 7;
}

}  // namespace

void prepare(World& world, StepIo& io, std::span<const std::uint8_t> pictures) {
  auto& c = world.options_screen.controller;
  // Forgets any texture or ticket still noted here, so clean_up must have run after an earlier
  // visit.
  c = Controller{};
  if (auto read = cc::make_pictures(pictures)) {
    auto atlas = cc::build_atlas(*read);
    c.atlas = io.textures.add(std::move(atlas.texels), atlas.width, atlas.height);
    c.base = atlas.placements.front();
    c.placements.emplace(atlas.placements.begin() + 1, atlas.placements.end());
  } else {
    engine::log::line("options", "the controller's pictures did not read: the screen without them");
  }
  c.icons_load = io.loads.request<engine::assets::Picture>(world.data->record_name(ICONS_FILE));
  c.icons_asked = true;
  c.type_row = 1;
  c.actions_column = true;
  // The size has to be noted before set_screen changes the canvas, since clean_up restores from
  // it.
  c.canvas_kept = std::pair{io.canvas.width, io.canvas.height};
  frame::logos::set_screen(world, io.canvas, 320, 240);
  world.fade.status = 7;
  world.steps[FRAMES_IN_STEP] = 0;
  flow::to(world, CONTROLLER);
}

void run(World& world, StepIo& io, Links& links) {
  auto& c = world.options_screen.controller;
  keep_icon_strip(world, io);
  ++c.count;
  if (c.leaving) {
    // Returns without drawing, because clean_up has just removed the textures that draw would use.
    if (flow::black(world)) {
      clean_up(world, io);
      return;
    }
  } else {
    input(world);
  }
  if (c.flash && c.count >= c.flash_end) c.flash = false;
  draw(world, io.canvas, links);
}

}  // namespace game::screens::options::controller_page
