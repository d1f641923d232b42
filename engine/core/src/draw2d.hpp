#pragma once
// The 2D layer of a step: the canvas of draws the game's screens paint
// (rectangles, shapes, lines and pictures in the console's ordering-table
// order), its views, and the table of 2D textures the draws use.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/src/scene.hpp"

namespace engine::draw2d {

// The key of a 2D picture in the texture table (and of the renderer's
// canvas pictures). 0 is never handed out.
using TexId = std::uint32_t;

// The console's texture pages whose pictures the renderer keeps itself: a
// draw names page n by `page_texture(n)`. The table never hands these out.
inline constexpr TexId PAGES = 0xFFFF'FF00u;
constexpr TexId page_texture(std::uint32_t page) { return PAGES | (page & 0xFFu); }

enum class Kind : std::uint8_t {
  Rectangle = 0,    // a rectangle of its own colour
  Picture = 1,      // a picture in a rectangle or on four corners
  Shape = 2,        // a shape of one colour, three or four corners
  Shaded = 3,       // a shaded shape, a colour per corner
  Line = 4,         // a line of its own colour between two ends
  FreePicture = 5,  // a picture on four free corners
};

// A draw's blending. The console's draw words map onto it with `blend_of_word`.
enum class Blend : std::uint8_t {
  Opaque = 0,
  Add = 1,
  Subtract = 2,
  Average = 3,
  AddQuarter = 4,
  SubtractHeld = 5,
  HoldBlack = 6,  // the hold after a subtract
  HoldWhite = 7,  // the hold after an add
};

// The blend of the console's order-and-blend word: 0x100 normal, 0x101
// added, 0x102 subtracted, 0 the sprite layer (drawn opaque); any other
// word is none. The one place the console's words become blends.
std::optional<Blend> blend_of_word(std::uint16_t word);

struct Point {
  float x = 0;
  float y = 0;
  bool operator==(const Point&) const = default;
};

struct Rect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const Rect&) const = default;
};

// One 2D draw, in whole canvas units. Which fields count depends on the kind:
// a rectangle uses `rect` and `colour`; a shape `corners` (three, or four
// when `quad`) and `colour`; a shaded shape `corners`, `quad` and
// `colours`; a line the first two `corners` and `colour`; a picture
// `texture`, `tint`, its `rect` (or four `corners` when `quad`) and its
// `source` rectangle in texels; a free picture `texture`, `tint`, four
// `corners` and four `places` in texels. Corners run top left, top right,
// bottom left, bottom right.
struct Draw {
  Kind kind = Kind::Rectangle;
  scene::Rgb colour{0, 0, 0};
  std::array<float, 3> tint{1, 1, 1};  // 1.0 the texel unchanged
  std::array<scene::Rgb, 4> colours{};
  TexId texture = 0;
  Rect rect;
  std::array<Point, 4> corners{};
  bool quad = false;
  Rect source;
  std::array<Point, 4> places{};
  Blend blend = Blend::Opaque;
  // The byte after the blend: not 0 dithers the kinds that may be dithered
  // (pictures, shaded shapes, lines); the game's kept picture stops at 2.
  std::uint8_t dither = 0;
  // The draw's tag: the low word of the console's draw word (2 the game's
  // text), compared with the canvas's tag values.
  std::int16_t tag = 0;
  // The console's ordering-table slot, the draw's layer: greater is drawn first.
  std::uint16_t order = 0;

  bool operator==(const Draw&) const = default;
};

// A preview request among a canvas's views, in units of the game's
// 320 × 224 screen.
struct View {
  std::int32_t crop_x = 0, crop_y = 0, crop_width = 0, crop_height = 0;
  std::int32_t laid_x = 0, laid_y = 0, laid_width = 0, laid_height = 0;
  std::uint8_t place = 0;  // 0 to 5
  std::uint8_t brightness = 0;
  std::uint8_t fade = 0;  // 0 to 255
  std::uint8_t white = 0;  // fade to white (1) or black (0)
  bool operator==(const View&) const = default;
};

// A switch and the tag value compared with the draws' tags.
struct TagSwitch {
  std::uint16_t on = 0;
  std::int16_t tag = 0;
  bool operator==(const TagSwitch&) const = default;
};

// A draw named with a light kind.
struct NamedDraw {
  std::uint32_t draw = 0;
  scene::Name kind;
  bool operator==(const NamedDraw&) const = default;
};

// What the painting order pairs each draw with.
struct Painted {
  const Draw* draw = nullptr;
  const scene::Name* kind = nullptr;  // its light kind from the first list, if named there
};

// The screen kinds of a canvas.
enum class ScreenKind : std::uint8_t {
  Play = 0,
  Menu = 1,
  CloseUp = 2,
  Item = 3,
  Map = 4,
  Movie = 5,
  Logo = 6,
  NoRoomAboveWhite = 7,
};

struct Canvas {
  static constexpr std::uint32_t WIDTH = 320;
  static constexpr std::uint32_t HEIGHT = 224;

  // In drawing order; its length at a step's start marks where the step's
  // draws begin.
  std::vector<Draw> draws;
  // Canvas units; either 0 means unset (the renderer then takes 320 by 224).
  std::uint32_t width = WIDTH;
  std::uint32_t height = HEIGHT;
  ScreenKind screen_kind = ScreenKind::Play;
  std::optional<std::string> shown_screen;
  std::array<double, 4> background{0, 0, 0, 0};
  TagSwitch text;
  TagSwitch grey;  // the Brightness Level grey's
  TagSwitch full_colour;
  bool light_layer = false;  // it draws a 2D light layer
  std::vector<View> views;
  std::vector<NamedDraw> lights;  // the draws that are lights of the 2D
  std::vector<NamedDraw> kinds;  // other draws of a light kind
  std::uint8_t flags = 0;  // cleared every step

  // Readies it for a step: the four draw and view lists emptied in place
  // (their memory kept) and the flag byte 0.
  void clear_step();

  // Moves out the draws from `from` on; the views that start at or after
  // that draw go too, as do the names of the draws moved out.
  std::vector<Draw> take_from(std::size_t from);

  // Pairs every draw with its light kind from the first list and orders the
  // pairs by order value, the greater first, keeping list order among
  // equals. `out` is refilled in place.
  void painting_order_with_kinds(std::vector<Painted>& out) const;

  bool operator==(const Canvas&) const = default;
};

// A picture of the texture table: RGBA, 4 bytes a texel, rows top down.
struct Texture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> texels;
  bool operator==(const Texture&) const = default;
};

struct TextureChange {
  bool added = false;  // else removed
  TexId id = 0;
  bool operator==(const TextureChange&) const = default;
};

// How many times wider and taller a finer picture is than the game's.
struct Factors {
  std::uint32_t across = 1;
  std::uint32_t down = 1;
  bool operator==(const Factors&) const = default;
};

struct Textures {
  std::vector<TextureChange> changes;  // taken whole by the renderer
  std::map<TexId, Texture> pictures;
  std::map<TexId, Factors> factors;
  TexId next = 1;

  // Adds a picture under the next id and queues it for the renderer. Texels
  // that do not fill width × height × 4 bytes exactly are cut or padded
  // with clear texels, so that no reader runs past them.
  TexId add(std::vector<std::uint8_t> texels, std::uint32_t width, std::uint32_t height);
  // Takes a picture out and queues its removal; an unknown id does nothing.
  void remove(TexId id);
  // A finer picture's factors, each at least 1.
  void set_factors(TexId id, Factors factors);
  // The change list, leaving it empty.
  std::vector<TextureChange> take_changes();
};

}  // namespace engine::draw2d
