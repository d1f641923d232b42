#pragma once
// The pictures and the case of a worn design: the design's picture
// recoloured by hue, the bounds of the part of a design below its pocket,
// the five-faced case around that part, and the case's picture cut from the
// player's body picture. Geometry here is in the design's own frame and
// units (centimetres, y up).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/src/assets.hpp"
#include "game/src/chars/on_corve/design.hpp"

namespace engine::loads { class Loads; }

namespace game::chars::on_corve::kit {

struct Pt {
  float x = 0, y = 0, z = 0;
  friend bool operator==(const Pt&, const Pt&) = default;
};

struct Bounds {
  Pt min, max;
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

// Texel rectangles of the body picture the case is drawn from (x1, y1 excluded).
struct Rect {
  int x0, y0, x1, y1;
};
inline constexpr Rect FRONT{61, 1752, 70, 1766};
inline constexpr Rect SIDE{72, 1757, 78, 1764};
inline constexpr Rect TOP{58, 1762, 59, 1770};

// The bounds of the points strictly below `level` in y, or none.
std::optional<Bounds> body_bounds(const std::vector<Pt>& points, float level);

// The case's triangles around the points below the pocket: front, two
// sides, top and bottom, none against the body; places in texels of the
// body picture. Empty when no point lies below the pocket.
std::vector<MeshVertex> case_shape(const std::vector<Pt>& points, float pocket);

}  // namespace game::chars::on_corve::kit

namespace game::chars::on_corve {

// The design's picture as the item shows it: recoloured by hue when a
// colour is given, every alpha made 0 or 255.
std::vector<design::Pixel> item_pixels(const std::vector<design::Pixel>& pixels, design::Rgb colour);

// Moves the picture's main hue toward `colour`, keeping each pixel's
// brightness; greys and far hues keep theirs.
void recolour(std::vector<design::Pixel>& pixels, design::Rgb colour);

// The picture a case is drawn from: its name, layer and layer height.
struct CasePicture {
  std::string name;
  std::int32_t layer = 0;
  float layer_height = 1;
  friend bool operator==(const CasePicture&, const CasePicture&) = default;
};

// The body picture itself without a case colour; with one, a copy whose
// case rectangles are recoloured, handed to the loader under a name of the
// colour alone.
CasePicture case_picture(engine::loads::Loads& loads, design::Rgb case_colour, const std::string& body_name,
                         const engine::assets::Picture& body, const std::vector<MeshVertex>& shape);

// The case picture's texels for a colour (what `case_picture` hands over).
engine::assets::Picture case_texels(const engine::assets::Picture& body, design::Rgb colour);

}  // namespace game::chars::on_corve
