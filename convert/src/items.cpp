/*
 * Turns the disc's item models into mesh records, matching textured shapes to pictures by texture
 * page and colour row. convert first has the main data file checked, reads the picture placings
 * and the listed models, then hands these to convert_file for one item file at a time. There
 * models parses the bytes, item_mesh builds a mesh with one source entry per triangle, and
 * check_item compares it with the parsed model before write_record is called. Building and
 * checking share material_of and placing_of, so both go by the same choice of picture. The first
 * fault ends the conversion and travels up as a Result or Status.
 */
#include "convert/src/items.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <unordered_set>

#include <fmt/format.h>

#include "convert/src/banks.hpp"
#include "convert/src/extract.hpp"
#include "convert/src/meshes.hpp"
#include "convert/src/models.hpp"
#include "convert/src/pictures.hpp"
#include "convert/src/step_records.hpp"
#include "convert/src/tables3d.hpp"
#include "engine/core/src/named.hpp"
#include "engine/core/src/scene.hpp"

namespace convert::items {
namespace {

using engine::fail;
using engine::assets::Material;
using engine::assets::Mesh;

// Little-endian words of a file, each read tested against its length.
struct Reader {
  std::span<const std::uint8_t> bytes;

  engine::Result<std::uint32_t> word(std::uint64_t at) const {
    // The first test keeps the subtraction from wrapping. Of 10 bytes, a word at 6 fits (10 - 6 =
    // 4), one at 7 does not, and one at 11 is turned down before 10 - 11 is formed.
    if (at > bytes.size() || bytes.size() - at < 4) return fail("a word at {} past its {} bytes", at, bytes.size());
    const std::uint8_t* p = bytes.data() + at;
    // The top byte is widened to unsigned before its shift, since as a promoted int a byte of 0x80
    // or more would be shifted out of int's positive range. Bytes 41 00 00 00 give 0x41.
    return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<std::uint32_t>(p[3]) << 24;
  }
};

struct Kind {
  bool textured;
  bool quad;
  // Length after the header: one colour word, or one texel word a corner, then one index word a
  // corner. A plain quad has 1 + 4 = 5, a textured quad 4 + 4 = 8.
  std::uint32_t words;
};

// The four shapes the game's files hold, by mode with the semi-transparency
// bit cleared.
std::optional<Kind> kind_of(std::uint8_t mode) {
  // Mode 0x36 becomes 0x34 here, a textured triangle; shape_at reads the cleared bit itself and
  // keeps it as semi.
  switch (mode & ~2u) {
    case 0x30: return Kind{false, false, 4};
    case 0x34: return Kind{true, false, 6};
    case 0x38: return Kind{false, true, 5};
    case 0x3C: return Kind{true, true, 8};
    default: return std::nullopt;
  }
}

// One primitive at `at` (its header already known to lie in the file or not).
engine::Result<Shape> shape_at(const Reader& r, std::uint64_t at, std::size_t vertices, std::size_t normals,
                               std::uint32_t& words) {
  auto header = r.word(at);
  if (!header) return std::move(header).take_error();
  // From the low byte up the header holds a byte that is not looked at, the word count, the flags
  // and the mode: 0x34000600 is a textured triangle of 6 words with no flags.
  const std::uint32_t count = *header >> 8 & 0xFF;
  const std::uint32_t flags = *header >> 16 & 0xFF;
  const std::uint8_t mode = static_cast<std::uint8_t>(*header >> 24);
  words = count;
  const auto kind = kind_of(mode);
  if (!kind) return fail("its kind {:#04x} is none the game's files hold", mode);
  if (flags != 0) return fail("its flags are {:#x}, not lit and one-sided", flags);
  // The reads below follow the kind while the caller steps on by the count, so the two must agree
  // or the next shape would be read from the wrong place.
  if (count != kind->words) return fail("{} words, its kind has {}", count, kind->words);

  Shape s;
  s.textured = kind->textured;
  s.quad = kind->quad;
  s.semi = (mode & 2) != 0;
  const std::size_t n = kind->quad ? 4 : 3;
  std::uint64_t next = at + 4;
  if (!kind->textured) {
    auto colour = r.word(next);
    if (!colour) return std::move(colour).take_error();
    s.colour = {static_cast<std::uint8_t>(*colour), static_cast<std::uint8_t>(*colour >> 8),
                static_cast<std::uint8_t>(*colour >> 16)};
    next += 4;
  } else {
    for (std::size_t k = 0; k < n; ++k) {
      auto w = r.word(next);
      if (!w) return std::move(w).take_error();
      s.places[k] = {static_cast<std::uint8_t>(*w), static_cast<std::uint8_t>(*w >> 8)};
      // The high halves of the texel words carry the shape's own data: the first corner's the
      // colour row, the second's the page. The third and fourth corners' high halves are not used.
      if (k == 0) s.colour_row = static_cast<std::uint16_t>(*w >> 16);
      if (k == 1) s.page = static_cast<std::uint16_t>(*w >> 16);
      next += 4;
    }
    // Bits 7 and 8 of the page word are the texel depth, zero meaning 4 bits. placed accepts
    // pictures of that depth only, so a shape past this test can be compared with them.
    if ((s.page & 0x180) != 0) return fail("its page word {:#x} is not 4-bit texels", s.page);
  }
  for (std::size_t k = 0; k < n; ++k) {
    auto w = r.word(next);
    if (!w) return std::move(w).take_error();
    // The normal is in the low half and the vertex in the high half: 0x00050002 is vertex 5 with
    // normal 2. Both are tested against the model's lists, which is why models has to read corners
    // and normals before shapes.
    const std::uint32_t normal = *w & 0xFFFF;
    const std::uint32_t vertex = *w >> 16;
    if (vertex >= vertices || normal >= normals) {
      return fail("corner {} names corner {} of {} or normal {} of {}", k, vertex, vertices, normal, normals);
    }
    s.corners[k] = static_cast<std::uint16_t>(vertex);
    s.normals[k] = static_cast<std::uint16_t>(normal);
    next += 4;
  }
  return s;
}

bool same_shape(const Shape& a, const Shape& b) {
  // Page and colour row mean nothing on a plain shape, so they are levelled in a copy before the
  // comparison. All other fields still count, as they do when either shape is textured.
  if (!a.textured && !b.textured) {
    Shape x = a;
    x.page = b.page;
    x.colour_row = b.colour_row;
    return x == b;
  }
  return a == b;
}

// With `shapes` false only the geometry has to agree, so two models that differ just in pictures
// or colours count as the same. sets_of falls back on this looser form. Order matters in all the
// lists.
bool same_model(const ItemModel& a, const ItemModel& b, bool shapes) {
  if (a.corners != b.corners || a.normals != b.normals) return false;
  if (!shapes) return true;
  if (a.shapes.size() != b.shapes.size()) return false;
  for (std::size_t i = 0; i < a.shapes.size(); ++i) {
    if (!same_shape(a.shapes[i], b.shapes[i])) return false;
  }
  return true;
}

// One matching pair is enough; the files need not agree as a whole.
bool holds(const std::vector<ItemModel>& own, const std::vector<ItemModel>& listed, bool shapes) {
  for (const ItemModel& l : listed) {
    for (const ItemModel& o : own) {
      if (same_model(o, l, shapes)) return true;
    }
  }
  return false;
}

using Vec = std::array<double, 3>;

Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Numbers as a list: "[1, 2, 3]".
template <typename T>
std::string list(std::span<const T> values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) out += ", ";
    out += fmt::format("{}", static_cast<std::uint32_t>(values[i]));
  }
  return out + "]";
}

// Tests the shape's corner indices against the model's lists (a model the
// reader gave always passes).
engine::Status indices_fit(const ItemModel& model, const Shape& shape) {
  // item_mesh and check_item can be given any model, so both call this before they index its
  // lists. A triangle's unused fourth corner is left out of the test.
  const std::size_t n = shape.quad ? 4 : 3;
  for (std::size_t k = 0; k < n; ++k) {
    if (shape.corners[k] >= model.corners.size() || shape.normals[k] >= model.normals.size()) {
      return fail("corner {} names corner {} of {} or normal {} of {}", k, shape.corners[k], model.corners.size(),
                  shape.normals[k], model.normals.size());
    }
  }
  return {};
}

}  // namespace

std::vector<std::string> model_files(std::span<const std::pair<std::string, std::uint32_t>> files) {
  std::vector<std::string> out;
  for (const auto& [name, row] : files) {
    if (name.size() > 4 && name.compare(0, 5, "ITEM/") == 0 && name.compare(name.size() - 4, 4, ".TMD") == 0) {
      out.push_back(name);
    }
  }
  return out;
}

std::vector<std::string> model_files(const Disc& disc) { return model_files(disc.files()); }

engine::Result<std::vector<Triple>> triples(std::span<const std::uint8_t> bytes, std::uint64_t offset,
                                            std::uint64_t count, std::string_view word) {
  std::vector<Triple> out;
  // The count comes from the file, so the reservation is capped by the number of triples the bytes
  // could hold. A huge false count then ends in the fault below and not in a huge allocation.
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, bytes.size() / 8 + 1)));
  for (std::uint64_t n = 0; n < count; ++n) {
    const std::uint64_t at = offset + 8 * n;
    // Triples stand 8 bytes apart but need only 6, so the last one may end the file without its
    // two spare bytes. A count of zero gives an empty list whatever the offset.
    if (at > bytes.size() || bytes.size() - at < 6) return fail("its {} {} at {} past the file", word, n, at);
    Triple t{};
    for (std::size_t a = 0; a < 3; ++a) {
      // The cast brings back the sign: bytes 00 FF make 0xFF00, which is -256.
      t[a] = static_cast<std::int16_t>(bytes[at + 2 * a] | bytes[at + 2 * a + 1] << 8);
    }
    out.push_back(t);
  }
  return out;
}

engine::Result<std::vector<ItemModel>> models(std::span<const std::uint8_t> bytes) {
  const Reader r{bytes};
  auto id = r.word(0);
  if (!id) return std::move(id).take_error();
  auto flags = r.word(4);
  if (!flags) return std::move(flags).take_error();
  if (*id != 0x41 || *flags != 0) return fail("not an item model file of id {:#x} with no flags", 0x41);
  auto count = r.word(8);
  if (!count) return std::move(count).take_error();

  std::vector<ItemModel> out;
  out.reserve(std::min<std::size_t>(*count, bytes.size() / 28));
  for (std::uint32_t k = 0; k < *count; ++k) {
    // An object entry is seven words: offset and count of the corners, of the normals and of the
    // shapes, then the scale. Entries follow the 12-byte file header, so entry 2 starts at 12 + 28
    // * 2 = 68.
    std::array<std::uint32_t, 7> e{};
    for (std::size_t i = 0; i < 7; ++i) {
      auto w = r.word(12 + 28 * std::uint64_t{k} + 4 * i);
      if (!w) return std::move(w).take_error();
      e[i] = *w;
    }
    if (e[6] != 0) return fail("model {}: its scale is {}, not whole units", k, e[6]);
    ItemModel model;
    // Offsets in an entry count from byte 12, the end of the file header. Widening to 64 bits
    // before the sum keeps a large offset from wrapping round to a place inside the file.
    auto corners = triples(bytes, 12 + std::uint64_t{e[0]}, e[1], "corner");
    if (!corners) return std::move(corners).take_error();
    model.corners = std::move(*corners);
    auto normals = triples(bytes, 12 + std::uint64_t{e[2]}, e[3], "normal");
    if (!normals) return std::move(normals).take_error();
    model.normals = std::move(*normals);
    model.shapes.reserve(std::min<std::size_t>(e[5], bytes.size() / 4));
    std::uint64_t at = 12 + std::uint64_t{e[4]};
    for (std::uint32_t j = 0; j < e[5]; ++j) {
      std::uint32_t words = 0;
      auto shape = shape_at(r, at, model.corners.size(), model.normals.size(), words);
      if (!shape) return fail("model {} shape {}: {}", k, j, shape.error());
      model.shapes.push_back(*shape);
      // Shapes vary in length, so each one's place is known only from the one before: a plain
      // triangle takes 4 + 4 * 4 = 20 bytes, a textured quad 4 + 4 * 8 = 36.
      at += 4 + 4 * std::uint64_t{words};
    }
    out.push_back(std::move(model));
  }
  return out;
}

std::vector<std::size_t> sets_of(const std::vector<ItemModel>& own, std::span<const std::vector<ItemModel>> listed) {
  std::vector<std::size_t> out;
  const std::size_t last = std::min<std::size_t>(listed.size(), 7);
  // Starting at 1 leaves out listed file 0, and the result rises in order, so convert_file's
  // choice of the first entry means the lowest number.
  for (std::size_t i = 1; i < last; ++i) {
    if (holds(own, listed[i], true)) out.push_back(i);
  }
  if (!out.empty()) return out;
  // Reached only when no whole model matched, so a geometry match never stands beside an exact
  // one.
  for (std::size_t i = 1; i < last; ++i) {
    if (holds(own, listed[i], false)) out.push_back(i);
  }
  return out;
}

engine::Result<Placed> placed(const Disc& disc, std::string_view disc_name, std::span<const std::uint8_t, 8> entry) {
  auto bytes = extract::file(disc, disc_name);
  if (!bytes) return std::move(bytes).take_error();
  // Byte 4 starts the TIM flag word: its low three bits are the depth, 0 for 4-bit texels, and bit
  // 3 says a colour table is present, hence 8. The size test comes first so that the byte exists.
  if (bytes->size() <= 4 || ((*bytes)[4] & 0x0F) != 8) return fail("{}: not 4-bit texels with colour rows", disc_name);
  auto words = pictures::tim_words(*bytes);
  if (!words) return fail("{}: {}", disc_name, words.error());
  auto decoded = pictures::from_tim(*bytes);
  if (!decoded) return fail("{}: {}", disc_name, decoded.error());
  // The place entry must agree with such a picture. The low four bits of byte 4 have to be zero,
  // which makes the division by 16 below exact, and the top bits of bytes 5 and 7 must be clear.
  if (entry[0] != 0 || (entry[4] & 0x0F) != 0 || (entry[5] & 0x80) != 0 || (entry[7] & 0x80) != 0) {
    return fail("{}: the game's place {} is not 4-bit texels with colour rows", disc_name,
                list<std::uint8_t>(entry));
  }
  Placed p;
  p.name = picture_name(disc_name);
  // Four 4-bit texels fill one 16-bit word, so an entry value of 10 puts the picture at texel 40
  // of its page. The width is scaled from words in the same way.
  p.x = 4u * entry[2];
  p.y = entry[3];
  p.width = 4 * words->width;
  // The height is the word total over the words in a row; the max keeps an empty picture from
  // dividing by zero.
  p.height = static_cast<std::uint32_t>(words->words.size() / std::max<std::uint32_t>(words->width, 1));
  // Bytes 40 01 make 0x140 = 320, stored as 20, the same unit as the low six bits of a shape's
  // colour row.
  p.colour_x = static_cast<std::uint16_t>((entry[4] | entry[5] << 8) / 16);
  p.first_row = static_cast<std::uint16_t>(entry[6] | entry[7] << 8);
  p.rows = static_cast<std::uint32_t>(decoded->size());
  p.page = entry[1] & 0x1F;
  return p;
}

engine::Result<std::array<std::uint8_t, 8>> place(std::span<const std::uint8_t> program) {
  auto got = tables3d::Bytes(std::string(MAIN_DATA), program).get(SHARED_PLACE, 8);
  if (!got) return std::move(got).take_error();
  std::array<std::uint8_t, 8> out{};
  std::copy(got->begin(), got->end(), out.begin());
  return out;
}

std::vector<std::string> picture_files() {
  // Two base pictures, the six named in LISTED, whose first row has none, and the last one added
  // below make nine.
  std::vector<std::string> out = {"ITEM/TIM00.TIM", "ITEM/TIM07.TIM"};
  for (const auto& [model, picture] : LISTED) {
    if (!picture.empty()) out.emplace_back(picture);
  }
  out.emplace_back("ITEM/FOOK.TIM");
  return out;
}

std::string picture_name(std::string_view disc_name) {
  // A name without a slash is taken whole, and one without a dot keeps its full length, since
  // substr accepts npos as "to the end".
  const std::size_t slash = disc_name.rfind('/');
  std::string_view last = slash == std::string_view::npos ? disc_name : disc_name.substr(slash + 1);
  return std::string(last.substr(0, last.find('.')));
}

const Placed* placing_of(const Shape& shape, std::span<const Placed> placings) {
  if (!shape.textured) return nullptr;
  // A colour row of 0x1234 splits into row 72 (0x1234 >> 6) and table x 52 (the low six bits). A
  // placing with colour_x 52, first_row 70 and 4 rows covers it, as 72 - 70 = 2 is below 4.
  const std::uint32_t row = shape.colour_row >> 6;
  for (const Placed& p : placings) {
    // first_row <= row has to be tested before the unsigned subtraction. The result points into
    // the caller's placings, so it lasts only as long as they do.
    if (p.page == (shape.page & 0x1F) && p.colour_x == (shape.colour_row & 0x3F) && p.first_row <= row &&
        row - p.first_row < p.rows) {
      return &p;
    }
  }
  return nullptr;
}

Material material_of(const Shape& shape, std::span<const Placed> placings) {
  Material m;
  // Without a placing the picture and layer keep their defaults. With one, the layer counts colour
  // rows from the picture's first: row 72 of a picture starting at 70 is layer 2.
  if (const Placed* p = placing_of(shape, placings)) {
    m.picture = "pictures3d/" + p->name;
    m.layer = static_cast<std::uint32_t>((shape.colour_row >> 6) - p->first_row);
  }
  using engine::scene::Blend;
  Blend blend = Blend::Opaque;
  if (shape.semi) {
    if (!shape.textured) {
      blend = Blend::Average;
    } else {
      constexpr std::array<Blend, 4> BY_BITS = {Blend::Average, Blend::Add, Blend::Subtract, Blend::AddQuarter};
      // Bits 5 and 6 of the page word choose the blend: page 0x2D gives 1, Add. A plain shape has
      // no page word of its own and takes Average above.
      blend = BY_BITS[shape.page >> 5 & 3];
    }
  }
  m.blend = static_cast<std::uint8_t>(blend);
  m.see_through = shape.semi;
  m.dither = true;
  m.ordered_at = 0;
  m.flat = false;
  return m;
}

std::string debug_of(const Counted& c) {
  return fmt::format("Counted {{ pictured: {}, plain: {}, unplaced: {}, built_normals: {} }}", c.pictured, c.plain,
                     c.unplaced, c.built_normals);
}

std::string debug_of(const ItemSource& s) {
  return fmt::format("ItemSource {{ shape: {}, half: {} }}", s.shape, s.half);
}

std::string debug_of(const Material& m) {
  std::string at = fmt::format("{}", m.ordered_at);
  // A whole number is given ".0" so that it reads as a fraction: 0 shows as "0.0". The "n" in the
  // search leaves "nan" and "inf" as they are.
  if (at.find_first_of(".eEn") == std::string::npos) at += ".0";
  return fmt::format(
      "Material {{ picture: \"{}\", layer: {}, blend: {}, see_through: {}, dither: {}, ordered_at: {}, flat: {} }}",
      m.picture, m.layer, engine::scene::name_of(engine::scene::blend_of(m.blend)), m.see_through, m.dither, at,
      m.flat);
}

engine::Result<ItemMesh> item_mesh(const ItemModel& model, std::span<const Placed> placings) {
  ItemMesh out;
  Mesh& mesh = out.mesh;
  std::size_t corners = 0;
  for (const Shape& s : model.shapes) corners += s.quad ? 4 : 3;
  mesh.positions.reserve(3 * corners);
  mesh.normals.reserve(3 * corners);
  mesh.places.reserve(2 * corners);
  mesh.colours.reserve(4 * corners);
  // One bone entry is pushed for each vertex, so the size of this list serves as the vertex count
  // further down.
  mesh.bones.reserve(corners);
  // Triangles by material: every key shares group 0 and draw key 0, so the
  // parts stand in material order.
  std::vector<std::vector<std::uint32_t>> indices;
  std::vector<std::vector<ItemSource>> sources;

  for (std::size_t s = 0; s < model.shapes.size(); ++s) {
    const Shape& shape = model.shapes[s];
    if (auto fits = indices_fit(model, shape); !fits) return fail("shape {}: {}", s, fits.error());
    const Material material = material_of(shape, placings);
    auto found = std::find(mesh.materials.begin(), mesh.materials.end(), material);
    const auto index = static_cast<std::size_t>(found - mesh.materials.begin());
    if (found == mesh.materials.end()) {
      mesh.materials.push_back(material);
      indices.emplace_back();
      sources.emplace_back();
    }
    const Placed* placing = placing_of(shape, placings);
    if (!shape.textured) {
      ++out.counted.plain;
    } else if (placing) {
      ++out.counted.pictured;
    } else {
      ++out.counted.unplaced;
    }

    const std::size_t n = shape.quad ? 4 : 3;
    std::array<Vec, 4> at{};
    for (std::size_t k = 0; k < n; ++k) {
      const Triple& v = model.corners[shape.corners[k]];
      at[k] = {double(v[0]), double(v[1]), double(v[2])};
    }
    // Both forms point to the same side. For corners (0,0), (1,0), (0,1), (1,1) in the z = 0
    // plane, the triangle form gives z = -1 and the quad form, built from its diagonals, z = -2,
    // which the length below brings to -1.
    const Vec f = n == 3 ? cross(sub(at[2], at[0]), sub(at[1], at[0])) : cross(sub(at[2], at[1]), sub(at[3], at[0]));
    const double length = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    // Vertices are not shared between shapes: each shape adds 3 or 4 new ones, as normal, texel
    // place and colour belong to a shape's corner and not to the model's.
    const auto base = static_cast<std::uint32_t>(mesh.bones.size());
    for (std::size_t k = 0; k < n; ++k) {
      const Triple& own = model.normals[shape.normals[k]];
      // The file's normal wins, scaled by 4096 and not brought to unit length again. A zero one is
      // replaced by the face normal, and by this upward default, -y, if the shape has no area.
      // Both replacements count as built.
      Vec normal{0, -1, 0};
      if (own[0] != 0 || own[1] != 0 || own[2] != 0) {
        normal = {own[0] / 4096.0, own[1] / 4096.0, own[2] / 4096.0};
      } else {
        ++out.counted.built_normals;
        if (length != 0) normal = {f[0] / length, f[1] / length, f[2] / length};
      }
      const std::uint32_t u = shape.places[k][0];
      const std::uint32_t v = shape.places[k][1];
      // The lower bounds come first so that the unsigned differences cannot wrap. With the picture
      // at x 40 and 32 texels wide, u may run from 40 to 71.
      if (placing && (u < placing->x || v < placing->y || u - placing->x >= placing->width ||
                      v - placing->y >= placing->height)) {
        return fail("shape {} corner {}: texel ({}, {}) outside {} placed at [{}, {}]", s, k, u, v, placing->name,
                    placing->x, placing->y);
      }
      // A 16-bit value over 256 is exact in a float, and check_item relies on that when it
      // multiplies back and compares for equality.
      for (std::size_t a = 0; a < 3; ++a) mesh.positions.push_back(static_cast<float>(at[k][a] / 256.0));
      for (std::size_t a = 0; a < 3; ++a) mesh.normals.push_back(static_cast<float>(normal[a]));
      // Places become relative to the picture: u 52 on a picture at 40 is stored as 12. Without a
      // placing they stay as the file's page places.
      mesh.places.push_back(static_cast<float>(placing ? u - placing->x : u));
      mesh.places.push_back(static_cast<float>(placing ? v - placing->y : v));
      if (shape.textured) {
        mesh.colours.insert(mesh.colours.end(), {128, 128, 128, 128});
      } else {
        mesh.colours.insert(mesh.colours.end(), {shape.colour[0], shape.colour[1], shape.colour[2], 128});
      }
      mesh.bones.push_back(0);
    }
    indices[index].insert(indices[index].end(), {base, base + 1, base + 2});
    sources[index].push_back(ItemSource{static_cast<std::uint32_t>(s), 0});
    if (n == 4) {
      // The second half runs 2, 1, 3, which keeps the winding of 0, 1, 2 across the shared edge.
      // check_item holds the same order in `which`.
      indices[index].insert(indices[index].end(), {base + 2, base + 1, base + 3});
      sources[index].push_back(ItemSource{static_cast<std::uint32_t>(s), 1});
    }
  }

  // The groups are laid end to end, indices and sources alike, so triangle t always has indices 3t
  // to 3t + 2 and sources[t]. If shapes 0 and 2 share a material and shape 1 has another, the
  // triangles come from shapes 0, 2, 1.
  for (std::size_t m = 0; m < indices.size(); ++m) {
    engine::assets::MeshPart part;
    part.material = static_cast<std::uint32_t>(m);
    part.first = static_cast<std::uint32_t>(mesh.indices.size());
    part.count = static_cast<std::uint32_t>(indices[m].size());
    mesh.parts.push_back(part);
    mesh.indices.insert(mesh.indices.end(), indices[m].begin(), indices[m].end());
    out.sources.insert(out.sources.end(), sources[m].begin(), sources[m].end());
  }
  // Three minima, then three maxima; a model without vertices keeps six zeros.
  mesh.bounds.assign(6, 0.0f);
  if (!mesh.bones.empty()) {
    for (std::size_t a = 0; a < 3; ++a) {
      float lo = mesh.positions[a];
      float hi = lo;
      for (std::size_t c = 0; c < mesh.bones.size(); ++c) {
        lo = std::min(lo, mesh.positions[3 * c + a]);
        hi = std::max(hi, mesh.positions[3 * c + a]);
      }
      mesh.bounds[a] = lo;
      mesh.bounds[3 + a] = hi;
    }
  }
  return out;
}

engine::Status check_item(const ItemModel& model, std::span<const Placed> placings, const Mesh& mesh,
                          std::span<const ItemSource> sources) {
  // Has to come before the loops, which index positions, places and colours straight from the
  // mesh's indices.
  if (auto shape = meshes::check_shape(mesh); !shape) return shape;
  std::size_t made = 0;
  for (const Shape& s : model.shapes) made += s.quad ? 2 : 1;
  if (sources.size() != made || mesh.indices.size() != 3 * sources.size()) {
    return fail("{} triangles, the file's shapes make {}", mesh.indices.size() / 3, made);
  }
  std::set<ItemSource> seen;
  for (std::size_t t = 0; t < sources.size(); ++t) {
    const ItemSource& source = sources[t];
    // The total is already right, so with no source twice and each naming a real triangle, every
    // triangle of the model must be there exactly once.
    if (!seen.insert(source).second) return fail("triangle {} twice", debug_of(source));
    if (source.shape >= model.shapes.size()) return fail("no shape {}", debug_of(source));
    const Shape& shape = model.shapes[source.shape];
    if (source.half >= (shape.quad ? 2u : 1u)) return fail("no triangle {}", debug_of(source));
    if (auto fits = indices_fit(model, shape); !fits) return fits;

    const Material want = material_of(shape, placings);
    const engine::assets::MeshPart* holder = nullptr;
    for (const auto& part : mesh.parts) {
      // Parts count indices, not triangles, hence 3 * t. The end is summed in 64 bits so that it
      // cannot wrap.
      if (3 * t >= part.first && 3 * t < std::uint64_t{part.first} + part.count) holder = &part;
    }
    if (!holder || holder->material >= mesh.materials.size() || mesh.materials[holder->material] != want) {
      return fail("triangle {}'s material is not its shape's {}", debug_of(source), debug_of(want));
    }

    const Placed* placing = placing_of(shape, placings);
    const std::array<std::size_t, 3> which =
        source.half == 0 ? std::array<std::size_t, 3>{0, 1, 2} : std::array<std::size_t, 3>{2, 1, 3};
    for (std::size_t j = 0; j < 3; ++j) {
      const std::uint32_t c = mesh.indices[3 * t + j];
      const std::size_t k = which[j];
      const Triple& file = model.corners[shape.corners[k]];
      for (std::size_t axis = 0; axis < 3; ++axis) {
        const float value = mesh.positions[3 * std::size_t{c} + axis];
        const double units = static_cast<double>(value) * 256;
        // Written as a negated range so that a NaN, which fails every comparison, is turned down
        // too.
        if (!(units >= -2147483647.0 && units <= 2147483647.0) || std::floor(units) != units) {
          return fail("{} {} m is not a whole number of units", "a corner", value);
        }
        if (units != file[axis]) return fail("corner {} axis {}: {} units, the file's {}", c, axis, units, file[axis]);
      }
      for (std::size_t axis = 0; axis < 2; ++axis) {
        const float value = mesh.places[2 * std::size_t{c} + axis];
        // The range test also keeps the cast to an integer below well defined.
        if (!(value >= 0 && value <= 65535) || std::floor(value) != value) {
          return fail("{} {} is not a whole texel", "a texel place", value);
        }
        const std::uint32_t offset = placing ? (axis == 0 ? placing->x : placing->y) : 0;
        // Undoes item_mesh's shift: a stored 12 on a picture at 40 must give back the file's 52.
        const std::uint64_t sum = static_cast<std::uint64_t>(value) + offset;
        if (sum != shape.places[k][axis]) {
          return fail("corner {}'s texel place {}: {} in the page, the file's {}", c, axis, sum, shape.places[k][axis]);
        }
      }
      const std::array<std::uint8_t, 4> want_colour =
          shape.textured ? std::array<std::uint8_t, 4>{128, 128, 128, 128}
                         : std::array<std::uint8_t, 4>{shape.colour[0], shape.colour[1], shape.colour[2], 128};
      const std::span<const std::uint8_t> got(mesh.colours.data() + 4 * std::size_t{c}, 4);
      if (!std::equal(got.begin(), got.end(), want_colour.begin())) {
        return fail("corner {}'s colour {}, its shape's {}", c, list<std::uint8_t>(got),
                    list<std::uint8_t>(want_colour));
      }
    }
  }
  return {};
}

namespace {

// Both lists run parallel to LISTED, so one index finds a file's models and its picture. A row
// without a picture still takes an empty slot in `own`, or the later rows would move up.
struct Listed {
  std::vector<std::vector<ItemModel>> models;     // by listed number
  std::vector<std::optional<Placed>> own;         // by listed number
};

engine::Result<std::vector<ItemModel>> read_models(const Disc& disc, std::string_view name) {
  auto bytes = extract::file(disc, name);
  if (!bytes) return std::move(bytes).take_error();
  auto read = models(*bytes);
  if (!read) return fail("{}: {}", name, read.error());
  return read;
}

// Writes every model of one item file.
engine::Status convert_file(const Disc& disc, const std::filesystem::path& folder, const std::string& name,
                            const std::vector<Placed>& base, const std::optional<Placed>& fook, const Listed& listed) {
  auto read = read_models(disc, name);
  if (!read) return std::move(read).take_error();
  const std::vector<ItemModel>& own = *read;
  const std::string record = banks::record_name(name);

  std::vector<Placed> placings = base;
  if (name == "ITEM/FOOK.TMD" && fook) placings.push_back(*fook);
  std::vector<std::size_t> extra;
  // The size of LISTED stands for "not a listed file".
  std::size_t row = LISTED.size();
  for (std::size_t i = 0; i < LISTED.size(); ++i) {
    if (LISTED[i].first == name) row = i;
  }
  // A listed file takes its own picture outright. Any other file is matched against the listed
  // ones only if a textured shape is still without a placing; if no set matches, such shapes go on
  // unplaced.
  if (row < LISTED.size()) {
    if (listed.own[row]) placings.push_back(*listed.own[row]);
  } else {
    bool open = false;
    for (const ItemModel& m : own) {
      for (const Shape& s : m.shapes) open = open || (s.textured && !placing_of(s, placings));
    }
    if (open) {
      const std::vector<std::size_t> sets = sets_of(own, listed.models);
      if (!sets.empty()) {
        if (listed.own[sets[0]]) placings.push_back(*listed.own[sets[0]]);
        // The first set's picture is used for the mesh and the others are only tried out. Sets {2,
        // 5} build with TIM01 and test TIM05.
        extra.assign(sets.begin() + 1, sets.end());
      }
    }
  }

  for (std::size_t m = 0; m < own.size(); ++m) {
    auto built = item_mesh(own[m], placings);
    if (!built) return fail("{} model {}: {}", name, m, built.error());
    // When several sets match, the choice may not matter to the counts: each other picture must
    // hold the texels and give the same Counted, or the file is refused as ambiguous.
    for (std::size_t set : extra) {
      std::vector<Placed> other = base;
      if (listed.own[set]) other.push_back(*listed.own[set]);
      auto again = item_mesh(own[m], other);
      if (!again) return fail("{} model {} with set {}'s picture: {}", name, m, set, again.error());
      if (again->counted != built->counted) {
        return fail("{} model {}: set {}'s picture holds its shapes otherwise ({}, {})", name, m, set,
                    debug_of(again->counted), debug_of(built->counted));
      }
    }
    // Each model is checked before its own record is written, but models earlier in the file have
    // been written by then.
    if (auto checked = check_item(own[m], placings, built->mesh, built->sources); !checked) {
      return fail("{} model {}: {}", name, m, checked.error());
    }
    const std::string mesh_name = fmt::format("{}.{}", record, m);
    disc.source("meshes/" + mesh_name, name);
    if (auto written = convert::write_record(folder, "meshes/" + mesh_name, built->mesh); !written) {
      return fail("meshes/{}: {}", mesh_name, written.error());
    }
  }
  return {};
}

}  // namespace

engine::Status convert(const Disc& disc, const std::filesystem::path& folder) {
  auto program = extract::file(disc, MAIN_DATA);
  if (!program) return std::move(program).take_error();
  // The place entries are read at fixed offsets, which mean something only in the expected
  // program, so this check comes before any of them is used.
  if (auto proven = disc::check_program(disc, MAIN_DATA, *program); !proven) return proven;
  const tables3d::Bytes bytes{std::string(MAIN_DATA), *program};

  constexpr std::array<std::pair<std::size_t, std::string_view>, 3> BASE = {
      {{TIM00_PLACE, "ITEM/TIM00.TIM"}, {TIM07_PLACE, "ITEM/TIM07.TIM"}, {FOOK_PLACE, "ITEM/FOOK.TIM"}}};
  std::vector<Placed> base;
  std::optional<Placed> fook;
  for (const auto& [offset, file] : BASE) {
    auto entry = bytes.get(offset, 8);
    if (!entry) return std::move(entry).take_error();
    auto p = placed(disc, file, entry->first<8>());
    if (!p) return std::move(p).take_error();
    // This picture is kept out of the base list and reaches convert_file separately, where just
    // ITEM/FOOK.TMD gets it.
    if (offset == FOOK_PLACE) {
      fook = std::move(*p);
    } else {
      base.push_back(std::move(*p));
    }
  }
  auto shared = place(*program);
  if (!shared) return std::move(shared).take_error();
  Listed listed;
  for (const auto& [model, picture] : LISTED) {
    if (picture.empty()) {
      listed.own.emplace_back();
      continue;
    }
    auto p = placed(disc, picture, *shared);
    if (!p) return std::move(p).take_error();
    listed.own.emplace_back(std::move(*p));
  }
  // All listed models are read before the first conversion, as an unlisted file may have to be
  // compared with any of them.
  for (const auto& [model, picture] : LISTED) {
    auto read = read_models(disc, model);
    if (!read) return std::move(read).take_error();
    listed.models.push_back(std::move(*read));
  }

  std::unordered_set<std::string> libraries;
  for (const std::string& library : models::model_files(disc)) libraries.insert(banks::record_name(library));

  for (const std::string& name : model_files(disc)) {
    // Mesh records are named after the file's record name, so an item file sharing one with a
    // model library would clash with that library's meshes. The test stands ahead of the file's
    // own writes.
    if (libraries.count(banks::record_name(name))) return fail("{}: its meshes would take a model library's names", name);
    if (auto done = convert_file(disc, folder, name, base, fook, listed); !done) return done;
  }
  return {};
}

}  // namespace convert::items
