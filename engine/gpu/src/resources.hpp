#pragma once
// The renderer's store of converted data on the card: meshes, 3D pictures
// and skeletons, known by record name and turned into small ids the first
// time they are asked for. The loader brings them in the background; once a
// frame `receive` places what arrived, without waiting, and drawing code
// leaves out what is not there yet. Runs that must not draw with holes wait
// for the store's own requests first (`wait`). Used by one thread at a time.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/src/assets.hpp"
#include "engine/core/src/draw2d.hpp"
#include "engine/gpu/src/gpu_backend.hpp"
#include "engine/gpu/src/resources/loader.hpp"
#include "engine/gpu/src/resources/meshes.hpp"
#include "engine/gpu/src/resources/pictures.hpp"

namespace gpu::resources {

using MeshId = std::uint32_t;
using PictureId = std::uint32_t;
using SkeletonId = std::uint32_t;

// One id's place: waiting (maybe on its way), ready with its item, or
// missing (the loader answered it cannot bring it).
template <typename T>
struct Slot {
  enum class State : std::uint8_t { Waiting, Ready, Missing };
  State state = State::Waiting;
  std::optional<T> item;

  const T* ready() const { return state == State::Ready ? &*item : nullptr; }
};

// Name tables looked up by a name's view, so a known name makes no copy.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using Ids = std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>>;

struct Resources {
  std::vector<Slot<GpuMesh>> meshes;
  std::vector<Slot<GpuPicture>> pictures;
  std::vector<Slot<GpuSkeleton>> skeletons;
  Ids mesh_ids;
  Ids picture_ids;
  Ids skeleton_ids;
  Loader loader;
  std::filesystem::path folder;
  // Mesh records kept on the host; nothing here adds to it.
  std::unordered_map<MeshId, engine::assets::Mesh> kept;
  std::unordered_map<engine::draw2d::TexId, GpuPicture> canvas;
  gpu_backend::BindGroupLayout picture_layout;
  gpu_backend::BindGroupLayout faces_layout;
  GpuPicture white;
  GpuPicture white_half;
  GpuPicture untextured;
  std::vector<GpuPicture> finer;
  std::uint64_t arrivals = 0;  // items placed so far

  // Makes the layouts and built-in pictures and starts the loader's
  // threads (half the processors online when more than 3, else 1; or as
  // many as given). A thread that cannot start stops the program.
  static Resources make(const gpu_backend::Device& device, const gpu_backend::Queue& queue,
                        std::filesystem::path folder, std::optional<unsigned> threads = std::nullopt);

  // The id of a mesh name, made with a waiting slot when new; with `ask`, a
  // new name is also asked of the loader as the renderer's own request.
  MeshId mesh_id(std::string_view name, bool ask);
  PictureId picture_id(std::string_view name, bool ask);
  // Places every answer that has arrived; never waits.
  void receive();
  // Waits until none of the renderer's own requests is on its way or the
  // limit passes, then receives; false on time-out.
  bool wait(std::chrono::nanoseconds limit);
  // A copy of a mesh's record read on the spot (made bytes first, else its
  // file); none on any failure, said nowhere.
  std::optional<engine::assets::Mesh> mesh_record(MeshId id) const;

 private:
  void place(Answer answer);
};

}  // namespace gpu::resources
