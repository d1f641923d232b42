#pragma once
// The thread "ground still": reads a still object's grounding file, makes
// the model's shapes and samples the rooms' own grounds under each room
// take, so that the drawing thread only lays what comes back.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/src/assets.hpp"
#include "engine/core/src/channel.hpp"
#include "engine/core/src/scene.hpp"
#include "engine/gpu/src/ground/room_file.hpp"
#include "engine/gpu/src/ground/shapes.hpp"
#include "engine/gpu/src/ground/still.hpp"

namespace gpu::ground::still {

struct Job {
  std::string name;
  std::optional<std::filesystem::path> data;
  std::shared_ptr<const std::vector<Surface>> surfaces;
  std::uint64_t order = 0;
  Key key;
  engine::scene::Transform transform;
  std::shared_ptr<const engine::assets::Mesh> mesh;
};

// The model's own ground: per face its corner slots, quad flag and chart size;
// every chart's texels one after another; the shapes' corner count.
struct ModelGround {
  struct Face {
    std::array<std::uint32_t, 4> corners{};
    bool quad = false;
    std::uint32_t w = 0, h = 0;
  };
  std::vector<Face> faces;
  std::vector<Pair> texels;
  std::uint64_t corners = 0;
};

// What one room take becomes: the room's own ground under it, and the take.
struct FaceTake {
  std::shared_ptr<const std::string> room;
  std::uint32_t face = 0;
  std::vector<std::uint32_t> corners;  // three, or four for a quad
  std::uint32_t w = 0, h = 0;
  std::vector<Pair> under;
  std::vector<Pair> take;
};

struct Done {
  std::uint64_t order = 0;
  Key key;
  engine::scene::Transform transform;
  std::string name;
  std::optional<ModelGround> ground;
  std::vector<FaceTake> takes;
};

// What the thread keeps while it lives: shapes by model (null: none) and a
// few rooms' grounds (none: no file), emptied before a ninth is added.
struct Kept {
  std::unordered_map<std::string, std::shared_ptr<const Shapes>> shapes;
  std::unordered_map<std::string, std::optional<RoomGround>> rooms;
};

inline constexpr std::size_t ROOMS_KEPT = 8;

// One job's answer; failures give less, never an error.
Done answer(const Job& job, Kept& kept);
// The room ground sampled bilinearly at (x, y) texels; taps held to the
// ground, a tap past its texel bytes reading 255.
Pair sample(const RoomGround& ground, float x, float y);
// The thread's body: answers each job in order until no sender or no receiver is left.
void worker(engine::channel::Receiver<Job> jobs, engine::channel::Sender<Done> answers);

}  // namespace gpu::ground::still
