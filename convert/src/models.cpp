/*
 * Turns the disc's binary model libraries into records and writes one record per library name.
 * Control starts in convert, which lists the model files, lets jobs_of settle which file wins a
 * shared record name, and hands the jobs to several threads. Each job runs down through library,
 * model, mesh and primitive, and every byte they take comes through File, whose range check turns
 * a bad offset into an error instead of a stray read. The first error ends the reading of its
 * library, so no record is written from a partly read one. Sources are noted on the disc only
 * after the threaded part is over.
 */
#include "convert/src/models.hpp"

#include <algorithm>
#include <map>

#include "convert/src/extract.hpp"
#include "convert/src/spread.hpp"
#include "convert/src/step_records.hpp"
#include "engine/core/src/named.hpp"

namespace convert::models {
namespace rec = game::records::models;

namespace {

// Byte sizes of the header and of one entry in each table. They are the strides from one entry to
// the next, so entry i of a table at T starts at T + size * i.
constexpr std::size_t HEADER = 20;
constexpr std::size_t MATERIAL = 24;
constexpr std::size_t MODEL = 16;
constexpr std::size_t MESH = 24;
constexpr std::size_t PRIMITIVE = 20;

engine::Error past(std::string_view what, std::uint64_t at, std::size_t length) {
  return engine::fail("its {} at {} past its {} bytes", what, at, length);
}

}  // namespace

// Bytes as decimal numbers for messages: 48 and 6 give "[48, 6]", no bytes give "[]".
std::string list_of(std::span<const std::uint8_t> bytes) {
  std::string text = "[";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) text += ", ";
    text += std::to_string(bytes[i]);
  }
  return text + "]";
}

std::string debug_of(const rec::Primitive& p) {
  auto four = [](const std::array<std::uint32_t, 4>& v) { return fmt::format("[{}, {}, {}, {}]", v[0], v[1], v[2], v[3]); };
  std::string places = "[";
  for (std::size_t c = 0; c < 4; ++c) places += fmt::format("{}({}, {})", c ? ", " : "", p.places[c][0], p.places[c][1]);
  places += "]";
  return fmt::format(
      "Primitive {{ corners: {}, triangle: {}, shades: {}, places: {}, material: {}, colours: {}, semi: {} }}",
      four(p.corners), p.triangle, four(p.shades), places,
      p.material ? fmt::format("Some({})", *p.material) : std::string("None"), p.colours, p.semi);
}

// ---- File ---------------------------------------------------------------------

engine::Result<std::span<const std::uint8_t>> File::at(std::uint64_t at, std::uint64_t length, std::string_view what) const {
  // An end that overflows, or any byte at or past the length, fails.
  if (at > bytes_.size() || length > bytes_.size() - at) return past(what, at, bytes_.size());
  // Reached only when both values fit within the span, so neither cast can lose bits. An empty
  // range is good even right at the end: in 12 bytes, at 12 with length 0 passes, while at 13 with
  // length 0 fails.
  return bytes_.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(length));
}

engine::Result<std::uint8_t> File::u8(std::uint64_t at) const {
  auto b = this->at(at, 1, "byte");
  if (!b) return std::move(b).take_error();
  return (*b)[0];
}

engine::Result<std::uint16_t> File::u16(std::uint64_t at) const {
  auto b = this->at(at, 2, "halfword");
  if (!b) return std::move(b).take_error();
  // Low byte first: 0x34 0x12 reads as 0x1234.
  return static_cast<std::uint16_t>((*b)[0] | (*b)[1] << 8);
}

engine::Result<std::uint32_t> File::u32(std::uint64_t at) const {
  auto b = this->at(at, 4, "word");
  if (!b) return std::move(b).take_error();
  // Each byte is widened before its shift; left as an int, a top byte of 0x80 or more would be
  // shifted into the sign bit.
  return static_cast<std::uint32_t>((*b)[0]) | static_cast<std::uint32_t>((*b)[1]) << 8 |
         static_cast<std::uint32_t>((*b)[2]) << 16 | static_cast<std::uint32_t>((*b)[3]) << 24;
}

// A name fills up to eight bytes and is padded with zeros; one of exactly eight characters has no
// terminator. Spaces, control codes and bytes above 0x7E are refused, and so is anything but zero
// after the first zero. Eight zeros give an empty name, not an error.
engine::Result<std::string> File::name(std::uint64_t at) const {
  auto b = this->at(at, 8, "name");
  if (!b) return std::move(b).take_error();
  const std::span<const std::uint8_t> field = *b;
  std::size_t end = 0;
  while (end < field.size() && field[end] != 0) ++end;
  bool good = true;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (i < end ? (field[i] < 0x21 || field[i] > 0x7E) : field[i] != 0) good = false;
  }
  if (!good) return engine::fail("the name at {} is not one ({})", at, list_of(field));
  return std::string(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(end));
}

// ---- reading ------------------------------------------------------------------

#define QM_TRY(var, expr)                         \
  auto var##_result = (expr);                     \
  if (!var##_result) return std::move(var##_result).take_error(); \
  auto var = std::move(*var##_result)

// Reads one 20-byte entry. The texture places sit at 0, 4, 8 and 10, with the colour set at 2 and
// the marks at 6 between them, then four corner and four shade indices from 12 on. Indices are not
// checked here, because their limits depend on the model; model does that once the whole mesh is
// read.
engine::Result<rec::Primitive> primitive(const File& file, std::uint64_t at, std::uint32_t materials) {
  QM_TRY(colour_set, file.u16(at + 2));
  QM_TRY(marks, file.u16(at + 6));
  if (colour_set & 0x3F) return engine::fail("its colour set {} is not a whole set", colour_set);
  if (marks & 0xFF) return engine::fail("its marks 0x{:04X} have bits 0-7", marks);
  rec::Primitive p;
  // Bits 8-14 are the material, with 127 for none, and bit 15 is the semi flag. Marks of 0x8500
  // thus mean material 5 with semi set.
  const std::uint32_t material = (marks >> 8) & 0x7F;
  if (material != 127) {
    if (material >= materials) return engine::fail("its material {} of {}", material, materials);
    p.material = material;
  }
  p.semi = (marks & 0x8000) != 0;
  // The low six bits were found to be zero above, so nothing is lost: 0x00C0 becomes set 3.
  p.colours = colour_set >> 6;
  QM_TRY(corners, file.at(at + 12, 4, "corners"));
  QM_TRY(shades, file.at(at + 16, 4, "shades"));
  // A fourth corner of 255 marks a triangle. Its slot then repeats the third corner, so 255 never
  // reaches the record as an index; the fourth shade is kept as read.
  p.triangle = corners[3] == 255;
  for (std::size_t c = 0; c < 4; ++c) {
    p.corners[c] = corners[c == 3 && p.triangle ? 2 : c];
    p.shades[c] = shades[c];
  }
  constexpr std::uint64_t PLACES[4] = {0, 4, 8, 10};
  for (std::size_t c = 0; c < 4; ++c) {
    QM_TRY(u, file.u8(at + PLACES[c]));
    QM_TRY(v, file.u8(at + PLACES[c] + 1));
    p.places[c] = {u, v};
  }
  return p;
}

namespace {

// The entry holds four one-byte counts and then five offsets counted from the start of the file.
// The loop counters are 64-bit so that offset plus stride cannot wrap round 32 bits and land back
// inside the file.
engine::Result<rec::Mesh> mesh(const File& file, std::uint64_t entry, std::uint32_t materials) {
  QM_TRY(primitives, file.u8(entry + 0));
  QM_TRY(corners, file.u8(entry + 1));
  QM_TRY(normals, file.u8(entry + 2));
  QM_TRY(shaded, file.u8(entry + 3));
  QM_TRY(primitives_at, file.u32(entry + 4));
  QM_TRY(xy_at, file.u32(entry + 8));
  QM_TRY(z_at, file.u32(entry + 12));
  QM_TRY(normals_at, file.u32(entry + 16));
  QM_TRY(shaded_at, file.u32(entry + 20));
  rec::Mesh m;
  m.corners.reserve(corners);
  for (std::uint64_t n = 0; n < corners; ++n) {
    // A corner is split over two lists: x and y as pairs four bytes apart, z on its own two bytes
    // apart. Corner 3 takes x at xy_at + 12, y at xy_at + 14 and z at z_at + 6.
    QM_TRY(x, file.u16(xy_at + 4 * n));
    QM_TRY(y, file.u16(xy_at + 4 * n + 2));
    QM_TRY(z, file.u16(z_at + 2 * n));
    m.corners.push_back({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(z)});
  }
  m.normals.reserve(normals);
  for (std::uint64_t n = 0; n < normals; ++n) {
    QM_TRY(b, file.at(normals_at + 4 * n, 4, "normal"));
    m.normals.push_back({static_cast<std::int8_t>(b[0]), static_cast<std::int8_t>(b[1]), static_cast<std::int8_t>(b[2]), b[3]});
  }
  // Read in one piece even when the count is 0, so this offset must lie within the file, or at its
  // end, in a mesh without shaded corners too. The other lists never look at their offset when
  // empty.
  QM_TRY(shaded_bytes, file.at(shaded_at, shaded, "shaded corners"));
  m.shaded_corners.assign(shaded_bytes.begin(), shaded_bytes.end());
  m.primitives.reserve(primitives);
  for (std::uint64_t j = 0; j < primitives; ++j) {
    auto p = primitive(file, primitives_at + PRIMITIVE * j, materials);
    if (!p) return engine::fail("primitive {}: {}", j, p.error());
    m.primitives.push_back(std::move(*p));
  }
  return m;
}

}  // namespace

// The caller has already read the name from the entry's first eight bytes, so reading goes on at
// byte 8. A model is returned only when all its meshes pass the index checks.
engine::Result<rec::Model> model(const File& file, std::uint64_t entry, std::string name, std::uint32_t materials) {
  QM_TRY(mesh_count, file.u8(entry + 8));
  QM_TRY(first_corner, file.u8(entry + 9));
  QM_TRY(first_normal, file.u8(entry + 10));
  QM_TRY(marks, file.u8(entry + 11));
  if (marks > 63) return engine::fail("its marks 0x{:02X} have bits 6-7", marks);
  QM_TRY(meshes_at, file.u32(entry + 12));

  rec::Model m;
  m.name = std::move(name);
  // Bits 4-5 are the flat mode, bits 1-3 the layer, and bit 0 picks lighting by normals. Any flat
  // mode other than 0 outranks bit 0: marks of 0x25 give flat mode 2, layer 2 and drawing "flat".
  const std::uint8_t flat_mode = (marks >> 4) & 3;
  m.drawing = flat_mode ? "flat" : (marks & 1) ? "lit_by_normals" : "shaded";
  m.flat_mode = flat_mode;
  m.layer = (marks >> 1) & 7;
  m.first_corner = first_corner;
  m.first_normal = first_normal;
  const bool by_normals = m.drawing == "lit_by_normals";
  m.meshes.reserve(mesh_count);
  for (std::uint64_t i = 0; i < mesh_count; ++i) {
    auto read = mesh(file, meshes_at + MESH * i, materials);
    if (!read) return engine::fail("mesh {}: {}", i, read.error());
    const rec::Mesh& me = *read;
    // Indices count across the library, and this mesh's corners start at first_corner. Only the
    // upper end is checked: with first_corner 10 and 6 corners, 15 passes and 16 fails, while 3
    // passes as a corner that an earlier owner may supply. The limit is worked out afresh for each
    // mesh and does not grow with the meshes before it.
    const std::uint32_t corner_limit = first_corner + static_cast<std::uint32_t>(me.corners.size());
    // Shade indices point at normals in a model lit by normals, and at shaded corners in a shaded
    // or flat one.
    const std::uint32_t shade_limit =
        first_normal + static_cast<std::uint32_t>(by_normals ? me.normals.size() : me.shaded_corners.size());
    for (std::size_t j = 0; j < me.primitives.size(); ++j) {
      const rec::Primitive& p = me.primitives[j];
      // A triangle's fourth shade was kept unchecked, so the fourth slot must be left out here.
      const std::size_t n = p.triangle ? 3 : 4;
      for (std::size_t c = 0; c < n; ++c) {
        if (p.corners[c] >= corner_limit || p.shades[c] >= shade_limit) {
          return engine::fail("mesh {}, primitive {}: a slot past the model's own ({})", i, j, debug_of(p));
        }
      }
    }
    for (std::uint32_t s : me.shaded_corners) {
      if (s >= corner_limit) return engine::fail("mesh {}: a shaded corner past the model's own", i);
    }
    // `me` refers to this same mesh, so the move has to come after its last use.
    m.meshes.push_back(std::move(*read));
  }
  return m;
}

// The table offsets in the header count from the start of the file. Materials are read first,
// since their count bounds the material index of each primitive.
engine::Result<rec::Models> library(std::span<const std::uint8_t> bytes) {
  const File file(bytes);
  QM_TRY(header, file.at(0, HEADER, "header"));
  if (header[0] != 0x30 || header[1] != 6) {
    return engine::fail("not a model file of version {} (starts {})", 6, list_of(header.first(2)));
  }
  QM_TRY(material_count, file.u8(3));
  QM_TRY(materials_at, file.u32(4));
  QM_TRY(model_count, file.u8(8));
  QM_TRY(models_at, file.u32(12));
  QM_TRY(order_at, file.u32(16));

  rec::Models lib;
  lib.materials.reserve(material_count);
  for (std::uint64_t i = 0; i < material_count; ++i) {
    const std::uint64_t entry = materials_at + MATERIAL * i;
    QM_TRY(placing, file.at(entry + 8, 16, "material"));
    if (std::any_of(placing.begin(), placing.end(), [](std::uint8_t b) { return b != 0; })) {
      return engine::fail("material {}: its placing fields are not 0", i);
    }
    QM_TRY(name, file.name(entry));
    lib.materials.push_back({std::move(name)});
  }

  QM_TRY(order, file.at(order_at, model_count, "drawing order"));
  // Sorted, an order that names each model once is exactly 0, 1, 2 and so on. [2, 0, 1] passes;
  // [0, 0, 2] fails at place 1, which holds 0. This catches repeats and numbers past the last
  // model alike.
  std::vector<std::uint8_t> sorted(order.begin(), order.end());
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t k = 0; k < sorted.size(); ++k) {
    if (sorted[k] != k) return engine::fail("its drawing order {} is not each model once", list_of(order));
  }

  lib.models.reserve(model_count);
  for (std::uint64_t k = 0; k < model_count; ++k) {
    const std::uint64_t entry = models_at + MODEL * k;
    QM_TRY(name, file.name(entry));
    // The name is passed as a copy because the error message below still needs it.
    auto m = model(file, entry, name, material_count);
    if (!m) return engine::fail("model {} ({}): {}", k, name, m.error());
    lib.models.push_back(std::move(*m));
  }
  // Models stay in table order; the drawing order is kept beside them as indices into that list.
  lib.draw_order.assign(order.begin(), order.end());
  return lib;
}

#undef QM_TRY

// ---- the step -----------------------------------------------------------------

std::vector<std::string> model_files(std::span<const std::pair<std::string, std::uint32_t>> files) {
  // Keeps the order of the file table, which jobs_of relies on to tell which of two files comes
  // later. The endings are matched in capitals only.
  std::vector<std::string> names;
  for (const auto& [name, row] : files) {
    const std::string_view n = name;
    if (n.size() > 3 && (n.ends_with(".PLM") || n.ends_with(".ILM"))) names.push_back(name);
  }
  return names;
}

std::vector<std::string> model_files(const Disc& disc) { return model_files(disc.files()); }

// Cuts at the first dot and turns slashes into dashes: "CHARA/ABC.ILM" becomes "CHARA-ABC". Files
// that differ only in their ending therefore share a record name.
std::string record_name(std::string_view disc_name) {
  std::string name(disc_name.substr(0, disc_name.find('.')));
  std::replace(name.begin(), name.end(), '/', '-');
  return name;
}

namespace {

// Extracts (when `bytes` is empty it asks `extract`), reads and writes one
// library; `reached` tells whether its source was due.
struct Job {
  std::string disc_name;
  std::string record;
  // A library after it in file-table order has the same record name: that
  // one replaces it, so it is read (a fault in it still stops the step) but
  // not written, whatever thread gets to either first.
  bool replaced = false;
  // Set by the job's own call once its library has been read and is to be written, and looked at
  // only after all calls are done.
  bool reached = false;
};

engine::Status convert_one(Job& job, std::span<const std::uint8_t> bytes, const std::filesystem::path& folder) {
  auto lib = library(bytes);
  // Each level puts its own place in front of the error, so a message leads from the disc name
  // through model and mesh down to the primitive.
  if (!lib) return engine::fail("{}: {}", job.disc_name, lib.error());
  if (job.replaced) return {};
  // Set before the write, so that a library whose write fails still has its source noted.
  job.reached = true;
  auto written = convert::write_record(folder, "models/" + job.record, *lib);
  if (!written) return engine::fail("models/{}: {}", job.record, written.error());
  return {};
}

std::vector<Job> jobs_of(const std::vector<std::string>& names) {
  std::vector<Job> jobs;
  jobs.reserve(names.size());
  // Maps a record name to the index of its latest job. For A.PLM, B.PLM, A.ILM the third name
  // finds 0 under "A", marks job 0 replaced and stores 2. One job per record name stays
  // unreplaced, so no two threads write the same record.
  std::map<std::string, std::size_t> last;
  for (const std::string& n : names) {
    Job job{n, record_name(n)};
    auto [it, fresh] = last.emplace(job.record, jobs.size());
    if (!fresh) {
      jobs[it->second].replaced = true;
      // The index this job is about to take, so it must be read before the push below.
      it->second = jobs.size();
    }
    jobs.push_back(std::move(job));
  }
  return jobs;
}

}  // namespace

engine::Status convert(const Disc& disc, const std::filesystem::path& folder) {
  return convert(disc, folder, spread::machine());
}

engine::Status convert(const Disc& disc, const std::filesystem::path& folder, unsigned threads) {
  const std::vector<std::string> names = model_files(disc);
  std::vector<Job> jobs = jobs_of(names);
  std::vector<engine::Status> statuses;
  // An index below jobs.size() names the failed job whose status is returned; otherwise all went
  // well. Calls share the job list but change only their own entry.
  const std::size_t failed = spread::each(
      jobs.size(), threads,
      [&](std::size_t i) -> engine::Status {
        auto bytes = extract::file(disc, jobs[i].disc_name);
        if (!bytes) return std::move(bytes).take_error();
        return convert_one(jobs[i], *bytes, folder);
      },
      statuses);
  // Goes in job order, so the notes do not depend on which thread finished first. The failed job
  // is included, but later ones are left out even if they were reached.
  for (std::size_t i = 0; i < jobs.size() && i <= failed; ++i) {
    if (jobs[i].reached) disc.source("models/" + jobs[i].record, jobs[i].disc_name);
  }
  if (failed < jobs.size()) return std::move(statuses[failed]);
  return {};
}

}  // namespace convert::models
