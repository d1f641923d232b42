/*
 * Turns the chunk list into rooms and bakes each into a cache file of its own. rooms() runs an
 * ordinary pass and then a marked pass for the roof, opening a baker for each pass that has rooms.
 * one_room waits for the meshes, has bake_room chart the faces, traces them against the room and
 * its near neighbours, reads the picture back and writes it. Files gather in a making folder that
 * is removed on the way out, and reach the data folder after the last room. A room that cannot be
 * baked is logged and passed over, while a stopped card or late records end the run.
 */
#include "app/src/grounding/rooms.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <system_error>

#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/named.hpp"
#include "engine/gpu/src/ground/fading.hpp"
#include "engine/gpu/src/ground/objects.hpp"
#include "engine/gpu/src/ground/room_file.hpp"
#include "engine/gpu/src/ground/rooms.hpp"
#include "game/src/records/chunks.hpp"

namespace quellmoor_vantorel::grounding {

namespace fs = std::filesystem;
namespace ground = gpu::ground;
using Clock = std::chrono::steady_clock;

namespace {

// Lower-case letters give -1 too, so a name ending in "00ff" is not taken for a room.
int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// How one room ended.
enum class Baked { Written, NotBaked };


}  // namespace

engine::Error given_up(std::string_view what, std::string_view why) {
  return engine::fail("grounding of {}: {}: the bake given up, made again at the next bake", what, why);
}

std::string records_late() {
  return fmt::format("its records not in after {} s", gpu::device::seconds_text(WAIT_MOST));
}

// The result is a view into `name`, so the caller's string must outlive it. A name ending in '/'
// gives an empty part.
std::string_view last_part(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

Making::~Making() {
  std::error_code ec;
  fs::remove_all(folder, ec);
}

std::vector<Room> room_entries(std::vector<std::string> names) {
  // unique drops equal names only where they stand side by side, so the sort must come first.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::vector<Room> out;
  for (const std::string& n : names) {
    if (n.size() < 4) continue;
    const std::size_t at = n.size() - 4;
    // A byte of the form 10xxxxxx lies inside a UTF-8 character, and cutting the prefix here would
    // split it.
    if ((static_cast<unsigned char>(n[at]) & 0xC0) == 0x80) continue;
    int d[4];
    bool ok = true;
    for (int k = 0; k < 4; ++k) ok = ok && (d[k] = hex(n[at + k])) >= 0;
    if (!ok) continue;
    // The digits are two signed bytes, x then z: "ERFD00" gives prefix "ER", x = 0xFD = 253, which
    // wraps to -3, and z = 0.
    out.push_back({n, n.substr(0, at), static_cast<std::int8_t>(static_cast<std::uint8_t>(d[0] * 16 + d[1])),
                   static_cast<std::int8_t>(static_cast<std::uint8_t>(d[2] * 16 + d[3]))});
  }
  return out;
}

bool fading(std::string_view chunk) {
  const std::string_view last = last_part(chunk);
  for (const std::string_view n : {"ERFD00", "ERFD00.11", "ERFD00.12", "ERFD00.13", "ERFD00.14"})
    if (last == n) return true;
  return false;
}

// Diagonal cells count, so a room has at most eight neighbours. Cells do not wrap round: 127 and
// -128 are 255 apart.
bool neighbours(const Room& a, const Room& b) {
  return a.prefix == b.prefix && a.chunk != b.chunk && std::abs(int{a.x} - int{b.x}) <= 1 &&
         std::abs(int{a.z} - int{b.z}) <= 1;
}

bool near(const std::array<ground::Point, 2>& a, const std::array<ground::Point, 2>& b) {
  // Element 0 is the box's low corner and 1 its high one. With a ending at 40, b starting at 43 is
  // near (39 <= 40) and at 45 is not (41 > 40). The negated test also makes a NaN bound count as
  // not near.
  for (int k = 0; k < 3; ++k)
    if (!(a[0][k] - 4 <= b[1][k] && b[0][k] - 4 <= a[1][k])) return false;
  return true;
}

ground::Transform room_transform(const Room& room) {
  return {1, 0, 0, 0, 1, 0, 0, 0, 1, static_cast<float>(room.x) * 40.0f, 0, static_cast<float>(room.z) * 40.0f};
}

namespace {

struct Charted {
  ground::Key key;
  std::uint32_t width = 0, height = 0;
  // x0 and y0 are the corner of the chart's one-texel border, while w and h leave the border out,
  // so a chart covers w + 2 by h + 2 texels.
  std::vector<std::array<std::uint32_t, 4>> places;  // per chart: x0, y0, w, h
  // Indexed by the mesh's corner slot and measured in texels of the picture, not in fractions of
  // it.
  std::vector<std::array<float, 2>> positions;       // per card corner
};

// Charts the room's faces on a fresh ground, coarser each try until every
// chart lands on the first layer; none when even 6 cm texels do not fit.
std::optional<Charted> bake_room(ground::Baker& baker, const ground::Key& key, const ground::Transform& tf,
                                 const ground::Shapes& shapes, std::vector<float> sizes) {
  ground::Ground& g = baker.ground;
  const auto& faces = shapes.faces;
  // Each turn is one whole try at the current sizes. It ends with every chart on layer 0, or with
  // none once coarser() has no larger size to give.
  for (;;) {
    g.fresh();
    std::vector<std::array<std::uint32_t, 2>> insides(faces.size());
    for (std::size_t j = 0; j < faces.size(); ++j) insides[j] = ground::rooms::inside_of(faces[j], sizes[j]);
    const auto order = ground::rooms::chart(insides);
    // A chart without a place keeps layer 8. As that is not 0, it fails the first-layer test below
    // just as a chart on a later layer does.
    std::vector<std::array<std::uint32_t, 3>> at(faces.size(), {0, 0, 8});
    for (const auto& row : ground::rooms::rows_of(insides, order, ground::ATLAS_SIDE)) {
      const auto place = g.place_chart(baker.gpu.device, baker.gpu.queue, row.width, row.height, {ground::Owner::Bake{}});
      // A row is placed as one piece, so its charts share y and layer and differ by their offset
      // in x.
      for (const auto& [j, offset] : row.charts)
        at[j] = place ? std::array<std::uint32_t, 3>{(*place)[0] + offset, (*place)[1], (*place)[2]}
                      : std::array<std::uint32_t, 3>{0, 0, 8};
    }
    Charted c;
    c.key = key;
    ground::Baked baked;
    std::vector<std::array<float, 4>> records(shapes.corners, {0, 0, 0, 0});
    bool first_layer = true;
    for (std::size_t j = 0; j < faces.size(); ++j) {
      ground::Face world = faces[j];
      world.a = ground::carried(tf, world.a), world.b = ground::carried(tf, world.b);
      world.c = ground::carried(tf, world.c), world.d = ground::carried(tf, world.d);
      const auto [w, h] = insides[j];
      const auto [x0, y0, layer] = at[j];
      first_layer = first_layer && layer == 0;
      baked.charts.push_back(ground::chart_of(world, x0, y0, w, h, layer, false, true));
      ground::add_jobs(baked, static_cast<std::uint32_t>(j), w, h);
      c.places.push_back({x0, y0, w, h});
      // Where each corner sits within the chart, in the order of corner_slots. A triangle uses the
      // first three, and a quad's fourth is the far corner.
      const float st[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
      for (int k = 0; k < (faces[j].quad ? 4 : 3); ++k) {
        const std::uint32_t slot = faces[j].corner_slots[k];
        if (slot >= records.size()) continue;
        // The 1 steps over the border. With x0 = 10 and w = 20 the corners fall at texels 11 and
        // 31, then are divided by the atlas side to give fractions.
        records[slot] = {(static_cast<float>(x0) + 1 + st[k][0] * static_cast<float>(w)) / ground::ATLAS_SIDE,
                         (static_cast<float>(y0) + 1 + st[k][1] * static_cast<float>(h)) / ground::ATLAS_SIDE,
                         static_cast<float>(layer), 0};
      }
    }
    if (!first_layer) {
      if (!ground::rooms::coarser(sizes)) return std::nullopt;
      continue;
    }
    // Reached by the try that fits, so a failed try leaves no corner records and no bake under
    // this key.
    g.put_places(baker.gpu.device, baker.gpu.queue, g.blocks.take(static_cast<std::uint32_t>(records.size())), records);
    g.bakes[key] = std::move(baked);
    for (const auto& p : c.places) {
      // The 2 counts the border on both sides: x0 = 10 and w = 20 need a width of 32.
      c.width = std::max(c.width, p[0] + p[2] + 2);
      c.height = std::max(c.height, p[1] + p[3] + 2);
    }
    // A mesh without faces would give a picture of no size, so each side is at least 1.
    c.width = std::max(c.width, 1u), c.height = std::max(c.height, 1u);
    for (const auto& r : records) c.positions.push_back({r[0] * ground::ATLAS_SIDE, r[1] * ground::ATLAS_SIDE});
    return c;
  }
}

// Bakes one room into the making folder; an error ends the whole bake.
engine::Result<Baked> one_room(ground::Baker& baker, const Room& room, const std::vector<Room>& around,
                               const std::vector<ground::FadeMark>& marks, const fs::path& making) {
  auto& store = baker.store;
  const std::string mesh_name = "meshes/" + room.chunk;
  // The room's own mesh and its neighbours' are all asked for before the wait, so a single time
  // limit covers them together.
  const auto own = store.mesh_id(mesh_name, true);
  std::vector<gpu::resources::MeshId> others;
  for (const Room& n : around) others.push_back(store.mesh_id("meshes/" + n.chunk, true));
  using State = gpu::resources::Slot<gpu::resources::GpuMesh>::State;
  const auto asked = Clock::now();
  std::shared_ptr<const ground::Shapes> shapes;
  for (;;) {
    const bool settled = store.wait(WAIT_STEP);
    // A neighbour need only have stopped waiting: one that is missing is left out later, while the
    // room's own mesh missing ends this room at once.
    const bool in = store.meshes[own].state != State::Waiting &&
                    std::all_of(others.begin(), others.end(), [&](auto id) { return store.meshes[id].state != State::Waiting; });
    if (store.meshes[own].state == State::Missing) return Baked::NotBaked;
    if (settled && in) {
      shapes = baker.ground.shapes_of(own, store);
      if (shapes) break;
      if (baker.ground.shapes.count(own)) return Baked::NotBaked;  // known to have none
    }
    // Tested after the look, so records that arrive during the last step are still used.
    if (Clock::now() - asked > WAIT_MOST)
      return given_up(room.chunk, records_late());
  }
  const ground::Transform tf = room_transform(room);
  const auto [key, sizes] = baker.ground.room_texels(own, tf, shapes->faces);
  // The sizes go in by value, so the coarser tries do not change the ones room_texels gave.
  const auto charted = bake_room(baker, key, tf, *shapes, *sizes);
  if (!charted) return Baked::NotBaked;
  // The marks go into the bake that bake_room stored under `key`, so this has to follow it.
  if (!marks.empty()) {
    const auto record = store.mesh_record(own);
    ground::mark_fading(&baker.ground.bakes[key], record ? &*record : nullptr, shapes->faces, marks);
  }
  // The room's own triangles come first and near neighbours' are added. Neighbours can darken this
  // room but get no charts here, as their own turn bakes them.
  std::vector<ground::Placed> placed = shapes->placed(tf, 1);
  const auto room_box = ground::world_box(tf, shapes->bounds);
  for (std::size_t k = 0; k < around.size(); ++k) {
    const auto theirs = baker.ground.shapes_of(others[k], store);
    if (!theirs) continue;
    const ground::Transform ntf = room_transform(around[k]);
    if (!near(room_box, ground::world_box(ntf, theirs->bounds))) continue;
    for (ground::Placed& p : theirs->placed(ntf, 1)) placed.push_back(p);
  }
  // `triangles` and `sides` run in step: the same index means the same placed triangle.
  std::vector<ground::Triangle> triangles;
  std::vector<float> sides;
  triangles.reserve(placed.size()), sides.reserve(placed.size());
  for (const ground::Placed& p : placed) triangles.push_back(p.corners), sides.push_back(p.side);
  const ground::Tree tree = ground::Tree::of_sided(triangles, sides);
  // The card that stopped stops the bake: nothing it did since is trusted.
  if (auto traced = baker.ground.trace(baker.gpu.device, baker.gpu.queue, baker.card, key, tree, 0); !traced)
    return given_up(room.chunk, traced.error());
  const auto back = ground::Ground::read_back(baker.gpu.device, baker.gpu.queue, baker.card,
                                              baker.ground.atlas.texture, 0, charted->width, charted->height);
  if (!back) return given_up(room.chunk, back.error());
  // Widened before multiplying, so the product cannot overflow 32 bits.
  const std::uint64_t count = std::uint64_t{charted->width} * charted->height;
  std::vector<std::array<std::uint8_t, 2>> texels(count);
  for (std::uint64_t i = 0; i < count; ++i) texels[i] = {(*back)[i * 4], (*back)[i * 4 + 1]};
  // Each chart is copied out with its border, spread on its own and copied back, so no value
  // crosses into the chart beside it.
  for (const auto& [x0, y0, w, h] : charted->places) {
    const std::uint32_t bw = w + 2, bh = h + 2;
    std::vector<std::array<std::uint8_t, 2>> block(std::uint64_t{bw} * bh);
    std::vector<bool> closed(block.size());
    for (std::uint32_t y = 0; y < bh; ++y)
      for (std::uint32_t x = 0; x < bw; ++x) {
        const std::uint64_t i = std::uint64_t{y0 + y} * charted->width + x0 + x;
        block[std::uint64_t{y} * bw + x] = texels[i];
        // The picture's third channel tells closed texels. It is used here and not written to the
        // file, which keeps the first two.
        closed[std::uint64_t{y} * bw + x] = (*back)[i * 4 + 2] >= 128;
      }
    ground::objects::seen_spread(block, closed, bw);
    for (std::uint32_t y = 0; y < bh; ++y)
      for (std::uint32_t x = 0; x < bw; ++x)
        texels[std::uint64_t{y0 + y} * charted->width + x0 + x] = block[std::uint64_t{y} * bw + x];
  }
  ground::RoomGround file;
  file.width = charted->width, file.height = charted->height;
  file.texels.reserve(count * 2);
  for (const auto& t : texels) file.texels.insert(file.texels.end(), t.begin(), t.end());
  file.positions = charted->positions;
  // The name comes from the mesh alone, so baking the same room in a later pass writes to the same
  // file.
  if (auto written = ground::write_room(ground::room_file(making, mesh_name), file); !written)
    return engine::fail("{}: {}", room.chunk, written.error());
  return Baked::Written;
}

}  // namespace

engine::Result<ground::Baker> baker_for(const fs::path& data, const MakeBaker& make) {
  return make ? make(data) : ground::Baker::make(data);
}

engine::Status rooms(const fs::path& data, bool only_roof, const Told& progress, const MakeBaker& make) {
  auto list = engine::named::read_record<game::records::chunks::Chunks>(data, "chunks/chunks");
  if (!list) return engine::fail("the chunks' list: {}", list.error());
  std::vector<std::string> names;
  for (const auto& c : list->chunks) names.push_back(c.name);
  const std::vector<Room> all = room_entries(std::move(names));
  std::vector<Room> ordinary, roof;
  if (!only_roof) ordinary = all;
  for (const Room& r : all)
    if (fading(r.chunk)) roof.push_back(r);
  // A full run bakes the roof's rooms twice: 100 rooms with 5 fading make a total of 105.
  const std::uint64_t total = ordinary.size() + roof.size();

  const fs::path making_folder = data / ("grounding.making-" + std::to_string(::getpid()));
  // Stands before the folder is made, so every return below removes it, a failed create included.
  const Making making(making_folder);
  std::error_code ec;
  fs::remove_all(making_folder, ec);
  ec.clear();
  fs::create_directories(making_folder / "grounding", ec);
  if (ec) return engine::fail("{}: {}", making_folder.string(), ec.message());
  engine::log::line("app", "tracing the rooms' grounding once ({} rooms, the bus's roof's step last)", total);
  const auto started = Clock::now();
  std::uint64_t done = 0, written = 0, written_roof = 0;
  // The order matters: both passes write a roof room to the same file, so the marked bake must
  // come last to be the one that stays.
  const struct {
    const std::vector<Room>* rooms;
    bool marked;
  } passes[2] = {{&ordinary, false}, {&roof, true}};
  for (const auto& pass : passes) {
    if (pass.rooms->empty()) continue;
    // Each pass gets a baker of its own, so the marked pass does not start with the ordinary
    // pass's bakes.
    auto baker = baker_for(data, make);
    if (!baker) return engine::fail("{}", baker.error());
    for (const Room& room : *pass.rooms) {
      if (auto go = progress(1, done, total); !go) return go;
      std::vector<Room> around;
      // Looks through `all`, not the pass's rooms, so a roof-only run still traces against
      // neighbours outside the roof's list.
      for (const Room& other : all)
        if (neighbours(room, other)) around.push_back(other);
      const auto marks = pass.marked ? ground::fade_marks(room.chunk) : std::vector<ground::FadeMark>{};
      ++done;
      auto result = one_room(*baker, room, around, marks, making_folder);
      if (!result) return engine::fail("{}", result.error());
      if (*result == Baked::Written) {
        ++written;
        if (pass.marked) ++written_roof;
      } else {
        engine::log::line("app", "grounding of {}: not baked (its records, or its charts past one picture)", room.chunk);
      }
    }
  }
  // The last point where the caller can stop the run with the data folder's grounding untouched.
  if (auto go = progress(1, total, total); !go) return go;
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  // A roof-only run holds just the roof's rooms, so its files go through move_in and it returns
  // before the full bake's stamps.
  if (only_roof) {
    auto moved = move_in(making_folder / "grounding", data / "grounding");
    if (!moved) return engine::fail("{}", moved.error());
    engine::log::line("app", "the bus's roof in the rooms' grounding: {} of {} rooms baked again in {:.1f} s",
                      written_roof, roof.size(), seconds);
    return {};
  }
  // The stamps are written in the making folder once every room has had its turn, so a run that
  // ended early puts no stamp in place.
  if (auto s = engine::files::write_replacing(making_folder / ROOMS_FOLDER / BAKED_STAMP, ROOMS_RECIPE); !s)
    return engine::fail("the grounding's stamp: {}", s.error());
  if (auto s = engine::files::write_replacing(making_folder / ROOMS_FOLDER / ROOF_STAMP, BUS_ROOF); !s)
    return engine::fail("the bus's roof's stamp: {}", s.error());
  if (auto put = put_in_place(data, ROOMS_FOLDER, making_folder); !put) return put;
  engine::log::line("app", "the rooms' grounding traced: {} bakes of {} ({} rooms, then the bus's roof's step) in {:.0f} s",
                    written, total, all.size(), seconds);
  return {};
}

}  // namespace quellmoor_vantorel::grounding
