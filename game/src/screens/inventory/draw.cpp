/*
 * Draws the inventory screen for one step. Shapes and pictures gather in Links under ordering
 * keys, in coordinates centred on the screen; one flush sorts them and moves them onto the canvas,
 * and the text follows directly. Drawing also advances state in world.inventory: the highlight's
 * trail, the typed item text and the heart trace, which draws random numbers too. Running draw
 * twice in a step would therefore speed up the animations and shift the random sequence. The
 * forget functions release the pictures and clear their requests.
 */
#include "game/src/screens/inventory/draw.hpp"

#include <algorithm>
#include <cstdlib>

#include "game/src/screens/options/draw.hpp"
#include "game/src/step.hpp"
#include "game/src/text.hpp"
#include "game/src/world.hpp"

namespace game::screens::inventory::draw {

namespace {

using engine::draw2d::Draw;
using engine::draw2d::Kind;
using engine::draw2d::Point;
using engine::scene::Rgb;
using options::line;
using world::World;

// Higher keys are drawn first: the heart's grid at 2040, its trace pieces at 2038 down to 2036,
// then frames and highlight at 7 and the look picture at 5 over them.
constexpr std::uint16_t FRAME_KEY = 7, PICTURE_KEY = 5, TRACE_KEY = 2036;
// Health from this value up shows no white blips in the heart trace. In that function's level
// scale, 409600 >> 12 is 100.
constexpr std::int32_t FULL = 409600;
constexpr std::int32_t FRAME_WIDTH = 2;
// The panels that have frames, by their highlight boxes.
constexpr std::array<std::int32_t, 7> PANELS = {0, 1, 2, 3, 4, 5, 7};
// The heart trace's grid inside the background picture and on the canvas.
constexpr std::int32_t GRID_LEFT = -138, GRID_TOP = -184, GRID_WIDTH = 84, GRID_HEIGHT = 134, GRID_SOURCE_X = 16;

Point at(std::int64_t x, std::int64_t y) { return {static_cast<float>(x), static_cast<float>(y)}; }

Draw bar(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height, Rgb colour) {
  Draw d;
  d.kind = Kind::Shape;
  d.quad = true;
  d.colour = colour;
  const auto r = static_cast<float>(left + width), b = static_cast<float>(top + height);
  // The corners go left top, right top, left bottom, right bottom: row by row, not around the
  // edge.
  d.corners = {at(left, top), Point{r, static_cast<float>(top)}, Point{static_cast<float>(left), b}, Point{r, b}};
  return d;
}

// The triangle wave of the step count: 0 … 63 and back, period 128.
std::int32_t pulse(const World& w) {
  std::int32_t v = w.clock.ticks & 127;
  // 64 becomes 63 and 127 becomes 0, so the wave holds its highest and lowest values for two steps
  // each.
  if ((v & 64) != 0) v = 127 - v;
  return v;
}

Rgb toward_white(Rgb c, std::int32_t v) {
  // v runs from 0, the colour itself, to 63, pure white. A channel of 128 at v 31 becomes 128 +
  // 127 * 31 / 63 = 190.
  const auto up = [&](std::uint8_t x) { return static_cast<std::uint8_t>(x + (255 - x) * v / 63); };
  return {up(c[0]), up(c[1]), up(c[2])};
}

std::optional<engine::draw2d::TexId> arrived(const World& w, const AskedPicture& p) {
  // No texture comes back while the picture is unasked or unanswered, so callers can ask every
  // step and simply leave it out.
  if (!p.asked || !w.files.is_answered(p.ticket)) return std::nullopt;
  return w.files.picture(p.ticket);
}

// The text functions take their position and colour from the World, so this has to run before each
// text or number.
void cursor(World& w, std::int32_t x, std::int32_t y, std::uint32_t colour) {
  w.text.x = x;
  w.text.line_start = x;
  w.text.y = y;
  w.text.colour = colour;
  w.text.layer = 2;
}

void glyphs(World& w, engine::draw2d::Canvas& canvas, std::int32_t x, std::int32_t y, std::string_view s,
            std::size_t limit, std::uint32_t colour = 7) {
  cursor(w, x, y, colour);
  text::draw_glyphs(w, canvas, s, limit);
}

void number(World& w, engine::draw2d::Canvas& canvas, std::int32_t x, std::int32_t y, std::int32_t n) {
  cursor(w, x, y, 7);
  text::draw_number(w, canvas, n);
}

// The index is signed and wide so that subtracting a list's base from a small item code gives a
// negative number, answered with null, and not a huge index.
const std::string* entry(const std::vector<std::string>& list, std::int64_t i) {
  return i >= 0 && static_cast<std::size_t>(i) < list.size() ? &list[static_cast<std::size_t>(i)] : nullptr;
}

// The highlight's trail and, once settled, the brackets of the selection.
void highlight(World& w, Links& links) {
  Screen& s = w.inventory;
  // Moves each box one place back and brings the oldest to the front, where the next line replaces
  // it with the current position. The four outlines thus show the last four steps.
  std::rotate(s.trail.rbegin(), s.trail.rbegin() + 1, s.trail.rend());
  s.trail[0] = glide(w);
  constexpr Rgb SHADES[] = {{96, 96, 255}, {64, 64, 255}, {32, 32, 255}, {0, 0, 255}};
  for (std::size_t k = 0; k < 4; ++k) {
    const auto [x, y, wd, ht] = s.trail[k];
    const Point lt = at(x, y), lb = at(x, y + ht), rb = at(x + wd, y + ht), rt = at(x + wd, y);
    const Rgb c = SHADES[k];
    links.push(FRAME_KEY, line(lt, lb, c));
    links.push(FRAME_KEY, line(lb, rb, c));
    links.push(FRAME_KEY, line(rb, rt, c));
    links.push(FRAME_KEY, line(rt, lt, c));
    // A second line one pixel below the top and bottom edges makes the horizontal sides twice as
    // thick.
    links.push(FRAME_KEY, line(at(x, y + 1), at(x + wd, y + 1), c));
    links.push(FRAME_KEY, line(at(x, y + ht + 1), at(x + wd, y + ht + 1), c));
  }
  // The brackets wait until the eight steps of the glide are over.
  if (s.frame[0] < 8) return;
  constexpr std::array<std::array<std::int32_t, 4>, 9> BRACKETS = {{
      {-34, -56, 34, 80}, {-50, -204, 50, -52}, {-50, 181, 50, 213}, {-146, 181, -46, 213}, {46, 181, 146, 213},
      {46, -204, 146, -68}, {45, -204, 146, -68}, {-146, -204, -46, -40}, {-50, -204, 146, 60},
  }};
  if (s.selection < 0 || s.selection > 8) return;
  const auto [l, t, r, b] = BRACKETS[static_cast<std::size_t>(s.selection)];
  // The pulse reaches 63 at most, so the grey stays between 128 and 254 and fits a byte.
  const auto v = static_cast<std::uint8_t>(128 + 2 * pulse(w));
  const Rgb c{v, v, v};
  constexpr std::int32_t ARM = 6;
  // Each corner carries the directions that point into the box: at the right top the arms run 6
  // pixels left and 6 down.
  for (const auto [x, y, dx, dy] : {std::array{l, t, 1, 1}, std::array{r, t, -1, 1}, std::array{l, b, 1, -1},
                                    std::array{r, b, -1, -1}}) {
    links.push(FRAME_KEY, line(at(x, y), at(x + dx * ARM, y), c));
    links.push(FRAME_KEY, line(at(x, y), at(x, y + dy * ARM), c));
  }
}

// The panels' frames of shaded quads in the difficulty's colour, just
// outside each panel's box; the highlighted one pulses toward white. The
// two command selections share one panel.
void frames(World& w, Links& links) {
  const Rgb base = difficulty_colour(w.save.difficulty);
  // Selection 6 has no entry in PANELS and shares its box with 5. Selection 8 has none either, so
  // no frame pulses while it is chosen.
  const std::int32_t selected = w.inventory.selection == 6 ? 5 : w.inventory.selection;
  for (const std::int32_t panel : PANELS) {
    const auto [x, y, wd, ht] = box_of(panel);
    const Rgb c = panel == selected ? toward_white(base, pulse(w)) : base;
    // The box grows by the frame's width on all sides, which keeps the band off the panel's
    // contents.
    for (const Draw& band : options::shaded_frame(x - FRAME_WIDTH, y - FRAME_WIDTH, x + wd + FRAME_WIDTH,
                                                  y + ht + FRAME_WIDTH, c, FRAME_WIDTH)) {
      links.push(FRAME_KEY, band);
    }
  }
}

// The item the panel shows: the ring's selected slot or the held weapon's.
std::int32_t panel_slot(const World& w) {
  const std::int32_t sel = w.inventory.selection;
  if (sel == 0 || sel == 5 || sel == 7 || sel == 8) return w.ring_selected;
  return w.held.slot;
}

void item_panel(World& w, engine::draw2d::Canvas& canvas) {
  Screen& s = w.inventory;
  const auto& texts = w.data->items;
  const std::int32_t index = panel_slot(w);
  const SlotView v = flow::slot(w, index);
  const std::int32_t sel = s.selection;
  // Slots are shown counting from 1. Two digits start 10 pixels further left, so the last digit
  // keeps its place.
  if (sel != 2 && sel != 3 && sel != 4) number(w, canvas, index + 1 >= 10 ? -115 : -105, 72, index + 1);
  const std::uint32_t equipped = w.save.equipped_weapon;
  if (equipped >= 160 && equipped < 192 && equipped != 163) {
    glyphs(w, canvas, -38, -82, texts.stock, 99);
    // Ring entry 7 lies after the seven places that place_ring moves, and here it gives the slot
    // whose count is shown as the equipped weapon's stock.
    const SlotView g = flow::slot(w, s.ring[7].slot);
    number(w, canvas, g.count >= 10 ? 18 : 28, -82, g.count);
  }
  // Item 255 gets neither a count nor a state.
  if ((sel == 0 || sel == 1 || (sel >= 5 && sel <= 8)) && v.item != 255) {
    const std::uint32_t item = v.item;
    if (item == 32 || item == 33 || item == 34 || (item >= 160 && item <= 162) || (item >= 192 && item <= 194)) {
      glyphs(w, canvas, 48, 88, texts.stock, 99);
      // The start moves left by 10 for each further digit, so counts of 7, 42 and 120 all end at
      // the same x.
      number(w, canvas, v.count >= 100 ? 100 : v.count >= 10 ? 110 : 120, 88, v.count);
    } else if (item == 163) {
      // Item 163 reads as usable only from map 1 on and with the bit of value 16 set in
      // endings_cleared.
      const bool ng = w.save.map < 1 || (w.save.stats.endings_cleared & 16) == 0;
      glyphs(w, canvas, 32, 88, ng ? texts.use_ng : texts.use_ok, 99);
    } else if (item == 224) {
      glyphs(w, canvas, 48, 88, (w.map.light_on & 1u) != 0 ? texts.on : texts.off, 99);
    } else if (item == 225) {
      glyphs(w, canvas, 48, 88, (w.save.item_toggles & 1) != 0 ? texts.on : texts.off, 99);
    }
  }
  // The name and the description, typed again whenever the item changes.
  const std::array<std::uint8_t, 2> now{static_cast<std::uint8_t>((v.item >> 5) - 1),
                                        static_cast<std::uint8_t>(v.item & 31)};
  if (now != s.panel_item) {
    s.panel_item = now;
    // Starts the typing over, which also drops a refusal message left from the previous item.
    s.text = {0, 0, 0};
  }
  // Both lists start at item 32, so item 163 reads entry 131. Codes outside the lists leave the
  // text empty.
  const std::string* name = entry(texts.names, std::int64_t{v.item} - 32);
  const std::string* description = entry(texts.descriptions, std::int64_t{v.item} - 32);
  const std::string_view n = name ? std::string_view(*name) : std::string_view{};
  const std::string_view d = description ? std::string_view(*description) : std::string_view{};
  auto& [mode, typed_name, typed_description] = s.text;
  switch (mode) {
    case 0:
      ++typed_name;
      glyphs(w, canvas, -92, 88, n, static_cast<std::size_t>(typed_name));
      // One more glyph each step; a name of five glyphs is finished on the sixth step, when the
      // count passes its length.
      if (typed_name > glyph_count(n)) typed_name = 100, mode = 1;
      break;
    case 1:
      glyphs(w, canvas, -92, 88, n, 99);
      // The description is typed at twice the name's speed: 40 glyphs are done after 21 steps.
      typed_description += 2;
      glyphs(w, canvas, -130, 120, d, static_cast<std::size_t>(typed_description));
      if (typed_description > glyph_count(d)) mode = 2;
      break;
    default:
      glyphs(w, canvas, -92, 88, n, 99);
      // Modes 3 and 4 put a refusal in the description's place; any other mode here shows the full
      // description.
      glyphs(w, canvas, -130, 120, mode == 3 ? texts.cant_use : mode == 4 ? texts.too_dark_item : d, 999);
      break;
  }
}

// The commands of the chosen slot: their cursor into the links, their names
// onto the canvas when it is given.
void command_list(World& w, engine::draw2d::Canvas* canvas, Links& links) {
  const Screen& s = w.inventory;
  if (s.selection != 5 && s.selection != 6) return;
  // Selection 5 acts on the ring's chosen slot, 6 on the held weapon's, with -1 when nothing is
  // held.
  const std::int32_t index = s.selection == 5 ? std::int32_t{w.ring_selected} : (w.held.slot < 0 ? -1 : s.ring[7].slot);
  const SlotView v = flow::slot(w, index);
  const auto commands = flow::commands_of(v.set);
  if (canvas != nullptr) {
    // Two names start at -154 and -138; a single one sits midway between them at -146.
    const std::int32_t first = commands[1] >= 0 ? -154 : -146;
    for (std::size_t i = 0; i < 2; ++i) {
      const std::string* c = commands[i] >= 0 ? entry(w.data->items.commands, commands[i]) : nullptr;
      if (c) glyphs(w, *canvas, 62, first + 16 * static_cast<std::int32_t>(i), *c, 99);
    }
    return;
  }
  if (commands[0] < 0) return;
  // The bar chooses its start by the command set, while the names choose theirs by whether a
  // second command exists. Both tests must agree for every set, or the bar sits 8 pixels off its
  // name.
  const bool two_command_set = v.set == 4 || v.set == 5 || v.set == 6 || v.set == 9;
  const std::int32_t y = s.command * 16 + (two_command_set ? -154 : -146);
  // Two stacked bars of 6 make a cursor 12 pixels high, inside the 16 between names.
  links.push(FRAME_KEY, bar(56, y, 80, 6, {64, 64, 160}));
  links.push(FRAME_KEY, bar(56, y + 6, 80, 6, {64, 64, 160}));
}

void labels(World& w, engine::draw2d::Canvas& canvas) {
  constexpr std::array<std::array<std::int32_t, 2>, 8> AT = {
      {{118, -80}, {144, 304}, {36, 304}, {240, 304}, {218, -80}, {40, -80}, {16, 184}, {16, 200}}};
  const auto& list = w.data->items.labels;
  // The table counts from a corner origin; taking off 160 and 112 makes it centred like the rest,
  // so 118, -80 becomes -42, -192. The shorter of the two lists sets how many labels appear.
  for (std::size_t i = 0; i < AT.size() && i < list.size(); ++i) glyphs(w, canvas, AT[i][0] - 160, AT[i][1] - 112, list[i], 10);
  const std::uint8_t m = w.inventory.map_message;
  if (m == 0 || m == 1) glyphs(w, canvas, -130, 120, m == 0 ? w.data->items.too_dark_map : w.data->items.no_map, 99);
}

void look_picture(World& w, Links& links) {
  const Screen& s = w.inventory;
  if (s.selection != 8) return;
  // Uses the oldest box of the trail, so highlight has to run first. The offsets keep the picture
  // off the outline's left side and its doubled top edge.
  const auto [x0, y0, wd, ht] = s.trail[3];
  const std::int32_t x = x0 + 1, y = y0 + 2, width = wd - 1, height = ht - 2;
  const auto [b, c, a] = look_greys(s.opening);
  const auto grey = [](std::int32_t g) {
    const auto v = static_cast<std::uint8_t>(std::clamp(g, 0, 255));
    return Rgb{v, v, v};
  };
  Draw q = bar(x, y, width, height, {});
  q.kind = Kind::Shaded;
  q.colours = {grey(b), grey(c), grey(a), grey(b)};
  links.push(PICTURE_KEY, q);
  const std::int32_t step = w.steps[0];
  const auto picture = arrived(w, s.look);
  // The grey quad stays up by itself until the picture has arrived and the screen is in step 14 or
  // 15.
  if (!picture || (step != 14 && step != 15)) return;
  // The picture is drawn as two source halves of 160 pixels. At rest the width is 191, so the left
  // part is 93 wide and the right takes the remaining 98, leaving no gap.
  const std::int32_t half = (width - 4) / 2;
  for (std::int32_t side = 0; side < 2; ++side) {
    Draw p;
    p.kind = Kind::Picture;
    p.texture = *picture;
    p.source = {160 * side, 0, 160, 239};
    p.rect = {side == 0 ? x : x + half, y, side == 0 ? half : width - half, height};
    links.push(PICTURE_KEY, p);
  }
}

}  // namespace

void Links::flush(engine::draw2d::Canvas& canvas) {
  // The stable sort keeps draws of one key in the order they were pushed, so what is pushed later
  // lies on top: the highlight over the frames, the look picture over its grey quad.
  std::stable_sort(pending.begin(), pending.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  const auto cx = static_cast<std::int32_t>(canvas.width / 2), cy = static_cast<std::int32_t>(canvas.height / 2);
  // The key is the draw's ordering slot, so the painter keeps the screen's
  // layers among the canvas's other draws (its text has slot 2).
  for (auto& [key, d] : pending) {
    d.order = key;
    canvas.draws.push_back(options::moved(d, cx, cy));
  }
  pending.clear();
}

engine::scene::Rgb difficulty_colour(std::int32_t difficulty) {
  // Only the sign counts: there is one colour below 0, one for 0 and one for everything above.
  return difficulty < 0 ? Rgb{128, 192, 0} : difficulty == 0 ? Rgb{0, 128, 192} : Rgb{128, 0, 192};
}

Box box_of(std::int32_t selection) {
  constexpr std::array<Box, 9> BOXES = {{
      {-32, -52, 64, 128}, {-48, -200, 96, 144}, {-48, 185, 96, 24}, {-144, 185, 96, 24}, {48, 185, 96, 24},
      {48, -200, 96, 128}, {48, -200, 96, 128}, {-144, -200, 96, 156}, {-48, -200, 192, 256},
  }};
  // A box is left, top, width and height. An unknown selection falls back to box 0, so callers
  // need no check of their own.
  return selection >= 0 && selection < 9 ? BOXES[static_cast<std::size_t>(selection)] : BOXES[0];
}

Box glide(const World& world) {
  const Screen& s = world.inventory;
  const std::int32_t counter = std::clamp(s.frame[0], 0, 8);
  // The angle goes from 1024 to 2048 as the counter goes from 0 to 8, and the squared sine makes
  // the box start and stop gently.
  const std::int64_t sine = world.data->sine((counter * 128 + 1024) & 0xf80);
  const std::int64_t weight = (sine * sine * 16) >> 16;
  const Box from = box_of(s.frame[1]), to = box_of(s.selection);
  // The weight falls from 4096 to 0 over the eight steps: the box leaves the
  // previous selection and settles on the current one.
  Box out{};
  // At a weight of 2048, a move from left -48 to left 48 gives 48 + (-96 * 2048 >> 12) = 0, the
  // middle.
  for (std::size_t i = 0; i < 4; ++i) out[i] = static_cast<std::int32_t>(to[i] + ((from[i] - to[i]) * weight >> 12));
  return out;
}

std::int32_t glyph_count(std::string_view text) {
  std::int32_t n = 0;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // Spaces and line breaks do not count, so "THE KEY" has six glyphs. The typing in item_panel
    // ends by this count.
    if ((c >= 39 && c <= 122) || c == '!' || c == '&') ++n;
  }
  return n;
}

void heart_trace(World& world, Links& links, std::optional<engine::draw2d::TexId> background) {
  auto& [write, sweep, height, phase, blip] = world.inventory.health;
  const std::int32_t h = world.corve.health;
  // The trace runs faster as health drops: speed 3 below level 10 and 2 below level 50, a level
  // being 4096 of health.
  const std::int32_t speed = h <= 40959 ? 3 : h < 204800 ? 2 : 1;
  // The positions run down the grid: a piece is the grid's own strip between
  // two heights, lit in its colour over the grid.
  const auto piece = [&](std::int32_t top, std::int32_t bottom, Rgb c, std::uint16_t key) {
    // Without the background picture only the drawing is skipped; the trace and the random numbers
    // go on as usual.
    if (!background || bottom <= top) return;
    Draw d;
    d.kind = Kind::Picture;
    d.texture = *background;
    d.source = {GRID_SOURCE_X, top - GRID_TOP, GRID_WIDTH, bottom - top};
    d.rect = {GRID_LEFT, top, GRID_WIDTH, bottom - top};
    d.tint = {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f};
    d.blend = engine::draw2d::Blend::Add;
    links.push(key, d);
  };
  constexpr std::int32_t BAND = 2;
  const auto level_colour = [&](std::int32_t fade) {
    const std::int32_t level = h >> 12;
    std::int32_t red = 0, green = 255;
    if (level < 39) red = 255, green = 0;
    else if (level < 65) red = 255, green = 160;
    else if (level < 85) red = 160, green = 255;
    // At a fade of 32 half the colour is left, 160 becoming 80, and at 63 almost none. A fade
    // above 64 would turn the channels negative.
    red -= red * fade >> 6;
    green -= green * fade >> 6;
    return Rgb{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green), 0};
  };
  write = static_cast<std::int16_t>(write + speed);
  if (write >= 164) write = static_cast<std::int16_t>(write - 164);
  // The head starts above the grid: at write 30 it reaches -184, the grid's top, and the 30
  // positions before that are a pause between beats.
  const std::int32_t head = write - 214;
  if (write > 29) {
    piece(head, head + BAND, level_colour(0), TRACE_KEY + 1);
    // While no sweep is running the anchor follows the head; once sweep is above 0 it stays fixed
    // and the tail is measured from it.
    if (sweep == 0) height = static_cast<std::int16_t>(head);
  }
  if (h < FULL) {
    const std::uint32_t r = world.random.next();
    // A health far below zero would leave no divisor: every step then draws.
    const std::int64_t divisor = std::max<std::int64_t>(1, (std::int64_t{h} >> 13) + 2);
    // At health 204800 the divisor is 27, so a blip starts about once in 27 steps. Once started it
    // ignores the draw and runs through phases 1 to 3, then back to 0.
    if ((r >> 17) % divisor == 0 || phase != 0) {
      phase = static_cast<std::int16_t>(phase == 3 ? 0 : phase + 1);
      // The row is chosen in phase 1 and kept for the blip's later phases; 134 is the grid's
      // height, so it starts inside the grid.
      if (phase == 1) blip = static_cast<std::int16_t>((world.random.next() >> 17) % 134);
      if (phase != 0) piece(GRID_TOP + blip, GRID_TOP + blip + BAND, {255, 255, 255}, TRACE_KEY);
    }
  }
  // -300 marks that no tail is showing.
  if (height != -300) {
    const std::int32_t from = height - sweep / 2;
    // When the head has wrapped back above the tail's start, the tail runs down to near the bottom
    // of the grid instead.
    const std::int32_t to = from <= head ? head : -52;
    piece(std::max(from, -182), to, level_colour(sweep), TRACE_KEY + 2);
    sweep = static_cast<std::int16_t>(sweep + speed);
    // Ends the tail before its fade could reach 64; the next visible head sets a new anchor.
    if (sweep > 63) sweep = 0, height = -300;
  }
}

void place_ring(World& world) {
  Screen& s = world.inventory;
  const std::int32_t n = world.save.slots_used;
  // The counter is a turn of the ring only in the menu step; the other steps
  // count their item animations with it.
  const std::int32_t scroll = world.steps[0] == 1 ? s.scroll : 0;
  for (std::size_t i = 0; i < 7; ++i) {
    RingPlace& p = s.ring[i];
    std::int32_t u = static_cast<std::int32_t>(i) - 3;
    if (n > 0) {
      u = p.slot - s.shown;
      // Takes the shorter way round the ring: with 10 slots, slot 9 seen from slot 0 is -1 and not
      // 9.
      if (2 * std::abs(u) >= n) u += u > 0 ? -n : n;
    }
    p.height = 64;
    // The item resting in front gets fixed coordinates and keeps the angle it already has, so
    // place_ring does not undo a turn given to it elsewhere.
    if (u == 0 && scroll == 0) {
      p.x = 0;
      p.z = -1024;
      continue;
    }
    // A scroll of 8 adds 1024, the same as one slot, so a full turn step ends exactly where the
    // neighbour stood.
    const std::int32_t index = (scroll * 128 + u * 1024) / 3;
    p.x = world.data->sine(index & 4095) / 3;
    p.z = std::abs(world.data->sine(((u % 16) * 256) & 4095)) - 1024;
    if (u != 0) p.angle = static_cast<std::int16_t>(-index);
  }
}

std::array<std::int32_t, 3> look_greys(std::int32_t o) {
  // The three greys rise at different rates and are all at 254 by 32: at 10 they are 160, 254 and
  // 80. After 32 they fall at the same rates, reaching 0 at 48, 40 and 64.
  if (o <= 32) return {o < 16 ? 16 * o : 254, o < 8 ? 32 * o : 254, o < 32 ? 8 * o : 254};
  return {o < 48 ? 768 - 16 * o : 0, o <= 39 ? 1280 - 32 * o : 0, o <= 63 ? 512 - 8 * o : 0};
}

void draw(World& world, StepIo& io) {
  const std::int32_t step = world.steps[0];
  // The leave steps keep the screen while the fade runs; once it is out
  // the screen is black.
  if (step < 1 || step > 20 || (step >= 18 && fade::held(world.fade))) return;
  Links links;
  place_ring(world);
  frames(world, links);
  // Comes after the frames, to lie over them, and before look_picture, which reads the trail this
  // call updates.
  highlight(world, links);
  const auto background = arrived(world, world.inventory.background);
  if (const auto picture = background) {
    Draw grid;
    grid.kind = Kind::Picture;
    grid.texture = *picture;
    grid.source = {GRID_SOURCE_X, 0, GRID_WIDTH, GRID_HEIGHT};
    grid.rect = {GRID_LEFT, GRID_TOP, GRID_WIDTH, GRID_HEIGHT};
    links.push(TRACE_KEY + 4, grid);
  }
  heart_trace(world, links, background);
  look_picture(world, links);
  // Without a canvas this adds only the cursor bar; the second call, after the flush, writes the
  // names over it.
  command_list(world, nullptr, links);
  // The text comes after the shapes, over them.
  links.flush(io.canvas);
  command_list(world, &io.canvas, links);
  labels(world, io.canvas);
  item_panel(world, io.canvas);
}

void forget_look(World& world, StepIo& io) {
  auto& look = world.inventory.look;
  // A picture that has not arrived has no texture to remove; its request is simply forgotten.
  if (const auto picture = arrived(world, look)) io.textures.remove(*picture);
  // Clearing the request stops arrived from handing out the removed texture in a later step.
  look = {};
}

void forget_pictures(World& world, StepIo& io) {
  forget_look(world, io);
  auto& background = world.inventory.background;
  if (const auto picture = arrived(world, background)) io.textures.remove(*picture);
  background = {};
}

}  // namespace game::screens::inventory::draw
