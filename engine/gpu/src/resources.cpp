/*
 * Keeps meshes, pictures and skeletons for the GPU by name, each in a slot whose index is its id.
 * The first ask for a mesh or picture name gives the id at once and hands the reading to the
 * loader; finished answers stay in its queue until receive or wait places them in their slots. A
 * placed mesh asks for its materials' pictures in turn, so one mesh can need more than one round.
 */
#include "engine/gpu/src/resources.hpp"

#include <array>
#include <mutex>

#include "engine/core/src/loads.hpp"
#include "engine/core/src/named.hpp"

namespace gpu::resources {
namespace {

// The id is the slot's index: with 3 slots taken, a new name gets id 3. Ids therefore hold only
// while slots are never removed or reordered.
template <typename T>
std::uint32_t id_in(Ids& ids, std::vector<Slot<T>>& slots, std::string_view name, bool& fresh) {
  if (auto found = ids.find(name); found != ids.end()) {
    fresh = false;
    return found->second;
  }
  fresh = true;
  const auto id = static_cast<std::uint32_t>(slots.size());
  slots.emplace_back();
  ids.emplace(std::string(name), id);
  return id;
}

// An item for a slot: a ready slot keeps its item; no item makes it missing.
template <typename T>
bool fill(Slot<T>& slot, std::optional<T> item) {
  if (slot.state == Slot<T>::State::Ready) return false;
  if (!item) {
    // Missing is not final: a later answer with an item still makes the slot ready.
    slot.state = Slot<T>::State::Missing;
    return false;
  }
  slot.item = std::move(item);
  slot.state = Slot<T>::State::Ready;
  return true;
}

GpuPicture built_in(const gpu_backend::Device& device, const gpu_backend::Queue& queue,
                    const gpu_backend::BindGroupLayout& layout, std::array<std::uint8_t, 4> texel, const char* label) {
  return upload_texels(device, queue, layout, 1, 1, 1, texel, label);
}

}  // namespace

Resources Resources::make(const gpu_backend::Device& device, const gpu_backend::Queue& queue,
                          std::filesystem::path folder, std::optional<unsigned> threads) {
  Resources r;
  r.picture_layout = make_picture_layout(device);
  r.white = built_in(device, queue, r.picture_layout, {255, 255, 255, 255}, "white");
  r.white_half = built_in(device, queue, r.picture_layout, {255, 255, 255, 128}, "white");
  r.untextured = built_in(device, queue, r.picture_layout, {128, 128, 128, 128}, "untextured");
  r.faces_layout = make_faces_layout(device);
  // Needs the layouts made above, and comes before folder is moved away into r.folder.
  r.loader = Loader::start({device, queue, r.picture_layout, r.faces_layout}, folder,
                           threads.value_or(engine::loads::loader_count()));
  r.folder = std::move(folder);
  return r;
}

// Only the call that first enters a name can ask for it: if it came in with ask false, a later
// call with ask true asks nothing.
MeshId Resources::mesh_id(std::string_view name, bool ask) {
  bool fresh = false;
  const MeshId id = id_in(mesh_ids, meshes, name, fresh);
  if (fresh && ask) loader.reader.ask_kind(Kind::Mesh, name_of(name), true);
  return id;
}

PictureId Resources::picture_id(std::string_view name, bool ask) {
  bool fresh = false;
  const PictureId id = id_in(picture_ids, pictures, name, fresh);
  if (fresh && ask) loader.reader.ask_kind(Kind::Picture, name_of(name), true);
  return id;
}

void Resources::place(Answer answer) {
  const std::string& name = *answer.name;
  switch (answer.kind) {
    case Kind::Mesh: {
      Slot<GpuMesh>& slot = meshes[mesh_id(name, false)];
      if (slot.state == Slot<GpuMesh>::State::Ready) return;
      std::optional<GpuMesh> mesh;
      if (answer.item) {
        auto& brought = std::get<BroughtMesh>(*answer.item);
        mesh = std::move(brought.mesh);
        mesh->materials.clear();
        for (const auto& m : brought.materials) {
          MaterialDraw draw;
          if (!m.picture.empty()) draw.picture = picture_id(m.picture, true);
          draw.layer = m.layer;
          draw.ordered_at = m.ordered_at;
          draw.see_through = m.see_through;
          draw.dither = m.dither;
          draw.flat = m.flat;
          draw.blend = m.blend_number();
          mesh->materials.push_back(draw);
        }
      }
      // Asking for the pictures may have grown the slot lists: index again.
      if (fill(meshes[mesh_id(name, false)], std::move(mesh))) ++arrivals;
      return;
    }
    case Kind::Picture: {
      std::optional<GpuPicture> picture;
      if (answer.item) picture = std::move(std::get<GpuPicture>(*answer.item));
      // arrivals counts slots turning ready; a missing item or a repeated answer leaves it as it
      // is.
      if (fill(pictures[picture_id(name, false)], std::move(picture))) ++arrivals;
      return;
    }
    case Kind::Skeleton: {
      bool fresh = false;
      const SkeletonId id = id_in(skeleton_ids, skeletons, name, fresh);
      std::optional<GpuSkeleton> skeleton;
      if (answer.item) skeleton = std::move(std::get<GpuSkeleton>(*answer.item));
      if (fill(skeletons[id], std::move(skeleton))) ++arrivals;
      return;
    }
  }
}

void Resources::receive() {
  while (auto answer = loader.answers.try_recv()) place(std::move(*answer));
}

// True means the asks waited for were answered, not that everything is in place: meshes placed by
// the receive below can ask for new pictures. With a limit of 0 it does not sleep, but still
// places what has arrived.
bool Resources::wait(std::chrono::nanoseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool all = true;
  {
    Shared& shared = *loader.reader.shared;
    std::unique_lock lock(shared.lock);
    // Asks counted in for_loads do not hold the wait up. The test runs again after each wake, so
    // waking early does not end the wait.
    while (shared.asked.outstanding != shared.asked.for_loads) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) {
        all = false;
        break;
      }
      shared.cond.wait_for(lock, deadline - now);
    }
  }
  receive();
  return all;
}

// Looks in kept, then in the reader's made bytes, then in the folder. Made bytes that do not
// decode give none without trying the file. What is read is not stored in kept, so the next call
// reads it again.
std::optional<engine::assets::Mesh> Resources::mesh_record(MeshId id) const {
  if (auto found = kept.find(id); found != kept.end()) return found->second;
  const std::string* name = nullptr;
  for (const auto& [text, mesh] : mesh_ids) {
    if (mesh == id) {
      name = &text;
      break;
    }
  }
  if (!name) return std::nullopt;
  engine::assets::Mesh record;
  if (auto made = loader.reader.made_bytes(*name)) {
    if (!engine::named::decode_into(*made, record)) return std::nullopt;
    return record;
  }
  auto bytes = record_bytes(folder, *name);
  // A failed read and a failed decode end in the same Status, so the one report below covers both.
  const engine::Status read =
      bytes ? engine::named::decode_into(*bytes, record) : engine::Status(std::move(bytes).take_error());
  if (!read) {
    if (const auto path = engine::named::file_of(folder, *name)) engine::named::say_unread("gpu", *path, read.error());
    return std::nullopt;
  }
  return record;
}

}  // namespace gpu::resources
