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
  if (!numbered.emplace(row, std::move(file)).second) {
    throw std::logic_error(fmt::format("the road's row {} is given twice", row));
  }
}

std::uint32_t Content::add(DiscFile file) {
  more.push_back(std::move(file));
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
  tim.width = (width + 3) / 4;
  tim.height = height;
  tim.words.assign(std::size_t{tim.width} * height, 0x1111);
  return tim.bytes();
}

std::vector<std::uint8_t> figure_library(std::uint32_t bones, std::string_view material) {
  bytes::LibraryDesc d;
  d.materials = {std::string(material)};
  for (std::uint32_t bone = 0; bone < bones; ++bone) {
    bytes::ModelDesc m;
    m.name = fmt::format("{:02}PART", bone);
    bytes::MeshDesc me;
    // A small pyramid on the bone: four corners, four faces.
    me.corners = {{-40, 0, -40}, {40, 0, -40}, {0, 0, 50}, {0, -90, 0}};
    me.shaded = {0, 1, 2, 3};
    const std::array<std::array<std::uint8_t, 3>, 4> faces = {{{0, 1, 2}, {0, 3, 1}, {1, 3, 2}, {2, 3, 0}}};
    for (const auto& f : faces) {
      bytes::Prim p;
      p.corners = {f[0], f[1], f[2], 255};
      p.shades = {f[0], f[1], f[2], 0};
      p.places = {{{0, 0}, {15, 0}, {0, 15}, {0, 0}}};
      p.marks = 0;  // material 0
      me.prims.push_back(p);
    }
    m.meshes = {me};
    d.models.push_back(std::move(m));
  }
  return bytes::lay_library(d).bytes.b;
}

std::vector<std::uint8_t> figure_anim(std::uint32_t bones, std::uint32_t keyframes) {
  // Header: keyframes at 404; every bone rotated, the root translated.
  constexpr std::size_t KEYFRAMES_AT = 404;
  const std::uint32_t rotated = bones, translated = 1;
  const std::size_t each = 3 * translated + 9 * rotated;
  bytes::Buffer b;
  b.grow(KEYFRAMES_AT + each * keyframes);
  b.u16(0, KEYFRAMES_AT);
  b.u8(2, rotated);
  b.u8(3, translated);
  b.u16(4, static_cast<std::uint32_t>(each));
  b.u8(6, bones);
  b.u32(8, bones >= 32 ? 0xFFFFFFFFu : (1u << bones) - 1);
  b.u8(18, 4);  // translations x 16
  b.u8(19, 0);
  for (std::uint32_t i = 0; i < bones; ++i) {
    const std::size_t e = 20 + 6 * i;
    // A chain up from the root, each bone a little above its parent.
    b.u8(e, i == 0 ? 0xFF : i - 1);
    b.u8(e + 1, i);
    b.u8(e + 2, i == 0 ? 0 : 0xFF);
    b.put(e + 3, {0, static_cast<std::uint8_t>(i == 0 ? 0 : -6), 0});
  }
  for (std::uint32_t k = 0; k < keyframes; ++k) {
    const std::size_t at = KEYFRAMES_AT + each * k;
    // The root stands still; every bone sways about its own axis.
    const auto sway = static_cast<std::uint8_t>(static_cast<std::int8_t>((k % 16 < 8 ? k % 8 : 8 - k % 8) * 3 - 12));
    for (std::uint32_t i = 0; i < rotated; ++i) {
      const std::size_t r = at + 3 * translated + 9 * i;
      b.put(r, {127, 0, 0, 0, 127, sway, 0, static_cast<std::uint8_t>(-static_cast<std::int8_t>(sway)), 127});
    }
  }
  return b.b;
}

std::vector<std::uint8_t> player_keyframes(std::uint32_t keyframes) {
  // Not skeletal: the converter reads it as 1 translated and 17 rotated bones.
  constexpr std::size_t EACH = 3 + 9 * 17;
  std::vector<std::uint8_t> out(EACH * keyframes, 0);
  for (std::uint32_t k = 0; k < keyframes; ++k) {
    for (std::size_t i = 0; i < 17; ++i) {
      std::uint8_t* r = out.data() + EACH * k + 3 + 9 * i;
      r[0] = r[4] = r[8] = 127;
    }
  }
  return out;
}

std::vector<std::uint8_t> scene_track(std::uint32_t segments, std::uint32_t frames, std::span<const Figure> cast) {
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
  const std::size_t characters = b.add(16 * cast.size());
  for (std::size_t k = 0; k < cast.size(); ++k) {
    const Figure& figure = cast[k];
    const std::size_t e = characters + 16 * k;
    const std::size_t hold = b.add(6);
    b.u16(hold, 0), b.u16(hold + 2, static_cast<std::uint16_t>(keys - 1)), b.u16(hold + 4, 0);
    const std::size_t at = b.add(12 * keys);
    for (std::uint32_t f = 0; f < keys; ++f) {
      // Walking slowly along z from where the figure stands, or standing.
      const std::int32_t z = figure.z + (figure.walks ? static_cast<std::int32_t>(f * 2) : 0);
      b.u16(at + 12 * f, static_cast<std::uint16_t>(figure.x));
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
    b.u16(camera + 16 * f, 0);
    b.u16(camera + 16 * f + 2, static_cast<std::uint16_t>(-400));
    b.u16(camera + 16 * f + 4, static_cast<std::uint16_t>(static_cast<std::int32_t>(f * 2) - 600));
    b.u16(camera + 16 * f + 8, static_cast<std::uint16_t>(-100));
    b.u16(camera + 16 * f + 10, static_cast<std::uint16_t>(f * 2));
    b.u16(camera + 16 * f + 14, 256);
  }
  b.u16(28, keys);
  b.u8(30, 1);
  b.u32(36, static_cast<std::uint32_t>(hold));
  b.u32(40, static_cast<std::uint32_t>(camera));
  return b.b;
}

void scene(Content& c, std::string_view name, std::span<const Figure> cast) {
  const std::string file = fmt::format("MISC/{}.DMS", name);
  if (!c.row_of(file)) c.add(file_of(file, scene_track(4, 60, cast)));
}

std::string chunk_name(std::string_view tag, std::int8_t x, std::int8_t z) {
  return fmt::format("{}{:02X}{:02X}", tag, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(z));
}

std::vector<std::uint8_t> room_chunk(std::int8_t x, std::int8_t z, std::uint32_t tiles, std::string_view material) {
  constexpr std::int32_t SIZE = 10240;
  // The drawn room is the corner of the cell nearest the origin, 2.5 m (640
  // units) square: the grounding bake's cost goes with the room's area.
  constexpr std::int32_t ROOM = 640;
  const std::int32_t x0 = x < 0 ? SIZE - ROOM : 0, z0 = z < 0 ? SIZE - ROOM : 0;
  bytes::ChunkDesc d;
  d.file_x = x;
  d.file_z = z;
  d.library.materials = {std::string(material)};
  // The floor: tiles x tiles squares, and a low block standing on it.
  bytes::ModelDesc room;
  room.name = "ROOM";
  const std::int32_t step = ROOM / static_cast<std::int32_t>(tiles);
  {
    bytes::MeshDesc me;
    for (std::uint32_t r = 0; r <= tiles; ++r) {
      for (std::uint32_t c = 0; c <= tiles; ++c) {
        me.corners.push_back({static_cast<std::int16_t>(x0 + static_cast<std::int32_t>(c) * step), 0,
                              static_cast<std::int16_t>(z0 + static_cast<std::int32_t>(r) * step)});
      }
    }
    for (std::uint32_t n = 0; n < me.corners.size(); ++n) me.shaded.push_back(static_cast<std::uint8_t>(n));
    for (std::uint32_t r = 0; r < tiles; ++r) {
      for (std::uint32_t c = 0; c < tiles; ++c) {
        const auto a = static_cast<std::uint8_t>(r * (tiles + 1) + c);
        const auto b = static_cast<std::uint8_t>(a + 1);
        const auto e = static_cast<std::uint8_t>(a + tiles + 1);
        const auto f = static_cast<std::uint8_t>(e + 1);
        bytes::Prim p;
        // The console's corner order for a face seen from above (y grows down).
        p.corners = {a, e, b, f};
        p.shades = p.corners;
        p.places = {{{0, 0}, {15, 0}, {0, 15}, {15, 15}}};
        p.marks = 0;
        me.prims.push_back(p);
      }
    }
    room.meshes.push_back(std::move(me));
  }
  {
    bytes::MeshDesc block;
    const auto lx = static_cast<std::int16_t>(x0 + ROOM * 3 / 4 - 48), hx = static_cast<std::int16_t>(x0 + ROOM * 3 / 4 + 48);
    const auto lz = static_cast<std::int16_t>(z0 + ROOM * 3 / 4 - 48), hz = static_cast<std::int16_t>(z0 + ROOM * 3 / 4 + 48);
    constexpr std::int16_t TOP = -128;
    block.corners = {{lx, 0, lz},   {hx, 0, lz},   {hx, 0, hz},   {lx, 0, hz},
                     {lx, TOP, lz}, {hx, TOP, lz}, {hx, TOP, hz}, {lx, TOP, hz}};
    block.shaded = {0, 1, 2, 3, 4, 5, 6, 7};
    // Each side's corners in the order that faces it outwards.
    const std::array<std::array<std::uint8_t, 4>, 5> sides = {
        {{0, 4, 1, 5}, {1, 5, 2, 6}, {2, 6, 3, 7}, {3, 7, 0, 4}, {4, 7, 5, 6}}};
    for (const auto& s : sides) {
      bytes::Prim p;
      p.corners = s;
      p.shades = s;
      p.places = {{{0, 0}, {15, 0}, {0, 15}, {15, 15}}};
      p.marks = 0;
      block.prims.push_back(p);
    }
    room.meshes.push_back(std::move(block));
  }
  d.library.models = {room};
  d.uses = {{"ROOM", false}};
  bytes::GroupDesc g;
  bytes::InstanceDesc in;
  in.model = 0;
  g.instances = {in};
  g.bounds = {0, static_cast<std::int16_t>(SIZE), 0, static_cast<std::int16_t>(SIZE)};
  // Seen from wherever the view stands in this cell and the ones around it.
  g.areas = {{-32000, 32000, -32000, 32000}};
  d.groups = {g};
  d.order = {0};
  for (auto& cell : d.cells) cell = {0, 1};
  // A flat floor at height 0 over 4 x 4 collision cells, and the square in
  // the middle solid as a post.
  bytes::CollisionDesc& c = d.collision;
  c.x = x * SIZE;
  c.z = z * SIZE;
  c.surfaces = {{0, 0, 0, 1, 0, 0}};
  c.cell_size = SIZE / 4;
  c.cells_x = c.cells_z = 4;
  c.runs.clear();
  for (std::uint16_t k = 0; k <= 16; ++k) c.runs.push_back({0, k});
  c.cell_surfaces.assign(16, 0);
  return bytes::lay_chunk(d).bytes.b;
}

}  // namespace testing::road
