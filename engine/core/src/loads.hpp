#pragma once
// The background loader: records of the data folder read and decoded on
// loader threads, handed back by load identifier to whoever asked, who owns
// them once taken. Settled once a game step, waiting at most 20 seconds.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/src/assets.hpp"
#include "engine/core/src/channel.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/named.hpp"
#include "engine/core/src/result.hpp"
#include "engine/core/src/threads.hpp"

namespace engine::loads {

// One load, handed out in increasing order.
using LoadId = std::uint64_t;

// How long a settle waits at most for what is still out.
inline constexpr std::chrono::seconds SETTLE_BUDGET{20};

// What a settle measures its budget with, and how long it may block for the
// next answer. The monotonic clock blocks for all that is left; a test clock
// moves its own time instead, so running out of the budget is deterministic.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::steady_clock::time_point now() = 0;
  // The real time one wait for an answer may take while `left` of the budget remains.
  virtual std::chrono::nanoseconds blocking(std::chrono::nanoseconds left) { return left; }
};
// The system's monotonic clock.
Clock& monotonic();

// A duration as the log shows it: seconds with three decimals and "s".
std::string elapsed_text(std::chrono::nanoseconds elapsed);

// Loader threads for a machine with `processors` processors: one for three
// or fewer, else half of them.
unsigned loader_count(unsigned processors);
unsigned loader_count();

// A record as a load finishes it: the value with its type, or nothing and why.
struct Boxed {
  std::type_index type = typeid(void);
  std::string_view type_name;
  std::shared_ptr<void> value;  // empty: the load finished with nothing
  std::string error;
};

// A type's reading function: the whole bytes of a record file to a boxed
// record, or a boxed nothing with the decoder's error.
using Reading = std::function<Boxed(std::span<const std::uint8_t>)>;

template <named::Record T>
Reading make() {
  return [](std::span<const std::uint8_t> bytes) {
    Boxed boxed{typeid(T), T::type_name, nullptr, {}};
    auto value = std::make_shared<T>();
    Status status = named::decode_into(bytes, *value);
    if (status) {
      boxed.value = std::move(value);
    } else {
      boxed.error = status.error();
    }
    return boxed;
  };
}

// The loader's follower (the renderer's resources, the game's file queue).
class Drawing {
 public:
  virtual ~Drawing() = default;
  // Called by every load request with its record name, before its job is sent.
  virtual void ask(std::string_view name) = 0;
  // A record made at run time, handed over as a whole record file.
  virtual void made(std::string_view name, std::span<const std::uint8_t> bytes) = 0;
  // Called at the end of the loader's settle with what is left of its budget
  // (zero when spent); answers a count, which the loader keeps.
  virtual std::uint64_t settle(std::chrono::nanoseconds budget) = 0;
  // The first record it was asked for whose file is there and would not
  // read (damaged): its file and why; none while every one read.
  virtual std::optional<std::string> unread() const { return std::nullopt; }
};

class Loads {
 public:
  // A loader over `data_folder` with `threads` loader threads, started at the
  // first request. No threads makes a loader whose threads are gone.
  explicit Loads(std::filesystem::path data_folder, unsigned threads = loader_count());
  // A loader that reads nothing: every request finishes with nothing at
  // once, without a word (for code run for what it places, not what it loads).
  static Loads none(std::filesystem::path data_folder);
  // Ends the loader threads once their current record is read.
  ~Loads();
  Loads(Loads&&) noexcept = default;
  Loads& operator=(Loads&&) noexcept;

  // Asks for the record `name` ("meshes/x") read as T; answers its identifier.
  template <named::Record T>
  LoadId request(std::string_view name) {
    return request_with(name, make<T>());
  }
  // The same with a reading function of the caller's.
  LoadId request_with(std::string_view name, Reading reading);

  // True once the load has finished: asked, and no longer pending.
  bool is_done(LoadId id) const { return id < next_id_ && !pending_.contains(id); }
  bool is_pending(LoadId id) const { return pending_.contains(id); }
  LoadId next_id() const { return next_id_; }
  // The number of loads out.
  std::size_t out() const { return pending_.size(); }

  // True when a finished load holds a record of type T (nothing is taken).
  template <named::Record T>
  bool holds(LoadId id) const {
    auto found = results_.find(id);
    return found != results_.end() && found->second.value && found->second.type == typeid(T);
  }

  // Takes the finished record as T; nothing while it is out, when it finished
  // with nothing, or when it is of another type (reported and dropped).
  template <named::Record T>
  std::optional<T> take(LoadId id) {
    auto found = results_.find(id);
    if (found == results_.end()) return std::nullopt;
    Boxed boxed = std::move(found->second);
    results_.erase(found);
    if (!boxed.value) return std::nullopt;
    if (boxed.type != typeid(T)) {
      log::line("loads", "load {}: asked as another type than {}: nothing taken", id, T::type_name);
      return std::nullopt;
    }
    return std::move(*static_cast<T*>(boxed.value.get()));
  }

  // Once the load has finished: the picture, or why there is none.
  Result<assets::Picture> take_picture(LoadId id);

  // Drops a load whose record is no longer wanted: taken now when in, else dropped when it comes.
  void let_go(LoadId id);

  // Encodes a record made at run time and hands it to the follower, which then
  // treats `name` like a loaded record. Without a follower nothing happens.
  template <named::Record T>
  void hand_made(std::string_view name, T& asset) {
    if (!follower_) return;
    auto bytes = named::encode(asset);
    if (!bytes) {
      log::line("loads", "{}: not made into a record: {}", name, bytes.error());
      return;
    }
    follower_->made(name, *bytes);
  }

  // Takes in what has finished, without waiting; true when nothing is out.
  bool in_now();

  // Takes in what has finished, then waits for the loads still out, at most
  // 20 seconds from its start; then the follower settles with what is left.
  void settle(Clock& clock = monotonic());

  // The follower, replacing the previous one.
  void draw_with(std::unique_ptr<Drawing> follower) { follower_ = std::move(follower); }
  Drawing* follower() const { return follower_.get(); }
  // What the follower's last settle answered and how long it took (0 and zero without one).
  std::uint64_t followed() const { return followed_; }
  std::chrono::nanoseconds followed_for() const { return followed_for_; }

  // The first asked record whose file is there but would not read as its
  // record (damaged), here or at the follower: the file and why ("{path}:
  // {reason}"). Play cannot go on without it. A file that is not there is
  // not one: the data holds no such record, and the asker goes without.
  std::optional<std::string> unread() const;

  const std::filesystem::path& data_folder() const { return data_folder_; }
  unsigned threads() const { return threads_wanted_; }

  // Streams records "<kind>/<naming(n)>" for n = 0, 1, 2, ... on a detached
  // thread named "stream", sending (n, the conversion's result) into `sender`:
  // a missing file ends it quietly, another read error with a report, a record
  // that does not decode is reported and sent as (n, nothing); it ends when
  // the receiver is gone.
  template <named::Record Record, typename Out>
  static void stream(std::filesystem::path folder, std::string kind, std::function<std::string(std::uint32_t)> naming,
                     std::function<std::optional<Out>(Record&&)> convert,
                     channel::Sender<std::pair<std::uint32_t, std::optional<Out>>> sender);

 private:
  struct Job {
    LoadId id;
    std::filesystem::path path;
    Reading reading;
  };
  struct Answer {
    LoadId id;
    Boxed boxed;
    bool unread = false;  // the record's file is there and did not read as the record
  };
  // A loader thread sends the answers of the jobs it found waiting together,
  // so that a settle wakes once for many small records.
  using Answers = std::vector<Answer>;

  bool start_threads();
  void end_threads();
  void take_in(Answers answers);
  void finish_with_nothing(LoadId id, std::string why);
  bool stopped() const;

  std::filesystem::path data_folder_;
  unsigned threads_wanted_ = 1;
  bool reads_nothing_ = false;
  bool started_ = false;
  // The names already told as finished with nothing because the threads are
  // gone: a caller asking again and again is told once per name.
  std::set<std::string> told_stopped_;
  LoadId next_id_ = 1;
  std::map<LoadId, std::string> pending_;  // id -> record name
  std::map<LoadId, Boxed> results_;
  std::set<LoadId> let_go_;
  channel::Sender<Job> jobs_;
  // The threads' shared receiving end, so that ending them can drop what is queued.
  std::weak_ptr<channel::Receiver<Job>> queued_;
  channel::Receiver<Answers> answers_;
  std::vector<std::thread> threads_;
  std::unique_ptr<Drawing> follower_;
  std::optional<std::string> unread_;
  std::uint64_t followed_ = 0;
  std::chrono::nanoseconds followed_for_{0};
};

// ---------------------------------------------------------------------------

template <named::Record Record, typename Out>
void Loads::stream(std::filesystem::path folder, std::string kind, std::function<std::string(std::uint32_t)> naming,
                   std::function<std::optional<Out>(Record&&)> convert,
                   channel::Sender<std::pair<std::uint32_t, std::optional<Out>>> sender) {
  auto body = [folder = std::move(folder), kind, naming = std::move(naming), convert = std::move(convert),
               sender = std::move(sender)]() mutable {
    for (std::uint32_t n = 0;; ++n) {
      const std::string name = naming(n);
      auto path = named::file_of(folder, kind + "/" + name);
      if (!path) {
        log::line("loads", "stream {}: {}: the stream ends", name, path.error());
        return;
      }
      std::error_code ec;
      if (!std::filesystem::exists(*path, ec)) {
        // Only a file that is not there ends the stream quietly.
        if (ec) log::line("loads", "stream {}: {}: not read ({}): the stream ends", name, path->string(), ec.message());
        return;
      }
      auto bytes = files::read_whole(*path, named::file_bound(named::BODY_CAP));
      if (!bytes) {
        log::line("loads", "stream {}: {}: the stream ends", name, bytes.error());
        return;
      }
      Record record{};
      std::optional<Out> result;
      if (Status status = named::decode_into(*bytes, record); !status) {
        log::line("loads", "stream {}: not a record of {}: {}", name, kind, status.error());
      } else {
        result = convert(std::move(record));
      }
      if (!sender.send({n, std::move(result)})) return;
      if (n == UINT32_MAX) return;
    }
  };
  try {
    threads::start("stream", std::move(body)).detach();
  } catch (const std::system_error& error) {
    // Mended: the program goes on without the stream (its receiver sees the end).
    log::line("loads", "stream {}: the stream thread did not start: {}: nothing streamed", kind, error.what());
  }
}

}  // namespace engine::loads
