#pragma once
// The picture settings turned into numbers for the card: where the game's
// picture lies in the window, the jitter numbers the scene and output
// shaders read, and the variant keys of the scene's and the output's paths
// (each bit fixes one shader path of a pipeline variant).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/core/src/picture.hpp"

namespace gpu::picture {

// Override constants of one pipeline, by name, in a fixed order.
using Constants = std::vector<std::pair<std::string, double>>;

// The value a path override takes: never, always, or by the view's numbers.
inline constexpr double PATH_NEVER = 0.0;
inline constexpr double PATH_ALWAYS = 1.0;
inline constexpr double PATH_BY_VIEW = 2.0;

struct FrameVariant;

// The scene's paths: twelve bits, each one override of the scene modules.
struct Paths {
  std::uint16_t bits = 0;

  static constexpr std::uint16_t STEADY_3D = 0x001;
  static constexpr std::uint16_t JITTER = 0x002;
  static constexpr std::uint16_t FINE_JITTER = 0x004;
  static constexpr std::uint16_t DOTS_PIXEL = 0x008;
  static constexpr std::uint16_t EFFECTS_ORIGINAL = 0x010;
  static constexpr std::uint16_t OWN_PICTURE = 0x020;
  static constexpr std::uint16_t SMOOTH = 0x040;
  static constexpr std::uint16_t HDR_OVER = 0x080;
  static constexpr std::uint16_t HDR_LIT = 0x100;
  static constexpr std::uint16_t FOG = 0x200;
  static constexpr std::uint16_t POINT_LIGHT = 0x400;
  static constexpr std::uint16_t EFFECTS_FINE = 0x800;
  // Every bit: the general scene set, which fixes no path.
  static constexpr std::uint16_t GENERAL = 0x0FFF;

  // The overrides this key sets, under an up-front mode (1 keeps fog, the HDR
  // planes and the point light by the view).
  Constants constants(std::uint8_t mode) const;
  // Under the run's up-front mode.
  Constants constants() const;

  // The scene keys a frame may need when every frame-dependent path is fitted.
  std::vector<FrameVariant> frame_variants(bool lit, bool game_light) const;

  auto operator<=>(const Paths&) const = default;
};

// A scene key a frame may need, and whether it carries POINT_LIGHT.
struct FrameVariant {
  Paths paths;
  bool hdr = false;
  bool point = false;
  bool operator==(const FrameVariant&) const = default;
};

// The grade's and final pass's paths: sixteen bits; which are fixed at all
// is the pass's mask.
struct OutputPaths {
  std::uint16_t bits = 0;

  static constexpr std::uint16_t SCALED = 0x0001;
  static constexpr std::uint16_t BLACK_LEVEL = 0x0002;
  static constexpr std::uint16_t SMOOTH_BASE = 0x0004;
  static constexpr std::uint16_t ORIGINAL = 0x0008;
  static constexpr std::uint16_t EFFECTS_DOTS = 0x0010;
  static constexpr std::uint16_t GREY = 0x0020;
  static constexpr std::uint16_t JITTER_2D = 0x0040;
  static constexpr std::uint16_t DOTS_PIXEL_2D = 0x0080;
  static constexpr std::uint16_t FINE_2D = 0x0100;
  static constexpr std::uint16_t HDR_LIFT = 0x0200;
  static constexpr std::uint16_t HDR_GREY = 0x0400;
  static constexpr std::uint16_t HDR_PAST_WHITE = 0x0800;
  static constexpr std::uint16_t HDR_LAYERS = 0x1000;
  static constexpr std::uint16_t HDR_LIT_AREA = 0x2000;
  static constexpr std::uint16_t LARGE = 0x4000;
  static constexpr std::uint16_t TWO_LEVELS = 0x8000;

  // The masks of the passes.
  static constexpr std::uint16_t FINAL = 0x8007;
  static constexpr std::uint16_t FINAL_HDR = 0xBE07;
  static constexpr std::uint16_t GRADE = 0x41FC;
  static constexpr std::uint16_t SHOWN = 0xC1FF;
  static constexpr std::uint16_t SHOWN_HDR = 0xFFFF;
  // What the simple up-front mode fixes at most.
  static constexpr std::uint16_t SIMPLE = 0x419F;

  // For each bit of the mask, ascending: (its name, 1 when set here, else 0).
  Constants constants_of(std::uint16_t mask, std::uint8_t mode) const;
  Constants constants_of(std::uint16_t mask) const;
  // The value with the bits outside the mask cleared, as a pass keeps it.
  OutputPaths masked(std::uint16_t mask) const { return {static_cast<std::uint16_t>(bits & mask)}; }

  auto operator<=>(const OutputPaths&) const = default;
};

// The printed forms: "Paths(2053)", "OutputPaths(3)".
std::string to_string(Paths paths);
std::string to_string(OutputPaths paths);

// A narrowing of the readout: the window size it was made for and the width
// it leaves the picture.
struct Narrowing {
  std::uint32_t for_width = 0;
  std::uint32_t for_height = 0;
  std::uint32_t width = 0;
};

// The width the picture may use in a window W × H: the narrowing's (at least
// 1) when it was made for this very size and is below W, else W.
std::uint32_t usable_width(std::uint32_t W, std::uint32_t H, const std::optional<Narrowing>& narrowing);

// The span of columns [left, right) the game's picture can cover in a window
// W × H, over the console's four picture sizes.
std::pair<std::uint32_t, std::uint32_t> columns(const engine::picture::Picture& picture, std::uint32_t W,
                                                std::uint32_t H, const std::optional<Narrowing>& narrowing);

// Where the game's pixels start on the target and its size in target pixels.
struct TargetArea {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};

// The twelve numbers of the jitter for the shaders, for a grid of the game's
// screen w × h pixels.
std::array<float, 12> jitter_numbers(const engine::picture::Picture& picture, TargetArea area, std::uint32_t w,
                                     std::uint32_t h);

// The effects number: Full 0, Dither 0, Fine −2, Large −1.
float effects_number(engine::picture::Effects effects);

}  // namespace gpu::picture
