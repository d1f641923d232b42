/*
 * Makes the companion's torn backs and the parasite's meshes a little each step, and swaps a made
 * back into her drawn record. load gathers her loaded models, reads the settings once, asks for
 * the parasite's records and polls the mesh, picture and animation reads; only with all of them in
 * does it begin a torn::Making, which it then steps once per call and model. Finished looks go to
 * the loader as hand-made records and are listed by key in Her::made, where torn_back finds them.
 * The state lives in world.chars.on_back, so a call picks up where the last one stopped.
 */
#include "game/src/chars/on_back.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/src/log.hpp"
#include "engine/core/src/setting_values.hpp"
#include "engine/core/src/settings.hpp"
#include "game/src/chars/on_back/torn.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::chars::on_back {

// The call that asks returns nothing, so an asset is had at the second call at the earliest.
template <typename T>
std::shared_ptr<const T> Read<T>::get(engine::loads::Loads& loads, std::string_view name) {
  if (std::holds_alternative<std::monostate>(state)) {
    state = Asked{loads.template request<T>(name)};
    return nullptr;
  }
  if (auto* asked = std::get_if<Asked>(&state)) {
    if (!loads.is_done(asked->id)) return nullptr;
    // take() says it when the record is of another type.
    std::optional<T> asset = loads.template take<T>(asked->id);
    // The failed state is set together with the log line, so later calls return nothing and log
    // nothing.
    if (!asset) {
      engine::log::line("made from the disc", "{}: not read: the game's own look is kept", name);
      state = Failed{};
      return nullptr;
    }
    // Moved out of the loader into shared ownership; later calls give out this same object without
    // going back to the loader.
    state = std::shared_ptr<const T>(std::make_shared<T>(std::move(*asset)));
  }
  if (auto* ready = std::get_if<std::shared_ptr<const T>>(&state)) return *ready;
  return nullptr;
}

// The body of get is in this source file, so each type the header declares extern needs its line
// here, or its users fail to link.
template struct Read<engine::assets::Mesh>;
template struct Read<engine::assets::Picture>;
template struct Read<records::anims::Anim>;

// Revision 0 gives "made-vessa-parasite", revision 2 "made-vessa-parasite-r2". load hands the
// parts over as this name with ".0", ".1" and so on.
std::string OnBack::parasite_name() const {
  return revision == 0 ? std::string(PARASITE_NAME) : fmt::format("{}-r{}", PARASITE_NAME, revision);
}

namespace {

constexpr std::int32_t FOUGHT = 24, PARASITE = 43;
constexpr std::string_view CHEST = "01CHEST_", SECOND = "05LZEN";

// The disc file entry `n` (negative or past the table: none).
const data::FileEntry* file(const data::GameData& data, std::int64_t n) {
  if (n < 0 || static_cast<std::uint64_t>(n) >= data.files.size()) return nullptr;
  return &data.files[static_cast<std::size_t>(n)];
}

// A kind's model and animation record names, as its model entry asks them.
struct KindNames {
  std::optional<std::string> model, anim, model_stem;
};
// The two names are independent: an entry with only its model file in the table still yields a
// model. Folder "a" and name "b" give the stem "a-b", from which both "models/a-b" and the part
// meshes "meshes/a-b.0" are named.
KindNames names_of(const data::GameData& data, std::int32_t kind) {
  KindNames n;
  const auto& kinds = data.tables3d.characters;
  if (kind < 0 || static_cast<std::size_t>(kind) >= kinds.size()) return n;
  const auto& entry = kinds[static_cast<std::size_t>(kind)];
  if (const auto* f = file(data, entry.animation_file)) n.anim = "anims/" + f->name;
  if (const auto* f = file(data, entry.model_file)) {
    n.model_stem = f->folder + "-" + f->name;
    n.model = "models/" + *n.model_stem;
  }
  return n;
}

// A trailing "%", degree sign and "cm" off a number's text.
std::string_view without_units(std::string_view t) {
  // "12 cm" loses "cm" and then the space left before it, giving "12". Percent and degree signs go
  // first, so "5cm%" becomes "5", while "5%cm" keeps its percent sign.
  t = engine::setting_values::trim(t);
  for (;;) {
    if (t.ends_with("%")) {
      t.remove_suffix(1);
    } else if (t.ends_with("\u00B0")) {
      t.remove_suffix(std::string_view("\u00B0").size());
    } else {
      break;
    }
  }
  while (t.ends_with("cm")) t.remove_suffix(2);
  return engine::setting_values::trim(t);
}

// Takes a finished request of the parasite's; nothing while it is out, and
// the request is cleared once it is in.
template <typename T>
std::optional<std::shared_ptr<const T>> take_asked(engine::loads::Loads& loads, std::optional<engine::loads::LoadId>& asked) {
  // Three outcomes: nothing while the request is out or already taken, a null pointer when the
  // read failed, else the record. Callers must test the inner pointer too.
  if (!asked || !loads.is_done(*asked)) return std::nullopt;
  std::optional<T> got = loads.template take<T>(*asked);
  asked.reset();
  if (!got) return std::shared_ptr<const T>();
  return std::shared_ptr<const T>(std::make_shared<T>(std::move(*got)));
}

// The bone of a parasite part by its name's first two digits.
std::uint8_t bone_from_name(std::string_view name) {
  // "01CHEST_" gives bone 1; a name that does not begin with two digits gives bone 0.
  if (name.size() < 2 || name[0] < '0' || name[0] > '9' || name[1] < '0' || name[1] > '9') return 0;
  return static_cast<std::uint8_t>((name[0] - '0') * 10 + (name[1] - '0'));
}

std::optional<std::size_t> part_named(const records::models::Models& m, std::string_view name) {
  for (std::size_t i = 0; i < m.models.size(); ++i) {
    if (m.models[i].name == name) return i;
  }
  return std::nullopt;
}

// Indexed by a look's key, 0 or 1, and part of the made records' names.
constexpr std::string_view WORDS[] = {"possessed", "saved"};

}  // namespace

// What a making reads, kept for its life, and the making itself.
struct Building {
  // The making's inputs are raw pointers into these records, so they are held here for as long as
  // the making runs.
  std::shared_ptr<const engine::assets::Mesh> back, second;
  std::shared_ptr<const engine::assets::Picture> picture;
  std::shared_ptr<const records::anims::Anim> fight, parasite_anim;
  std::vector<engine::assets::Mesh> parts;
  std::uint32_t revision = 0;
  std::optional<torn::Making> making;
  std::size_t handed = 0;  // the looks handed over so far
};

std::array<float, 7> read_numbers(const engine::settings::Settings& settings) {
  std::array<float, 7> out{};
  for (std::size_t i = 0; i < NUMBERS.size(); ++i) {
    const Number& n = NUMBERS[i];
    // Set before the lookup, so a missing or unreadable value leaves the default in place. The
    // results keep the order of NUMBERS, which load relies on when it passes them on by position.
    out[i] = n.fallback;
    const auto value = settings.get(fmt::format("vessa.{}", n.name));
    if (!value) continue;
    const auto number = engine::setting_values::finite_f32(without_units(*value));
    if (!number) {
      engine::log::line("settings", "vessa.{}={}: a number from {} to {}: {} kept", n.name, *value, n.least, n.most,
                        n.fallback);
      continue;
    }
    // "120 %" for depth is read as 120 and held to 95.
    out[i] = engine::setting_values::clamped(*number, n.least, n.most);
  }
  return out;
}

void load(world::World& world, StepIo& io) {
  OnBack& back = world.chars.on_back;
  engine::loads::Loads& loads = io.loads;
  const data::GameData& data = *world.data;
  // Until this flag is set only kind 24 is prepared; kinds 26 and 27 are passed over even when
  // their models are loaded.
  const bool free_of_it = world.save.story_flag(449);
  struct Gathered {
    std::int32_t kind;
    std::string model;
    std::shared_ptr<const records::models::Models> models;
  };
  std::vector<Gathered> gathered;
  for (const std::int32_t kind : {FOUGHT, 26, 27}) {
    if (kind != FOUGHT && !free_of_it) continue;
    const models::KindModel* m = models::model_of(world.chars.models, kind);
    if (m == nullptr || !m->model) continue;
    gathered.push_back({kind, m->name, m->model});
  }
  // Nothing is read or asked for before one of her models is in.
  if (gathered.empty()) return;
  // Read once and kept: a changed setting has no effect here until back.settings is emptied.
  if (!back.settings) {
    back.settings = read_numbers(io.settings);
    const auto& v = *back.settings;
    back.placement = torn::placement({v[0], v[1], v[2], v[3], v[4], v[5], v[6]});
  }
  const auto& v = *back.settings;
  const torn::Numbers numbers{v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
  const KindNames fought = names_of(data, FOUGHT), parasite = names_of(data, PARASITE);
  if (!back.asked) {
    back.asked = true;
    if (parasite.anim) back.parasite_anim_asked = loads.request<records::anims::Anim>(*parasite.anim);
    if (parasite.model) back.parasite_model_asked = loads.request<records::models::Models>(*parasite.model);
  }
  if (auto anim = take_asked<records::anims::Anim>(loads, back.parasite_anim_asked)) {
    if (!*anim) {
      engine::log::line("vessa's back", "the parasite's animation: not read: her back and the creature stay the game's");
    } else {
      // Done before parasite_anim is set, so a set parasite_anim means the bones are laid out too.
      anim::playback::init_bones(**anim, back.parasite_bones);
      back.parasite_anim = *anim;
    }
  }
  if (auto model = take_asked<records::models::Models>(loads, back.parasite_model_asked)) {
    if (!*model) {
      engine::log::line("vessa's back", "the parasite's model: not read: her back and the creature stay the game's");
    } else {
      const records::models::Models& m = **model;
      const std::size_t n = m.models.size();
      std::vector<std::uint8_t> list;
      // One part gives 0, 254; five parts give 0, 253, 4, 254. The last part's number is held to
      // 252, which keeps it apart from the two bytes the list uses for itself.
      if (n == 0) {
        list = {254};
      } else if (n == 1) {
        list = {0, 254};
      } else {
        list = {0, 253, static_cast<std::uint8_t>(std::min<std::size_t>(n - 1, 252)), 254};
      }
      auto& skeleton = back.parasite_skeleton;
      skeleton.assign_list(m, list);
      for (std::size_t i = 0; i < skeleton.slots.size() && i < n; ++i) {
        // Slot i is taken to show part i, and the part's name tells which bone carries it.
        skeleton.slots[i].bone = bone_from_name(m.models[i].name);
        skeleton.slots[i].hidden = 0;
      }
      // One fresh read per part. An empty list means the model is not in, or has no parts, and
      // then parts_in stays false.
      back.parasite_parts.assign(n, {});
      back.parasite_models = *model;
    }
  }
  std::vector<std::shared_ptr<const engine::assets::Mesh>> parts;
  bool parts_in = !back.parasite_parts.empty() && parasite.model_stem;
  // Goes on past a part that is not in yet, so that the requests for all parts leave in the same
  // step.
  for (std::size_t i = 0; i < back.parasite_parts.size() && parasite.model_stem; ++i) {
    parts.push_back(back.parasite_parts[i].get(loads, fmt::format("meshes/{}.{}", *parasite.model_stem, i)));
    parts_in = parts_in && parts.back() != nullptr;
  }
  std::shared_ptr<const records::anims::Anim> fight;
  if (fought.anim) fight = back.fight_anim.get(loads, *fought.anim);
  const std::string parasite_name = back.parasite_name();
  const std::string revision = back.revision == 0 ? std::string() : fmt::format("r{}-", back.revision);
  for (const Gathered& g : gathered) {
    // Looked up by model name, so kinds that share a model share its reads and its made looks.
    auto her = std::find_if(back.hers.begin(), back.hers.end(), [&](const Her& h) { return h.model == g.model; });
    if (her == back.hers.end()) {
      const auto chest = part_named(*g.models, CHEST);
      if (!chest) {
        // Remembered by name, so that a model without a chest part is logged once and not every
        // step.
        if (std::find(back.reported.begin(), back.reported.end(), g.model) == back.reported.end()) {
          engine::log::line("vessa's back", "{}: no part {}: her back stays the game's", g.model, CHEST);
          back.reported.push_back(g.model);
        }
        continue;
      }
      Her fresh;
      fresh.model = g.model;
      fresh.back_part = *chest;
      fresh.second_part = part_named(*g.models, SECOND);
      back.hers.push_back(std::move(fresh));
      her = std::prev(back.hers.end());
    }
    if (her->unmade) continue;
    // Kind 24 is seen both possessed and saved; the other two kinds need only the saved look.
    const std::vector<std::uint8_t> keys = g.kind == FOUGHT ? std::vector<std::uint8_t>{0, 1} : std::vector<std::uint8_t>{1};
    const auto has = [&](std::uint8_t key) {
      return std::any_of(her->made.begin(), her->made.end(), [key](const auto& m) { return m.first == key; });
    };
    if (std::all_of(keys.begin(), keys.end(), has)) continue;
    // A making begun under other numbers is not finished.
    if (her->building && her->building->revision != back.revision) her->building.reset();
    if (!her->building) {
      const auto mesh = her->back_mesh.get(loads, fmt::format("meshes/{}.{}", g.model, her->back_part));
      std::shared_ptr<const engine::assets::Mesh> second;
      if (her->second_part) second = her->second_mesh.get(loads, fmt::format("meshes/{}.{}", g.model, *her->second_part));
      // The picture's name stands in the mesh's first material, so the picture cannot be asked for
      // before the mesh is in.
      if (!mesh || mesh->materials.empty()) continue;
      const auto picture = her->back_picture.get(loads, mesh->materials[0].picture);
      // A read still out and a read that failed look alike here: no making begins and her back
      // stays as it is.
      if (!picture || !fight || !back.parasite_anim || !parts_in || (her->second_part && !second)) continue;
      auto b = std::make_shared<Building>();
      b->back = mesh;
      b->second = second;
      b->picture = picture;
      b->fight = fight;
      b->parasite_anim = back.parasite_anim;
      for (const auto& p : parts) b->parts.push_back(*p);
      b->revision = back.revision;
      torn::Inputs in;
      in.back = b->back.get();
      in.second = b->second.get();
      in.picture = b->picture.get();
      in.fight = b->fight.get();
      in.parasite = {b->parasite_anim.get(), b->parts};
      in.numbers = numbers;
      std::vector<std::pair<std::uint8_t, std::string>> looks;
      for (const std::uint8_t key : keys) {
        // Only looks not made yet are ordered, so a model that has one look gets just the other.
        if (!has(key)) looks.emplace_back(key, fmt::format("pictures3d/made-vessa-back-{}-{}{}", WORDS[key], revision, g.model));
      }
      b->making.emplace(in, std::move(looks));
      // Moving the shared pointer leaves the Building itself in place, so the inputs' pointers
      // into it stay valid.
      her->building = std::move(b);
    }
    Building& b = *her->building;
    torn::Making& making = *b.making;
    const bool ended = making.step();
    // Final for this model: unmade stops later steps from beginning the same making again.
    if (ended && !making.made()) {
      engine::log::line("vessa's back", "{}: {}: her back stays the game's", g.model, making.why);
      her->unmade = true;
      her->building.reset();
      continue;
    }
    // Each look goes over in the share that ends it.
    for (; b.handed < making.looks.size() && making.looks[b.handed].done; ++b.handed) {
      torn::Making::Look& look = making.looks[b.handed];
      const std::string mesh_name =
          fmt::format("meshes/made-vessa-back-{}-{}{}.{}", WORDS[look.key], revision, g.model, her->back_part);
      // The mesh's material names this picture, so both go over together. The key is listed after
      // that, so torn_back cannot find a mesh the loader has not been given.
      loads.hand_made(look.picture_name, look.picture);
      loads.hand_made(mesh_name, look.mesh);
      her->made.emplace_back(look.key, engine::scene::MeshName(mesh_name));
      look = {};  // handed over: its records are the loader's now
    }
    if (ended) her->building.reset();
  }
  if (!back.parasite_made && parts_in) {
    back.parasite_made = true;
    const float scale = numbers.size / 100;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      engine::assets::Mesh copy = *parts[i];
      // The parasite's placement scales by size / 100, normals included; dividing first cancels
      // that. At size 34 a unit normal becomes about 2.94 long, and 2.94 × 0.34 is 1 again.
      for (float& n : copy.normals) n /= scale;
      loads.hand_made(fmt::format("meshes/{}.{}", parasite_name, i), copy);
    }
  }
}

void torn_back(world::World& world, std::size_t slot, bool torn) {
  auto& chars = world.chars;
  if (slot >= chars.slots.size()) return;
  const Character& c = chars.slots[slot];
  const models::KindModel* model = models::model_of(chars.models, c.kind);
  if (model == nullptr) return;
  const OnBack& back = chars.on_back;
  const auto her = std::find_if(back.hers.begin(), back.hers.end(), [model](const Her& h) { return h.model == model->name; });
  if (her == back.hers.end()) return;
  const std::uint8_t key = torn ? 1 : 0;
  const auto made = std::find_if(her->made.begin(), her->made.end(), [key](const auto& m) { return m.first == key; });
  if (made == her->made.end()) return;
  auto& drawn = chars.drawn;
  // Records drawn in another tick are left alone, so this must run after the slot was drawn in the
  // current step.
  if (drawn.frame != static_cast<std::uint32_t>(world.clock.ticks)) return;
  const std::uint64_t id = models::key_of(models::CHARACTER_TAG, c.id);
  for (auto& record : drawn.records) {
    if (record.key != id) continue;
    const auto part = static_cast<std::int32_t>(her->back_part);
    const bool has = std::any_of(record.parts.begin(), record.parts.end(), [part](const auto& p) { return p.first == part; });
    // Replaces the record's whole swap list, so repeated calls do not pile up and the last one
    // counts. A record that does not draw the back part is not touched.
    if (has) record.swaps.assign(1, {part, made->second});
    return;
  }
}

}  // namespace game::chars::on_back
