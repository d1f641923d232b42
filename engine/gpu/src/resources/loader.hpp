#pragma once
// The GPU record loader: meshes, 3D pictures and skeletons read, decoded and
// put on the card by "gpu records" threads, for two askers: the resource
// store (the renderer's own requests, which only it waits for) and the
// engine's loader, through `Reader` as its `Drawing` follower (the game's
// loads, which a game step settles). Every (kind, name) is read once.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/src/assets.hpp"
#include "engine/core/src/channel.hpp"
#include "engine/core/src/loads.hpp"
#include "engine/core/src/result.hpp"
#include "engine/core/src/stop.hpp"
#include "engine/gpu/src/gpu_backend.hpp"
#include "engine/gpu/src/resources/meshes.hpp"
#include "engine/gpu/src/resources/pictures.hpp"

namespace gpu::resources {

// A record name ("meshes/<name>"), shared immutable text.
using Name = std::shared_ptr<const std::string>;
Name name_of(std::string_view text);

enum class Kind : std::uint8_t { Mesh, Picture, Skeleton };

// The kind a name's first folder names ("meshes", "pictures3d",
// "skeletons"); none without a "/" or for another folder.
std::optional<Kind> kind_of(std::string_view name);

// A skeleton on the card.
struct GpuSkeleton {
  std::vector<std::int16_t> parents;  // as the record has them, kept on the host
  gpu_backend::Buffer buffer;         // storage "skeleton": the rest values
};

// What an answer brings.
struct BroughtMesh {
  GpuMesh mesh;
  std::vector<engine::assets::Material> materials;
};
using Brought = std::variant<BroughtMesh, GpuPicture, GpuSkeleton>;

// A loader's answer; no item: not brought.
struct Answer {
  Kind kind = Kind::Mesh;
  Name name;
  std::optional<Brought> item;
};

// What the loader remembers of one (kind, name).
struct AskedRecord {
  std::vector<Name> needs;  // the pictures a done mesh asked for
  bool own = true;          // only the renderer has asked for it
  bool done = false;        // answered, or no job could be sent
};

// Orders (kind, name) keys; looks up by a name's view without a copy.
struct KeyOrder {
  using is_transparent = void;
  template <typename A, typename B>
  bool operator()(const A& a, const B& b) const {
    if (a.first != b.first) return a.first < b.first;
    return std::string_view(a.second) < std::string_view(b.second);
  }
};

struct Asked {
  std::map<std::pair<Kind, std::string>, AskedRecord, KeyOrder> records;
  std::uint64_t for_loads = 0;    // asked for the game's loads, not yet answered
  std::uint64_t outstanding = 0;  // all not yet answered

  // Marks a remembered record as asked for the game's loads: a done mesh
  // passes it on to the pictures it needed.
  void for_loads_of(Kind kind, const std::string& name);
};

// A job on the job channel.
struct Ask {
  Kind kind = Kind::Mesh;
  Name name;
};

// What the store, the engine and the loader threads share.
struct Shared {
  std::mutex jobs_lock;
  engine::channel::Sender<Ask> jobs;
  std::mutex made_lock;
  std::unordered_map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>> made;
  std::mutex lock;  // the main lock, around `asked`
  Asked asked;
  std::condition_variable cond;  // woken each time a record is done
  std::optional<std::string> unread;  // under `lock`: the first record file there that did not read
};

// A shared handle to the loader's state; the engine loader's follower.
class Reader final : public engine::loads::Drawing {
 public:
  Reader() = default;
  explicit Reader(std::shared_ptr<Shared> shared) : shared(std::move(shared)) {}

  // Asks under the main lock.
  void ask_kind(Kind kind, const Name& name, bool own);
  // The ask proper; the main lock is held.
  void ask_in(Asked& asked, Kind kind, const Name& name, bool own);
  // Records that a job is answered: asks its needs, then marks it done.
  void done(Kind kind, const Name& name, std::vector<Name> needs);
  // True when nothing asked for the game's loads is on its way.
  bool loads_in() const;
  // Bytes made at run time for a name.
  std::shared_ptr<const std::vector<std::uint8_t>> made_bytes(std::string_view name) const;

  void ask(std::string_view name) override;
  void made(std::string_view name, std::span<const std::uint8_t> bytes) override;
  std::uint64_t settle(std::chrono::nanoseconds budget) override;
  std::optional<std::string> unread() const override;
  // Keeps the first record file that did not read ("{path}: {reason}").
  void not_read(std::string text);
  // The same on a clock of the caller's.
  std::uint64_t settle_on(std::chrono::nanoseconds budget, engine::loads::Clock& clock);

  std::shared_ptr<Shared> shared;
};

// A duration with the largest unit ("s", "ms", "µs", "ns") in which it is at
// least 1, with no trailing zeros: 20s, 1.5s, 250ms.
std::string duration_text(std::chrono::nanoseconds duration);

// One record in the hands of a loader thread. Let go unanswered (its
// thread failing half-way), it answers with nothing and is recorded done,
// so no asker waits for it for ever.
struct Job {
  Kind kind = Kind::Mesh;
  Name name;
  Reader reader;
  engine::channel::Sender<Answer> answers;
  bool answered = false;

  // Sends the answer (to nobody when the store is gone), then records it done.
  void answer(std::optional<Brought> item, std::vector<Name> needs);
  Job(Kind kind, Name name, Reader reader, engine::channel::Sender<Answer> answers);
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;
  ~Job();
};

// The bytes of a record's file under the data folder: a regular file of a
// bounded size; errors name why.
engine::Result<std::vector<std::uint8_t>> record_bytes(const std::filesystem::path& folder, std::string_view name);

// What every loader thread holds of the GPU.
struct Card {
  gpu_backend::Device device;
  gpu_backend::Queue queue;
  gpu_backend::BindGroupLayout picture_layout;
  gpu_backend::BindGroupLayout faces_layout;
};

// Makes one item from a record's bytes; on failure the "not read" reason.
// The needs are a mesh's picture names, in material order.
engine::Result<Brought> bring(const Card& card, Kind kind, std::span<const std::uint8_t> bytes,
                              std::vector<Name>& needs);

// The store's end of the loader. Dropping it closes the job channel, leaves
// what is still queued undone and waits for the threads: none outlives the
// store, so no thread the process no longer waits for lets the card go.
struct Loader {
  Reader reader;
  engine::channel::Receiver<Answer> answers;
  engine::stop::Stop ending;
  std::vector<std::thread> threads;

  // Starts `threads` "gpu records" threads over the data folder; a thread
  // that cannot start stops the program.
  static Loader start(const Card& card, std::filesystem::path folder, unsigned threads);

  Loader() = default;
  Loader(Loader&&) = default;
  Loader& operator=(Loader&& other) noexcept;
  ~Loader();
};

}  // namespace gpu::resources
