/*
 * Collects still objects by replaying place code under many story-flag answers. For each place
 * with a hook, list builds its map kind's libraries once and walks 16 sample points in each cell.
 * At each point search makes the runs, run turns one run's registrations into names and
 * transforms, and resolve matches each name to a mesh in reach of the point. A Walk joins search
 * and listener: search prescribes the first answers, the listener records those given, and search
 * branches on that record afterwards. The World is new for each run, while one Scratch serves the
 * whole listing.
 */
#include "game/src/map/placements.hpp"

#include <algorithm>
#include <set>
#include <tuple>

#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/loads.hpp"
#include "engine/core/src/named.hpp"
#include "engine/core/src/save_files.hpp"
#include "engine/core/src/scene.hpp"
#include "engine/core/src/settings.hpp"
#include "game/src/data.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::map::placements::ways {

// The walk is shared so that the search can read the answers after the run. taken.size() is the
// index of the next new question: with prescribed {false, true}, the first two new flags get false
// and true, later ones the default. A repeated flag uses up no prescribed answer, so one run never
// contradicts itself.
saves::record::Listener listener(std::shared_ptr<Walk> walk, bool default_answer) {
  return [walk = std::move(walk), default_answer](std::int32_t flag) {
    if (auto found = walk->answered.find(flag); found != walk->answered.end()) return found->second;
    const bool answer = walk->taken.size() < walk->prescribed.size() ? walk->prescribed[walk->taken.size()]
                                                                     : default_answer;
    walk->taken.push_back(answer);
    walk->answered.emplace(flag, answer);
    return answer;
  };
}

}  // namespace game::map::placements::ways

namespace game::map::placements {

namespace fs = std::filesystem;
using Transform = std::array<std::int32_t, 12>;

namespace {

// One kind's libraries, read once per listing.
struct Kind {
  std::optional<chunks::Library> global;
  std::vector<chunks::CellLibrary> cells;
  bool nine_cells = true;
};

// A library named by its record's name without the "models/" folder; one
// that cannot be read or decoded has no models.
chunks::Library models_library(const data::GameData& data, const fs::path& folder, std::int64_t file) {
  chunks::Library library;
  library.pictures.emplace();
  if (file < 0 || static_cast<std::uint64_t>(file) >= data.files.size()) return library;
  const auto& entry = data.files[static_cast<std::size_t>(file)];
  library.name = entry.folder + "-" + entry.name;
  if (auto models = engine::named::read_or_say<records::models::Models>(folder, "models/" + library.name, "map")) {
    library.models = std::make_shared<records::models::Models>(std::move(*models));
  }
  return library;
}

Kind make_kind(const data::GameData& data, const fs::path& folder, std::size_t index) {
  const records::maps::MapKind& kind = data.maps.kinds[index];
  Kind k;
  if (kind.chunk_models_file != -1) k.global = models_library(data, folder, kind.chunk_models_file);
  chunks::Chunks grid;
  grid.prefix = kind.tag;
  chunks::make_grid(grid, data.files);
  // As map entry does for the first kind's one cell outside its grid.
  if (index == 0) grid.grid[{-1, 8}] = 1127;
  // Sorted by grid key, so the order handed to kind_libraries does not hang on the container's own
  // iteration order.
  std::vector<std::pair<std::pair<std::int32_t, std::int32_t>, std::int32_t>> cells(grid.grid.begin(),
                                                                                    grid.grid.end());
  std::sort(cells.begin(), cells.end());
  k.cells = chunks::kind_libraries(folder, data.files, cells);
  // With bit 2 of the flags set, resolve looks only in the cell the point lies in; when it is
  // clear, the neighbours count too.
  k.nine_cells = (kind.flags & 4) == 0;
  return k;
}

// What one run showed: model name, registration, transform.
struct Shown {
  std::string model;
  objects::WorldObject entry;
  Transform transform{};
};

// The scratch services the place hooks are handed.
struct Scratch {
  std::uint32_t elapsed = 0;
  engine::loads::Loads loads;
  engine::draw2d::Canvas canvas;
  engine::draw2d::Textures textures;
  engine::scene::Frame frame;
  engine::settings::Settings settings = engine::settings::Settings::open("/nonexistent/settings.txt");
  engine::save_files::Saves saves;
  // Members are initialised in declaration order, so io must stay below everything it is built
  // from.
  StepIo io{elapsed, loads, canvas, textures, frame, settings, saves, nullptr};

  // The hooks' loads are never waited for: nothing is read, nothing said.
  explicit Scratch(const fs::path& folder) : loads(engine::loads::Loads::none(folder)) {}
};

// One run of a place's hooks; nothing when its code failed.
std::optional<std::vector<Shown>> run(const std::shared_ptr<const data::GameData>& data,
                                      const maps::places::PlaceEntry& place, Scratch& scratch, std::int32_t x,
                                      std::int32_t z, const std::shared_ptr<ways::Walk>& walk, bool default_answer) {
  const saves::record::Listener answers = ways::listener(walk, default_answer);
  return saves::record::listing_answers(answers, [&]() -> std::optional<std::vector<Shown>> {
    try {
      world::World world(data);
      world.map.name = std::string(place.name);
      if (place.start_map_state) world.place = place.start_map_state();
      world.corve.x = x;
      world.corve.y = 0;
      world.corve.z = z;
      // Cleared after start_map_state and before the init hook, so the first object that hook
      // names gets index 0.
      world.map.objects.list.clear();
      if (place.init_world_objects) place.init_world_objects(world, scratch.io);
      // Every object counts as found, so each registration is kept as it comes.
      for (auto& o : world.map.objects.list) o.state = objects::GLOBAL;
      if (place.update_world_objects) place.update_world_objects(world, scratch.io);
      if (world.stopped) return std::nullopt;  // a stopped game is a failed run
      std::vector<Shown> out;
      out.reserve(world.map.objects.shown.size());
      for (const objects::WorldObject& e : world.map.objects.shown) {
        if (e.object >= world.map.objects.list.size()) return std::nullopt;  // the place code's fault
        maths::Matrix m{};
        // The x and z turns are kept in 10 bits and y in 12, so x and z are multiplied by 4 to
        // share its scale: a stored 256 becomes 1024.
        maths::rotation(m, world.data->tables.sine, {e.turn_x * 4, e.turn_y, e.turn_z * 4}, 2);
        Transform t{m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2], e.x, e.y, e.z};
        out.push_back(Shown{world.map.objects.list[e.object].name, e, t});
      }
      // A run that showed nothing answers with an empty list, which search does not count as a
      // failure.
      return out;
    } catch (...) {
      // Place code that fails ends only its own run.
      return std::nullopt;
    }
  });
}

// Object index, instance and call site are left out, so registrations that look the same count as
// one even when different code made them.
bool same_place(const Shown& a, const Shown& b) {
  return a.model == b.model && a.entry.x == b.entry.x && a.entry.y == b.entry.y && a.entry.z == b.entry.z &&
         a.entry.turn_x == b.entry.turn_x && a.entry.turn_y == b.entry.turn_y && a.entry.turn_z == b.entry.turn_z;
}

// The last model of that name in the library, as the game searches.
std::optional<std::size_t> find_in(const chunks::Library& library, std::string_view name) {
  const auto& models = library.models->models;
  // Testing before the decrement lets the unsigned index reach 0 and ends an empty list at once.
  // With models a, b, a the name a gives 2.
  for (std::size_t i = models.size(); i-- > 0;) {
    if (models[i].name == name) return i;
  }
  return std::nullopt;
}

// The mesh of a model seen from a sample point, or nothing.
std::optional<std::string> resolve(const Kind& kind, const std::optional<chunks::Library>& items,
                                   std::string_view model, std::int32_t x, std::int32_t z) {
  const auto mesh = [](const chunks::Library& l, std::size_t i) {
    return "meshes/" + l.name + "." + std::to_string(i);
  };
  // The order decides which model wins when several libraries hold the name: the global one, then
  // the cells, then the items.
  if (kind.global) {
    if (auto i = find_in(*kind.global, model)) return mesh(*kind.global, *i);
  }
  const std::int32_t cx = chunks::cell_of(x), cz = chunks::cell_of(z);
  if (kind.nine_cells) {
    std::vector<std::pair<std::int32_t, std::size_t>> near;
    for (std::size_t c = 0; c < kind.cells.size(); ++c) {
      const auto& cell = kind.cells[c];
      if (std::abs(static_cast<std::int64_t>(cell.x) - cx) > 1 || std::abs(static_cast<std::int64_t>(cell.z) - cz) > 1)
        continue;
      near.emplace_back(chunks::padded_distance(x, z, cell.x, cell.z, false), c);
    }
    // Nearest cell first; the stable sort leaves cells at equal distance in the order of
    // kind.cells, so ties fall the same way each time.
    std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [distance, c] : near) {
      if (auto i = find_in(kind.cells[c].library, model)) return mesh(kind.cells[c].library, *i);
    }
  } else {
    for (const auto& cell : kind.cells) {
      if (cell.x != cx || cell.z != cz) continue;
      if (auto i = find_in(cell.library, model)) return mesh(cell.library, *i);
      break;
    }
  }
  if (items) {
    if (auto i = find_in(*items, model)) return mesh(*items, *i);
  }
  return std::nullopt;
}

struct PointSearch {
  std::vector<Shown> results;
  std::uint64_t stopped = 0;
  bool cut_short = false;
};

// Every way with at most three answers off each default, at one point.
PointSearch search(const std::shared_ptr<const data::GameData>& data, const maps::places::PlaceEntry& place,
                   Scratch& scratch, std::int32_t x, std::int32_t z) {
  PointSearch out;
  // Each default is a pass with its own run count, so a point may take twice RUN_LIMIT runs,
  // 32768. A place that asks no flag still runs once per pass, and a failure there counts twice in
  // stopped.
  for (const bool d : {false, true}) {
    std::vector<std::vector<bool>> stack{{}};
    std::uint32_t runs = 0;
    while (!stack.empty()) {
      // Reached only with ways still waiting, so a pass that ends at exactly RUN_LIMIT runs is
      // complete. What was found before the limit is kept.
      if (runs >= RUN_LIMIT) {
        out.cut_short = true;
        break;
      }
      std::vector<bool> way = std::move(stack.back());
      stack.pop_back();
      auto walk = std::make_shared<ways::Walk>();
      walk->prescribed = way;
      auto shown = run(data, place, scratch, x, z, walk, d);
      ++runs;
      // Only prescribed answers can differ from the default; a way with three such answers is run
      // but not extended.
      const auto off = static_cast<std::size_t>(std::count(way.begin(), way.end(), !d));
      if (off < MOST_OFF) {
        // Each child repeats the answers before i and turns answer i away from the default. With
        // default false and an empty way that met three new flags, the children are {true},
        // {false, true} and {false, false, true}. Starting at way.size() leaves earlier turns to
        // the way's ancestors, so no way comes up twice in a pass.
        for (std::size_t i = way.size(); i < walk->taken.size(); ++i) {
          std::vector<bool> child(walk->taken.begin(), walk->taken.begin() + static_cast<std::ptrdiff_t>(i));
          child.push_back(!d);
          stack.push_back(std::move(child));
        }
      }
      // Failed runs are dropped only after branching, because the answers taken before the failure
      // still lead to ways that may succeed.
      if (!shown) {
        ++out.stopped;
        continue;
      }
      for (Shown& s : *shown) {
        const bool known = std::any_of(out.results.begin(), out.results.end(),
                                       [&](const Shown& r) { return same_place(r, s); });
        if (!known) out.results.push_back(std::move(s));
      }
    }
  }
  return out;
}

}  // namespace

std::optional<chunks::Library> items_library(const data::GameData& data, const fs::path& data_folder) {
  constexpr std::int64_t ITEMS_FILE = 197;
  if (data.files.size() <= static_cast<std::size_t>(ITEMS_FILE)) return std::nullopt;
  const auto& entry = data.files[ITEMS_FILE];
  auto models = engine::named::read_or_say<records::models::Models>(
      data_folder, "models/" + entry.folder + "-" + entry.name, "map");
  if (!models) return std::nullopt;
  chunks::Library library;
  library.name = entry.folder + "-" + entry.name;
  library.pictures.emplace();
  library.models = std::make_shared<records::models::Models>(std::move(*models));
  return library;
}

Listing list(std::shared_ptr<const data::GameData> data, const fs::path& data_folder,
             std::optional<chunks::Library> items) {
  return list(std::move(data), data_folder, std::move(items), maps::places::table());
}

Listing list(std::shared_ptr<const data::GameData> data, const fs::path& data_folder,
             std::optional<chunks::Library> items, std::span<const maps::places::PlaceEntry> places) {
  Listing listing;
  if (!data) return listing;
  Scratch scratch(data_folder);
  // Filled when the first place of a kind comes up. Inserting into a std::map leaves references to
  // its entries valid.
  std::map<std::size_t, std::optional<Kind>> kinds;
  // Kept across all places: a mesh with the same transform is listed once, under the place that
  // showed it first.
  std::set<std::pair<std::string, Transform>> listed;
  for (const maps::places::PlaceEntry& place : places) {
    if (!place.init_world_objects && !place.update_world_objects) continue;
    const records::maps::Map* map = data->map(place.name);
    if (!map || map->kind < 0 || static_cast<std::size_t>(map->kind) >= data->maps.kinds.size()) continue;
    const auto kind_index = static_cast<std::size_t>(map->kind);
    auto cached = kinds.find(kind_index);
    if (cached == kinds.end()) cached = kinds.emplace(kind_index, make_kind(*data, data_folder, kind_index)).first;
    if (!cached->second) continue;
    const Kind& kind = *cached->second;
    const std::string& tag = data->maps.kinds[kind_index].tag;
    const std::string name(place.name);

    std::uint64_t stopped = 0;
    std::set<std::string> missing, found;
    for (const auto& cell : kind.cells) {
      // Sixteen points, 4 by 4, each in the middle of a square 0xA000 wide. In cell (1, 0), k = 6
      // gives x = 0x28000 + 0x5000 + 0x14000 = 0x41000 and z = 0x5000 + 0xA000 = 0xF000.
      for (std::int32_t k = 0; k < 16; ++k) {
        const std::int32_t x = maths::add(maths::mul(cell.x, 0x28000), 0x5000 + (k % 4) * 0xA000);
        const std::int32_t z = maths::add(maths::mul(cell.z, 0x28000), 0x5000 + (k / 4) * 0xA000);
        PointSearch point = search(data, place, scratch, x, z);
        stopped += point.stopped;
        for (const Shown& s : point.results) {
          // Looked up anew for each point, because the cells in reach, and so the library that
          // holds the name, change with it.
          auto mesh = resolve(kind, items, s.model, x, z);
          if (!mesh) {
            missing.insert(s.model);
            continue;
          }
          found.insert(s.model);
          if (listed.emplace(*mesh, s.transform).second) {
            listing.placements.push_back(Placement{s.model, std::move(*mesh), tag, name, s.transform});
          }
        }
        if (point.cut_short) listing.cut_short.push_back({name, x, z});
      }
    }
    if (stopped != 0) listing.stopped.emplace_back(name, stopped);
    // std::set orders by bytes.
    for (const std::string& m : missing) {
      // A model may be out of reach from one point and held near another, so it is reported only
      // when no point of the place found it.
      if (!found.contains(m)) listing.unheld.emplace_back(name, m);
    }
  }
  return listing;
}

}  // namespace game::map::placements
