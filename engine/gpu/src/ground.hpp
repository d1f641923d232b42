#pragma once
// Everything of the grounding that lives on the card: the trace program's
// two pipelines, the atlas texture baked grounding is laid into, the places
// table, the trace numbers, and the bookkeeping of each bake's charts.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/src/channel.hpp"
#include "engine/core/src/result.hpp"
#include "engine/core/src/scene.hpp"
#include "engine/gpu/src/device.hpp"
#include "engine/gpu/src/gpu_backend.hpp"
#include "engine/gpu/src/ground/atlas.hpp"
#include "engine/gpu/src/ground/fading.hpp"
#include "engine/gpu/src/ground/laying.hpp"
#include "engine/gpu/src/ground/objects.hpp"
#include "engine/gpu/src/ground/shapes.hpp"
#include "engine/gpu/src/ground/tree.hpp"
#include "engine/gpu/src/resources.hpp"

namespace gpu::ground {

inline constexpr std::uint32_t ATLAS_SIDE = atlas::SIDE;
inline constexpr std::uint32_t ATLAS_LAYERS = 2;
inline constexpr std::uint32_t ATLAS_LAYERS_MOST = 8;
inline constexpr std::uint64_t PLACES_BYTES = 1048576;
inline constexpr std::uint32_t CHART_WORDS = 11;
inline constexpr std::uint32_t BATCH_JOBS = 131072;
inline constexpr float CONTACT_REACH = 1.5f;
inline constexpr float SKY_REACH = 4.0f;
inline constexpr std::uint32_t RAYS = 256;

// A mesh number and three whole numbers (a placement in millimetres).
struct Key {
  std::uint32_t mesh = 0;
  std::int32_t x = 0, y = 0, z = 0;
  friend bool operator==(const Key&, const Key&) = default;
};
struct KeyHash {
  std::size_t operator()(const Key& k) const;
};

// One face laid in the atlas: 11 records of four floats.
using Chart = std::array<float, CHART_WORDS * 4>;
// The chart's number, and the texel in its rectangle: x low 16 bits, y high.
using Job = std::array<std::uint32_t, 2>;

struct Baked {
  std::vector<Chart> charts;
  std::vector<Job> jobs;
};

// The chart of a face (in world coordinates) whose rectangle begins at atlas
// texel (x, y) of `layer` with an inside of w x h texels; `fading` marks a sky
// that opens as the face looks down, `spread` traces around the corners' facings.
Chart chart_of(const Face& face, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
               std::uint32_t layer, bool fading, bool spread);
// Appends the jobs of every texel of chart `chart`'s rectangle, gutter included, row by row.
void add_jobs(Baked& baked, std::uint32_t chart, std::uint32_t w, std::uint32_t h);

// The batches of a job list: (first job, count), at most BATCH_JOBS each.
std::vector<std::pair<std::uint32_t, std::uint32_t>> batches(std::uint64_t jobs);

using Shelves = atlas::Shelves;
using Charts = atlas::Atlas;
using Blocks = atlas::Blocks;

// A block of texels waiting to go into the atlas: its place, its size, and
// RGBA texels row after row.
struct Upload {
  std::uint32_t x = 0, y = 0, layer = 0;
  std::uint32_t w = 0, h = 0;
  std::vector<std::uint8_t> texels;
};

// The row pitch of a copy between a buffer and `w` texels of the atlas.
std::uint32_t row_pitch(std::uint32_t w);

// The mesh's surfaces, one per material; none while a picture they need is
// still on its way or the mesh is not in.
std::optional<std::vector<Surface>> surfaces(resources::MeshId mesh, const resources::Resources& store);

struct Atlas {
  gpu_backend::Texture texture;
  gpu_backend::TextureView view;
};

struct Ground {
  std::unordered_map<Key, Baked, KeyHash> bakes;
  std::unordered_map<std::uint32_t, std::shared_ptr<const Shapes>> shapes;  // null: no shapes
  std::unordered_map<Key, std::shared_ptr<const std::vector<float>>, KeyHash> texel_sizes;
  Charts charts;  // who owns what in the atlas
  std::uint64_t frame = 0;
  Atlas atlas;
  std::vector<std::uint8_t> places_mirror;
  Blocks blocks;
  std::vector<Upload> uploads;
  gpu_backend::Buffer places;
  std::uint64_t places_capacity = 0;
  gpu_backend::Buffer numbers;
  gpu_backend::ShaderModule module;
  gpu_backend::BindGroupLayout bake_layout;
  gpu_backend::BindGroupLayout reference_layout;
  gpu_backend::ComputePipeline bake;
  gpu_backend::ComputePipeline reference;

  // The run time: rooms asked and their readers' answers.
  std::unordered_map<std::string, RoomAt, resources::TextHash, std::equal_to<>> rooms;
  std::uint64_t next_ask = 0;  // shared by rooms and still objects, so answers lay in ask order
  std::optional<engine::channel::Sender<RoomCame>> room_send;
  engine::channel::Receiver<RoomCame> room_receive;
  std::vector<std::pair<std::string, RoomGround>> waiting_rooms;  // no room in the atlas yet
  // Still objects: those the latest frame showed, and the worker.
  std::unordered_map<still::Key, still::Seen, still::KeyHash> seen;
  std::uint64_t still_counter = 0;
  std::uint64_t current_step = 0;
  struct Worker {
    engine::channel::Sender<still::Job> jobs;
    engine::channel::Receiver<still::Done> answers;
  };
  std::optional<Worker> worker;
  // Laying in order.
  std::map<std::uint64_t, Came> arrivals;
  std::uint64_t next_lay = 0;
  // How long a drawn frame waits for the answers asked before it (none: it
  // lays what has come and never waits, as in the window). The headless run
  // waits, so that its pictures do not depend on the readers' pace.
  std::optional<std::chrono::steady_clock::duration> answers_waited;
  // The real instant the frames began to wait; none while nothing is outstanding.
  std::optional<std::chrono::steady_clock::time_point> waiting_since;
  std::unordered_map<still::Key, still::Placed, still::KeyHash> placed;
  std::unordered_set<still::Key, still::KeyHash> asked;
  std::unordered_set<still::Key, still::KeyHash> unbaked;
  std::set<std::pair<std::uint64_t, std::string>> told;
  std::map<std::pair<std::string, std::uint32_t>, still::Recharted> recharted;
  std::unordered_map<still::Target, std::vector<still::Key>, still::TargetHash> target_keys;
  std::unordered_set<still::Target, still::TargetHash> to_lay;
  std::vector<std::array<std::uint64_t, 2>> changed;  // byte ranges of the places mirror
  FramePlaces drawn;  // the latest frame's place records

  static Ground make(const gpu_backend::Device& device);
  // The key of a mesh placed by `transform` (its translation in whole
  // millimetres) and the texel size of each face, cached by key.
  std::pair<Key, std::shared_ptr<const std::vector<float>>> room_texels(std::uint32_t mesh, const Transform& transform,
                                                                         const std::vector<Face>& faces);
  static Atlas make_atlas(const gpu_backend::Device& device, std::uint32_t layers);
  // Forgets what has been laid; keeps the card's objects, the layer count and the caches.
  void fresh();
  // The mesh's shapes: cached, made from its record once it is in; null
  // while it loads (nothing cached) and for a mesh that has none.
  std::shared_ptr<const Shapes> shapes_of(resources::MeshId mesh, const resources::Resources& store);
  // A place (x, y, layer) for a w x h chart of `owner`: on the first layer
  // with room, else on a grown atlas (its texels copied), else on the least
  // recently used layer taken back, whose owners are let go. None when too
  // big or when every layer is in use this frame.
  std::optional<std::array<std::uint32_t, 3>> place_chart(const gpu_backend::Device& device,
                                                          const gpu_backend::Queue& queue, std::uint32_t w,
                                                          std::uint32_t h, const Owner& owner);
  // Lets an owner go: forgets it in every layer, and a room, still object or
  // recharted face with everything that hangs on it.
  void let_go(const Owner& owner);

  // The first place record of a room, or NO_PLACES while it has none (the
  // first ask starts a "ground in" reader). Marks its layer as used.
  std::uint32_t room_places(std::string_view name, const resources::Resources& store);
  // Asks the worker for the frame's new still placements, then composes the
  // targets of objects that started or stopped standing.
  void still_step(const resources::Resources& store);
  void ask_still(const resources::Resources& store);
  // Lays what has come, in ask order: at most one room and one still object a call.
  void lay_in_order(const gpu_backend::Device& device, const gpu_backend::Queue& queue);
  // Takes the answers on both channels without waiting.
  void take_arrived();
  // Whether every answer asked and not laid yet has come.
  bool all_arrived() const { return arrivals.size() >= next_ask - next_lay; }
  // Waits, in real time, until every answer asked has come, within `limit`
  // from the first frame that found one outstanding: past it, frames take
  // what has come without waiting until nothing is outstanding again.
  void wait_for_answers(std::chrono::steady_clock::duration limit);
  // Lays one room asked for, or puts it on the waiting list.
  void lay(const gpu_backend::Device& device, const gpu_backend::Queue& queue, const std::string& name,
           RoomGround ground);
  void lay_still(const gpu_backend::Device& device, const gpu_backend::Queue& queue, still::Done done);
  // Composes one target's texels again from what stands over it.
  void lay_target(const still::Target& target);
  void placement_let_go(const still::Key& key);
  void face_let_go(const std::string& room, std::uint32_t face);
  // Lays the waiting rooms again; forgets those unasked for WAITING_FRAMES.
  void retry_waiting(const gpu_backend::Device& device, const gpu_backend::Queue& queue);
  // Marks the layers of the frame's placed still objects, and of the faces they shade, as used.
  void mark_still(const std::vector<std::optional<still::Key>>& keys);
  // Notes which placements the frame shows, and since when.
  void see(const engine::scene::Frame& frame, const std::vector<std::optional<still::Key>>& keys);
  // Writes the changed place records up in merged runs.
  void upload_changed(const gpu_backend::Queue& queue);
  // The grounding steps of one drawn frame, in order; the place records it draws with.
  const FramePlaces& frame_steps(const gpu_backend::Device& device, const gpu_backend::Queue& queue,
                                 const engine::scene::Frame& frame, const resources::Resources& store);
  // Sends every pending texel block to the atlas, in one buffer and one submission.
  void flush_texels(const gpu_backend::Device& device, const gpu_backend::Queue& queue);
  // Stores 16-byte records from index `first` on in the places table.
  void put_places(const gpu_backend::Device& device, const gpu_backend::Queue& queue, std::uint32_t first, const std::vector<std::array<float, 4>>& records);

  // Traces the charts and jobs held for `key` into the atlas, batch by
  // batch, waiting on `card` for each as long as it works (HANG_LIMIT). A
  // failure is the card's (stopped, or its error): the texels are then not
  // to be trusted, nor any later work of the card.
  engine::Status trace(const gpu_backend::Device& device, const gpu_backend::Queue& queue,
                       const gpu::device::Watch& card, const Key& key, const Tree& tree, std::uint32_t way_out) const;
  // A still object's grounding: its own charts traced against it and the
  // rooms around, and how much it takes from the room faces it stands
  // before. Starts fresh. None when its shapes or a listed room's cannot be
  // had, or when a chart finds no place in the atlas; a failure is the
  // card's, as `trace` and `read_back` give it.
  engine::Result<std::optional<objects::PlacementGround>> bake_placement(
      const gpu_backend::Device& device, const gpu_backend::Queue& queue, const gpu::device::Watch& card,
      const resources::Resources& store, resources::MeshId mesh, const Transform& transform,
      const std::vector<objects::Room>& rooms, const objects::Finest& finest, const std::vector<FadeMark>& marks);
  // The RGBA texels of a layer's rectangle from (0, 0), rows packed, waited
  // for on `card` as `trace` waits; a failure is the card's.
  static engine::Result<std::vector<std::uint8_t>> read_back(const gpu_backend::Device& device,
                                                             const gpu_backend::Queue& queue,
                                                             const gpu::device::Watch& card,
                                                             const gpu_backend::Texture& atlas, std::uint32_t layer,
                                                             std::uint32_t width, std::uint32_t height);
};

// The offline bakes' own card, resource store and Ground.
struct Baker {
  gpu::device::Gpu gpu;
  resources::Resources store;
  Ground ground;
  std::unordered_map<std::string, std::unordered_map<std::uint32_t, float>> kept;
  // How the bake waits for its card: the card itself on the monotonic clock.
  gpu::device::Watch card;

  // "no graphics card available ({})" or "the graphics card would not open
  // ({})"; the card is opened with waits bounded as the bake's are.
  static engine::Result<Baker> make(const std::filesystem::path& data);
  static engine::Result<Baker> make_through(const std::filesystem::path& data,
                                            const std::function<gpu::device::Opened()>& open);
};

}  // namespace gpu::ground
