/*
 * Decodes little-endian chunk files into records and writes them out, with one list record naming
 * them all. Reads of a file's bytes go through the bounds check in Bytes::span, and the first
 * failing read, count or index travels up as an error. chunk checks models, groups and cells
 * against the counts in the header, then calls collision on the same bytes. chunks decodes the
 * files on several threads into slots fixed by index; convert writes those slots, settles
 * duplicate names and writes the list last.
 */
#include "convert/src/chunks.hpp"

#include <algorithm>
#include <map>

#include "convert/src/extract.hpp"
#include "convert/src/models.hpp"
#include "convert/src/spread.hpp"
#include "convert/src/step_records.hpp"
#include "engine/core/src/named.hpp"

namespace convert::chunks {
namespace rec = game::records::chunks;

// Declares `var` with the value moved out of a Result, or returns its error from the enclosing
// function. Inside a lambda only that lambda returns, which is why the entry readers spell out a
// Result return type and Bytes::list passes their error on. It expands to several statements, so
// it cannot be the unbraced body of an `if`, and a name can be used once per scope.
#define QM_TRY(var, expr)                                         \
  auto var##_result = (expr);                                     \
  if (!var##_result) return std::move(var##_result).take_error(); \
  auto var = std::move(*var##_result)

// ---- Bytes ----------------------------------------------------------------------

engine::Error Bytes::refuse(std::string_view text) const { return engine::fail("chunk {}: {}", name_, text); }

engine::Result<std::span<const std::uint8_t>> Bytes::span(std::uint64_t at, std::uint64_t n) const {
  // Compared by subtraction so that a huge length cannot wrap round. In a 12-byte file, 2 bytes at
  // 10 pass and 3 are refused; 0 bytes at 12 give an empty view.
  if (at > bytes_.size() || n > bytes_.size() - at) {
    return refuse(fmt::format("{} bytes at {} past its {} bytes", n, at, bytes_.size()));
  }
  return bytes_.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(n));
}

// Copies the bytes, so the result does not depend on the file's buffer staying alive.
engine::Result<std::vector<std::uint8_t>> Bytes::slice(std::uint64_t at, std::uint64_t n) const {
  QM_TRY(s, span(at, n));
  return std::vector<std::uint8_t>(s.begin(), s.end());
}

engine::Result<std::uint8_t> Bytes::u8(std::uint64_t at) const {
  QM_TRY(s, span(at, 1));
  return s[0];
}

engine::Result<std::int8_t> Bytes::i8(std::uint64_t at) const {
  QM_TRY(s, span(at, 1));
  return static_cast<std::int8_t>(s[0]);
}

engine::Result<std::uint16_t> Bytes::u16(std::uint64_t at) const {
  QM_TRY(s, span(at, 2));
  // Low byte first: the bytes 34 12 read as 0x1234.
  return static_cast<std::uint16_t>(s[0] | s[1] << 8);
}

engine::Result<std::int16_t> Bytes::i16(std::uint64_t at) const {
  QM_TRY(v, u16(at));
  return static_cast<std::int16_t>(v);
}

engine::Result<std::uint32_t> Bytes::u32(std::uint64_t at) const {
  QM_TRY(s, span(at, 4));
  // Each byte is widened before its shift, since a byte promoted to a signed int would reach the
  // sign bit when shifted by 24.
  return static_cast<std::uint32_t>(s[0]) | static_cast<std::uint32_t>(s[1]) << 8 |
         static_cast<std::uint32_t>(s[2]) << 16 | static_cast<std::uint32_t>(s[3]) << 24;
}

engine::Result<std::int32_t> Bytes::i32(std::uint64_t at) const {
  QM_TRY(v, u32(at));
  return static_cast<std::int32_t>(v);
}

// ---- collision --------------------------------------------------------------------

namespace {

// Where the collision block starts in the file. Table offsets stored in the block count from here,
// not from the file's start.
constexpr std::uint64_t BLOCK = 84;

// Reads the offset stored `n` bytes into the block and makes it count from the file's start: a
// stored 100 becomes 184. The sum is 64 bits wide, so even the largest stored value stays past the
// end and is refused when read, instead of wrapping to a small offset.
engine::Result<std::uint64_t> block_offset(const Bytes& b, std::uint64_t n) {
  QM_TRY(v, b.u32(BLOCK + n));
  return std::uint64_t{v} + BLOCK;
}

// Sign-extends the low 14 bits and drops the top two: 0x1FFF gives 8191, 0x2000 gives -8192 and
// 0x3FFF gives -1.
std::int16_t signed14(std::uint16_t word) { return static_cast<std::int16_t>(((word & 0x3FFF) ^ 0x2000) - 0x2000); }

// Each byte becomes one 32-bit entry of its own; four bytes are not joined into one.
std::vector<std::uint32_t> widened(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

// The bytes of one cell out of a table: from `start` up to `next`; a start
// not below the next gives none.
engine::Result<std::span<const std::uint8_t>> cell_slice(const Bytes& b, const std::vector<std::uint8_t>& table,
                                                         std::string_view word, std::uint32_t start, std::uint32_t next) {
  // Tested before the table's bounds, so an empty run passes even when its start lies past the
  // table.
  if (start >= next) return std::span<const std::uint8_t>{};
  if (next > table.size()) {
    return b.refuse(fmt::format("a collision cell's {} {}..{} past its {}", word, start, next, table.size()));
  }
  return std::span<const std::uint8_t>(table).subspan(start, next - start);
}

}  // namespace

// The order matters: edges are checked against the corner and surface counts, and the grid's cells
// against the surface, edge and post counts.
engine::Result<rec::Collision> collision(const Bytes& b) {
  rec::Collision c;
  // Four counts share this word, one byte each from the low end: 0x04030201 means 1 corner, 2
  // surfaces, 3 edges and 4 posts. None can therefore exceed 255.
  QM_TRY(counts, b.u32(92));
  const std::uint32_t corner_count = counts & 0xFF;
  const std::uint32_t surface_count = (counts >> 8) & 0xFF;
  const std::uint32_t edge_count = (counts >> 16) & 0xFF;
  const std::uint32_t post_count = counts >> 24;

  QM_TRY(corners_at, block_offset(b, 12));
  auto corners = b.list<rec::Corner>(corners_at, corner_count, 6, [&](std::uint64_t at) -> engine::Result<rec::Corner> {
    QM_TRY(x, b.i16(at));
    QM_TRY(y, b.i16(at + 2));
    QM_TRY(z, b.i16(at + 4));
    return rec::Corner{x, y, z};
  });
  if (!corners) return std::move(corners).take_error();
  c.corners = std::move(*corners);

  QM_TRY(surfaces_at, block_offset(b, 16));
  auto surfaces = b.list<rec::Surface>(surfaces_at, surface_count, 12, [&](std::uint64_t at) -> engine::Result<rec::Surface> {
    // Holds four fields: bits 0-4 the ground, 5-7 no_height, 8-10 the slot and 11-14 flag_bit. Bit
    // 15 is dropped. 0x0925 splits into ground 5 and a 1 in each of the others.
    QM_TRY(packed, b.u16(at + 6));
    rec::Surface s;
    QM_TRY(x, b.i16(at));
    QM_TRY(height, b.i16(at + 2));
    QM_TRY(z, b.i16(at + 4));
    QM_TRY(tilt_x, b.i16(at + 8));
    QM_TRY(tilt_z, b.i16(at + 10));
    s.x = x, s.height = height, s.z = z, s.tilt_x = tilt_x, s.tilt_z = tilt_z;
    s.ground = packed & 0x1F;
    s.no_height = (packed >> 5) & 7;
    s.slot = (packed >> 8) & 7;
    s.flag_bit = (packed >> 11) & 0xF;
    return s;
  });
  if (!surfaces) return std::move(surfaces).take_error();
  c.surfaces = std::move(*surfaces);

  QM_TRY(edges_at, block_offset(b, 20));
  auto edges = b.list<rec::Edge>(edges_at, edge_count, 10, [&](std::uint64_t at) -> engine::Result<rec::Edge> {
    QM_TRY(a, b.u16(at));
    QM_TRY(w, b.u16(at + 2));
    QM_TRY(corner0, b.u8(at + 6));
    QM_TRY(corner1, b.u8(at + 7));
    // Checked while reading, so that both corner numbers of a stored edge can index the corner
    // list.
    if (corner0 >= corner_count || corner1 >= corner_count) {
      return b.refuse(fmt::format("an edge from corner {} to {} of {}", corner0, corner1, corner_count));
    }
    QM_TRY(length, b.i16(at + 4));
    if (length <= 0) return b.refuse(fmt::format("an edge of length {}", length));
    rec::Edge e;
    // The low 14 bits of each word are a direction component; the two bits above them go into
    // flag_bit.
    e.dir_x = signed14(a);
    e.dir_z = signed14(w);
    // Joins the top two bits of both words into 0..15, those of `a` weighing four times as much:
    // with 2 in `a` and 3 in `w` it is 2 * 4 + 3 = 11.
    e.flag_bit = static_cast<std::uint8_t>((a >> 14) * 4 + (w >> 14));
    e.length = length;
    e.corner0 = corner0;
    e.corner1 = corner1;
    for (std::uint64_t side = 0; side < 2; ++side) {
      QM_TRY(s, b.u8(at + 8 + side));
      // 255 means no surface on this side and must be let through before the range check. It
      // cannot clash with a real surface, as at most 255 surfaces are numbered 0..254.
      if (s != 255 && s >= surface_count) return b.refuse(fmt::format("an edge beside surface {} of {}", s, surface_count));
      (side ? e.surface1 : e.surface0) = s == 255 ? std::nullopt : std::optional<std::uint32_t>(s);
    }
    return e;
  });
  if (!edges) return std::move(edges).take_error();
  c.edges = std::move(*edges);

  QM_TRY(posts_at, block_offset(b, 24));
  auto posts = b.list<rec::Post>(posts_at, post_count, 10, [&](std::uint64_t at) -> engine::Result<rec::Post> {
    QM_TRY(packed, b.u16(at));
    QM_TRY(x, b.i16(at + 2));
    QM_TRY(y, b.i16(at + 4));
    QM_TRY(z, b.i16(at + 6));
    QM_TRY(radius, b.i16(at + 8));
    rec::Post p;
    // Packed like a surface's word up to bit 7, but with no slot: flag_bit starts at bit 8 here,
    // not at bit 11.
    p.ground = packed & 0x1F;
    p.no_height = (packed >> 5) & 7;
    p.flag_bit = (packed >> 8) & 0xF;
    p.x = x, p.y = y, p.z = z, p.radius = radius;
    return p;
  });
  if (!posts) return std::move(posts).take_error();
  c.posts = std::move(*posts);

  QM_TRY(cells_x, b.u8(114));
  QM_TRY(cells_z, b.u8(115));
  QM_TRY(cell_size, b.i16(112));
  c.cells_x = cells_x;
  c.cells_z = cells_z;
  c.cell_size = cell_size;
  const std::uint32_t n = std::uint32_t{cells_x} * cells_z;
  // The cell size is judged only when there are cells; a grid without any may carry any size.
  if (n != 0 && cell_size < 1) {
    return b.refuse(fmt::format("a grid of {} x {} cells {} a side", cells_x, cells_z, cell_size));
  }
  // Without cells the grid's table offsets are not read at all, so whatever they hold cannot fail
  // the chunk.
  if (n != 0) {
    QM_TRY(elements_at, block_offset(b, 40));
    QM_TRY(elements_length, b.u16(120));
    QM_TRY(elements, b.slice(elements_at, elements_length));
    QM_TRY(cell_surfaces_at, block_offset(b, 44));
    QM_TRY(cell_surfaces_length, b.u16(122));
    QM_TRY(cell_surfaces, b.slice(cell_surfaces_at, cell_surfaces_length));
    QM_TRY(runs_at, block_offset(b, 32));
    using Run = std::pair<std::uint16_t, std::uint16_t>;
    // Each pair holds a cell's start in the element table and in the surface table. A cell ends
    // where the next one starts, so one pair more than the cells is read, the last serving only as
    // an end. A 2 x 2 grid reads 5 pairs; element starts of 0, 3, 3 give cell 0 the entries 0..2
    // and cell 1 none.
    auto runs = b.list<Run>(runs_at, std::uint64_t{n} + 1, 4, [&](std::uint64_t at) -> engine::Result<Run> {
      QM_TRY(e, b.u16(at));
      QM_TRY(s, b.u16(at + 2));
      return Run{e, s};
    });
    if (!runs) return std::move(runs).take_error();
    // A cell's element numbers run over edges and posts together: with 10 edges and 3 posts, 0 to
    // 12 are accepted.
    const std::uint32_t element_limit = edge_count + post_count;
    c.cells.reserve(n);
    for (std::uint32_t k = 0; k < n; ++k) {
      const Run& run = (*runs)[k];
      const Run& next = (*runs)[k + 1];
      QM_TRY(own_elements, cell_slice(b, elements, "elements", run.first, next.first));
      QM_TRY(own_surfaces, cell_slice(b, cell_surfaces, "surfaces", run.second, next.second));
      for (std::uint8_t e : own_elements) {
        if (e >= element_limit) return b.refuse(fmt::format("a collision cell with element {} of {}", e, element_limit));
      }
      for (std::uint8_t s : own_surfaces) {
        if (s >= surface_count) return b.refuse(fmt::format("a collision cell with surface {} of {}", s, surface_count));
      }
      c.cells.push_back({widened(own_elements), widened(own_surfaces)});
    }
  }
  QM_TRY(x, b.i32(84));
  QM_TRY(z, b.i32(88));
  c.x = x;
  c.z = z;
  return c;
}

// ---- one chunk --------------------------------------------------------------------

engine::Result<rec::Chunk> chunk(const Bytes& b) {
  // Tested before any offset is followed, so a file of another kind is refused for what it is. An
  // empty file already fails in this read.
  QM_TRY(first, b.u8(0));
  if (first != 20) return b.refuse(fmt::format("first byte {}, not an IPD file", first));
  QM_TRY(use_count, b.u8(8));
  QM_TRY(group_count, b.u8(9));
  QM_TRY(order_count, b.u8(10));
  QM_TRY(uses_at, b.u32(20));
  QM_TRY(groups_at, b.u32(24));
  QM_TRY(order_at, b.u32(80));

  rec::Chunk c;
  auto uses = b.list<rec::ModelUse>(uses_at, use_count, 16, [&](std::uint64_t at) -> engine::Result<rec::ModelUse> {
    QM_TRY(name, b.slice(at + 4, 8));
    // The name ends at its first zero or fills all 8 bytes. Bytes before the end must be below
    // 0x80 and those after it zero, so "AB" followed by six zeros passes while a letter after a
    // zero is refused.
    std::size_t end = 0;
    while (end < name.size() && name[end] != 0) ++end;
    bool text = true;
    for (std::size_t i = 0; i < name.size(); ++i) {
      if (i < end ? name[i] >= 0x80 : name[i] != 0) text = false;
    }
    if (!text) return b.refuse(fmt::format("a model name {} that is no text", models::list_of(name)));
    QM_TRY(flag, b.u8(at));
    return rec::ModelUse{std::string(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(end)), flag != 0};
  });
  if (!uses) return std::move(uses).take_error();
  c.models = std::move(*uses);

  QM_TRY(library_at, b.u32(4));
  // The library has no length of its own and runs to the end of the file. This check keeps the
  // subtraction below from wrapping; an offset equal to the file's size gives models::library an
  // empty span.
  if (library_at > b.size()) return b.refuse(fmt::format("its model library at {} past its {} bytes", library_at, b.size()));
  {
    QM_TRY(library_bytes, b.slice(library_at, b.size() - library_at));
    auto library = models::library(library_bytes);
    // Wrapped by refuse so that the message names the chunk as well as the library's own fault.
    if (!library) return b.refuse(fmt::format("its model library: {}", library.error()));
    c.library = std::move(*library);
  }
  for (const rec::ModelUse& use : c.models) {
    // A use marked global is not looked for here; the others must match a model of this chunk's
    // library by exact name.
    if (use.global) continue;
    const bool found = std::any_of(c.library.models.begin(), c.library.models.end(),
                                   [&](const game::records::models::Model& m) { return m.name == use.name; });
    if (!found) return b.refuse(fmt::format("model {} not in its own library", use.name));
  }

  auto groups = b.list<rec::Group>(groups_at, group_count, 24, [&](std::uint64_t at) -> engine::Result<rec::Group> {
    // These three offsets count from the file's start, not from the group's entry, and go
    // unchanged into the lists below.
    QM_TRY(instances_at, b.u32(at + 12));
    QM_TRY(glows_at, b.u32(at + 16));
    QM_TRY(areas_at, b.u32(at + 20));
    rec::Group g;
    QM_TRY(instance_count, b.u8(at));
    auto instances = b.list<rec::Instance>(instances_at, instance_count, 36, [&](std::uint64_t e) -> engine::Result<rec::Instance> {
      QM_TRY(model, b.u32(e));
      // The number indexes the chunk's model uses, not the models of its library.
      if (model >= use_count) return b.refuse(fmt::format("an instance of model {} of {}", model, use_count));
      rec::Instance in;
      in.model = model;
      // The nine rotation values fill bytes 4..21 of the 36-byte entry and the three positions
      // bytes 24..35. Bytes 22 and 23 are not read.
      for (std::uint64_t i = 0; i < 9; ++i) {
        QM_TRY(r, b.i16(e + 4 + 2 * i));
        in.rotation[i] = r;
      }
      for (std::uint64_t i = 0; i < 3; ++i) {
        QM_TRY(p, b.i32(e + 24 + 4 * i));
        in.position[i] = p;
      }
      return in;
    });
    if (!instances) return std::move(instances).take_error();
    g.instances = std::move(*instances);
    QM_TRY(glow_count, b.u8(at + 1));
    auto glows = b.list<rec::Glow>(glows_at, glow_count, 8, [&](std::uint64_t e) -> engine::Result<rec::Glow> {
      QM_TRY(x, b.i16(e));
      QM_TRY(y, b.i16(e + 2));
      QM_TRY(z, b.i16(e + 4));
      QM_TRY(kind, b.i8(e + 6));
      return rec::Glow{x, y, z, kind};
    });
    if (!glows) return std::move(glows).take_error();
    g.glows = std::move(*glows);
    QM_TRY(area_count, b.u8(at + 2));
    auto areas = b.list<rec::Area>(areas_at, area_count, 8, [&](std::uint64_t e) -> engine::Result<rec::Area> {
      QM_TRY(min_x, b.i16(e));
      QM_TRY(max_x, b.i16(e + 2));
      QM_TRY(min_z, b.i16(e + 4));
      QM_TRY(max_z, b.i16(e + 6));
      return rec::Area{min_x, max_x, min_z, max_z};
    });
    if (!areas) return std::move(areas).take_error();
    g.areas = std::move(*areas);
    QM_TRY(min_x, b.i16(at + 4));
    QM_TRY(max_x, b.i16(at + 6));
    QM_TRY(min_z, b.i16(at + 8));
    QM_TRY(max_z, b.i16(at + 10));
    g.min_x = min_x, g.max_x = max_x, g.min_z = min_z, g.max_z = max_z;
    return g;
  });
  if (!groups) return std::move(groups).take_error();
  c.groups = std::move(*groups);

  // One list of group numbers shared by the cells; each cell below takes a run of it.
  QM_TRY(order, b.slice(order_at, order_count));
  c.cells.reserve(25);
  // Two bytes per cell from byte 28 on: cell 0 reads 28 and 29, cell 24 reads 76 and 77.
  for (std::uint64_t i = 0; i < 25; ++i) {
    QM_TRY(start, b.u8(28 + 2 * i));
    QM_TRY(length, b.u8(29 + 2 * i));
    // A run may end exactly at the list's end, and length 0 gives a cell without groups. Runs are
    // not compared with each other, so cells may share groups.
    if (std::uint32_t{start} + length > order_count) {
      return b.refuse(fmt::format("cell {}'s run {}+{} past its {} drawn-order entries", i, start, length, order_count));
    }
    rec::Cell cell;
    for (std::uint32_t k = start; k < std::uint32_t{start} + length; ++k) {
      if (order[k] >= group_count) return b.refuse(fmt::format("cell {} draws group {} of {}", i, order[k], group_count));
      cell.groups.push_back(order[k]);
    }
    c.cells.push_back(std::move(cell));
  }
  QM_TRY(file_x, b.i8(2));
  QM_TRY(file_z, b.i8(3));
  c.file_x = file_x;
  c.file_z = file_z;
  QM_TRY(col, collision(b));
  c.collision = std::move(col);
  return c;
}

// ---- every chunk, and the step --------------------------------------------------------

engine::Result<Read> chunks(const Disc& disc) { return chunks(disc, spread::machine()); }

engine::Result<Read> chunks(const Disc& disc, unsigned threads) {
  std::vector<std::pair<std::string, std::uint32_t>> files;
  for (auto& [name, row] : disc.files()) {
    // The match is case-sensitive. The row is kept beside the name because the record's name and
    // file number come from it.
    if (std::string_view(name).ends_with(".IPD")) files.emplace_back(std::move(name), row);
  }
  // Sized up front so that each task fills only its own slot: the threads need no lock, and the
  // order stays that of `files` whichever finishes first.
  Read read(files.size());
  std::vector<engine::Status> statuses;
  const std::size_t failed = spread::each(
      files.size(), threads,
      [&](std::size_t i) -> engine::Status {
        auto bytes = extract::file(disc, files[i].first);
        if (!bytes) return std::move(bytes).take_error();
        // The file is fetched by its listed name, but the record and the error messages carry the
        // row's name.
        const std::string& name = disc.rows()[files[i].second].name;
        // Bytes only views the buffer, so `bytes` has to outlive this call.
        auto c = chunk(Bytes(name, *bytes));
        if (!c) return std::move(c).take_error();
        read[i] = {rec::ChunkFile{name, files[i].second}, std::move(*c)};
        return {};
      },
      statuses);
  // An index below the number of files is that of a failed task, whose status becomes the answer.
  if (failed < files.size()) return std::move(statuses[failed]).take_error();
  return read;
}

engine::Status convert(const Disc& disc, const std::filesystem::path& folder) {
  return convert(disc, folder, spread::machine());
}

engine::Status convert(const Disc& disc, const std::filesystem::path& folder, unsigned threads) {
  auto read = chunks(disc, threads);
  if (!read) return std::move(read).take_error();
  const auto& rows = disc.rows();
  auto disc_name = [&](std::uint32_t row) { return rows[row].disc_name(); };
  // Two chunks of one name: the later in file-table order replaces the
  // earlier (which is then not written at all, so no thread order can put
  // the earlier last), while the list names both.
  std::vector<bool> replaced(read->size(), false);
  // The keys view the names inside `read`, which must not grow or shrink while the map is in use.
  // A name at 2, 5 and 9 marks 2 and 5 as replaced and leaves 9 here.
  std::map<std::string_view, std::size_t> last;
  for (std::size_t i = 0; i < read->size(); ++i) {
    // emplace leaves an existing entry untouched and returns it, so `it->second` is still the
    // earlier index when `fresh` is false.
    auto [it, fresh] = last.emplace((*read)[i].first.name, i);
    if (!fresh) {
      replaced[it->second] = true;
      it->second = i;
    }
  }
  std::vector<engine::Status> statuses;
  const std::size_t failed = spread::each(
      read->size(), threads,
      [&](std::size_t i) -> engine::Status {
        if (replaced[i]) return {};
        auto& [file, c] = (*read)[i];
        auto written = convert::write_record(folder, "chunks/" + file.name, c);
        if (!written) return engine::fail("chunk {}'s record: {}", file.name, written.error());
        return {};
      },
      statuses);
  // Sources are noted after the parallel part, on the calling thread and in file order. After a
  // failure this stops with the failed chunk itself; without one, `failed` equals the size and all
  // chunks that were not replaced are noted.
  for (std::size_t i = 0; i < read->size() && i <= failed; ++i) {
    if (!replaced[i]) disc.source("chunks/" + (*read)[i].first.name, disc_name((*read)[i].first.file));
  }
  if (failed < read->size()) return std::move(statuses[failed]);
  // Written after the chunk records, so a failed chunk leaves no new list behind.
  rec::Chunks list;
  list.chunks.reserve(read->size());
  for (const auto& pair : *read) list.chunks.push_back(pair.first);
  auto written = convert::write_record(folder, std::string(rec::CHUNKS), list);
  if (!written) return engine::fail("the chunks' list record: {}", written.error());
  return {};
}

#undef QM_TRY

}  // namespace convert::chunks
