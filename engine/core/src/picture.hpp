#pragma once
// The picture settings: how the game's picture is made (resolution, jitter,
// dither, effects' dots, Steady 3D, smoothing, the master switches of the
// modern looks) and where it lies in the window.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/src/looks.hpp"

namespace engine::settings {
class Settings;
}

namespace engine::picture {

// Native, or Times n (n 1 … 20 times the console's picture size).
struct Resolution {
  enum class Tag : std::uint8_t { Native = 0, Times = 1 };
  Tag tag = Tag::Native;
  std::uint8_t factor = 0;  // meaningful for Times only

  static Resolution native() { return {}; }
  static Resolution times(std::uint8_t n) { return {Tag::Times, n}; }
  bool is_times(std::uint8_t n) const { return tag == Tag::Times && factor == n; }
  bool operator==(const Resolution& o) const {
    return tag == o.tag && (tag == Tag::Native || factor == o.factor);
  }
};

enum class Scale : std::uint8_t { Original, Sharpest, Fill, FillHard };
enum class Dots : std::uint8_t { Grid, Whole, Pixel };
enum class JitterKind : std::uint8_t { Jitter, Fine };
enum class Effects : std::uint8_t { Full, Dither, Fine, Large };
enum class Steady : std::uint8_t { Off, On, Moving };

struct Jitter {
  bool on = true;
  std::uint8_t strength = 36;  // percent of the console's dot, 0 … 100
  std::uint8_t colour = 39;    // percent, 0 … 100
  std::uint16_t grain = 100;   // percent of a game pixel, 25 … 800
  Dots dots = Dots::Grid;
  JitterKind kind = JitterKind::Jitter;
  std::uint16_t steps = 256;  // 32, 64, 128 or 256

  bool operator==(const Jitter&) const = default;
};

// Where the game's picture lies (output pixels; meaningful when placed) and
// the size of the target its 3D is drawn into.
struct Placing {
  bool placed = false;
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t target_width = 0;
  std::uint32_t target_height = 0;
  bool operator==(const Placing&) const = default;
};

// A rectangle of output pixels.
struct Area {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const Area&) const = default;
};

// The largest 4:3 rectangle centred in width × height.
Area area_of(std::uint32_t width, std::uint32_t height);

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct Picture {
  Resolution resolution;
  Scale scale = Scale::Original;
  std::uint8_t size = 0;  // the largest whole enlargement; 0 auto
  Jitter jitter;
  bool original_dither = false;
  Effects effects = Effects::Fine;
  bool clear_maps = true;
  Steady steady = Steady::Off;
  bool steady_corners = true;
  bool steady_textures = true;
  bool lighting = true;
  looks::LightWay light_way = looks::LightWay::Lamp;
  bool smooth = true;
  bool smooth_2d = false;
  bool grounding = true;
  looks::GroundWay ground_way = looks::GroundWay::Original;

  // Reads the picture keys; a bad value prints its line and keeps the default.
  static Picture from_settings(const settings::Settings& settings);
  // The 22 pairs that write this value back; they read back as the same value.
  Pairs keys() const;
  // The whole-look preset this value matches: 0 Original, 1 Native, 2 neither.
  std::uint8_t look() const;
  // Where a game picture of gw × gh console pixels lies in a usable width L
  // and height H whose 4:3 area is `area`, and the size its 3D is drawn at.
  Placing placing(std::uint32_t L, std::uint32_t H, Area area, std::uint32_t gw, std::uint32_t gh) const;

  bool operator==(const Picture&) const = default;
};

// The setting words of the fields.
const char* word_of(Scale scale);
const char* word_of(Dots dots);
const char* word_of(JitterKind kind);
const char* word_of(Effects effects);
const char* word_of(Steady steady);

}  // namespace engine::picture
