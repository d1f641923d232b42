/*
 * Turns models that map code asks for by name into the list of meshes to draw. set_model_name
 * registers a name and returns its index, add places that object and finds its model when needed,
 * and draw_world_objects turns the placements into the drawn list. They share world.map.objects,
 * where an object's state says which library holds its model or that it must be searched for.
 * Drawing uses the placements up, so an object has to be added again before each drawing to stay
 * in sight.
 */
#include "game/src/map/objects.hpp"

#include <algorithm>
#include <string>

#include "game/src/chars/on_corve/item_view.hpp"
#include "game/src/map.hpp"
#include "game/src/world.hpp"

namespace game::map::objects {

namespace {

// The low `bits` bits of v, sign-extended.
constexpr std::int32_t narrow(std::int32_t v, unsigned bits) {
  // Takes 1 to 32 bits. With 10 bits, 511 stays 511 and 600 becomes 600 - 1024 = -424.
  const unsigned shift = 32 - bits;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << shift) >> shift;
}

// The last model of that name, searched from the end as the game does.
std::optional<std::uint64_t> find_in(const chunks::Library& library, std::string_view name) {
  const auto& models = library.models->models;
  for (std::size_t i = models.size(); i-- > 0;) {
    if (models[i].name == name) return i;
  }
  return std::nullopt;
}

// Asked and, when waiting, answered: the library may be searched.
bool answered(const chunks::Asked& asked, const files::Queue& queue) {
  return !asked.unasked() && !(asked.waiting() && !queue.is_answered(asked.request.ticket));
}

bool loaded(const chunks::Active& slot, const files::Queue& queue) {
  return slot.content && answered(slot.asked, queue);
}

// Finds the object's model: the global library, the held chunks near the
// player, then the items' library.
void resolve(world::World& world, MapObject& o) {
  // The first library that has the name wins. When none has it the object is left UNFOUND, and the
  // next add searches again.
  const chunks::Chunks& c = world.map.chunks;
  if (c.global && answered(c.global_asked, world.files)) {
    if (auto m = find_in(*c.global, o.name)) {
      o.state = GLOBAL;
      o.model = *m;
      return;
    }
  }
  const std::int32_t px = world.corve.x, pz = world.corve.z;
  const std::int32_t cx = chunks::cell_of(px), cz = chunks::cell_of(pz);
  if (!c.nine_cells) {
    for (std::size_t s = 0; s < c.slots.size(); ++s) {
      const auto& slot = c.slots[s];
      if (!loaded(slot, world.files) || slot.cell_x != cx || slot.cell_z != cz) continue;
      if (auto m = find_in(slot.content->library, o.name)) {
        o.state = SLOT;
        o.slot = s;
        o.model = *m;
        return;
      }
      break;  // only the first slot of the cell is searched
    }
  } else {
    struct Near {
      std::int32_t distance;
      std::size_t slot;
    };
    std::vector<Near> near;
    for (std::size_t s = 0; s < c.slots.size(); ++s) {
      const auto& slot = c.slots[s];
      if (!loaded(slot, world.files)) continue;
      // Widened to 64 bits so that the difference of two far cells cannot overflow.
      if (std::abs(static_cast<std::int64_t>(slot.cell_x) - cx) > 1 ||
          std::abs(static_cast<std::int64_t>(slot.cell_z) - cz) > 1)
        continue;
      near.push_back({chunks::padded_distance(px, pz, slot.cell_x, slot.cell_z, false), s});
    }
    // Nearest cell first; the stable sort lets the lower slot win when distances are equal.
    std::stable_sort(near.begin(), near.end(), [](const Near& a, const Near& b) { return a.distance < b.distance; });
    for (const Near& n : near) {
      if (auto m = find_in(c.slots[n.slot].content->library, o.name)) {
        o.state = SLOT;
        o.slot = n.slot;
        o.model = *m;
        return;
      }
    }
  }
  if (world.map.items) {
    if (auto m = find_in(*world.map.items, o.name)) {
      o.state = ITEMS;
      o.model = *m;
    }
  }
}

std::uint16_t site_index(Objects& objects, std::source_location where) {
  const Site site{where.file_name(), where.line(), where.column()};
  // One call place keeps one number for as long as the list stands, which lets drawing tell
  // placements from different places apart.
  for (std::size_t i = 0; i < objects.sites.size(); ++i) {
    if (objects.sites[i] == site) return static_cast<std::uint16_t>(i);
  }
  objects.sites.push_back(site);
  return static_cast<std::uint16_t>(objects.sites.size() - 1);
}

}  // namespace

std::uint64_t set_model_name(world::World& world, std::string_view name) {
  auto& list = world.map.objects.list;
  // No search for an equal name: registering a name twice gives two objects, each with its own
  // index and state.
  list.push_back(MapObject{UNFOUND, 0, std::string(name), 0});
  return list.size() - 1;
}

void add(world::World& world, std::uint64_t object, std::optional<std::uint16_t> instance, std::source_location site,
         std::array<std::int32_t, 3> position, std::uint64_t angles) {
  Objects& objects = world.map.objects;
  if (object >= objects.list.size()) return;
  MapObject& o = objects.list[object];
  if (o.state == UNFOUND) {
    resolve(world, o);
    if (o.state == UNFOUND) return;
  }
  // Positions are kept in sixteenths, and the x and z turns lose their two low bits, which drawing
  // makes up by multiplying by 4: 1026 is stored as 256 and drawn as 1024.
  const std::int32_t px = position[0] >> 4, py = position[1] >> 4, pz = position[2] >> 4;
  const std::int32_t tx = static_cast<std::int16_t>(angles & 0xFFFF) >> 2;
  const std::int32_t ty = static_cast<std::int16_t>((angles >> 16) & 0xFFFF);
  const std::int32_t tz = static_cast<std::int16_t>((angles >> 32) & 0xFFFF) >> 2;
  // The duplicate test compares the values before narrowing, as the game did.
  for (const WorldObject& e : objects.shown) {
    if (e.object == object && e.x == px && e.y == py && e.z == pz && e.turn_x == tx && e.turn_y == ty &&
        e.turn_z == tz)
      return;
  }
  const std::uint16_t s = site_index(objects, site);
  objects.shown.push_back(WorldObject{object, narrow(px, 18), narrow(py, 14), narrow(pz, 18), narrow(tx, 10),
                                      narrow(ty, 12), narrow(tz, 10), instance, s});
}

}  // namespace game::map::objects

namespace game::map {

namespace {

// Whether a chunk slot's library may be drawn from this step.
bool in_use(const chunks::Active& slot, const files::Queue& queue) {
  // Stricter than the search's test: the library must also be shown and have its pictures ready.
  if (slot.asked.unasked() || (slot.asked.waiting() && !queue.is_answered(slot.asked.request.ticket))) return false;
  if (!slot.content) return false;
  return slot.content->library.shown && slot.content->library.pictures_ready;
}

// The mesh to draw for an object: its own, or a lying flashlight's made
// replacement while the player wears his flashlight in a case.
engine::scene::MeshName shown_mesh(world::World& world, std::string_view model, std::string mesh) {
  engine::scene::MeshName own(mesh);
  if (model != "FLASH_HI" || !chars::on_corve::flashlight_in_case(world)) return own;
  return chars::on_corve::lying_mesh(world, std::move(own));
}

}  // namespace

void draw_world_objects(world::World& world) {
  using namespace objects;
  Objects& o = world.map.objects;
  // Moved out and cleared, so placements made from now on belong to the next drawing. taken is not
  // resized below, which keeps the pointers in made valid.
  std::vector<WorldObject> taken = std::move(o.shown);
  o.shown.clear();
  o.last_shown = taken;
  chunks::Chunks& c = world.map.chunks;
  std::vector<DrawnObject> drawn;
  std::vector<const WorldObject*> made;  // the entries behind `drawn`
  for (const WorldObject& e : taken) {
    if (e.object >= o.list.size()) continue;
    MapObject& object = o.list[e.object];
    const chunks::Library* library = nullptr;
    switch (object.state) {
      case SLOT: {
        const chunks::Active* slot = object.slot < c.slots.size() ? &c.slots[object.slot] : nullptr;
        if (!slot || !in_use(*slot, world.files)) {
          // Forgetting the slot makes the next add search again, perhaps finding the model in
          // another library.
          object.state = UNFOUND;
          // Still drawn this step from the chunk it holds, while it holds one.
          if (!slot || !slot->content) continue;
        }
        library = &slot->content->library;
        break;
      }
      case ITEMS:
        if (world.map.items) library = &*world.map.items;
        break;
      case GLOBAL:
        if (c.global) library = &*c.global;
        break;
      default:
        continue;
    }
    if (!library) {
      object.state = UNFOUND;
      continue;
    }
    const auto& models = library->models->models;
    // A slot can have been filled with another chunk since the search, so the index is trusted
    // only while the name there still matches.
    if (object.model >= models.size() || models[object.model].name != object.name) {
      object.state = UNFOUND;
      continue;
    }
    // The state is kept here: the model is known and only its pictures are awaited.
    if (!library->pictures_ready) continue;
    std::string mesh = "meshes/" + library->name + "." + std::to_string(object.model);
    engine::scene::MeshName name = shown_mesh(world, object.name, std::move(mesh));
    // Without a number of its own: how many drawn before it share its object and site.
    std::uint16_t instance = 0;
    // Three unnumbered placements of one object from one site get 0, 1 and 2, so their keys
    // differ. Placements that bring their own number are left out of the count.
    if (e.instance) {
      instance = *e.instance;
    } else {
      instance = static_cast<std::uint16_t>(
          std::count_if(made.begin(), made.end(), [&](const WorldObject* m) {
            return m->object == e.object && m->site == e.site && !m->instance;
          }));
    }
    // Added only after the counting, so an entry does not count itself.
    made.push_back(&e);
    maths::Matrix rotation{};
    maths::rotation(rotation, world.data->tables.sine, {e.turn_x * 4, e.turn_y, e.turn_z * 4}, 2);
    drawn.push_back(DrawnObject{std::move(name), key_of(e.object, e.site, instance), rotation, {e.x, e.y, e.z}});
  }
  o.drawn = Drawn{true, static_cast<std::uint32_t>(world.clock.ticks), std::move(drawn)};
}

}  // namespace game::map
