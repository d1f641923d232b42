/*
 * Decodes pictures from the disc, writes them as layered records and gathers the index entries
 * that tie record names to material names. convert_all goes through the character, world, item and
 * effect pictures in that order, and all of them append to one shared entry list. An entry is
 * added after its records are written, and the index is written last, so it names records that
 * already exist. The helpers at the top work on raw 4-bit texels or finished texels without
 * touching the disc, and named_effects feeds them. Errors travel upward as results, and the first
 * one ends the run.
 */
#include "convert/src/pictures3d.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <unordered_set>

#include "convert/src/extract.hpp"
#include "convert/src/step_records.hpp"
#include "engine/core/src/assets.hpp"

namespace convert::pictures3d {

using engine::fail;

Picture through_colours(std::uint32_t width, std::span<const std::uint16_t> words,
                        const std::array<std::uint16_t, 16>& palette) {
  return pictures::through_palette(width, words, palette);
}

engine::Result<Picture> through_row(std::uint32_t width, std::span<const std::uint16_t> words, std::uint32_t row) {
  // Widened to 64 bits before multiplying, so a large row cannot wrap round and pass the check
  // below. With width 64 and row 96 the palette is words 6144 to 6159. A width under 16 would let
  // it run on into the next pixel row.
  const std::uint64_t from = std::uint64_t{width} * row;
  if (from + 16 > words.size()) return fail("{}: no pixel row {} of 16 words", "TIM/BG_ETC.TIM", row);
  std::array<std::uint16_t, 16> palette;
  std::copy_n(words.begin() + static_cast<std::ptrdiff_t>(from), 16, palette.begin());
  return through_colours(width, words, palette);
}

// The sign of each difference is split over two palettes because one palette can only lighten or
// only darken. With c7 = 0x1084 (4, 4, 4) and c9 = 0x1CE7 (7, 7, 7), add[9] becomes 0x8C63: 3 in
// each channel plus bit 15.
Dirt dirt_colours(const std::array<std::uint16_t, 16>& row) {
  auto channel = [](std::uint16_t word, int k) { return static_cast<int>((word >> (5 * k)) & 31); };
  auto difference = [&](std::uint16_t from, std::uint16_t less) {
    // Bit 15 is set even when all three channels come out 0, so an entry equal to the reference is
    // 0x8000 and stays distinct from an entry left at 0.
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
    // A zero word stays zero in both palettes. Without this skip a zero entry below 7 would
    // subtract the whole reference colour.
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
  // Results go to a separate block, so each texel is computed from unblurred neighbours whatever
  // the loop order. Words after the last whole row stay 0.
  std::vector<std::uint16_t> out(words.size(), 0);
  if (width == 0) return out;
  // Four texels share one 16-bit word, the leftmost in the lowest four bits: x = 6 is word 1, bits
  // 8 to 11.
  const std::int64_t wide = std::int64_t{width} * 4;
  const std::int64_t high = static_cast<std::int64_t>(words.size() / width);
  auto value = [&](std::int64_t x, std::int64_t y) -> int {
    if (x < 0 || y < 0 || x >= wide || y >= high) return 0;
    return (words[static_cast<std::size_t>(y * width + x / 4)] >> (4 * (x % 4))) & 15;
  };
  for (std::int64_t y = 0; y < high; ++y) {
    for (std::int64_t x = 0; x < wide; ++x) {
      // Starting at minus the centre cancels the centre that the 3 x 3 loop adds, which leaves the
      // eight neighbours.
      int sum = -value(x, y);
      for (std::int64_t dy = -1; dy <= 1; ++dy) {
        for (std::int64_t dx = -1; dx <= 1; ++dx) sum += value(x + dx, y + dy);
      }
      // Adding 7 rounds up, so a lone texel of 1 spreads a 1 to each neighbour and itself becomes
      // 0. The largest sum, 8 x 15 = 120, gives 127 / 8 = 15, so the result always fits its four
      // bits.
      const int blurred_value = (sum + 7) / 8;
      out[static_cast<std::size_t>(y * width + x / 4)] |= static_cast<std::uint16_t>(blurred_value << (4 * (x % 4)));
    }
  }
  return out;
}

namespace {

constexpr std::uint32_t CELLS = 32;
constexpr std::uint32_t LAYER_HEIGHT = 256;
// The 32 rows of the grid fill the bottom of a layer: 224 + 32 = 256. The three constants must
// keep that sum, or wave_layers writes past the layer's texels.
constexpr std::uint32_t GRID_TOP = 224;

// One texel of the accumulated wave. The colour channels hold 5 bits (0 to 31) while a keeps the
// source's 8-bit alpha; full stays false until some window texel has been drawn here.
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
  // The first term is the larger from width 2 up; at width 1 they are 93 and 101, so both are
  // needed. Since the texels are one flat run, a column beyond the width reads on into the next
  // row and is allowed as long as the index is below count.
  const std::uint64_t farthest = std::max(62 * w + 31, 39 * w + 62);
  if (farthest >= count) {
    return fail("a wave picture of {}x{} is too small for the texels its windows read", picture.width,
                picture.height);
  }
  const std::uint8_t* texels = picture.texels.data();
  // The grid is kept across all steps and never cleared, so each layer shows what earlier steps
  // left behind as well as its own two windows.
  std::array<Cell, CELLS * CELLS> grid{};
  std::vector<Picture> layers(128);
  for (std::uint32_t c = 1; c <= 256; ++c) {
    // The first window moves down one row every 2 steps and the second moves right one column
    // every 4, so they wrap after 64 and 128 steps. Steps 129 to 256 therefore repeat the window
    // positions of steps 1 to 128.
    const std::uint32_t a = (c / 2) % 32;
    const std::uint32_t b = ((c + 1) / 4) % 32;
    for (std::uint32_t i = 0; i < CELLS; ++i) {
      for (std::uint32_t j = 0; j < CELLS; ++j) {
        Cell& cell = grid[i * CELLS + j];
        const std::uint8_t* first = texels + ((a + i) * w + j) * 4;
        // A texel of alpha 0 leaves the cell as the previous step had it. Any other replaces the
        // cell outright, dropping each channel from 8 bits to 5.
        if (first[3] != 0) cell = {true, std::uint8_t(first[0] >> 3), std::uint8_t(first[1] >> 3),
                                   std::uint8_t(first[2] >> 3), first[3]};
        const std::uint8_t* second = texels + ((8 + i) * w + b + j) * 4;
        // The second window is laid over the result of the first, so this order matters. Alpha 128
        // adds to the colour beneath, any other nonzero alpha replaces it, and 0 changes nothing.
        if (second[3] == 128) {
          const Cell base = cell.full ? cell : Cell{};
          auto add = [](std::uint8_t under, std::uint8_t over) {
            // The sum stops at 31 to stay within 5 bits: 20 under an 8-bit 120 gives 20 + 15 = 35,
            // kept as 31.
            return static_cast<std::uint8_t>(std::min(under + (over >> 3), 31));
          };
          cell = {true, add(base.r, second[0]), add(base.g, second[1]), add(base.b, second[2]), 128};
        } else if (second[3] != 0) {
          cell = {true, std::uint8_t(second[0] >> 3), std::uint8_t(second[1] >> 3), std::uint8_t(second[2] >> 3),
                  second[3]};
        }
      }
    }
    // The first 128 steps only build up the grid, so that the first stored layer already carries a
    // full round of earlier drawing.
    if (c <= 128) continue;
    // Steps 129 to 255 fill layers 1 to 127 and step 256 fills layer 0, so every layer is written
    // exactly once.
    Picture& layer = layers[c % 128];
    layer.width = CELLS;
    layer.height = LAYER_HEIGHT;
    // Everything starts at zero alpha, so the 224 rows above the grid and the cells never drawn
    // stay fully transparent.
    layer.texels.assign(std::size_t{CELLS} * LAYER_HEIGHT * 4, 0);
    std::uint8_t* out = layer.texels.data() + std::size_t{GRID_TOP} * CELLS * 4;
    // Repeats the top bits in the low ones so the 5-bit range covers the whole 8-bit range: 31
    // becomes 248 + 7 = 255, 16 becomes 132 and 0 stays 0.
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


// ---- records and the index ------------------------------------------------

engine::Status write(const Disc& disc, const std::filesystem::path& folder, std::string_view source,
                     std::string_view record, std::span<const Picture> pictures) {
  const std::string path = fmt::format("pictures3d/{}", record);
  // The source is noted before the checks, so it is on file even when the pictures are then
  // refused.
  disc.source(path, source);
  if (pictures.empty()) return fail("a picture of no colour row");
  engine::assets::Picture layers;
  layers.width = pictures.front().width;
  layers.height = pictures.front().height;
  layers.layers = static_cast<std::uint32_t>(pictures.size());
  std::size_t bytes = 0;
  for (const Picture& p : pictures) {
    // Layers lie one after another in a single block with one width and height for all, so a layer
    // of another size would shift every layer after it.
    if (p.width != layers.width || p.height != layers.height) return fail("colour rows of different sizes");
    bytes += p.texels.size();
  }
  layers.texels.reserve(bytes);
  for (const Picture& p : pictures) layers.texels.insert(layers.texels.end(), p.texels.begin(), p.texels.end());
  if (auto written = convert::write_record(folder, path, layers); !written) {
    return fail("pictures3d/{}: {}", record, written.error());
  }
  return {};
}

engine::Status write_rows(const Disc& disc, const std::filesystem::path& folder, std::string_view source,
                          std::vector<Entry>& entries, std::string_view record, std::string_view material,
                          std::span<const Picture> pictures) {
  // On failure the entry list is left untouched, so the index cannot name a record that was not
  // written.
  if (auto written = write(disc, folder, source, record, pictures); !written) return written;
  entries.push_back(Entry{std::string(record), std::string(material), static_cast<std::uint32_t>(pictures.size()), 1});
  return {};
}

std::optional<std::string> tim_named(std::span<const files::Entry> list, std::string_view name) {
  for (const files::Entry& entry : list) {
    // The kind is compared too, because a file of another kind may carry the same name.
    if (entry.name == name && entry.kind == "picture") return fmt::format("{}/{}.{}", entry.folder, entry.name, "TIM");
  }
  return std::nullopt;
}

namespace {

constexpr std::string_view PROGRAM = "1ST/BODYPROG.BIN";

// Reads and decodes one disc picture; decoding failures name the file.
engine::Result<std::vector<Picture>> decoded(const Disc& disc, std::string_view name) {
  auto bytes = extract::file(disc, name);
  if (!bytes) return std::move(bytes).take_error();
  auto pictures = pictures::from_tim(*bytes);
  if (!pictures) return fail("{}: {}", name, pictures.error());
  return pictures;
}

// The part of a disc name after its last '/' and before the first '.' after
// that.
std::string_view stem(std::string_view disc_name) {
  const std::size_t slash = disc_name.rfind('/');
  std::string_view rest = slash == std::string_view::npos ? disc_name : disc_name.substr(slash + 1);
  // Without a '.', find gives npos and substr keeps the whole rest. "CHARA/HERO.TIM" gives "HERO".
  return rest.substr(0, rest.find('.'));
}

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is required: std::tolower is undefined for negative values, which a
  // plain char above 0x7F can have.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Bytes as text, each invalid UTF-8 sequence made one U+FFFD.
std::string lossy_text(std::span<const std::uint8_t> bytes) {
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t c = bytes[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    // more is the number of continuation bytes the lead byte promises. It stays 0 for a byte that
    // cannot lead, and such a byte is replaced on its own.
    std::size_t more = 0;
    // least is the smallest value that needs a sequence of this length. It catches overlong forms:
    // C0 80 decodes to 0, below 0x80, and becomes one U+FFFD.
    std::uint32_t value = 0, least = 0;
    if ((c & 0xE0) == 0xC0) {
      more = 1, value = c & 0x1F, least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      more = 2, value = c & 0x0F, least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      more = 3, value = c & 0x07, least = 0x10000;
    }
    // k counts the bytes taken, lead byte included. It is at least 1, so the outer loop always
    // advances. In E3 81 41 it stops at 2: those two bytes become one U+FFFD and 41 is then read
    // as 'A'.
    std::size_t k = 1;
    while (more != 0 && k <= more && i + k < bytes.size() && (bytes[i + k] & 0xC0) == 0x80) {
      value = value << 6 | (bytes[i + k] & 0x3F);
      ++k;
    }
    const bool whole = more != 0 && k == more + 1;
    if (whole && value >= least && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF)) {
      out.append(reinterpret_cast<const char*>(bytes.data() + i), k);
    } else {
      out += "\xEF\xBF\xBD";
    }
    i += k;
  }
  return out;
}

// A picture of the main program that is a part of a larger disc picture:
// its name and the corner of the part, in texels.
struct Place {
  std::string name;
  std::uint32_t x = 0;
  std::uint32_t y = 0;
};

// Each entry of AT gives the offsets of three 8-byte fields: a file name, where the picture is
// placed, and where its file's page lies. The corner is the difference between the last two.
engine::Result<std::vector<Place>> places_of(std::span<const std::uint8_t> program) {
  struct At {
    std::size_t name, place, page;
  };
  constexpr At AT[] = {{2504, 545628, 541964}, {2512, 545636, 545620}};
  auto eight = [&](std::size_t offset) -> engine::Result<std::span<const std::uint8_t>> {
    if (offset + 8 > program.size()) return fail("{}: ends before byte {}", PROGRAM, offset + 8);
    return program.subspan(offset, 8);
  };
  std::vector<Place> places;
  for (const At& at : AT) {
    auto name = eight(at.name);
    if (!name) return std::move(name).take_error();
    auto place = eight(at.place);
    if (!place) return std::move(place).take_error();
    auto page = eight(at.page);
    if (!page) return std::move(page).take_error();
    // The name ends at its first zero byte, or takes all eight bytes when there is none.
    const auto zero = std::find(name->begin(), name->end(), 0);
    Place out{lossy_text(name->subspan(0, static_cast<std::size_t>(zero - name->begin())))};
    const auto& p = *place;
    const auto& g = *page;
    // These checks also keep the subtractions below from going negative, which would turn into
    // huge unsigned corners.
    if (p[0] != 0 || g[0] != 0 || p[1] != g[1] || p[2] < g[2] || p[3] < g[3]) {
      return fail("{}: {}'s place [{}] is not 4-bit texels in its file's page at [{}]", PROGRAM, out.name,
                  fmt::join(p, ", "), fmt::join(g, ", "));
    }
    // The horizontal difference counts 16-bit words of four 4-bit texels each, while the vertical
    // one counts rows. Values 20 and 4 in byte 2 give x = 64.
    out.x = 4u * (p[2] - g[2]);
    out.y = static_cast<std::uint32_t>(p[3] - g[3]);
    places.push_back(std::move(out));
  }
  return places;
}

// Cuts a picture to the part from (x, y) to its right and bottom edges.
Picture cut(const Picture& picture, std::uint32_t x, std::uint32_t y) {
  // The corner must lie inside the picture, or the unsigned sizes wrap; convert_all checks this
  // before calling. A 256 x 256 picture cut at (64, 32) becomes 192 x 224.
  Picture out;
  out.width = picture.width - x;
  out.height = picture.height - y;
  out.texels.reserve(std::size_t{out.width} * out.height * 4);
  for (std::uint32_t row = y; row < picture.height; ++row) {
    const auto from = picture.texels.begin() + (std::size_t{row} * picture.width + x) * 4;
    out.texels.insert(out.texels.end(), from, from + std::size_t{out.width} * 4);
  }
  return out;
}

}  // namespace

engine::Result<Converted> convert_all(const Disc& disc, const std::filesystem::path& folder, const Readers& readers) {
  const std::vector<files::Entry> list = files::files(disc.rows());
  auto program = extract::file(disc, PROGRAM);
  if (!program) return std::move(program).take_error();
  // places_of reads at fixed offsets, so the program has to be accepted here first.
  if (auto checked = convert::disc::check_program(disc, PROGRAM, *program); !checked) return std::move(checked).take_error();
  auto places = places_of(*program);
  if (!places) return std::move(places).take_error();

  Converted out;
  std::vector<Entry>& entries = out.entries;

  // Character pictures: those the character table names, then those the
  // character model libraries use, each once.
  std::vector<std::string> characters;
  // The set rejects repeats while the vector keeps the order of first mention, which fixes the
  // order of records and entries.
  std::unordered_set<std::string> listed;
  auto add_character = [&](std::string name) {
    if (listed.insert(name).second) characters.push_back(std::move(name));
  };
  auto textures = readers.character_textures(disc);
  if (!textures) return std::move(textures).take_error();
  for (std::uint16_t number : *textures) {
    // Bit 15 means the character has no texture. A number past the end of the file list is passed
    // over without an error.
    if ((number & 0x8000) == 0 && number < list.size()) add_character(list[number].disc_name());
  }
  const std::vector<std::string> libraries = readers.model_files(disc);
  // Picture names by library, each library read once: the character ones
  // now, the others with the world pictures.
  std::vector<std::optional<std::vector<std::string>>> used(libraries.size());
  auto read_library = [&](std::size_t i) -> engine::Status {
    if (used[i]) return {};
    auto bytes = extract::file(disc, libraries[i]);
    if (!bytes) return std::move(bytes).take_error();
    auto names = readers.library_pictures(*bytes);
    if (!names) return fail("{}: {}", libraries[i], names.error());
    used[i] = std::move(*names);
    return {};
  };
  for (std::size_t i = 0; i < libraries.size(); ++i) {
    // rfind with start 0 can match only at the beginning, so this tests for the prefix.
    if (libraries[i].rfind("CHARA/", 0) != 0) continue;
    if (auto read = read_library(i); !read) return std::move(read).take_error();
    for (const std::string& name : *used[i]) {
      std::string disc_name = fmt::format("CHARA/{}.TIM", name);
      // A name with no file under CHARA/ is not an error here. It comes up again among the world
      // pictures, where every folder is searched and a name still not found is listed as missing.
      if (disc.row_of(disc_name)) add_character(std::move(disc_name));
    }
  }
  // Holds the disc stems, not the record names, because the world names are compared in that form:
  // CHARA/HERO.TIM is recorded as "corve" but kept here as "HERO".
  std::unordered_set<std::string> converted;
  for (const std::string& file : characters) {
    const std::string_view disc_stem = stem(file);
    std::string name = lower(disc_stem);
    for (const auto& [own_file, own_name] : OWN_NAMES) {
      if (file == own_file) name = std::string(own_name);
    }
    auto pictures = decoded(disc, file);
    if (!pictures) return std::move(pictures).take_error();
    const std::size_t count = pictures->size();
    // Up to 16 rows form one palette group; above that they must divide into groups of 16. So 10
    // rows make one group of 10, 48 make three of 16, and 20 are refused. With 0 rows the single
    // group is empty and write refuses it.
    if (count > 16 && count % 16 != 0) return fail("{}: {} colour rows, not whole palettes of {}", file, count, 16);
    const std::size_t groups = count > 16 ? count / 16 : 1;
    const std::size_t per_group = count > 16 ? 16 : count;
    for (std::size_t k = 0; k < groups; ++k) {
      const std::span<const Picture> group(pictures->data() + k * per_group, per_group);
      auto written = write(disc, folder, file, game::records::pictures3d::in_palette(name, static_cast<std::uint32_t>(k)), group);
      if (!written) return std::move(written).take_error();
    }
    // One entry covers all the groups of a character: each group is a record of its own, named by
    // in_palette, and the entry carries the number of groups.
    entries.push_back(Entry{name, std::string(disc_stem), static_cast<std::uint32_t>(per_group),
                            static_cast<std::uint32_t>(groups)});
    converted.insert(std::string(disc_stem));
  }

  // World pictures: every other name a library or a chunk uses, in byte
  // order, each once.
  std::set<std::string> world;
  for (std::size_t i = 0; i < libraries.size(); ++i) {
    if (auto read = read_library(i); !read) return std::move(read).take_error();
    world.insert(used[i]->begin(), used[i]->end());
  }
  auto chunks = readers.chunk_pictures(disc);
  if (!chunks) return std::move(chunks).take_error();
  for (const auto& names : *chunks) world.insert(names.begin(), names.end());
  for (const std::string& name : world) {
    // DWAVE is computed by named_effects from TIM/DR_WAVE.TIM, so it must be neither looked up nor
    // reported missing here.
    if (converted.count(name) || name == "DWAVE") continue;
    const auto file = tim_named(list, name);
    if (!file) {
      out.missing.push_back(name);
      continue;
    }
    auto pictures = decoded(disc, *file);
    if (!pictures) return std::move(pictures).take_error();
    const Place* place = nullptr;
    for (const Place& p : *places) {
      // A corner of (0, 0) would cut nothing away, so such a picture takes the ordinary path
      // below.
      if (p.name == name && (p.x != 0 || p.y != 0)) place = &p;
    }
    if (place) {
      // A placed picture gives two records. The part carries the material name, under a record
      // name such as "X_at_64_32" for X cut at (64, 32); the whole picture keeps the plain name
      // with an empty material.
      std::vector<Picture> parts;
      for (const Picture& picture : *pictures) {
        if (place->x >= picture.width || place->y >= picture.height) {
          return fail("{}: the corner ({}, {}) is outside the {} x {} picture", *file, place->x, place->y,
                      picture.width, picture.height);
        }
        parts.push_back(cut(picture, place->x, place->y));
      }
      auto written = write_rows(disc, folder, *file, entries, fmt::format("{}_at_{}_{}", name, place->x, place->y),
                                name, parts);
      if (!written) return std::move(written).take_error();
      written = write_rows(disc, folder, *file, entries, name, "", *pictures);
      if (!written) return std::move(written).take_error();
    } else {
      auto written = write_rows(disc, folder, *file, entries, name, name, *pictures);
      if (!written) return std::move(written).take_error();
    }
  }

  // Item pictures, unless an earlier family converted the very same file.
  for (const std::string& file : readers.item_picture_files()) {
    const std::string name(stem(file));
    if (game::records::pictures3d::Pictures3d::named(entries, name)) {
      // An entry of this name exists already. It may stand in for the item only if the name leads
      // to the same disc file; otherwise the item would be drawn with another picture.
      if (tim_named(list, name) != file) return fail("{}: the picture named {} is another file's", file, name);
      continue;
    }
    auto pictures = decoded(disc, file);
    if (!pictures) return std::move(pictures).take_error();
    auto written = write_rows(disc, folder, file, entries, name, name, *pictures);
    if (!written) return std::move(written).take_error();
  }

  if (auto effects = named_effects(disc, folder, entries); !effects) return std::move(effects).take_error();

  // The records must differ in more than the case of their letters.
  std::unordered_set<std::string> seen;
  for (const Entry& entry : entries) {
    for (std::uint32_t k = 0; k < entry.palettes; ++k) {
      const std::string record = game::records::pictures3d::in_palette(entry.name, k);
      if (!seen.insert(lower(record)).second) return fail("two pictures named {} (small letters or capitals)", record);
    }
  }
  game::records::pictures3d::Pictures3d index{entries};
  if (auto written = convert::write_record(folder, game::records::pictures3d::INDEX, index); !written) {
    return fail("pictures3d/{}: {}", "index", written.error());
  }
  return out;
}

// ---- the named effect pictures ----------------------------------------------

namespace {

// Bundles what each effect needs for writing. The members are references, so an object must not
// outlive the arguments of named_effects, and each write appends to the caller's list.
struct Effects {
  const Disc& disc;
  const std::filesystem::path& folder;
  std::vector<Entry>& entries;

  engine::Status one(std::string_view file, std::string_view name, const Picture& picture,
                     std::string_view material = "") {
    return write_rows(disc, folder, file, entries, name, material, std::span<const Picture>(&picture, 1));
  }

  // Writes the named rows of a decoded file, in order.
  engine::Status rows(std::string_view file, const std::vector<Picture>& pictures,
                      std::initializer_list<std::pair<std::string_view, std::size_t>> names) {
    for (const auto& [name, row] : names) {
      // Each row is checked just before it is written, so when a later row is missing the earlier
      // ones are already on disk and in the entry list.
      if (row >= pictures.size()) return fail("{}: no colour row {}", file, row);
      if (auto written = one(file, name, pictures[row]); !written) return written;
    }
    return {};
  }

  engine::Status all(std::string_view file, std::string_view name) {
    auto pictures = decoded(disc, file);
    if (!pictures) return std::move(pictures).take_error();
    return write_rows(disc, folder, file, entries, name, "", *pictures);
  }

  // A file whose row count must be exactly `count` ("one", "two") or, for
  // `at_least`, at least that.
  engine::Result<std::vector<Picture>> counted(std::string_view file, std::size_t count, bool at_least) {
    auto pictures = decoded(disc, file);
    if (!pictures) return std::move(pictures).take_error();
    const std::size_t have = pictures->size();
    // The exact form serves files whose rows are all accounted for; the at_least form accepts
    // further rows, which the caller leaves alone.
    if (at_least ? have < count : have != count) {
      if (at_least) return fail("{}: {} colour rows, not {}", file, have, count);
      return fail("{}: {} colour rows, not {}", file, have, count == 1 ? "one" : "two");
    }
    return pictures;
  }

  // The texel block of a file taken whole, refused when it has no width.
  engine::Result<pictures::Words> words(std::string_view file) {
    auto bytes = extract::file(disc, file);
    if (!bytes) return std::move(bytes).take_error();
    auto words = pictures::tim_words(*bytes);
    if (!words) return fail("{}: {}", file, words.error());
    // The height of a texel block is its word count divided by its width, so width 0 gives no
    // usable picture.
    if (words->width == 0) return fail("{}: a texel block of width 0", file);
    return words;
  }

  engine::Result<pictures::Colours> colours(std::string_view file) {
    auto bytes = extract::file(disc, file);
    if (!bytes) return std::move(bytes).take_error();
    auto colours = pictures::tim_colours(*bytes);
    if (!colours) return fail("{}: {}", file, colours.error());
    return colours;
  }
};

}  // namespace

engine::Status named_effects(const Disc& disc, const std::filesystem::path& folder, std::vector<Entry>& entries) {
  Effects e{disc, folder, entries};
  {
    constexpr std::string_view FILE = "TIM/BG_ETC.TIM";
    auto pictures = decoded(disc, FILE);
    if (!pictures) return std::move(pictures).take_error();
    if (auto w = e.rows(FILE, *pictures, {{"flies", 0}, {"bugs", 1}, {"glow", 2}, {"switch_glow", 6}}); !w) return w;
    auto words = e.words(FILE);
    if (!words) return std::move(words).take_error();
    // The file's own pixel rows serve as palettes here, so these records share the same texels and
    // differ in colour alone. Row 103 is used twice, for snow_band_7 and snow_far, and row 97 not
    // at all.
    const std::pair<std::string_view, std::uint32_t> bands[] = {
        {"snow_near", 96},    {"snow_band_2", 98},  {"snow_band_3", 99},  {"snow_band_4", 100},
        {"snow_band_5", 101}, {"snow_band_6", 102}, {"snow_band_7", 103}, {"snow_far", 103},
        {"rain_far", 104},    {"rain_band_1", 105}, {"rain_band_2", 106}, {"rain_band_3", 107},
        {"rain_band_4", 108}, {"rain_band_5", 109}, {"rain_band_6", 110}, {"rain_band_7", 111},
    };
    for (const auto& [name, row] : bands) {
      auto picture = through_row(words->width, words->words, row);
      if (!picture) return std::move(picture).take_error();
      if (auto w = e.one(FILE, name, *picture); !w) return w;
    }
  }
  for (const auto& [file, name] : {std::pair<std::string_view, std::string_view>{"TIM/FLAME.TIM", "flame"},
                                   {"TIM/GLASS.TIM", "glass"}}) {
    auto pictures = e.counted(file, 1, false);
    if (!pictures) return std::move(pictures).take_error();
    if (auto w = e.one(file, name, pictures->front()); !w) return w;
  }
  for (const auto& [file, name] : {std::pair<std::string_view, std::string_view>{"TIM/BOSEF00.TIM", "boss_bolts"},
                                   {"TIM/EF1.TIM", "boss_pieces"},
                                   {"TIM/ELAST3.TIM", "boss_flash"}}) {
    auto pictures = e.counted(file, 2, true);
    if (!pictures) return std::move(pictures).take_error();
    for (std::size_t k = 0; k < 2; ++k) {
      // The formatted name is a temporary that lives until the call returns; write_rows copies it
      // into the entry, so no view of it is left behind.
      if (auto w = e.one(file, fmt::format("{}_{}", name, k), (*pictures)[k]); !w) return w;
    }
  }
  for (const auto& [file, name] : {std::pair<std::string_view, std::string_view>{"TIM/ELAST.TIM", "ending_sprites"},
                                   {"TIM/ELAST2.TIM", "ending_streaks"}}) {
    auto pictures = decoded(disc, file);
    if (!pictures) return std::move(pictures).take_error();
    if (auto w = e.rows(file, *pictures, {{name, 0}}); !w) return w;
  }
  {
    constexpr std::string_view FILE = "TIM/BLD.TIM";
    auto pictures = decoded(disc, FILE);
    if (!pictures) return std::move(pictures).take_error();
    // The rows are named out of order, and the highest is 10, so the file needs at least 11 colour
    // rows.
    if (auto w = e.rows(FILE, *pictures,
                        {{"blood_0", 0}, {"blood_4", 4}, {"blood_5", 5}, {"blood_6", 6}, {"blood_7", 7},
                         {"blood_9", 9}, {"blood_shape", 2}, {"slime", 1}, {"gunfire", 3}, {"shimmer_water", 10}});
        !w) {
      return w;
    }
  }
  {
    constexpr std::string_view FILE = "TIM/EF.TIM";
    auto pictures = decoded(disc, FILE);
    if (!pictures) return std::move(pictures).take_error();
    if (auto w = e.rows(FILE, *pictures, {{"strands", 0}}); !w) return w;
  }
  {
    constexpr std::string_view FILE = "BG/SPUM602F.TIM";
    auto words = e.words(FILE);
    if (!words) return std::move(words).take_error();
    auto colours = e.colours(FILE);
    if (!colours) return std::move(colours).take_error();
    // Row 1 is words 16 to 31, so 32 words must be present before the copy below.
    if (colours->words.size() < 32) return fail("{}: no colour row {}", FILE, 1);
    std::array<std::uint16_t, 16> row;
    std::copy_n(colours->words.begin() + 16, 16, row.begin());
    const Dirt dirt = dirt_colours(row);
    if (auto w = e.one(FILE, "dirt_add", through_colours(words->width, words->words, dirt.add)); !w) return w;
    if (auto w = e.one(FILE, "dirt_subtract", through_colours(words->width, words->words, dirt.subtract)); !w) return w;
  }
  {
    constexpr std::string_view FILE = "TEST/WARMTEST.TIM";
    auto words = e.words(FILE);
    if (!words) return std::move(words).take_error();
    // The file supplies only the texels; its own colours are not read and RUBBLE takes their
    // place.
    if (auto w = e.one(FILE, "dirt_rubble", through_colours(words->width, words->words, RUBBLE)); !w) return w;
  }
  for (const auto& [file, name] : {std::pair<std::string_view, std::string_view>{"TIM/TV1.TIM", "screens_1"},
                                   {"TIM/TV2.TIM", "screens_2"},
                                   {"TIM/TV3.TIM", "screens_3"}}) {
    if (auto w = e.all(file, name); !w) return w;
  }
  {
    constexpr std::string_view FILE = "TIM/BLOOD.TIM";
    auto pictures = e.counted(FILE, 2, false);
    if (!pictures) return std::move(pictures).take_error();
    if (auto w = e.rows(FILE, *pictures, {{"acid_add", 0}, {"acid_subtract", 1}}); !w) return w;
  }
  for (const auto& [file, first, second] :
       {std::tuple<std::string_view, std::string_view, std::string_view>{"TIM/WATER.TIM", "water_drops", "water_sheet"},
        {"TIM/FIRE.TIM", "fire_flakes", "fire_smoke"}}) {
    auto pictures = decoded(disc, file);
    if (!pictures) return std::move(pictures).take_error();
    if (auto w = e.rows(file, *pictures, {{first, 0}, {second, 1}}); !w) return w;
  }
  {
    constexpr std::string_view FILE = "TIM/ENBAN.TIM";
    auto pictures = decoded(disc, FILE);
    if (!pictures) return std::move(pictures).take_error();
    // front() on an empty vector is undefined, so the empty case is refused first.
    if (pictures->empty()) return fail("{}: no colour row", FILE);
    if (auto w = e.one(FILE, "shine", pictures->front()); !w) return w;
  }
  {
    constexpr std::string_view FILE = "TIM/DR_WAVE.TIM";
    auto pictures = e.counted(FILE, 2, false);
    if (!pictures) return std::move(pictures).take_error();
    // The two colour rows part ways here: row 1 is written as it is, while row 0 is the source for
    // the computed wave layers.
    if (auto w = e.one(FILE, "wave_reflection", (*pictures)[1]); !w) return w;
    auto layers = wave_layers(pictures->front());
    if (!layers) return fail("{}: {}", FILE, layers.error());
    if (auto w = write_rows(disc, folder, FILE, entries, "DWAVE", "DWAVE", *layers); !w) return w;
  }
  if (auto w = e.all("TIM/GROUND.TIM", "ground_cracks"); !w) return w;
  {
    constexpr std::string_view FILE = "TIM/LHEFFECT.TIM";
    auto words = e.words(FILE);
    if (!words) return std::move(words).take_error();
    auto colours = e.colours(FILE);
    if (!colours) return std::move(colours).take_error();
    if (colours->words.size() < 16) return fail("{}: no colour row", FILE);
    std::array<std::uint16_t, 16> palette;
    std::copy_n(colours->words.begin(), 16, palette.begin());
    std::vector<Picture> layers;
    // Only the word vector is moved out; words->width is a plain number and stays valid for the
    // calls below.
    std::vector<std::uint16_t> block = std::move(words->words);
    layers.push_back(through_colours(words->width, block, palette));
    for (int k = 1; k < 8; ++k) {
      // Each pass blurs the result of the last, so layer k has been blurred k times and layer 0 is
      // the sharp original. The blur works on palette indices, not colours, so the palette is
      // applied afresh for each layer.
      block = blurred(words->width, block);
      layers.push_back(through_colours(words->width, block, palette));
    }
    if (auto w = write_rows(disc, folder, FILE, entries, "beam", "", layers); !w) return w;
  }
  return {};
}

}  // namespace convert::pictures3d
