/*
 * Runs the paper map screen: it loads a floor's map picture, shows it with markings and the
 * player's arrow, and handles zooming, scrolling, floor changes and leaving. update picks the work
 * by steps[0]: 0 opens, 2 shows and takes input, 3 fades the old floor out, 1 loads the next one
 * and returns to 2, and 4 leaves. Drawing code puts its draws into a Links list with a layer and
 * centre-based coordinates, and update flushes that list to the canvas last. Pictures arrive
 * through tickets, so drawing skips them until they are answered.
 */
#include "game/src/screens/paper_map.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/src/log.hpp"
#include "game/src/frame.hpp"
#include "game/src/frame/logos.hpp"
#include "game/src/items/files.hpp"
#include "game/src/play/play_states.hpp"
#include "game/src/screens/options/draw.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/sound/requests/changes.hpp"
#include "game/src/sound/requests/tasks.hpp"
#include "game/src/states.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::screens::paper_map {

namespace {

using engine::draw2d::Draw;
using engine::draw2d::Kind;
using engine::draw2d::Point;
using options::line;
using world::World;

constexpr std::uint32_t MAP_FILES = 1896, MARKING_FILES = 1910;
constexpr std::uint16_t PAGE_SOUND = 1308;
// An x of this value marks "no place"; make turns it into an empty result.
constexpr std::int32_t NO_PLACE = 32767;
// Side of one world cell. Half of it, 81920, is the distance from a cell's edge to its centre in
// corve_on_map.
constexpr std::int32_t CELL = 163840;

template <typename T>
bool inside(const std::vector<T>& list, std::int32_t n) {
  return n >= 0 && static_cast<std::size_t>(n) < list.size();
}

// The picture a ticket was answered with, once it has been.
std::optional<engine::draw2d::TexId> arrived(const World& w, bool asked, std::uint32_t ticket) {
  // The ticket number means something only once a request was made, so asked is tested first.
  if (!asked || !w.files.is_answered(ticket)) return std::nullopt;
  return w.files.picture(ticket);
}

// The picture to draw for map `map`: its finer picture on the card, else
// the game's own; what was drawn is noted for the play.
engine::draw2d::TexId drawn_as(const Finer& finer, std::optional<Drawn>& noted, std::int32_t map,
                               engine::draw2d::TexId own) {
  noted = Drawn{map, own};
  for (const auto& [m, id] : finer) {
    if (std::int64_t{m} == map) return id;
  }
  return own;
}

bool held_map(const World& w, std::int32_t map) {
  // The range test comes before the shift because shifting a 32-bit value by a negative count or
  // by 32 and more is undefined. It also lets callers pass a floor link of -1, which counts as not
  // held.
  return map >= 0 && map < 32 && (w.save.paper_maps >> map & 1u) != 0;
}

Point at(std::int64_t x, std::int64_t y) { return {static_cast<float>(x), static_cast<float>(y)}; }

Draw triangle(Point a, Point b, Point c, engine::scene::Rgb colour) {
  Draw d;
  d.kind = Kind::Shape;
  d.colour = colour;
  // A shape has four corners, so a triangle repeats its last one.
  d.corners = {a, b, c, c};
  return d;
}

// Truncating division of the Part's cell arithmetic.
std::int32_t cell_of(std::int32_t v) { return v >= 1 ? v / CELL : (v - CELL) / CELL; }

// The test is made on x after the cut to 16 bits, the form that is stored. Callers may pass
// headings such as h - 1024 that fall below 0: the wrap to 16 bits keeps the low 12 bits, which
// are all that draw_corve uses.
std::optional<Place> make(std::int64_t x, std::int64_t y, std::int32_t heading) {
  if (static_cast<std::int16_t>(x) == NO_PLACE) return std::nullopt;
  return Place{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::uint16_t>(heading)};
}

bool in(std::int64_t v, std::int64_t lo, std::int64_t hi) { return v >= lo && v <= hi; }

// The view of step 2: offsets in map units and the scale.
struct View {
  std::int32_t x = 0, y = 0, scale = 4096;
};

// Blends between the full page and the zoomed window. Zoom 4096 gives offset 0 and scale 4096,
// zoom 0 gives the whole scroll and scale 2048, twice the size. Halfway, zoom 2048 with scroll
// 327680 gives offset 40 and scale 3072. A scroll of -1 means not chosen yet and leaves the offset
// at 0.
View view_of(const PaperMap& p) {
  View v;
  if (p.scroll[0] != -1) {
    v.x = static_cast<std::int32_t>((p.scroll[0] - std::int64_t{p.zoom} * p.scroll[0] / 4096) / 4096);
    v.y = static_cast<std::int32_t>((p.scroll[1] - std::int64_t{p.zoom} * p.scroll[1] / 4096) / 4096);
  }
  v.scale = p.zoom / 2 + 2048;
  return v;
}

// Draws the arrow and the markings but not the map itself, which callers add with draw_map. The
// result is draw_corve's packed place, used to aim the first zoom.
std::uint32_t draw_view(World& w, Links& links, const View& v) {
  const std::int32_t n = w.paper_map.floor;
  const std::uint32_t place = draw_corve(w, links, n, v.x, v.y, v.scale);
  draw_markings(w, links, 1, n, 0, 128, v.x, v.y, v.scale);
  return place;
}

// The small triangles pointing to the floors above and below.
void draw_floor_arrows(World& w, Links& links) {
  const auto& floors = w.data->paper_maps.floors;
  if (!inside(floors, w.paper_map.floor)) return;
  const auto& f = floors[static_cast<std::size_t>(w.paper_map.floor)];
  for (int i = 0; i < 2; ++i) {
    if (!held_map(w, f[i])) continue;
    // The arrow for i 0 has its tip at y -216 and its base at -200, near the top edge; i 1 mirrors
    // it at the bottom.
    const std::int32_t s = i == 0 ? -1 : 1;
    Draw d;
    d.kind = Kind::Shaded;
    d.corners = {at(0, 216 * s), at(-8, 200 * s), at(8, 200 * s), at(8, 200 * s)};
    d.colours = {engine::scene::Rgb{255, 224, 96}, {128, 96, 32}, {128, 96, 32}, {128, 96, 32}};
    links.push(2, d);
  }
}

// One axis of the zoomed scroll: the stick past its dead zone, else the d-pad.
std::int32_t scroll_step(float stick, bool less, bool more) {
  // The stick becomes -128 to 127, and values from -64 to 63 leave the axis to the d-pad. The dead
  // zone's width is taken off, so movement starts at 1 and ends at 64: a stick at 0.75 gives 96
  // and then 33.
  const auto v = static_cast<std::int32_t>(std::clamp(std::lround(stick * 128.0f), -128L, 127L));
  if (v < -64) return v + 64;
  if (v > 63) return v - 63;
  return (less ? -45 : 0) + (more ? 45 : 0);
}

void zoom_and_scroll(World& w, std::uint32_t place) {
  PaperMap& p = w.paper_map;
  const input::PadState pad = w.pads.empty() ? input::PadState{} : w.pads[0];
  if (pad.pressed & w.options.control(Action::Enter)) {
    if (p.zoomed_in == 0) {
      p.zoomed_in = 1;
      if (p.scroll[0] == -1) {
        // Unpacks the two signed halves of place. Adding 80 and 60 puts the arrow in the middle of
        // the half-size window: an arrow at x -30 gives 50, stored as 204800. A place of 0, also
        // returned when no arrow is drawn, gives 80 and 60, the middle of the map. Later zooms on
        // the same floor keep the scroll.
        const auto ax = static_cast<std::int16_t>(place & 0xFFFF), ay = static_cast<std::int16_t>(place >> 16);
        p.scroll[0] = (ax + 80 <= 0 ? 0 : std::min(ax + 80, 160)) * 4096;
        p.scroll[1] = (ay + 60 <= 0 ? 0 : std::min(ay + 60, 120)) * 4096;
      }
    } else {
      p.zoomed_in = 0;
    }
  }
  if (p.zoomed_in != 0) {
    // From 4096 the zoom takes 21 steps to reach 0, and the scroll can already be moved on the
    // way.
    p.zoom = std::max(0, p.zoom - 196);
    const std::int32_t dx = scroll_step(pad.left_x, pad.held & input::GO_LEFT, pad.held & input::GO_RIGHT);
    const std::int32_t dy = scroll_step(pad.left_y, pad.held & input::GO_UP, pad.held & input::GO_DOWN);
    // The limits are 160 and 120 map units times 4096, which keep the half-size window on the
    // page. The d-pad's 45 adds 9830, about 2.4 units a step. As the result is never below 0, it
    // cannot turn into the -1 that means not chosen.
    p.scroll[0] = std::clamp(p.scroll[0] + dx * 16384 / 75, 0, 655360);
    p.scroll[1] = std::clamp(p.scroll[1] + dy * 16384 / 75, 0, 491520);
    return;
  }
  // Floor changes wait until the page is back at full size, so the fading floor can be drawn with
  // a plain View.
  if (p.zoom < 4096) {
    p.zoom = std::min(4096, p.zoom + 196);
    return;
  }
  const auto& floors = w.data->paper_maps.floors;
  if (!inside(floors, p.floor)) return;
  const auto& f = floors[static_cast<std::size_t>(p.floor)];
  std::optional<std::int32_t> next;
  if (pad.pressed & input::GO_UP) next = f[0];
  else if (pad.pressed & input::GO_DOWN) next = f[1];
  if (!next || !held_map(w, *next)) return;
  p.next_floor = *next;
  w.fade.status = fade::OUT;
  // Lets the first zoom on the new floor aim afresh.
  p.scroll[0] = -1;
  w.steps[0] = 3;
}

void shown(World& w, StepIo& io, Links& links) {
  PaperMap& p = w.paper_map;
  // Leaving to the inventory waits here until the file queue is empty. Once steps[0] is 4 this
  // call still draws the page, and the test after the drawing keeps the input out.
  if (p.leave == 2) {
    if (w.files.empty()) {
      p.leave = 0;
      w.fade.status = 4;
      w.steps[0] = 4;
    }
  }
  const View v = view_of(p);
  const std::uint32_t place = draw_view(w, links, v);
  if ((w.fade.status & 7) == fade::IDLE && p.zoomed_in == 0 && p.zoom == 4096) draw_floor_arrows(w, links);
  draw_map(w, links, v.x, v.y, v.scale);
  if (p.leave == 2 || w.steps[0] != 2) return;
  const auto pressed = w.pads.empty() ? 0u : w.pads[0].pressed;
  const bool cancel = (pressed & w.options.control(Action::Cancel)) != 0;
  if (w.previous == GameState::InventoryScreen) {
    if (cancel) {
      sound::requests::tasks::request(w, PAGE_SOUND);
      // The item models are asked for once per opening, and leave 2 then holds the page until they
      // are in.
      if (!p.models_asked) {
        items::files::read_map_item_models(w, io.loads, static_cast<std::uint32_t>(w.save.map));
        p.models_asked = true;
      }
      p.leave = 2;
      w.skip_count = 64;
      return;
    }
  } else if (cancel || (pressed & w.options.control(Action::Map))) {
    // Every other way in leaves by a fade to black, and the Map control closes the page as well as
    // Cancel.
    sound::requests::tasks::request(w, PAGE_SOUND);
    w.fade.status = fade::OUT;
    w.steps[0] = 4;
    return;
  }
  zoom_and_scroll(w, place);
}

void opening(World& w, StepIo& io) {
  PaperMap& p = w.paper_map;
  // The set-up needs two calls with load_wait at 0: the first only sets leave to 1 and a skip
  // count, the second does the work. steps[1] then stays 1 so that later calls only wait for the
  // loads.
  if (w.load_wait == 0 && w.steps[1] == 0) {
    if (p.leave == 0) {
      p.leave = 1;
      w.skip_count = 1;
      return;
    }
    p.leave = 0;
    // The page uses twice the lines of the 320 by 224 screen that leaving sets up again for play.
    frame::logos::set_screen(w, io.canvas, 320, 448);
    frame::logos::clamp_offset(w);
    Draw black;
    black.kind = Kind::Rectangle;
    black.rect = {0, 0, 320, 448};
    io.canvas.draws.push_back(black);
    p.floor = w.save.paper_map;
    const auto& files = w.data->paper_maps.marking_files;
    // Notes the number of the marking file that goes with this floor, without requesting it;
    // loading compares the next floor's number with it.
    p.markings = inside(files, p.floor) ? files[static_cast<std::size_t>(p.floor)] : -1;
    p.scroll[0] = -1;
    p.scroll[1] = 0;
    p.zoom = 4096;
    p.zoomed_in = 0;
    p.models_asked = false;
    sound::requests::stop_radio(w);
    sound::requests::tasks::request(w, PAGE_SOUND);
    read_map_picture(w, io, p.floor);
    w.steps[1] = 1;
  }
  if (frame::wait_for_loads(w, io.loads, io.textures)) {
    w.clock.minimum_frames = 1;
    w.fade.status = fade::IN;
    w.steps[0] = 2;
    w.steps[1] = 0;
  }
}

void loading(World& w, StepIo& io) {
  PaperMap& p = w.paper_map;
  if (w.load_wait == 0) {
    read_map_picture(w, io, p.floor);
    const auto& files = w.data->paper_maps.marking_files;
    if (inside(files, p.floor)) {
      const std::int8_t m = files[static_cast<std::size_t>(p.floor)];
      // Floors may share a marking file, so it is read only when the number changes. A floor with
      // -1 leaves p.markings alone: going from a floor with file 3 to one with -1 and back reads
      // nothing again.
      if (m != -1 && m != p.markings) {
        p.markings = m;
        read_markings(w, io, p.floor);
      }
    }
  }
  if (frame::wait_for_loads(w, io.loads, io.textures)) {
    w.fade.status = fade::IN;
    w.steps[0] = 2;
  }
}

void changing_floor(World& w, Links& links) {
  PaperMap& p = w.paper_map;
  draw_view(w, links, View{});
  draw_map(w, links, 0, 0, 4096);
  // The old floor stays on screen until the fade is held; only then does p.floor change, so the
  // swap is not seen.
  if (!fade::held(w.fade)) return;
  p.floor = p.next_floor;
  sound::requests::tasks::request(w, PAGE_SOUND);
  w.steps[0] = 1;
}

void leaving(World& w, StepIo& io, Links& links) {
  const View v = view_of(w.paper_map);
  draw_view(w, links, v);
  draw_map(w, links, v.x, v.y, v.scale);
  if (!fade::held(w.fade)) return;
  GameState back = w.previous;
  // Back in play, the screen size and the picture offset from the Options are restored. A map
  // opened from the load screen also ends in play; other states are returned to as they are.
  if (w.previous == GameState::LoadMapScreen || w.previous == GameState::InGame) {
    frame::logos::set_screen(w, io.canvas, 320, 224);
    w.offset_x = w.options.screen_x;
    w.offset_y = w.options.screen_y;
    back = GameState::InGame;
  }
  states::go_to(w, back);
}

// The place table of maps 5 to 12 and 16 to 23: entry k moved by the
// player's offset from his cell's centre.
std::optional<Place> from_table(const World& w, std::int64_t k, std::int64_t dx, std::int64_t dy, std::int32_t h) {
  const auto& places = w.data->paper_maps.chunk_places;
  // Cells outside the table give no place, so callers can pass an index worked out from any
  // position.
  if (k < 0 || static_cast<std::uint64_t>(k) >= places.size()) return std::nullopt;
  const auto& e = places[static_cast<std::size_t>(k)];
  return make(e[0] + dx, e[1] + dy, h);
}

}  // namespace

void Links::flush(engine::draw2d::Canvas& canvas) {
  // Reversing and then sorting stably by falling layer puts higher layers first and, within one
  // layer, later pushes before earlier ones. A plain sort could mix up draws of the same layer.
  std::reverse(pending.begin(), pending.end());
  std::stable_sort(pending.begin(), pending.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  // Moves the centre-based coordinates to the canvas: on 320 by 448 the point (0, 0) becomes (160,
  // 224).
  const auto cx = static_cast<std::int32_t>(canvas.width / 2), cy = static_cast<std::int32_t>(canvas.height / 2);
  // The layer is the draw's ordering slot, so the painter keeps the map (4)
  // under its markings (3), the arrow (2) and the closing frames (0).
  for (auto& [layer, d] : pending) {
    d.order = layer;
    canvas.draws.push_back(options::moved(d, cx, cy));
  }
  pending.clear();
}

// Has to run before a pass draws: the draw calls set these again only when they put out a picture,
// so a stale value would otherwise remain.
void new_pass(World& world) {
  world.full_resolution_2d = false;
  world.paper_map.paper_drawn.reset();
  world.paper_map.marks_drawn.reset();
}

void read_map_picture(World& world, StepIo& io, std::int32_t map) {
  const auto& files = world.data->paper_maps.files;
  if (!inside(files, map)) return;
  PaperMap& p = world.paper_map;
  // The ticket is the way to the old texture, so the texture is removed before the ticket is
  // overwritten.
  if (const auto old = arrived(world, p.picture_asked, p.picture_ticket)) io.textures.remove(*old);
  // The table holds numbers relative to the first map record: an entry of 3 asks for record 1899.
  const auto n = static_cast<std::uint32_t>(files[static_cast<std::size_t>(map)] + std::int32_t{MAP_FILES});
  p.picture_ticket = world.files.request_picture(io.loads, world.data->record_name(n));
  p.picture_asked = true;
  p.picture_map = map;
}

void read_markings(World& world, StepIo& io, std::int32_t map) {
  const auto& files = world.data->paper_maps.marking_files;
  if (!inside(files, map) || files[static_cast<std::size_t>(map)] == -1) return;
  PaperMap& p = world.paper_map;
  const auto n = static_cast<std::uint32_t>(files[static_cast<std::size_t>(map)] + std::int32_t{MARKING_FILES});
  p.markings_ticket = world.files.request_picture(io.loads, world.data->record_name(n));
  p.markings_asked = true;
}

void draw_map(World& world, Links& links, std::int32_t x, std::int32_t y, std::int32_t scale) {
  // Size of the part of the picture that is shown: 320 by 480 at scale 4096, 160 by 240 at 2048.
  // The height is kept even because y counts pairs of lines, as the 2 * y in the source shows.
  const std::int64_t sw = std::int64_t{scale} * 5 >> 6, sh = (std::int64_t{scale} * 240 >> 11) & ~std::int64_t{1};
  if (scale == 0) {
    engine::log::line("paper_map", "a map picture at scale 0 is not drawn");
    return;
  }
  PaperMap& p = world.paper_map;
  const auto texture = arrived(world, p.picture_asked, p.picture_ticket);
  if (!texture) return;
  Draw d;
  d.kind = Kind::Picture;
  d.texture = drawn_as(p.finer_papers, p.paper_drawn, p.picture_map, *texture);
  d.source = {x, 2 * y, static_cast<std::int32_t>(sw), static_cast<std::int32_t>(sh)};
  // Dividing by the scale undoes the step above, so the target stays about 320 by 480 while the
  // source shrinks, and that is the enlargement. At 480 lines the page hangs 16 over each end of a
  // 448-line canvas.
  d.rect = {-160, -240, static_cast<std::int32_t>(sw * 4096 / scale), static_cast<std::int32_t>(sh * 4096 / scale)};
  links.push(4, d);
  world.full_resolution_2d = true;
}

void draw_markings(World& world, Links& links, std::int32_t mode, std::int32_t n, std::int32_t flag,
                   std::int32_t brightness, std::int32_t x, std::int32_t y, std::int32_t scale) {
  const auto& maps = world.data->paper_maps;
  if (!inside(maps.marking_files, n) || !inside(maps.marking_sets, n)) return;
  if (maps.marking_files[static_cast<std::size_t>(n)] == -1) return;
  const auto& set = maps.marking_sets[static_cast<std::size_t>(n)];
  if (set.pictures.empty() || set.marks.empty()) return;
  PaperMap& p = world.paper_map;
  const auto own = arrived(world, p.markings_asked, p.markings_ticket);
  if (!own) return;
  if (scale == 0) {
    engine::log::line("paper_map", "the markings of map {} at scale 0 are not drawn", n);
    return;
  }
  const engine::draw2d::TexId texture = drawn_as(p.finer_marks, p.marks_drawn, n, *own);
  const std::int32_t first = set.first_flag;
  const auto sprite = [&](const records::paper_maps::Mark& m, std::uint8_t k, float level) {
    // Picture 0 means that nothing is drawn for this state of the mark.
    if (k == 0 || k >= set.pictures.size()) return;
    const auto& pic = set.pictures[k];
    // Marks are stored in steps of two screen dots from the centre. With m.x 10, the full page
    // gives 20; zoomed to scale 2048 with x 80 it gives 409600 / 2048 - 160 = 40.
    const std::int64_t left = (std::int64_t{m.x} * 8192 - std::int64_t{x} * 4096 + 655360) / scale - 160;
    const auto top = static_cast<std::int16_t>((std::int64_t{m.y - y} * 8192 + 983040) / scale - 240);
    Draw d;
    d.kind = Kind::Picture;
    d.texture = texture;
    d.source = {pic.u, pic.v, pic.width, pic.height};
    d.rect = {static_cast<std::int32_t>(left), top, static_cast<std::int32_t>(std::int64_t{pic.width} * 4096 / scale),
              static_cast<std::int32_t>(std::int64_t{pic.height} * 4096 / scale)};
    d.tint = {level, level, level};
    links.push(3, d);
  };
  const auto pairs = static_cast<std::int64_t>(set.marks.size());
  const float dimmed = static_cast<float>(brightness) / 128.0f;
  if (mode == 1) {
    // Mode 1 shows what the story has revealed: each mark owns two flags, one per picture. With
    // first_flag 100, mark 0 answers to 101 and 102 and mark 1 to 103 and 104. Both can show at
    // once, and brightness is not used.
    const std::int64_t last = std::min<std::int64_t>((set.last_flag - first) / 2, pairs);
    for (std::int64_t i = 0; i < last; ++i) {
      const auto& m = set.marks[static_cast<std::size_t>(i)];
      if (world.save.story_flag(static_cast<std::int32_t>(first + 1 + 2 * i))) sprite(m, m.pictures[0], 1.0f);
      if (world.save.story_flag(static_cast<std::int32_t>(first + 2 + 2 * i))) sprite(m, m.pictures[1], 1.0f);
    }
  } else if (mode == 2) {
    const std::int64_t i = (std::int64_t{flag} - first) / 2;
    // Mode 2 draws a single mark: with first_flag 100, flags 100 and 101 both pick mark 0, with
    // its first and second picture.
    if (i >= 0 && i < pairs) {
      const auto& m = set.marks[static_cast<std::size_t>(i)];
      sprite(m, m.pictures[(flag & 1) != 0 ? 1 : 0], dimmed);
    }
  } else {
    // Other modes draw the whole set, with the lowest bit of flag choosing the picture.
    for (const auto& m : set.marks) sprite(m, m.pictures[(flag & 1) != 0 ? 1 : 0], dimmed);
  }
}

std::uint32_t draw_corve(World& world, Links& links, std::int32_t n, std::int32_t x, std::int32_t y,
                         std::int32_t scale) {
  // The arrow appears only on the floor that the save names as the player's own.
  if (n != world.save.paper_map) return 0;
  const auto place = corve_on_map(world, n);
  if (!place) return 0;
  if (!world.pads.empty() && (world.pads[0].held & 0xC00u) != 0) return 0;
  const std::int64_t dx = std::int64_t{scale} * 5 >> 6, dy = std::int64_t{scale} * 240 >> 12;
  // Tested before dividing: the shifts cut small scales to 0, for example 17 * 240 >> 12.
  if (dx == 0 || dy == 0) {
    engine::log::line("paper_map", "the arrow at scale {} is not drawn", scale);
    return 0;
  }
  // At full size this is place->x - x, at scale 2048 twice the distance from the window's centre.
  // sy is doubled because the page has two lines for each map unit.
  const std::int64_t sx = ((std::int64_t{place->x} - x) * 320 + 51200) / dx - 160;
  const std::int64_t sy = 2 * ((((std::int64_t{place->y} - y) * 240 + 28800) / dy) - 120);
  // A full turn is 4096, so adding 1024 to the angle turns the sine into the cosine. With s 0 and
  // c 4096 the tip lies 12 lines above the place and the base corners 4 dots to each side and 12
  // lines below.
  const std::int32_t h = place->heading & 4095;
  const std::int64_t s = world.data->sine(h), c = world.data->sine(h + 1024);
  const Point tip = at(sx + ((6 * s) >> 12), sy - 2 * ((6 * c) >> 12));
  const Point right = at(sx + ((4 * c - 6 * s) >> 12), sy + 2 * ((4 * s + 6 * c) >> 12));
  const Point left = at(sx + ((-4 * c - 6 * s) >> 12), sy + 2 * ((6 * c - 4 * s) >> 12));
  const engine::scene::Rgb red{224, 32, 32};
  // The outline is pushed before the filling because flush reverses a layer, which puts the
  // filling ahead of it in the canvas list.
  links.push(2, line(tip, right, red));
  links.push(2, line(right, left, red));
  links.push(2, line(left, tip, red));
  links.push(2, triangle(tip, right, left, red));
  return static_cast<std::uint16_t>(place->x) | static_cast<std::uint32_t>(static_cast<std::uint16_t>(place->y)) << 16;
}

std::optional<Place> corve_on_map(const World& world, std::int32_t n) {
  const std::int32_t x = world.corve.x, z = world.corve.z, h = world.corve.heading();
  const std::int32_t m = world.save.map;
  // Cell 0 covers 1 to 163839 and cell -1 covers -163839 to 0, so a position of exactly 0 belongs
  // to cell -1.
  const std::int32_t cx = cell_of(x), cz = cell_of(z);
  // Packs both cells into one readable number, the x cell in the hundreds. Cells from 0 up add 21
  // and negative ones 20, so 20 itself never occurs: cx -5 with cz 0 gives 1521.
  const std::int32_t e = (cx + (cx >= 0 ? 21 : 20)) * 100 + cz + (cz >= 0 ? 21 : 20);
  // Distance from the centre of the cell: x 100000 lies in cell 0 and gives 18080.
  const std::int64_t fx = std::int64_t{x} - 81920 - std::int64_t{cx} * CELL;
  const std::int64_t fz = std::int64_t{z} - 81920 - std::int64_t{cz} * CELL;
  const std::int64_t X = x, Z = z;
  switch (n) {
    case 1:
      switch (m) {
        case 1: return make(33, -28, h);
        case 2:
          switch (e) {
            case 1521: return make(62, 50, h + 2048);
            case 1621: return make(36, -76, h + 1024);
            case 1622: return make(-58, -28, h);
            case 1721: return make(-103, 103, h);
            default: return std::nullopt;
          }
        case 9: return make(-123, 81, h - 1024);
        case 10:
          // Here the arrow follows the player: X 81920 and Z -40960 give (29, 6). In the other
          // cells it sits at a fixed spot for the whole cell.
          if (cz < 4 || (in(cz, 0, 5) && (cx == -1 || cx == 0))) return make(X / 8192 + 19, -Z / 8192 + 1, h);
          switch (e) {
            case 1528: case 1726: case 1727: return make(-11, -19, h);
            case 1530: return make(43, -34, h);
            case 1829: case 2629: return make(116, 47, h);
            case 2230: return make(-63, 73, h);
            case 2326: case 2426: return make(-58, -28, h);
            case 2328: case 2428: return make(-58, 73, h);
            case 2430: return make(-63, -28, h);
            case 2626: return make(-112, 51, h);
            default: return std::nullopt;
          }
        case 11: return make(38, 50, h + 2048);
        default: return std::nullopt;
      }
    case 2:
    case 3:
      switch (m) {
        case 12: case 24: case 27:
          switch (e) {
            case 1423: return make(94, -103, h);
            case 1623: case 1723: return make(-12, 63, h + 2048);
            // These two cells are drawn shifted by 1146880, seven cells. At Z 737280 the plain
            // formula would give -180, beyond the page's edge at -120; this one gives 100.
            case 1725: case 1726: return make(X / 4096 + 80, (1146880 - Z) / 4096, h);
            case 2419: return make(-16, 91, h);
            default: return make(X / 4096 + 80, -Z / 4096, h);
          }
        case 14:
          if (e == 1722 || e == 1921) return make(-19, -14, h);
          if (e == 1821) return make(-21, -14, h);
          return std::nullopt;
        case 23: return make(95, -103, h);
        case 25:
          switch (e) {
            case 2317: case 2417: return make(115, -61, h);
            case 2324: case 2424: return make(125, -60, h);
            case 2422: case 2522: return make(100, -61, h);
            case 2619: return make(115, -63, h + 1024);
            default: return std::nullopt;
          }
        default: return std::nullopt;
      }
    case 4:
      switch (m) {
        case 30:
          if (in(Z, -163839, 0) && in(X, -819199, -491520)) return make(X / 8192 + 147, -Z / 8192 - 24, h);
          return make(X / 8192 + 60, -Z / 8192 - 85, h);
        case 31:
          if (!in(X, 491520, 655359)) return std::nullopt;
          if (in(Z, 163840, 327679)) return make(87, -56, h + 1024);
          if (in(Z, 1, 163839)) return make(54, -53, h + 1024);
          return std::nullopt;
        case 32:
          switch (e) {
            case 2221: return make(74, -14, h);
            case 2222: return make(73, -14, h);
            case 2321: return make(74, -12, h - 1024);
            case 2322: return make(69, -19, h);
            default: return std::nullopt;
          }
        case 33: return make(X / 8192, -Z / 8192 + 55, h);
        case 34:
          return in(Z, 163840, 327679) && in(X, -327679, -163840) ? make(-77, 43, h) : make(-77, 46, h);
        case 35:
          // The spot is the same in both cases; only the heading differs, by a quarter turn.
          return make(-55, 84, in(Z, -163839, 0) && in(X, 163840, 327679) ? h : h + 1024);
        default: return std::nullopt;
      }
    case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12:
      // The general formula below also gives entry 16 for this cell (0 - 14 + 30). It is handled
      // apart because it lies half a turn round on the paper, so both offsets change sign together
      // with the heading.
      if (cx == -2 && cz == 0) {
        if (world.data->paper_maps.chunk_places.size() < 17) return std::nullopt;
        return from_table(world, 16, -(fx / 819), fz / 819, h + 2048);
      }
      return from_table(world, std::int64_t{cz} + 7 * std::int64_t{cx} + 30, fx / 819, -(fz / 819), h);
    // Maps 13 and 14 lie a quarter turn round, so Z drives the page's x and X its y; map 15 lies
    // half a turn round and flips both signs. The heading is turned to match.
    case 13: return make(-Z / 2048, -X / 2048 + 40, h - 1024);
    case 14: return make(-Z / 2048 - 80, -X / 2048 - 140, h - 1024);
    case 15: return make(-X / 2048 + 55, Z / 2048 - 80, h + 2048);
    // Maps 16 to 19 step through the table by 6 entries per x cell, maps 20 to 23 by 8. Cell cx
    // -1, cz 2 gives entry 60 here. Dividing by 546 makes a cell 300 units wide on the page.
    case 16: case 17: case 18: case 19:
      return from_table(world, std::int64_t{cz} + 6 * std::int64_t{cx} + 64, fx / 546, -((6 * fz) / 3276), h);
    case 20: case 21: case 22: case 23:
      return from_table(world, std::int64_t{cz} + 8 * std::int64_t{cx} + 122, fx / 546, -((6 * fz) / 3276), h);
    default: return std::nullopt;
  }
}

void draw_still(World& world, engine::draw2d::Canvas& canvas) {
  PaperMap& p = world.paper_map;
  const auto texture = arrived(world, p.picture_asked, p.picture_ticket);
  if (!texture) return;
  // The page is taller than the canvas by 32 or 16 lines, so its top comes out at -16 on 448 lines
  // and at -8 on 224.
  const std::int32_t height = canvas.height >= 448 ? 480 : 240;
  Draw d;
  d.kind = Kind::Picture;
  d.texture = drawn_as(p.finer_papers, p.paper_drawn, p.picture_map, *texture);
  d.tint = {0.6875f, 0.6875f, 0.6875f};
  d.source = {0, 0, 320, 480};
  d.rect = {0, (static_cast<std::int32_t>(canvas.height) - height) / 2, static_cast<std::int32_t>(canvas.width),
            height};
  canvas.draws.push_back(d);
}

std::int32_t draw_closing_frames(Links& links, std::int32_t t, std::int32_t x, std::int32_t y, std::int32_t w,
                                 std::int32_t h) {
  for (std::int32_t k = 0; k < 5; ++k) {
    // g runs from 0, the full 320 by 448 screen, to 4096, the target box at x, y. With t above 0
    // each frame starts 409 or 410 later than the one before: at t 1000 frame 0 has g 2000, frame
    // 1 has 1182 and frame 4 still 0. With t at 0 or below, all five share g = -t and coincide.
    const std::int64_t g =
        t <= 0 ? -std::int64_t{t} : std::clamp<std::int64_t>(2 * (std::int64_t{t} - 2048 * k / 5), 0, 4096);
    const std::int64_t r = 4096 - g;
    const std::int64_t left = -160 * r / 4096 + x * g / 4096;
    const std::int64_t top = -224 * r / 4096 + y * g / 4096;
    const std::int64_t right = left + 319 * r / 4096 + w * g / 4096;
    const std::int64_t bottom = top + 447 * r / 4096 + h * g / 4096;
    // The frames darken from 128 to 77.
    const auto grey = static_cast<std::uint8_t>(128 - 64 * k / 5);
    const engine::scene::Rgb c{grey, grey, grey};
    // Two outlines, one dot apart, make each frame two dots thick.
    for (std::int64_t inset : {0, 1}) {
      const Point a = at(left + inset, top + inset), b = at(right - inset, top + inset);
      const Point d = at(right - inset, bottom - inset), e = at(left + inset, bottom - inset);
      links.push(0, line(a, b, c));
      links.push(0, line(b, d, c));
      links.push(0, line(d, e, c));
      links.push(0, line(e, a, c));
    }
  }
  return y;
}

void update(World& world, StepIo& io) {
  PaperMap& p = world.paper_map;
  // Play time stops counting while files load or the page is on its way in or out through leave.
  if (p.leave == 0 && world.load_wait == 0) {
    sound::requests::update_under_menu(world);
    world.save.add_play_time(static_cast<std::uint32_t>(play::play_states::delta(world)));
  }
  Links links;
  switch (world.steps[0]) {
    case 0: opening(world, io); break;
    case 1: loading(world, io); break;
    case 2: shown(world, io, links); break;
    case 3: changing_floor(world, links); break;
    default: leaving(world, io, links); break;
  }
  // Worked out after the step, as the step may have changed p.floor. When there is no place,
  // p.arrow keeps its last values, so corve_on_map has to be checked before reading it.
  const auto place = corve_on_map(world, p.floor);
  p.corve_on_map = place && p.floor == world.save.paper_map;
  if (p.corve_on_map) p.arrow[0] = place->x, p.arrow[1] = place->y;
  links.flush(io.canvas);
}

}  // namespace game::screens::paper_map
