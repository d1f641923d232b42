#pragma once
// The user's carried-item designs as the companion tool saves them: a folder
// of item.txt, mesh.obj, placements.txt and picture.png each. Here their
// texts are read and checked; the files themselves come from the
// application, already read. Everything here is outside input: a fault is
// an error text, never a crash.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace game::chars::on_corve {

// One corner of a design's triangles: picture place (v already flipped),
// position in the file's units, normal of unit length unless zero.
struct MeshVertex {
  float u = 0, v = 0;
  float x = 0, y = 0, z = 0;
  float nx = 0, ny = 0, nz = 0;
  friend bool operator==(const MeshVertex&, const MeshVertex&) = default;
};

}  // namespace game::chars::on_corve

namespace game::chars::on_corve::design {

using Pixel = std::array<std::uint8_t, 4>;  // red, green, blue, alpha

// One design folder as the application read it.
struct DesignFiles {
  std::string name;  // the folder's name
  std::string item_text;
  std::string mesh_text;
  std::string placements_text;
  std::vector<Pixel> pixels;  // rows top first; empty without a picture
  std::uint32_t width = 0, height = 0;
  friend bool operator==(const DesignFiles&, const DesignFiles&) = default;
};

// An optional colour in one word: bit 0 present, red, green, blue in bits
// 8-15, 16-23, 24-31.
struct Rgb {
  std::uint32_t word = 0;
  static Rgb of(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {1u | (std::uint32_t{r} << 8) | (std::uint32_t{g} << 16) | (std::uint32_t{b} << 24)};
  }
  bool present() const { return (word & 1) != 0; }
  std::uint8_t r() const { return static_cast<std::uint8_t>(word >> 8); }
  std::uint8_t g() const { return static_cast<std::uint8_t>(word >> 16); }
  std::uint8_t b() const { return static_cast<std::uint8_t>(word >> 24); }
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// What one setting asks for.
struct Pick {
  std::string design;
  std::string placement;
  Rgb colour;  // none: the picture as drawn
  Rgb case_colour;  // none: the game's own case
  std::uint16_t size = 100;  // percent, 50..150
  bool outside = false;
  friend bool operator==(const Pick&, const Pick&) = default;
};

inline constexpr std::uint16_t BONES = 18;

// One section of placements.txt.
struct Placement {
  std::string name;
  std::optional<float> pocket;
  std::uint16_t bone = 1;  // the chest
  std::array<float, 3> at{0, 0, 0};
  std::array<float, 3> turn{0, 0, 0};
  float size = 1;
  std::array<float, 3> hold{0, 0, 0};
  bool holder = false;  // false: held in a case; true: rides in the trousers
  friend bool operator==(const Placement&, const Placement&) = default;
};

// A design read and checked.
struct Design {
  std::string name;
  std::string item;  // "Item" when item.txt names none
  std::vector<MeshVertex> vertices;  // three a triangle
  std::vector<Pixel> pixels;
  std::uint32_t width = 0, height = 0;
  std::vector<Placement> placements;
  friend bool operator==(const Design&, const Design&) = default;
};

// A read value or the error text.
template <typename T>
using Read = std::variant<T, std::string>;

// "#rrggbb" (trimmed, either case) as a colour; anything else none.
Rgb parse_hex(std::string_view text);

// N decimal numbers cut at spaces, commas and tabs, or the error
// "{key}: {value:?} is not {N} numbers".
template <std::size_t N>
Read<std::array<float, N>> numbers(std::string_view text, std::string_view key);

// The triangles of mesh.obj's subset, or the reason it cannot be read.
Read<std::vector<MeshVertex>> parse_obj(std::string_view text);

// The item item.txt names, "Item" when none.
std::string parse_item(std::string_view text);

// The sections of placements.txt, or the reason it cannot be read.
Read<std::vector<Placement>> parse_placements(std::string_view text);

// The bone of a name or index, as placements.txt writes it.
std::optional<std::uint16_t> bone_of(std::string_view value);

// The text with its ASCII letters lowercased.
std::string lower(std::string_view text);

// A text written in double quotes with its escapes, as the messages show it.
std::string quoted(std::string_view text);

// One decimal floating-point number (sign, digits, point, exponent); the
// non-finite and hexadecimal forms are not numbers.
std::optional<float> number(std::string_view text);

}  // namespace game::chars::on_corve::design
