/*
 * Each pass turns two points, look and view, into requests for chunk records, then collects what
 * the file queue has answered. set_map has to come first, since it sets the slot count and the
 * grid from which keep_loaded finds files. choose_chunks derives the points and hands them to
 * keep_loaded, which measures the slots, asks for absent cells, takes libraries and chunks, and
 * settles pictures last. A chunk or library that is refused or fails to load still leaves empty
 * content behind, so a wait for it can end. The shared state is world.map.chunks, which placed,
 * under, shown_chunks and needs_chunk only read.
 */
#include "game/src/map/chunks.hpp"

#include <algorithm>

#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "game/src/data.hpp"
#include "game/src/files/queue.hpp"
#include "game/src/frame/units.hpp"
#include "game/src/maths.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::map::chunks {

namespace {

using records::chunks::Chunk;
using records::models::Models;

// Slots per map kind; kinds past the table have none.
constexpr std::uint8_t SLOT_COUNTS[16] = {4, 2, 2, 4, 4, 4, 4, 4, 4, 2, 2, 4, 4, 2, 2, 4};

// A chunk record larger than this is not read straight from the folder.
constexpr std::uintmax_t MOST_CHUNK_BYTES = 64u << 20;

// Only capital letters count; a lower-case a to f gives -1, and grid_cell then rejects the whole
// name.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The cell a chunk file stands for, when its name fits the prefix's pattern.
std::optional<std::pair<std::int32_t, std::int32_t>> grid_cell(const data::FileEntry& f, std::string_view prefix) {
  if (f.extension != "IPD") return std::nullopt;
  const std::string_view stem = f.name;
  // The size test keeps the four digit reads below inside the name. Characters after the fourth
  // digit are ignored.
  if (!stem.starts_with(prefix) || stem.size() < prefix.size() + 4) return std::nullopt;
  int d[4];
  for (int i = 0; i < 4; ++i) {
    d[i] = hex_digit(stem[prefix.size() + static_cast<std::size_t>(i)]);
    if (d[i] < 0) return std::nullopt;
  }
  // Each digit pair is a signed byte, so cells run from -128 to 127. "FE03" after the prefix gives
  // 254, which becomes -2, and 3: cell (-2, 3).
  return std::pair{static_cast<std::int32_t>(static_cast<std::int8_t>(d[0] * 16 + d[1])),
                   static_cast<std::int32_t>(static_cast<std::int8_t>(d[2] * 16 + d[3]))};
}

// A negative index, such as the -1 used for "no file", gives null just as one past the table does.
const data::FileEntry* file_at(const data::GameData& data, std::int64_t i) {
  return i >= 0 && static_cast<std::size_t>(i) < data.files.size() ? &data.files[static_cast<std::size_t>(i)] : nullptr;
}

std::string stem_of(const data::GameData& data, std::int64_t i) {
  const data::FileEntry* f = file_at(data, i);
  return f ? f->name : std::string();
}

// The answer is not awaited here. A refusal counts as finished at once, so callers can store empty
// content without a ticket to wait on.
template <typename T>
Asked ask(world::World& world, engine::loads::Loads& loads, std::string_view name) {
  Asked a;
  if (auto r = files::queue::request_record<T>(world.files, loads, name)) {
    a.state = Asked::State::Waiting;
    a.request = *r;
  } else {
    a.state = Asked::State::Refused;
  }
  return a;
}

void no_record(std::string_view what) { engine::log::line("map", "{}: no record; kept empty", what); }

std::uint64_t marked_count(const Library& library) {
  std::uint64_t n = 0;
  for (const auto& m : library.models->materials) {
    if (!m.name.empty() && m.name.back() == 'H') ++n;
  }
  return n;
}

// Being shown is part of the test: a fully loaded chunk near neither point is not usable until
// keep_loaded marks it near again.
bool usable(const Active& s, const files::Queue& queue) {
  return s.asked.finished(queue) && s.content && s.content->library.shown && s.content->library.pictures_ready;
}

// Takes a finished library request (global or items').
void take_library(std::optional<Library>& held, const Asked& asked, const files::Queue& queue,
                  engine::loads::Loads& loads, std::string_view what, std::string name) {
  // A library already held is never replaced. To get another, both the library and its request
  // must be reset, as set_map does.
  if (held) return;
  if (asked.waiting() && asked.finished(queue)) {
    auto models = loads.take<Models>(asked.request.load);
    if (!models) no_record(what);
    held = Library{std::move(name), std::nullopt,
                   std::make_shared<Models>(models ? std::move(*models) : Models{}), false, true};
  } else if (asked.refused()) {
    held = Library{std::move(name), std::nullopt, std::make_shared<Models>(), false, true};
  }
}

// A taken chunk's model entries, looked up by name (first of the name).
std::vector<ModelRef> model_refs(const Chunk& chunk, const std::optional<Library>& global) {
  // The result runs parallel to chunk.models. A name that is not found keeps the default where = 2
  // instead of being dropped, so the indices of the two lists still match.
  std::vector<ModelRef> refs;
  refs.reserve(chunk.models.size());
  const auto find = [](const Models& m, std::string_view name) -> std::optional<std::uint64_t> {
    for (std::size_t i = 0; i < m.models.size(); ++i) {
      if (m.models[i].name == name) return i;
    }
    return std::nullopt;
  };
  for (const auto& use : chunk.models) {
    ModelRef r;
    if (use.global) {
      if (global) {
        if (auto i = find(*global->models, use.name)) r = {0, *i};
      }
    } else if (auto i = find(chunk.library, use.name)) {
      r = {1, *i};
    }
    refs.push_back(r);
  }
  return refs;
}

// Every path ends by filling s.content, even after a refusal, a failed load or a failed collision
// check. keep_loaded calls this for finished slots without content, so a slot left empty would be
// taken again on the next pass.
void take_chunk(world::World& world, engine::loads::Loads& loads, Active& s) {
  Chunks& c = world.map.chunks;
  std::string name = stem_of(*world.data, s.file);
  Chunk chunk;
  if (s.asked.waiting()) {
    if (auto taken = loads.take<Chunk>(s.asked.request.load)) {
      if (auto status = taken->collision.check(); !status) {
        engine::log::line("map", "chunk {}: {}; kept empty", name, status.error());
      } else {
        chunk = std::move(*taken);
      }
    } else {
      no_record("chunk " + name);
    }
  }
  // Names must be resolved before the next line moves chunk.library away. The indices found stay
  // good, because the move keeps the models in order.
  std::vector<ModelRef> refs = model_refs(chunk, c.global);
  Library library{name, std::nullopt, std::make_shared<Models>(std::move(chunk.library)), false, true};
  chunk.library = Models{};
  s.content = Content{std::move(name), std::move(chunk), std::move(library), std::move(refs)};
}

// Every library the pictures are listed for: the global, the items', the slots'.
template <typename F>
void each_holder(world::World& world, F&& f) {
  Chunks& c = world.map.chunks;
  if (c.global) f(*c.global);
  if (world.map.items) f(*world.map.items);
  for (auto& s : c.slots) {
    if (s.content) f(s.content->library);
  }
}

// The product is formed in 64 bits so that it does not wrap at 32. A 256 by 128 picture must have
// 131072 texel entries; a zero width or height fails even with no texels.
bool picture_ok(const engine::assets::Picture& p) {
  const std::uint64_t size = std::uint64_t{p.width} * p.height * 4;
  return size != 0 && p.texels.size() == size;
}

// Requests are shared by name through c.pictures: a second library that needs the same picture
// lists it but does not ask again. The list is set even when it is empty, which is what marks the
// library as listed.
void list_pictures(world::World& world, engine::loads::Loads& loads, Library& library) {
  Chunks& c = world.map.chunks;
  std::vector<std::string> names;
  for (const auto& m : library.models->materials) {
    const auto* entry = records::pictures3d::Pictures3d::of_material(c.index->pictures, m.name);
    if (entry == nullptr) continue;
    if (std::find(names.begin(), names.end(), entry->name) == names.end()) names.push_back(entry->name);
  }
  for (const auto& n : names) {
    if (c.pictures.contains(n)) continue;
    Picture p;
    if (auto r = files::queue::request_record<engine::assets::Picture>(world.files, loads, "pictures3d/" + n)) {
      p = Picture{Picture::WAITING, r->ticket, r->load};
    } else {
      p.state = Picture::REFUSED;
    }
    c.pictures.emplace(n, p);
  }
  library.pictures = std::move(names);
}

// READY and FAILED are end states, so each load is taken once. Only the state is recorded here.
void take_pictures(world::World& world, engine::loads::Loads& loads) {
  for (auto& [name, p] : world.map.chunks.pictures) {
    if (p.state == Picture::WAITING && world.files.is_answered(p.ticket)) {
      auto picture = loads.take<engine::assets::Picture>(p.load);
      if (!picture) no_record("picture " + name);
      p.state = picture && picture_ok(*picture) ? Picture::READY : Picture::FAILED;
    } else if (p.state == Picture::REFUSED) {
      p.state = Picture::FAILED;
    }
  }
}

void settle_readiness(world::World& world) {
  const auto& pictures = world.map.chunks.pictures;
  each_holder(world, [&](Library& l) {
    if (!l.pictures || l.pictures_ready) return;
    // An empty list passes at once, which lets an empty library become ready. A failed picture
    // counts as settled, so it cannot hold its library back.
    l.pictures_ready = std::all_of(l.pictures->begin(), l.pictures->end(), [&](const std::string& n) {
      auto it = pictures.find(n);
      return it != pictures.end() && (it->second.state == Picture::READY || it->second.state == Picture::FAILED);
    });
  });
}

// Libraries are listed only once the index is there, since the picture names come from it. When
// the index is refused or fails, an empty one takes its place so that the lists can still be made.
void pictures_step(world::World& world, engine::loads::Loads& loads) {
  Chunks& c = world.map.chunks;
  if (c.index_asked.unasked()) {
    c.index_asked = ask<records::pictures3d::Pictures3d>(world, loads, records::pictures3d::INDEX);
  }
  if (!c.index) {
    if (c.index_asked.waiting() && c.index_asked.finished(world.files)) {
      auto index = loads.take<records::pictures3d::Pictures3d>(c.index_asked.request.load);
      if (!index) no_record("the picture index");
      c.index = std::make_shared<const records::pictures3d::Pictures3d>(
          index ? std::move(*index) : records::pictures3d::Pictures3d{});
    } else if (c.index_asked.refused()) {
      c.index = std::make_shared<const records::pictures3d::Pictures3d>();
    } else {
      return;
    }
  }
  each_holder(world, [&](Library& l) {
    if (!l.pictures) list_pictures(world, loads, l);
  });
  // This runs after the listing and before readiness is judged, so a picture refused in this pass
  // becomes failed and is counted in the same pass.
  take_pictures(world, loads);
  settle_readiness(world);
}

void glow_step(world::World& world, engine::loads::Loads& loads) {
  Chunks& c = world.map.chunks;
  if (c.glow_state != 2) return;
  if (c.glow_asked.waiting()) {
    if (!c.glow_asked.finished(world.files)) return;
    auto picture = loads.take<engine::assets::Picture>(c.glow_asked.request.load);
    if (!picture) {
      no_record("the glow picture");
      c.glow_state = 0;
      return;
    }
    c.glow_state = picture_ok(*picture) ? 1 : 0;
    // The picture is kept even when picture_ok rejects it, so glow_state, not the presence of
    // glow, tells whether it can be used.
    c.glow = std::move(*picture);
  } else if (c.glow_asked.refused()) {
    c.glow_state = 0;
  }
}

// The slot to take a new cell in, if any.
std::optional<std::size_t> choose_slot(const Chunks& c) {
  std::optional<std::size_t> best;
  if (c.nine_cells) {
    std::uint64_t best_marked = 0;
    std::int32_t best_near = 0;
    for (std::size_t i = 0; i < c.slots.size(); ++i) {
      const Active& s = c.slots[i];
      // A slot at look distance 0 is never given up. That includes one filled earlier in the same
      // pass.
      if (s.near_look == 0) continue;
      const std::uint64_t marked = s.asked.unasked() ? 0 : s.marked;
      const std::int32_t near = s.asked.unasked() ? FAR : s.near_look;
      // Marks decide first, then distance, and the earlier slot wins a tie. An empty slot counts
      // as no marks at FAR, so a slot with 2 marked materials is reused before an empty one, and
      // an empty one before a loaded slot without marks.
      if (!best || marked > best_marked || (marked == best_marked && near > best_near)) {
        best = i;
        best_marked = marked;
        best_near = near;
      }
    }
    return best;
  }
  // With one cell held, an empty slot is used first, then the one longest away from both points.
  // Age 0 is never chosen, so when all slots are near there is no result and the cell has to wait
  // for a later pass.
  for (std::size_t i = 0; i < c.slots.size(); ++i) {
    if (c.slots[i].asked.unasked()) return i;
  }
  std::uint32_t best_age = 0;
  for (std::size_t i = 0; i < c.slots.size(); ++i) {
    if (c.slots[i].age > best_age) {
      best = i;
      best_age = c.slots[i].age;
    }
  }
  return best;
}

}  // namespace

// Division truncates toward zero, so negative values need their own branch. For g = -1 and g =
// -10240 the quotient is 1, giving cell -1; for g = -10241 it is 20480 / 10240 = 2, giving cell
// -2.
std::int32_t cell_of(std::int32_t v) {
  const std::int32_t g = v >> 4;
  if (g >= 0) return g / CELL;
  return -static_cast<std::int32_t>(static_cast<std::uint32_t>(10239 - g) / static_cast<std::uint32_t>(CELL));
}

// The collision origin moves by the difference between the slot's cell and the cell the chunk was
// made for, so a file placed elsewhere with set_grid_file still lines up. A chunk made for x cell
// 2 and held at 5 moves by 3 * 10240 = 30720. The list goes stale once a slot is emptied or the
// slots are resized.
std::vector<PlacedChunk> Chunks::placed() const {
  std::vector<PlacedChunk> out;
  out.reserve(slots.size());
  for (const Active& s : slots) {
    if (!s.content) continue;
    const auto& chunk = s.content->chunk;
    const auto& col = chunk.collision;
    out.push_back(PlacedChunk{s.content->name, &col,
                              maths::add(col.x, maths::mul(maths::sub(s.cell_x, chunk.file_x), CELL)),
                              maths::add(col.z, maths::mul(maths::sub(s.cell_z, chunk.file_z), CELL))});
  }
  return out;
}

Under Chunks::under(std::int32_t x, std::int32_t z) const {
  const std::int32_t cx = cell_of(x), cz = cell_of(z);
  std::size_t held = 0;
  // Slots without content are skipped uncounted, exactly as in placed, so the index returned fits
  // that list. The two loops must stay alike.
  for (const Active& s : slots) {
    if (!s.content) continue;
    if (s.cell_x == cx && s.cell_z == cz) return {0, held};
    ++held;
  }
  return {static_cast<std::uint8_t>(grid.contains({cx, cz}) ? 1 : 2), 0};
}

void clear_chunks(Chunks& chunks, std::size_t n) {
  for (Active& s : chunks.slots) {
    s.content.reset();
    s.asked = Asked{};
    s.near_view = FAR;
    s.age = 0;
  }
  chunks.slots.resize(n);
}

void make_grid(Chunks& chunks, std::span<const data::FileEntry> files) {
  chunks.grid.clear();
  for (std::size_t i = 0; i < files.size(); ++i) {
    // When two files name the same cell, the later one in the table wins.
    if (auto cell = grid_cell(files[i], chunks.prefix)) chunks.grid[*cell] = static_cast<std::int32_t>(i);
  }
}

void set_map(world::World& world, std::uint32_t kind) {
  const auto& kinds = world.data->maps.kinds;
  if (kind >= kinds.size()) {
    engine::log::line("map", "map kind {}: not in the maps' record", kind);
    return;
  }
  if (kind >= std::size(SLOT_COUNTS)) {
    engine::log::line("map", "map kind {}: no active chunk count", kind);
    return;
  }
  Chunks& c = world.map.chunks;
  const auto& k = kinds[kind];
  const std::size_t count = SLOT_COUNTS[kind];
  c.map = kind;
  c.flags = k.flags;
  c.nine_cells = (k.flags & 4) == 0;
  // A kind with -1 keeps the library already held, and so does one naming the same file. For a new
  // file the request is reset too, or keep_loaded would not ask again.
  if (k.chunk_models_file != -1 && k.chunk_models_file != c.global_file) {
    c.global.reset();
    c.global_asked = Asked{};
    c.global_file = k.chunk_models_file;
  }
  // With the same tag and slot count, nothing is cleared: loaded chunks and cells changed by
  // set_grid_file carry over. Otherwise the grid is rebuilt, and the prefix must be set before
  // make_grid reads it.
  if (count != c.slots.size() || k.tag != c.prefix) {
    clear_chunks(c, count);
    c.prefix = k.tag;
    make_grid(c, world.data->files);
  }
}

// Emptying the slot makes the next keep_loaded pass ask for the new file. With -1 that pass skips
// the cell, so it stays empty.
void set_grid_file(world::World& world, std::int32_t file, std::int32_t x, std::int32_t z) {
  Chunks& c = world.map.chunks;
  c.grid[{x, z}] = file;
  for (Active& s : c.slots) {
    if (s.cell_x == x && s.cell_z == z) {
      s.content.reset();
      s.asked = Asked{};
    }
  }
}

bool near_camera(const world::World& world, std::int32_t x, std::int32_t z) {
  const Chunks& c = world.map.chunks;
  const std::int32_t cx = cell_of(x), cz = cell_of(z);
  if (!c.nine_cells) return cx == c.view_cell_x && cz == c.view_cell_z;
  return padded_distance(c.view_x, c.view_z, cx, cz, false) <= 1152;
}

std::array<float, 12> chunk_world(std::int32_t x, std::int32_t z) {
  return {1, 0, 0, 0, 1, 0, 0, 0, 1, frame::units::grid_size(std::int64_t{x} * CELL), 0,
          frame::units::grid_size(std::int64_t{z} * CELL)};
}

std::vector<CellLibrary> kind_libraries(const std::filesystem::path& data_folder,
                                        std::span<const data::FileEntry> files,
                                        std::span<const std::pair<std::pair<std::int32_t, std::int32_t>, std::int32_t>> cells) {
  std::vector<CellLibrary> out;
  for (const auto& [cell, file] : cells) {
    // A bad index or a name without a path is skipped here, so the result can be shorter than
    // cells. The cell is stored with each library for that reason.
    if (file < 0 || static_cast<std::size_t>(file) >= files.size()) continue;
    const std::string& stem = files[static_cast<std::size_t>(file)].name;
    auto path = engine::named::file_of(data_folder, "chunks/" + stem);
    if (!path) continue;
    // The shared reader passes over what is not a regular file or is too large.
    auto bytes = engine::files::read_whole(*path, MOST_CHUNK_BYTES);
    Chunk chunk;
    const engine::Status read = bytes ? engine::named::decode_into(*bytes, chunk) : engine::Status(engine::Error{bytes.error()});
    if (!read) {
      engine::named::say_unread("map", *path, read.error());
      continue;
    }
    out.push_back({cell.first, cell.second,
                   Library{stem, std::nullopt, std::make_shared<Models>(std::move(chunk.library)), false, true}});
  }
  return out;
}

// Points inside the box or on its edge are at 0. For x >> 4 = 12000 and cell 0, the x part is
// 12000 - 10240 = 1760; with no z part, the padded distance is 0.
std::int32_t padded_distance(std::int32_t x, std::int32_t z, std::int32_t cell_x, std::int32_t cell_z, bool padded) {
  const auto axis = [](std::int32_t p, std::int32_t cell) {
    const std::int32_t low = maths::mul(CELL, cell);
    const std::int32_t high = maths::add(low, CELL);
    if (p < low) return maths::sub(low, p);
    if (p > high) return maths::sub(p, high);
    return 0;
  };
  const std::int32_t d = maths::flat_length(axis(x >> 4, cell_x), axis(z >> 4, cell_z));
  return padded ? std::max(d - 4096, 0) : d;
}

void choose_chunks(world::World& world, engine::loads::Loads& loads) {
  const maths::Sines sine = world.data->tables.sine;
  const auto& corve = world.corve;
  const Chunks& c = world.map.chunks;
  // The look point runs ahead with speed, up to 0x5800 (22528) world units at speed 16015. Speed
  // 8000 gives 180224000 / 16015 = 11253, and a negative product gives no lead at all.
  const std::int32_t product = maths::mul(corve.speed, 0x5800);
  const std::int32_t reach = product < 0 ? 0 : std::min(product / 16015, 0x5800);
  std::int32_t look_x = maths::add(corve.x, (maths::sin(sine, corve.move_heading) * reach) >> 12);
  std::int32_t look_z = maths::add(corve.z, (maths::cos(sine, corve.move_heading) * reach) >> 12);
  // In the first kind's one stretch the chunks ahead are taken from its edge.
  if (c.map == 0u && corve.x >= -0x28000 && corve.x <= 0x28000 && corve.z >= 0xC8000 && corve.z <= 0xF0000) {
    look_z = 0xC8000;
  }
  // Flag 4 also turns nine_cells off in set_map, so clamping happens only when a single cell is
  // held.
  const bool clamp = (c.flags & 4) != 0 && (c.flags & 3) != 0;
  std::int32_t view_x, view_z;
  const auto& view = world.view;
  if (view.in_force) {
    const maths::Angles a = maths::matrix::to_angles_yxz(view.matrix);
    const std::int32_t pitch = a[0], yaw = a[1];
    // The cosine of the pitch shortens the reach, so a camera looking steeply down puts the view
    // point close to the eye. With cosine and sine both 4096, the offset is 36864, cut to 0x6000
    // (24576).
    const std::int32_t r = clamp ? 0 : 9 * maths::cos(sine, pitch);
    const std::int32_t fx = std::clamp((r * maths::sin(sine, yaw)) >> 12, -0x6000, 0x6000);
    const std::int32_t fz = std::clamp((r * maths::cos(sine, yaw)) >> 12, -0x6000, 0x6000);
    view_x = maths::add(maths::mul(16, view.eye[0]), fx);
    view_z = maths::add(maths::mul(16, view.eye[2]), fz);
    // A view point more than 0x10000 world units (4096 grid units) from the player is dropped for
    // one near the player, in the direction the camera faces.
    if (maths::flat_length(maths::sub(view_x, corve.x), maths::sub(view_z, corve.z)) > 0x10000) {
      view_x = maths::add(corve.x, 14 * maths::sin(sine, yaw));
      view_z = maths::add(corve.z, 14 * maths::cos(sine, yaw));
    }
  } else {
    view_x = maths::add(corve.x, maths::sin(sine, corve.angles[1]));
    view_z = maths::add(corve.z, maths::cos(sine, corve.angles[1]));
  }
  if (clamp) {
    // Pins p to the stretch of 10240 world units that holds the player's coordinate. For own =
    // 25000, lo is 20480 and p = 40000 becomes 30719. A cell is 16 such stretches wide, so the
    // result always lies in the player's own cell. The 64-bit step keeps 10239 - own from
    // overflowing for very negative values.
    const auto into = [](std::int32_t p, std::int32_t own) {
      const std::int32_t lo = static_cast<std::int32_t>(
          (own >= 0 ? own / 10240 : -((10239 - static_cast<std::int64_t>(own)) / 10240)) * 10240);
      if (p <= lo) return lo + 1;
      if (p > lo + 10239) return lo + 10239;
      return p;
    };
    look_x = into(look_x, corve.x);
    view_x = into(view_x, corve.x);
    look_z = into(look_z, corve.z);
    view_z = into(view_z, corve.z);
  }
  keep_loaded(world, loads, look_x, look_z, view_x, view_z);
}

void keep_loaded(world::World& world, engine::loads::Loads& loads, std::int32_t look_x, std::int32_t look_z,
                 std::int32_t view_x, std::int32_t view_z) {
  Chunks& c = world.map.chunks;
  const data::GameData& data = *world.data;
  const files::Queue& queue = world.files;
  // Before a map kind is set there is no grid, and nothing is asked.
  if (!c.map) return;

  // 1. The global library.
  if (c.global_asked.unasked()) {
    std::string name;
    if (const data::FileEntry* f = file_at(data, c.global_file)) name = f->folder + "-" + f->name;
    c.global_asked = ask<Models>(world, loads, "models/" + name);
  }
  // 2. The view point.
  c.view_x = view_x;
  c.view_z = view_z;
  c.view_cell_x = cell_of(view_x);
  c.view_cell_z = cell_of(view_z);
  // 3. The slots' distances, marks and ages.
  for (Active& s : c.slots) {
    if (s.asked.unasked()) {
      s.near_look = s.near_view = FAR;
    } else {
      s.near_look = padded_distance(look_x, look_z, s.cell_x, s.cell_z, c.nine_cells);
      s.near_view = padded_distance(view_x, view_z, s.cell_x, s.cell_z, c.nine_cells);
    }
    const bool finished = s.asked.finished(queue);
    s.marked = (s.content && !s.asked.unasked() && finished) ? marked_count(s.content->library) : 0;
    const bool near = s.near_look < 1 || s.near_view < 1;
    // Distances are whole numbers, so below 1 means 0: the point lies within the cell or, with
    // nine cells, its padding. The age drives choose_slot when one cell is held.
    s.age = near ? 0 : s.age + 1;
    if (!s.asked.unasked() && finished && s.content) s.content->library.shown = near;
  }
  // 4. Asking the chunks around the look point.
  const std::int32_t look_cx = cell_of(look_x), look_cz = cell_of(look_z);
  const int span = c.nine_cells ? 1 : 0;
  for (int dz = -span; dz <= span; ++dz) {
    for (int dx = -span; dx <= span; ++dx) {
      const std::int32_t cx = look_cx + dx, cz = look_cz + dz;
      auto entry = c.grid.find({cx, cz});
      if (entry == c.grid.end() || entry->second == -1) continue;
      // Of the nine cells, only those at padded distance 0 are asked. The padding of 4096 is less
      // than half a cell, so along each axis at most one neighbour qualifies, and no more than
      // four cells in all.
      if (c.slots.empty() || padded_distance(look_x, look_z, cx, cz, c.nine_cells) != 0) continue;
      if (std::any_of(c.slots.begin(), c.slots.end(),
                      [&](const Active& s) { return !s.asked.unasked() && s.cell_x == cx && s.cell_z == cz; })) {
        continue;
      }
      const auto chosen = choose_slot(c);
      // With no slot to give up, the cell is passed over and tried again on the next pass.
      if (!chosen) continue;
      Active& s = c.slots[*chosen];
      s.content.reset();
      s.cell_x = cx;
      s.cell_z = cz;
      s.file = entry->second;
      s.asked = ask<Chunk>(world, loads, "chunks/" + stem_of(data, s.file));
      // The distances are set now, not on the next pass, so that choose_slot sees 0 here and does
      // not hand this slot to another cell of the same loop.
      s.near_look = padded_distance(look_x, look_z, cx, cz, c.nine_cells);
      s.near_view = padded_distance(view_x, view_z, cx, cz, c.nine_cells);
    }
  }
  // 5, 6. The global and the items' libraries.
  {
    // The global library is taken before the chunks because take_chunk looks up global model names
    // in it, and does so only once per chunk.
    std::string name;
    if (c.global_asked.waiting()) {
      if (const data::FileEntry* f = file_at(data, c.global_file)) name = f->folder + "-" + f->name;
    }
    take_library(c.global, c.global_asked, queue, loads, "the global model library", name);
  }
  take_library(world.map.items, world.map.items_asked, queue, loads, "the items' model library", world.map.items_name);
  // 7. The chunks that have come.
  for (Active& s : c.slots) {
    if (!s.asked.unasked() && s.asked.finished(queue) && !s.content) take_chunk(world, loads, s);
  }
  // 8 to 11. The pictures; 12. the glow.
  pictures_step(world, loads);
  glow_step(world, loads);
}

bool chunks_loaded(world::World& world, engine::loads::Loads& loads) {
  world.demo.ready_tested = true;
  // The queue must be empty before the pass, but the pass itself may ask for new chunks. Those
  // slots are near and not yet usable, so the loop below then answers false.
  if (!world.files.empty()) return false;
  choose_chunks(world, loads);
  const Chunks& c = world.map.chunks;
  const files::Queue& queue = world.files;
  if (!c.global_asked.unasked()) {
    if ((c.global_asked.waiting() && !c.global_asked.finished(queue)) || !c.global || !c.global->shown ||
        !c.global->pictures_ready) {
      return false;
    }
  }
  for (const Active& s : c.slots) {
    if (s.asked.unasked() || usable(s, queue)) continue;
    // An unfinished chunk near neither point does not hold up the wait.
    if (s.near_look < 1 || s.near_view < 1) return false;
  }
  return true;
}

std::vector<ShownChunk> shown_chunks(const Chunks& chunks, const files::Queue& queue) {
  std::vector<ShownChunk> out;
  for (std::size_t i = 0; i < chunks.slots.size(); ++i) {
    const Active& s = chunks.slots[i];
    if (!usable(s, queue)) continue;
    if (!chunks.nine_cells && !(s.cell_x == chunks.view_cell_x && s.cell_z == chunks.view_cell_z)) continue;
    // The view point relative to the cell's corner picks one of 5 by 5 squares of 2048 grid units.
    // For u = 5000 and v = 9000, column is 2, row is 4 and k is 22. Points outside the cell are
    // clamped to its border squares.
    const std::int32_t u = maths::sub(chunks.view_x >> 4, maths::mul(CELL, s.cell_x));
    const std::int32_t v = maths::sub(chunks.view_z >> 4, maths::mul(CELL, s.cell_z));
    const std::int32_t column = u < 0 ? 0 : std::min(u / 2048, 4);
    const std::int32_t row = v < 0 ? 0 : std::min(v / 2048, 4);
    const auto k = static_cast<std::size_t>(5 * row + column);
    const auto& chunk = s.content->chunk;
    if (k >= chunk.cells.size()) continue;
    ShownChunk item{{}, i};
    const auto u16 = static_cast<std::int16_t>(u), v16 = static_cast<std::int16_t>(v);
    for (std::uint32_t g : chunk.cells[k].groups) {
      if (g >= chunk.groups.size()) continue;
      const auto& areas = chunk.groups[g].areas;
      // Both bounds are strict, so a point exactly on an area's edge is outside it. One matching
      // area is enough for the group.
      if (std::any_of(areas.begin(), areas.end(), [&](const records::chunks::Area& a) {
            return a.min_x < u16 && u16 < a.max_x && a.min_z < v16 && v16 < a.max_z;
          })) {
        item.groups.push_back(static_cast<std::uint16_t>(g));
      }
    }
    // The chunk is listed even when no group matched, so groups can be empty.
    out.push_back(std::move(item));
  }
  return out;
}

bool needs_chunk(const Chunks& chunks, const files::Queue& queue, const Active& s) {
  if (s.asked.unasked() || usable(s, queue)) return false;
  // Being near either point is enough here, but the last line also demands that the cell be within
  // 1152 grid units of the view point, without padding. A chunk near only the look point therefore
  // need not be waited for.
  if (s.near_look > 0 && s.near_view > 0) return false;
  if (!chunks.nine_cells && !(s.cell_x == chunks.view_cell_x && s.cell_z == chunks.view_cell_z)) return false;
  return padded_distance(chunks.view_x, chunks.view_z, s.cell_x, s.cell_z, false) <= 1152;
}

}  // namespace game::map::chunks
