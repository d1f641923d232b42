/*
 * Keeps the road's files under row numbers and builds the small synthetic ones among them:
 * pictures, keyframes and scene tracks. The builders return plain bytes, file_of wraps them as a
 * table file under a disc name, and Content takes that file either at a fixed row or after the
 * numbered ones. A row follows from where the file is held, so it can be handed out at once and
 * looked up again by disc name.
 */
#include "testing/src/road/content.hpp"

#include <stdexcept>

#include <fmt/format.h>

#include "convert/tests/file_bytes.hpp"
#include "convert/tests/tim_maker.hpp"

namespace testing::road {
namespace {

namespace bytes = convert::bytes;

}  // namespace

void Content::at(std::uint32_t row, DiscFile file) {
  if (row == 0 || row >= NUMBERED_ROWS) throw std::logic_error(fmt::format("the road's row {} is not a numbered row", row));
  // emplace leaves an existing entry untouched, so the first file keeps its row and the second
  // raises the error.
  if (!numbered.emplace(row, std::move(file)).second) {
    throw std::logic_error(fmt::format("the road's row {} is given twice", row));
  }
}

std::uint32_t Content::add(DiscFile file) {
  more.push_back(std::move(file));
  // The row is the file's index past the numbered rows: the first file added gets 2073, the second
  // 2074. Rows already handed out hold only while `more` is appended to, never reordered or
  // shortened.
  return NUMBERED_ROWS + static_cast<std::uint32_t>(more.size() - 1);
}

std::optional<std::uint32_t> Content::row_of(std::string_view disc_name) const {
  for (const auto& [row, f] : numbered) {
    if (convert::maker::path_of(f) == disc_name) return row;
  }
  for (std::size_t i = 0; i < more.size(); ++i) {
    if (convert::maker::path_of(more[i]) == disc_name) return NUMBERED_ROWS + static_cast<std::uint32_t>(i);
  }
  return std::nullopt;
}

// The reference points into the `places` vector, so it must not be kept across an addition to it.
Place& Content::place(std::string_view name) {
  for (Place& p : places) {
    if (p.name == name) return p;
  }
  throw std::logic_error(fmt::format("the road has no place {}", name));
}

DiscFile file_of(std::string_view disc_name, std::vector<std::uint8_t> bytes) {
  DiscFile file;
  const std::size_t slash = disc_name.find('/');
  const std::string_view folder = disc_name.substr(0, slash);
  const std::string_view rest = disc_name.substr(slash + 1);
  for (std::size_t i = 0; i < convert::FOLDERS.size(); ++i) {
    if (convert::FOLDERS[i] == folder) file.folder = static_cast<std::uint8_t>(i);
  }
  const std::size_t dot = rest.find('.');
  file.name = std::string(rest.substr(0, dot));
  // Stands when the name has no dot or its extension is not in the table.
  file.extension = 12;
  if (dot != std::string_view::npos) {
    for (std::size_t i = 0; i < convert::EXTENSIONS.size(); ++i) {
      if (convert::EXTENSIONS[i] == rest.substr(dot + 1)) file.extension = static_cast<std::uint8_t>(i);
    }
  }
  file.bytes = std::move(bytes);
  return file;
}

std::vector<std::uint8_t> picture(std::uint32_t width, std::uint32_t height, std::uint16_t colour) {
  convert::tests::Tim tim;
  tim.depth = 0;
  // Entry 0 would be see-through: every texel takes entry 1.
  for (std::size_t i = 0; i < 16; ++i) tim.table.push_back(i == 0 ? 0 : static_cast<std::uint16_t>(colour | 0x8000));
  tim.table_width = 16;
  // A 16-bit word packs four 4-bit texels, so the width rounds up: 16 texels take 4 words, 17 take
  // 5. Each 0x1111 word below is four texels of entry 1.
  tim.width = (width + 3) / 4;
  tim.height = height;
  tim.words.assign(std::size_t{tim.width} * height, 0x1111);
  return tim.bytes();
}

std::vector<std::uint8_t> player_keyframes(std::uint32_t keyframes) {
  // Not skeletal: the converter reads it as 1 translated and 17 rotated bones.
  constexpr std::size_t EACH = 3 + 9 * 17;
  std::vector<std::uint8_t> out(EACH * keyframes, 0);
  for (std::uint32_t k = 0; k < keyframes; ++k) {
    for (std::size_t i = 0; i < 17; ++i) {
      std::uint8_t* r = out.data() + EACH * k + 3 + 9 * i;
      // The diagonal of a 3 x 3 matrix of signed bytes, 127 being the largest: no turn. The three
      // translation bytes before the matrices stay zero.
      r[0] = r[4] = r[8] = 127;
    }
  }
  return out;
}

// Blocks are appended and referred to by their offsets in the buffer, which go into the header or
// an entry once known. Four segments of 60 frames make 240 keys; segment 2 starts at key 120, and
// the holds run from 0 to 239, the last key included.
std::vector<std::uint8_t> scene_track(std::uint32_t segments, std::uint32_t frames, std::span<const Figure> cast,
                                      std::array<std::int32_t, 2> origin) {
  // Header, then the segments, the cast's tracks and the camera's, each a
  // key a frame and one hold.
  const std::uint32_t keys = segments * frames;
  bytes::Buffer b;
  b.grow(44);
  b.u8(1, static_cast<std::uint8_t>(cast.size()));
  b.u8(2, segments);
  const std::size_t seg = b.add(4 * segments);
  for (std::uint32_t i = 0; i < segments; ++i) {
    b.u16(seg + 4 * i, i * frames);
    b.u16(seg + 4 * i + 2, frames);
  }
  b.u32(8, static_cast<std::uint32_t>(seg));
  // All the entries are reserved in one run before any figure's keys, so that entry k lies at 16 *
  // k from the first.
  const std::size_t characters = b.add(16 * cast.size());
  for (std::size_t k = 0; k < cast.size(); ++k) {
    const Figure& figure = cast[k];
    const std::size_t e = characters + 16 * k;
    const std::size_t hold = b.add(6);
    b.u16(hold, 0), b.u16(hold + 2, static_cast<std::uint16_t>(keys - 1)), b.u16(hold + 4, 0);
    const std::size_t at = b.add(12 * keys);
    for (std::uint32_t f = 0; f < keys; ++f) {
      // Walking slowly along z from where the figure stands, or standing.
      const std::int32_t z = origin[1] + figure.z + (figure.walks ? static_cast<std::int32_t>(f * 2) : 0);
      // The cast keeps the low 16 bits, so a negative coordinate is stored in two's complement.
      b.u16(at + 12 * f, static_cast<std::uint16_t>(origin[0] + figure.x));
      b.u16(at + 12 * f + 4, static_cast<std::uint16_t>(z));
    }
    b.u16(e, keys);
    b.u8(e + 2, 1);
    b.text(e + 4, std::string(figure.name), 4);
    b.u32(e + 8, static_cast<std::uint32_t>(hold));
    b.u32(e + 12, static_cast<std::uint32_t>(at));
  }
  b.u32(24, static_cast<std::uint32_t>(characters));
  const std::size_t hold = b.add(6);
  b.u16(hold, 0), b.u16(hold + 2, static_cast<std::uint16_t>(keys - 1)), b.u16(hold + 4, 0);
  const std::size_t camera = b.add(16 * keys);
  for (std::uint32_t f = 0; f < keys; ++f) {
    // Behind and above the first two, looking at them.
    b.u16(camera + 16 * f, static_cast<std::uint16_t>(origin[0]));
    b.u16(camera + 16 * f + 2, static_cast<std::uint16_t>(-400));
    // The same 2 units a frame as a walking figure, so the camera stays 600 behind its target
    // throughout; a standing figure is left behind.
    b.u16(camera + 16 * f + 4, static_cast<std::uint16_t>(origin[1] + static_cast<std::int32_t>(f * 2) - 600));
    b.u16(camera + 16 * f + 6, static_cast<std::uint16_t>(origin[0]));
    b.u16(camera + 16 * f + 8, static_cast<std::uint16_t>(-100));
    b.u16(camera + 16 * f + 10, static_cast<std::uint16_t>(origin[1] + static_cast<std::int32_t>(f * 2)));
    b.u16(camera + 16 * f + 14, 256);
  }
  b.u16(28, keys);
  b.u8(30, 1);
  b.u32(36, static_cast<std::uint32_t>(hold));
  b.u32(40, static_cast<std::uint32_t>(camera));
  return b.b;
}

void scene(Content& c, std::string_view name, std::span<const Figure> cast, std::array<std::int32_t, 2> origin) {
  const std::string file = fmt::format("MISC/{}.DMS", name);
  // Several places may ask for one track: the first call lays it, and later ones leave it as it
  // is, whatever cast or origin they pass.
  if (!c.row_of(file)) c.add(file_of(file, scene_track(4, 60, cast, origin)));
}

std::string chunk_name(std::string_view tag, std::int8_t x, std::int8_t z) {
  // Through uint8_t a negative cell gives two hexadecimal digits instead of a minus sign: x = -2,
  // z = 10 ends the name in FE0A.
  return fmt::format("{}{:02X}{:02X}", tag, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(z));
}

}  // namespace testing::road
