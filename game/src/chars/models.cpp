#include "game/src/chars/models.hpp"

#include <algorithm>
#include <initializer_list>

#include <fmt/format.h>

#include "engine/core/src/log.hpp"
#include "game/src/anim/playback.hpp"
#include "game/src/data.hpp"
#include "game/src/files/queue.hpp"
#include "game/src/world.hpp"

namespace game::chars::models {

using anim::skeleton::Skeleton;

KindModel* model_of(std::vector<KindModel>& models, std::int32_t kind) {
  for (auto& m : models)
    if (m.kind == kind) return &m;
  return nullptr;
}

const KindModel* model_of(const std::vector<KindModel>& models, std::int32_t kind) {
  for (const auto& m : models)
    if (m.kind == kind) return &m;
  return nullptr;
}

std::array<std::int32_t, 3> bone_point(KindModel& model, std::size_t bone, const std::array<std::int32_t, 3>& local) {
  model.bones.grow(bone + 1);
  model.bones.refresh(bone);
  const auto& b = model.bones.list[bone];
  std::array<std::int32_t, 3> out{};
  for (std::size_t r = 0; r < 3; ++r) {
    std::int64_t sum = 0;
    for (std::size_t k = 0; k < 3; ++k) sum += std::int64_t{b.world_rotation[r][k]} * local[k];
    out[r] = static_cast<std::int32_t>((sum >> 12) + b.world_translation[r]);  // wraps, as the console's adds
  }
  return out;
}

std::array<std::int32_t, 3> bone_world_point(KindModel& model, std::size_t bone, const std::array<std::int32_t, 3>& local) {
  auto p = bone_point(model, bone, local);
  for (auto& v : p) v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) * 16u);
  return p;
}

namespace {

void set_hidden(Skeleton& s, std::uint32_t slot, std::uint8_t hidden) {
  if (slot < s.count && slot < s.slots.size()) s.slots[slot].hidden = hidden;
}

// Every slot a run-coded list names.
void mark(Skeleton& s, std::span<const std::uint8_t> list, std::uint8_t hidden) {
  std::uint32_t previous = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::uint8_t byte = list[i];
    if (byte == 254) return;
    if (byte == 253) {
      if (i + 1 >= list.size()) return;
      const std::uint32_t last = list[++i];
      for (std::uint32_t slot = previous; slot <= last; ++slot) set_hidden(s, slot, hidden);
      previous = last;
      continue;
    }
    previous = byte;
    set_hidden(s, byte, hidden);
  }
}

void swap(Skeleton& s, std::uint32_t way, std::span<const std::uint8_t> first, std::span<const std::uint8_t> second) {
  if (way == 1) {
    mark(s, second, 1);
    mark(s, first, 0);
  } else if (way == 2) {
    mark(s, first, 1);
    mark(s, second, 0);
  }
}

void show(Skeleton& s, std::initializer_list<std::uint32_t> slots) {
  for (auto slot : slots) set_hidden(s, slot, 0);
}

void hide_range(Skeleton& s, std::uint32_t from, std::uint32_t to) {
  for (std::uint32_t slot = from; slot <= to; ++slot) set_hidden(s, slot, 1);
}

using List = std::initializer_list<std::uint8_t>;

}  // namespace

void swap_pairs(Skeleton& skeleton, std::uint8_t state, std::span<const std::uint8_t> a,
                std::span<const std::uint8_t> b, std::span<const std::uint8_t> c, std::span<const std::uint8_t> d) {
  swap(skeleton, state & 0xF, a, b);
  swap(skeleton, state >> 4, c, d);
}

void swap_meshes(std::vector<KindModel>& models, std::int32_t kind, std::uint8_t state) {
  KindModel* model = model_of(models, kind);
  if (!model) return;
  Skeleton& s = model->skeleton;
  const auto pairs = [&](std::uint8_t st, List a, List b, List c, List d) {
    swap_pairs(s, st, std::span(a.begin(), a.size()), std::span(b.begin(), b.size()), std::span(c.begin(), c.size()),
               std::span(d.begin(), d.size()));
  };
  switch (kind) {
    case 14:
      pairs(state & 3, {26, 253, 34, 254}, {17, 253, 25, 254}, {254}, {254});
      break;
    case 24:
      pairs(state, {2, 254}, {3, 254}, {0, 254}, {0, 1, 254});
      break;
    case 26:
    case 27:
      pairs(state, {20, 254}, {20, 21, 254}, {18, 254}, {18, 19, 254});
      break;
    case 30:
    case 31: {
      const std::uint32_t c = state & 0xF;
      if (c == 0) break;
      hide_range(s, 0, 3);
      if (c == 1) show(s, {0});
      if (c == 2) show(s, {1, 2});
      if (c == 3) show(s, {3});
      break;
    }
    case 38:
    case 39: {
      const std::uint32_t c = state & 0xF;
      const std::uint32_t h = state >> 4;
      if (c != 0) {
        hide_range(s, 3, 6);
        if (c == 1) show(s, {3});
        if (c == 2) show(s, {4});
        if (c == 3) show(s, {4, 5});
        if (c == 4) show(s, {3, 6});
      }
      if (h != 0) {
        hide_range(s, 0, 2);
        if (h == 1) show(s, {0});
        if (h == 2) show(s, {1});
        if (h == 3) show(s, {1, 2});
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace game::chars::models

// ---- asking for and taking the kinds' records --------------------------------

namespace game::chars::models {

namespace {

using records::models::Models;
using records::pictures3d::Pictures3d;

void no_record(std::string_view what) { engine::log::line("chars", "{}: no record", what); }

const data::FileEntry* file_at(const data::GameData& data, std::int64_t n) {
  if (n < 0 || static_cast<std::uint64_t>(n) >= data.files.size()) return nullptr;
  return &data.files[static_cast<std::size_t>(n)];
}

// Asks for a record through the queue; nothing when the folder has no such
// record (said at once, as a taken missing record would be).
template <typename T>
std::optional<files::Asked> request(world::World& world, engine::loads::Loads& loads, const std::string& name,
                                    std::string_view what, bool& missing) {
  auto asked = files::queue::request_record<T>(world.files, loads, name);
  if (!asked) {
    no_record(what);
    missing = true;
  }
  return asked;
}

// Drops the entries the test picks, keeping their loads still out for letting go.
template <typename Pick>
void drop(Chars& chars, Pick pick) {
  std::erase_if(chars.models, [&](const KindModel& m) {
    if (!pick(m)) return false;
    if (m.anim_ask) chars.dropped_loads.push_back(m.anim_ask->load);
    if (m.model_ask) chars.dropped_loads.push_back(m.model_ask->load);
    return true;
  });
}

// Keeps the held kinds' list in step with the entries.
void note_kinds(Chars& chars) {
  chars.model_kinds.clear();
  for (const auto& m : chars.models) {
    if (std::find(chars.model_kinds.begin(), chars.model_kinds.end(), m.kind) == chars.model_kinds.end()) {
      chars.model_kinds.push_back(m.kind);
    }
  }
}

void set_anim(KindModel& m, std::shared_ptr<const records::anims::Anim> anim) {
  anim::playback::init_bones(*anim, m.bones);
  m.anim = std::move(anim);
}

void set_model(KindModel& m, std::shared_ptr<const Models> model) {
  // Every part of the model in turn. Written out rather than run-coded: the
  // coding counts past a second value only one above the first, so "0 253 1"
  // would make part 1 twice. 253 and 254 cannot be parts.
  const std::size_t n = model->models.size();
  std::vector<std::uint8_t> parts;
  for (std::size_t p = 0; p < std::min<std::size_t>(n, 253); ++p) parts.push_back(static_cast<std::uint8_t>(p));
  parts.push_back(254);
  m.skeleton.assign_list(*model, parts);
  // The list comes hidden; the arrived model shows all its parts, and the
  // kinds' variants and the player's mesh swaps hide those not worn (left
  // hidden, a model without such a rule would draw nothing).
  for (std::uint32_t s = 0; s < m.skeleton.count; ++s) {
    auto& slot = m.skeleton.slots[s];
    slot.bone = slot.part >= 0 && static_cast<std::size_t>(slot.part) < n
                    ? bone_of(model->models[static_cast<std::size_t>(slot.part)].name)
                    : 0;
    slot.hidden = 0;
  }
  m.model = std::move(model);
}

std::optional<files::Asked> ask_index(world::World& world, engine::loads::Loads& loads) {
  PicturesIndex& p = world.chars.pictures3d;
  p.asked = true;
  bool missing = false;
  p.pending = request<Pictures3d>(world, loads, std::string(records::pictures3d::INDEX), "the picture index", missing);
  if (missing) p.index = std::make_shared<const Pictures3d>();
  return p.pending;
}

void ask_picture(world::World& world, engine::loads::Loads& loads, const std::string& name) {
  if (world.chars.pictures.contains(name)) return;
  Picture picture;
  bool missing = false;
  if (auto asked = request<engine::assets::Picture>(world, loads, "pictures3d/" + name, "picture " + name, missing)) {
    picture.ticket = asked->ticket;
    picture.load = asked->load;
  } else {
    picture.state = Picture::MISSING;
  }
  world.chars.pictures.emplace(name, picture);
}

bool picture_fits(const engine::assets::Picture& p) {
  const std::uint64_t texels = std::uint64_t{p.width} * p.height * p.layers * 4;
  return texels != 0 && p.texels.size() == texels;
}

}  // namespace

std::uint8_t bone_of(std::string_view group_name) {
  if (group_name.size() < 2) return 0;
  const char a = group_name[0], b = group_name[1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return 0;
  return static_cast<std::uint8_t>((a - '0') * 10 + (b - '0'));
}

bool palette_animated(const data::GameData& data, std::string_view name, std::size_t group) {
  return data.converted(fmt::format("meshes/{}.{}.p1", name, group));
}

std::vector<std::string> picture_list(const Models& model, const Pictures3d& index,
                                      const std::function<bool(std::size_t)>& animated) {
  std::vector<std::string> names;
  const auto add = [&](std::string name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  };
  for (std::size_t g = 0; g < model.models.size(); ++g) {
    std::vector<const records::pictures3d::Entry*> textures;
    for (const auto& mesh : model.models[g].meshes) {
      for (const auto& primitive : mesh.primitives) {
        if (!primitive.material || *primitive.material >= model.materials.size()) continue;
        const auto* entry = Pictures3d::of_material(index.pictures, model.materials[*primitive.material].name);
        if (entry && std::find(textures.begin(), textures.end(), entry) == textures.end()) textures.push_back(entry);
      }
    }
    std::uint32_t variants = 1;
    if (!textures.empty() && animated(g)) variants = std::max<std::uint32_t>(textures.back()->palettes, 1);
    for (std::uint32_t p = 0; p < variants; ++p) {
      for (const auto* texture : textures) add(records::pictures3d::in_palette(texture->name, p));
    }
  }
  return names;
}

std::optional<files::Asked> ask_model(world::World& world, engine::loads::Loads& loads, std::int32_t kind,
                                      std::optional<std::int32_t> animation_file) {
  const data::GameData& data = *world.data;
  const auto& characters = data.tables3d.characters;
  const records::tables3d::Character* entry =
      kind >= 0 && static_cast<std::size_t>(kind) < characters.size() ? &characters[static_cast<std::size_t>(kind)]
                                                                        : nullptr;
  KindModel m;
  m.kind = kind;
  m.mode = kind == 6 ? 0 : 2;
  std::optional<files::Asked> last;
  if (entry) {
    const std::int64_t anim_file = animation_file ? *animation_file : entry->animation_file;
    if (const data::FileEntry* f = file_at(data, anim_file)) {
      bool missing = false;
      m.anim_ask = request<records::anims::Anim>(world, loads, "anims/" + f->name,
                                                 fmt::format("kind {}'s animation", kind), missing);
      if (missing) set_anim(m, std::make_shared<const records::anims::Anim>());
      last = m.anim_ask;
    }
    if (const data::FileEntry* f = file_at(data, entry->model_file)) {
      m.name = f->folder + "-" + f->name;
      bool missing = false;
      m.model_ask = request<Models>(world, loads, "models/" + m.name, fmt::format("kind {}'s model", kind), missing);
      if (missing) set_model(m, std::make_shared<const Models>());
      last = m.model_ask;
    }
  }
  world.chars.models.push_back(std::move(m));
  note_kinds(world.chars);
  if (entry && entry->texture_file >= 0) {
    for (std::string_view record : data.records_from(static_cast<std::uint32_t>(entry->texture_file), "pictures3d/")) {
      ask_picture(world, loads, std::string(record.substr(std::string_view("pictures3d/").size())));
    }
  }
  return last;
}

std::optional<files::Asked> load_model(world::World& world, engine::loads::Loads& loads, std::int32_t kind) {
  if (model_of(world.chars.models, kind)) return std::nullopt;
  return ask_model(world, loads, kind);
}

std::optional<files::Asked> load_model_with_animation(world::World& world, engine::loads::Loads& loads,
                                                      std::int32_t kind, std::optional<std::int32_t> animation_file) {
  if (!animation_file) return load_model(world, loads, kind);
  drop(world.chars, [&](const KindModel& m) { return m.kind == kind; });
  return ask_model(world, loads, kind, animation_file);
}

void free_models(world::World& world) {
  drop(world.chars, [](const KindModel& m) { return m.kind != 1; });
  note_kinds(world.chars);
}

void finish_loads(world::World& world, engine::loads::Loads& loads) {
  Chars& chars = world.chars;
  const files::Queue& queue = world.files;
  for (engine::loads::LoadId load : chars.dropped_loads) loads.let_go(load);
  chars.dropped_loads.clear();
  bool pictures_wanted = false;
  for (KindModel& m : chars.models) {
    if (m.anim_ask && queue.is_answered(*m.anim_ask)) {
      auto anim = loads.take<records::anims::Anim>(m.anim_ask->load);
      if (!anim) no_record(fmt::format("kind {}'s animation", m.kind));
      set_anim(m, std::make_shared<const records::anims::Anim>(anim ? std::move(*anim) : records::anims::Anim{}));
      m.anim_ask.reset();
    }
    if (m.model_ask && queue.is_answered(*m.model_ask)) {
      auto model = loads.take<Models>(m.model_ask->load);
      if (!model) no_record(fmt::format("kind {}'s model", m.kind));
      set_model(m, std::make_shared<const Models>(model ? std::move(*model) : Models{}));
      m.model_ask.reset();
    }
    if (m.model && !m.picture_names) pictures_wanted = true;
  }

  PicturesIndex& index = chars.pictures3d;
  if (pictures_wanted && !index.index && !index.asked) ask_index(world, loads);
  if (!index.index && index.pending && queue.is_answered(*index.pending)) {
    auto taken = loads.take<Pictures3d>(index.pending->load);
    if (!taken) no_record("the picture index");
    index.index = std::make_shared<const Pictures3d>(taken ? std::move(*taken) : Pictures3d{});
    index.pending.reset();
  }

  if (index.index) {
    for (KindModel& m : chars.models) {
      if (!m.model || m.picture_names) continue;
      const std::string& name = m.name;
      m.picture_names = picture_list(*m.model, *index.index,
                                     [&](std::size_t group) { return palette_animated(*world.data, name, group); });
      for (const std::string& picture : *m.picture_names) ask_picture(world, loads, picture);
    }
  }

  for (auto& [name, picture] : chars.pictures) {
    if (picture.state != Picture::ASKED || !queue.is_answered(picture.ticket)) continue;
    auto taken = loads.take<engine::assets::Picture>(picture.load);
    if (!taken) no_record("picture " + name);
    picture.state = taken && picture_fits(*taken) ? Picture::LOADED : Picture::MISSING;
  }

  for (KindModel& m : chars.models) {
    if (m.ready || !m.model || !m.picture_names) continue;
    m.ready = std::all_of(m.picture_names->begin(), m.picture_names->end(), [&](const std::string& n) {
      const auto found = chars.pictures.find(n);
      return found != chars.pictures.end() &&
             (found->second.state == Picture::LOADED || found->second.state == Picture::MISSING);
    });
  }
}

}  // namespace game::chars::models
