#include "convert/src/pictures3d.hpp"

#include <algorithm>
#include <cstring>

namespace convert::pictures3d {

using engine::fail;

Picture through_colours(std::uint32_t width, std::span<const std::uint16_t> words,
                        const std::array<std::uint16_t, 16>& palette) {
  return pictures::through_palette(width, words, palette);
}

engine::Result<Picture> through_row(std::uint32_t width, std::span<const std::uint16_t> words, std::uint32_t row) {
  const std::uint64_t from = std::uint64_t{width} * row;
  if (from + 16 > words.size()) return fail("{}: no pixel row {} of 16 words", "TIM/BG_ETC.TIM", row);
  std::array<std::uint16_t, 16> palette;
  std::copy_n(words.begin() + static_cast<std::ptrdiff_t>(from), 16, palette.begin());
  return through_colours(width, words, palette);
}

Dirt dirt_colours(const std::array<std::uint16_t, 16>& row) {
  auto channel = [](std::uint16_t word, int k) { return static_cast<int>((word >> (5 * k)) & 31); };
  auto difference = [&](std::uint16_t from, std::uint16_t less) {
    std::uint16_t out = 0x8000;
    for (int k = 0; k < 3; ++k) {
      const int v = std::clamp(channel(from, k) - channel(less, k), 0, 31);
      out = static_cast<std::uint16_t>(out | (v << (5 * k)));
    }
    return out;
  };
  Dirt dirt;
  const std::uint16_t reference = row[7];
  for (int i = 0; i < 16; ++i) {
    if (row[i] == 0) continue;
    if (i >= 7) {
      dirt.add[i] = difference(row[i], reference);
    } else {
      dirt.subtract[i] = difference(reference, row[i]);
    }
  }
  return dirt;
}

std::vector<std::uint16_t> blurred(std::uint32_t width, std::span<const std::uint16_t> words) {
  std::vector<std::uint16_t> out(words.size(), 0);
  if (width == 0) return out;
  const std::int64_t wide = std::int64_t{width} * 4;
  const std::int64_t high = static_cast<std::int64_t>(words.size() / width);
  auto value = [&](std::int64_t x, std::int64_t y) -> int {
    if (x < 0 || y < 0 || x >= wide || y >= high) return 0;
    return (words[static_cast<std::size_t>(y * width + x / 4)] >> (4 * (x % 4))) & 15;
  };
  for (std::int64_t y = 0; y < high; ++y) {
    for (std::int64_t x = 0; x < wide; ++x) {
      int sum = -value(x, y);
      for (std::int64_t dy = -1; dy <= 1; ++dy) {
        for (std::int64_t dx = -1; dx <= 1; ++dx) sum += value(x + dx, y + dy);
      }
      const int blurred_value = (sum + 7) / 8;
      out[static_cast<std::size_t>(y * width + x / 4)] |= static_cast<std::uint16_t>(blurred_value << (4 * (x % 4)));
    }
  }
  return out;
}

namespace {

constexpr std::uint32_t CELLS = 32;
constexpr std::uint32_t LAYER_HEIGHT = 256;
constexpr std::uint32_t GRID_TOP = 224;

struct Cell {
  bool full = false;
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

}  // namespace

engine::Result<std::vector<Picture>> wave_layers(const Picture& picture) {
  // The windows read texel (j, a + i) and (b + j, 8 + i) of the picture taken
  // as one flat run of texels, a and b below 32: the farthest reads are
  // (31, 62) and (62, 39).
  const std::uint64_t w = picture.width;
  const std::uint64_t count = w * picture.height;
  const std::uint64_t farthest = std::max(62 * w + 31, 39 * w + 62);
  if (farthest >= count) {
    return fail("a wave picture of {}x{} is too small for the texels its windows read", picture.width,
                picture.height);
  }
  const std::uint8_t* texels = picture.texels.data();
  std::array<Cell, CELLS * CELLS> grid{};
  std::vector<Picture> layers(128);
  for (std::uint32_t c = 1; c <= 256; ++c) {
    const std::uint32_t a = (c / 2) % 32;
    const std::uint32_t b = ((c + 1) / 4) % 32;
    for (std::uint32_t i = 0; i < CELLS; ++i) {
      for (std::uint32_t j = 0; j < CELLS; ++j) {
        Cell& cell = grid[i * CELLS + j];
        const std::uint8_t* first = texels + ((a + i) * w + j) * 4;
        if (first[3] != 0) cell = {true, std::uint8_t(first[0] >> 3), std::uint8_t(first[1] >> 3),
                                   std::uint8_t(first[2] >> 3), first[3]};
        const std::uint8_t* second = texels + ((8 + i) * w + b + j) * 4;
        if (second[3] == 128) {
          const Cell base = cell.full ? cell : Cell{};
          auto add = [](std::uint8_t under, std::uint8_t over) {
            return static_cast<std::uint8_t>(std::min(under + (over >> 3), 31));
          };
          cell = {true, add(base.r, second[0]), add(base.g, second[1]), add(base.b, second[2]), 128};
        } else if (second[3] != 0) {
          cell = {true, std::uint8_t(second[0] >> 3), std::uint8_t(second[1] >> 3), std::uint8_t(second[2] >> 3),
                  second[3]};
        }
      }
    }
    if (c <= 128) continue;
    Picture& layer = layers[c % 128];
    layer.width = CELLS;
    layer.height = LAYER_HEIGHT;
    layer.texels.assign(std::size_t{CELLS} * LAYER_HEIGHT * 4, 0);
    std::uint8_t* out = layer.texels.data() + std::size_t{GRID_TOP} * CELLS * 4;
    auto widen = [](std::uint8_t v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); };
    for (const Cell& cell : grid) {
      if (cell.full) {
        out[0] = widen(cell.r);
        out[1] = widen(cell.g);
        out[2] = widen(cell.b);
        out[3] = cell.a;
      }
      out += 4;
    }
  }
  return layers;
}

}  // namespace convert::pictures3d
