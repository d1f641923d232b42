/*
 * Traces the grounding of the still objects in two phases and puts the result in the data folder.
 * The listing gives the placements, and each is matched to the rooms around it. The first phase
 * goes through the placements to gather, in one shared table, the finest texel asked of each room
 * face; the second bakes each placement against that finished table, so the phases can't be
 * merged. Files are written to a folder of this process's own and reach the real one only at the
 * end, either as a whole swap with both stamps or, for the roof step, file by file.
 */
#include "app/src/grounding/objects.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include "app/src/grounding/rooms.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/named.hpp"
#include "engine/gpu/src/ground.hpp"
#include "engine/gpu/src/ground/placement_file.hpp"
#include "game/src/data.hpp"
#include "game/src/frame/units.hpp"
#include "game/src/map/placements.hpp"
#include "game/src/maps/places.hpp"
#include "game/src/records/chunks.hpp"

namespace quellmoor_vantorel::grounding {

namespace fs = std::filesystem;
namespace ground = gpu::ground;
using Clock = std::chrono::steady_clock;

namespace {

// Rounds down where plain division rounds towards zero, for a positive `d`. With 10240, -1 gives 0
// with a remainder and so -1, while -10240 divides evenly and stays -1. Without this the cells on
// both sides of zero would both be 0.
std::int64_t floor_div(std::int32_t v, std::int64_t d) {
  const std::int64_t q = v / d;
  return (v % d != 0 && v < 0) ? q - 1 : q;
}

// The rooms a placement may touch: its map's, within one cell.
std::vector<Room> touched(const Placement& p, const std::vector<Room>& rooms) {
  // A cell is 10240 wide. A placement at 25000 is in cell 2 and takes rooms 1 to 3 on that axis,
  // so up to nine cells in all. Height plays no part.
  const std::int64_t cx = floor_div(p.move[0], 10240), cz = floor_div(p.move[2], 10240);
  std::vector<Room> out;
  for (const Room& r : rooms)
    if (r.prefix == p.prefix && std::abs(r.x - cx) <= 1 && std::abs(r.z - cz) <= 1) out.push_back(r);
  return out;
}

// Twelve numbers: the nine of the turn first, then the three of the move. scene_transform splits
// them at the same place.
ground::Transform gpu_transform(const Placement& p) {
  ground::Transform t{};
  // As the hand-over places the objects, so that both agree exactly.
  for (int k = 0; k < 9; ++k) t[k] = game::frame::units::factor(p.turn[k]);
  for (int k = 0; k < 3; ++k) t[9 + k] = game::frame::units::grid_size(p.move[k]);
  return t;
}

engine::scene::Transform scene_transform(const ground::Transform& t) {
  engine::scene::Transform s;
  std::copy(t.begin(), t.begin() + 9, s.turn.begin());
  std::copy(t.begin() + 9, t.end(), s.move.begin());
  return s;
}

using State = gpu::resources::Slot<gpu::resources::GpuMesh>::State;

// `rooms` runs parallel to the room list given to ask, so the same index serves both. `at` starts
// the one time limit that all later waits for this placement share.
struct Asked {
  gpu::resources::MeshId model = 0;
  std::vector<gpu::resources::MeshId> rooms;
  Clock::time_point at;
};

// Everything is asked for before anyone waits, so the meshes can load together and not one after
// another.
Asked ask(ground::Baker& baker, const Placement& p, const std::vector<Room>& rooms) {
  Asked a{baker.store.mesh_id(p.mesh, true), {}, Clock::now()};
  for (const Room& r : rooms) a.rooms.push_back(baker.store.mesh_id("meshes/" + r.chunk, true));
  return a;
}

// Waits until the model's and the rooms' meshes are in or failed and
// nothing is outstanding; false when the model failed or the time ran out.
bool settle(ground::Baker& baker, const Asked& a) {
  auto& store = baker.store;
  for (;;) {
    const bool settled = store.wait(WAIT_STEP);
    // Without its model a placement can't be baked, so waiting ends at once. A room only has to
    // stop waiting: a missing one counts as settled here, and the callers skip it.
    if (store.meshes[a.model].state == State::Missing) return false;
    const bool in = store.meshes[a.model].state == State::Ready &&
                    std::all_of(a.rooms.begin(), a.rooms.end(), [&](auto id) { return store.meshes[id].state != State::Waiting; });
    if (settled && in) return true;
    if (Clock::now() - a.at > WAIT_MOST) return false;
  }
}

// The same limit as in settle, for the callers' own loops, which go on waiting for shapes after
// the meshes are in.
bool overdue(const Asked& a) { return Clock::now() - a.at > WAIT_MOST; }

// First phase for one placement: the finest texel each room face before it asks for.
void finest_of(ground::Baker& baker, const Placement& p, const std::vector<Room>& rooms, ground::objects::Finest& finest) {
  const Asked a = ask(baker, p, rooms);
  // A placement that fails here just adds nothing to the table. Whether that is logged or stops
  // the bake is left to bake_one.
  if (!settle(baker, a)) return;
  std::shared_ptr<const ground::Shapes> shapes;
  while (!(shapes = baker.ground.shapes_of(a.model, baker.store))) {
    // No shapes can mean two things: an entry without any, which is final, or no entry yet, which
    // is worth another wait until the limit.
    if (baker.ground.shapes.count(a.model) || overdue(a)) return;
    baker.store.wait(WAIT_STEP);
  }
  const ground::Transform tf = gpu_transform(p);
  const auto box = ground::world_box(tf, shapes->bounds);
  const float texel = ground::objects::object_texel(shapes->bounds);
  std::vector<ground::Triangle> triangles;
  std::vector<ground::Point> points;
  for (const auto& placed : shapes->placed(tf, 1)) {
    triangles.push_back(placed.corners);
    points.insert(points.end(), placed.corners.begin(), placed.corners.end());
  }
  for (std::size_t r = 0; r < rooms.size(); ++r) {
    if (baker.store.meshes[a.rooms[r]].state != State::Ready) continue;
    const auto theirs = baker.ground.shapes_of(a.rooms[r], baker.store);
    if (!theirs) continue;
    const ground::Transform rt = room_transform(rooms[r]);
    const auto room_box = ground::world_box(rt, theirs->bounds);
    // The boxes must come within 1.5 of each other on all three axes. An object starting at 10.0
    // reaches down to 8.5, so a room ending at 8.6 is close and one ending at 8.4 is not.
    bool close = true;
    for (int k = 0; k < 3; ++k)
      close = close && box[0][k] - 1.5f <= room_box[1][k] && room_box[0][k] - 1.5f <= box[1][k];
    if (!close) continue;
    const auto own = baker.ground.room_texels(a.rooms[r], rt, theirs->faces).second;
    const std::string name = "meshes/" + rooms[r].chunk;
    for (const std::uint32_t j : ground::objects::faces_before(theirs->faces, rt, box, points)) {
      float edge = ground::objects::face_texel(texel, theirs->faces[j], rt, triangles);
      // The room's own texels may be absent or fewer than its faces, hence both checks before the
      // index is used.
      if (own && j < own->size()) edge = std::min(edge, (*own)[j]);
      // Keyed by room mesh and face, so all placements near a face share one entry. emplace leaves
      // an existing value alone, and the minimum is then taken: 0.02, 0.01 and 0.03 end as 0.01 in
      // whatever order they come.
      const auto [at, fresh] = finest.emplace(std::pair{name, j}, edge);
      if (!fresh) at->second = std::min(at->second, edge);
    }
  }
}

// Kept is a placement the roof step baked but found nothing fading in; NotBaked is logged and
// passed over. Neither stops the run, and only Written is counted.
enum class Baked { Written, Kept, NotBaked };

// Second phase for one placement: bakes it and writes its file.
engine::Result<Baked> bake_one(ground::Baker& baker, const Placement& p, const std::vector<Room>& rooms,
                               const ground::objects::Finest& finest, bool only_roof, const fs::path& making) {
  const ground::Transform tf = gpu_transform(p);
  const auto marks = ground::fade_marks(last_part(p.mesh));
  // Asked once, outside the loop, so another turn doesn't renew the time limit.
  const Asked a = ask(baker, p, rooms);
  for (;;) {
    const bool in = settle(baker, a);
    std::vector<ground::objects::Room> given;
    // Each one's shapes made, or known to be none: waiting longer changes nothing.
    const auto shaped = [&](gpu::resources::MeshId id) {
      return baker.ground.shapes_of(id, baker.store) != nullptr || baker.ground.shapes.count(id) > 0;
    };
    // True once the model and each room that loaded have their shapes settled, one way or the
    // other. Rooms that failed to load don't hold it back.
    bool all_shapes = in && shaped(a.model);
    for (std::size_t r = 0; r < rooms.size() && in; ++r) {
      if (baker.store.meshes[a.rooms[r]].state != State::Ready) continue;
      given.push_back({room_transform(rooms[r]), a.rooms[r], "meshes/" + rooms[r].chunk});
      all_shapes = all_shapes && shaped(a.rooms[r]);
    }
    std::optional<ground::objects::PlacementGround> got;
    if (in) {
      // Two kinds of no: an error ends the whole run, while an empty result only means this
      // placement has no ground yet and is sorted out below.
      auto baked = baker.ground.bake_placement(baker.gpu.device, baker.gpu.queue, baker.card, baker.store, a.model, tf,
                                               given, finest, marks);
      // The card that stopped stops the bake: nothing it did since is trusted.
      if (!baked) return given_up(fmt::format("{} in {}", p.mesh, p.place), baked.error());
      got = std::move(*baked);
    }
    if (!got) {
      // With all shapes settled, an empty result is final, as it is for a missing model. Otherwise
      // something is still loading: the loop turns again, or the run gives up once the limit has
      // passed. Skipping the placement then would let the folder be stamped without it.
      if (all_shapes || baker.store.meshes[a.model].state == State::Missing) {
        engine::log::line("app", "grounding of {} in {}: not baked (its records, or its charts past the atlas)", p.mesh,
                          p.place);
        return Baked::NotBaked;
      }
      // Records still on their way when the bound came: not the placement's fault.
      if (!in || overdue(a)) return given_up(fmt::format("{} in {}", p.mesh, p.place), records_late());
      continue;
    }
    // Writing nothing keeps the earlier file, since move_in replaces only the names it brings.
    if (only_roof) {
      const bool fades = std::any_of(baker.ground.bakes.begin(), baker.ground.bakes.end(), [](const auto& entry) {
        return std::any_of(entry.second.charts.begin(), entry.second.charts.end(), [](const auto& c) { return c[25] > 0.5f; });
      });
      if (!fades) return Baked::Kept;
    }
    // The name comes from the mesh and where it stands, so a placement baked again lands on its
    // earlier file.
    const fs::path path = ground::objects::placement_file(making, p.mesh, scene_transform(tf));
    if (auto s = ground::objects::write_placement(path, p.mesh, scene_transform(tf), *got); !s)
      return engine::fail("{}: {}", p.mesh, s.error());
    return Baked::Written;
  }
}

}  // namespace

engine::Result<Listing> listed(const fs::path& data) {
  // A table with places still unbuilt would list too little and stamp the bake as done for good.
  if (!game::maps::places::every_place_built()) return engine::fail("the still objects' listing: not every place is built yet");
  auto game_data = game::data::GameData::read(data);
  if (!game_data) return engine::fail("the still objects' listing: {}", game_data.error());
  auto shared = std::make_shared<const game::data::GameData>(std::move(*game_data));
  auto items = game::map::placements::items_library(*shared, data);
  const auto got = game::map::placements::list(shared, data, std::move(items));
  Listing out;
  // These two counts only feed the log line; they don't stop the bake.
  out.unheld_models = got.unheld.size();
  out.stopped_places = got.stopped.size();
  out.placements.reserve(got.placements.size());
  for (const auto& p : got.placements) {
    Placement placed{p.mesh, p.kind_tag, p.place, {}, {}};
    // The same split as in gpu_transform, here on the raw numbers. They are turned into the
    // engine's units only there, while touched needs them raw.
    std::copy_n(p.transform.begin(), 9, placed.turn.begin());
    std::copy_n(p.transform.begin() + 9, 3, placed.move.begin());
    out.placements.push_back(std::move(placed));
  }
  return out;
}

engine::Status objects_listed(const fs::path& data, bool only_roof, const Told& progress, const Lister& list,
                              const MakeBaker& make) {
  // Lets the caller stop before the listing, during which nothing is reported.
  if (auto go = progress(2, 0, 0); !go) return go;
  const auto started = Clock::now();
  auto listing = list(data);
  if (!listing) return engine::fail("{}", listing.error());
  engine::log::line("app",
                    "the still objects listed from the places' code: {} placements in {:.1f} s ({} models no library "
                    "holds, {} places whose code stopped on some ways)",
                    listing->placements.size(), std::chrono::duration<double>(Clock::now() - started).count(),
                    listing->unheld_models, listing->stopped_places);
  auto chunks = engine::named::read_record<game::records::chunks::Chunks>(data, "chunks/chunks");
  if (!chunks) return engine::fail("the chunks' list: {}", chunks.error());
  std::vector<std::string> names;
  for (const auto& c : chunks->chunks) names.push_back(c.name);
  const std::vector<Room> all = room_entries(std::move(names));

  const fs::path making_folder = data / ("grounding-objects.making-" + std::to_string(::getpid()));
  const Making making(making_folder);
  std::error_code ec;
  fs::remove_all(making_folder, ec);
  ec.clear();
  fs::create_directories(making_folder / "grounding-objects", ec);
  if (ec) return engine::fail("{}: {}", making_folder.string(), ec.message());

  // Which placements are baked and which only say how fine their rooms' faces are.
  const auto& placements = listing->placements;
  // Worked out once and indexed like the placements, as both lists below and both phases use it.
  std::vector<std::vector<Room>> rooms_of(placements.size());
  for (std::size_t k = 0; k < placements.size(); ++k) rooms_of[k] = touched(placements[k], all);
  std::vector<std::size_t> baked_list, touching_list;
  std::set<std::string> baked_rooms;
  for (std::size_t k = 0; k < placements.size(); ++k) {
    // A whole bake takes every placement. The roof step takes those whose own mesh fades or that
    // stand near a room that does.
    const bool take = !only_roof || fading(placements[k].mesh) ||
                      std::any_of(rooms_of[k].begin(), rooms_of[k].end(), [](const Room& r) { return fading(r.chunk); });
    if (!take) continue;
    baked_list.push_back(k);
    for (const Room& r : rooms_of[k]) baked_rooms.insert(r.chunk);
  }
  // Wider than the baked list in the roof step. If a fading object touches rooms A and B, another
  // one near B isn't baked, yet it still helps decide how fine B's faces are; without it the new
  // files would be traced with coarser faces than a whole bake uses.
  for (std::size_t k = 0; k < placements.size(); ++k)
    if (!only_roof || std::any_of(rooms_of[k].begin(), rooms_of[k].end(),
                                  [&](const Room& r) { return baked_rooms.count(r.chunk) > 0; }))
      touching_list.push_back(k);
  // Each phase counts one per placement: 100 in a whole bake make 200. The first phase reports 1
  // to 100 after each, the second 100 to 199 before each, and the last report is 200.
  const std::uint64_t total = touching_list.size() + baked_list.size();

  std::optional<ground::Baker> baker;
  // With nothing to do no card is opened. Both loops are then empty, so the unset baker is never
  // used.
  if (total > 0) {
    auto made = baker_for(data, make);
    if (!made) return engine::fail("{}", made.error());
    baker.emplace(std::move(*made));
  }
  ground::objects::Finest finest;
  std::uint64_t done = 0;
  for (const std::size_t k : touching_list) {
    finest_of(*baker, placements[k], rooms_of[k], finest);
    if (auto go = progress(2, ++done, total); !go) return go;
  }
  std::uint64_t written = 0;
  for (const std::size_t k : baked_list) {
    if (auto go = progress(2, done++, total); !go) return go;
    auto result = bake_one(*baker, placements[k], rooms_of[k], finest, only_roof, making_folder);
    if (!result) return engine::fail("{}", result.error());
    if (*result == Baked::Written) ++written;
  }
  // The last chance to stop before the data folder's own grounding is changed.
  if (auto go = progress(2, total, total); !go) return go;
  const auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - started).count(); };
  if (only_roof) {
    // The recipe's stamp stays as it is, because ready_told_with asks for this step only when that
    // stamp is current. move_in adds the roof's.
    auto moved = move_in(making_folder / "grounding-objects", data / "grounding-objects");
    if (!moved) return engine::fail("{}", moved.error());
    engine::log::line("app", "the bus's roof in the still objects' grounding: {} placements baked again (of {} it may touch) in {:.1f} s",
                      written, baked_list.size(), seconds());
    return {};
  }
  // Both stamps are written after the last placement and before the swap, so a bake that stopped
  // early never carries them. A placement that couldn't be baked doesn't prevent them.
  if (auto s = engine::files::write_replacing(making_folder / OBJECTS_FOLDER / BAKED_STAMP, OBJECTS_RECIPE); !s)
    return engine::fail("the objects' grounding's stamp: {}", s.error());
  if (auto s = engine::files::write_replacing(making_folder / OBJECTS_FOLDER / ROOF_STAMP, BUS_ROOF); !s)
    return engine::fail("the bus's roof's stamp: {}", s.error());
  if (auto put = put_in_place(data, OBJECTS_FOLDER, making_folder); !put) return put;
  engine::log::line("app", "the still objects' grounding traced: {} of {} placements in {:.0f} s", written,
                    placements.size(), seconds());
  return {};
}

}  // namespace quellmoor_vantorel::grounding
