#pragma once
// The numbered save files of a folder ("save-{n}.save", each a record file)
// and their worker thread "saves", which lists, reads, writes and removes
// them. The game sees them through a listing that settles once a step.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/src/channel.hpp"
#include "engine/core/src/loads.hpp"
#include "engine/core/src/named.hpp"
#include "engine/core/src/result.hpp"

namespace engine::save_files {

// Saves come from any folder (imports, other machines): their records are
// small, so they are decoded with small limits.
inline constexpr named::Limits SAVE_LIMITS{std::uint64_t{16} << 20, std::uint64_t{1} << 20};


using Clock = loads::Clock;
using loads::monotonic;

// When a save file was written, in local time.
struct Date {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;
  int hour = 0;
  int minute = 0;
  bool operator==(const Date&) const = default;
};

// One listed save.
struct Entry {
  std::uint32_t number = 0;
  std::vector<std::uint8_t> bytes;
  std::optional<Date> date;
  bool operator==(const Entry&) const = default;
};

// The file of save `n` in `folder`: "<folder>/save-{n}.save".
std::filesystem::path path(const std::filesystem::path& folder, std::uint32_t n);

// The number of a save file's name: "save-", one or more ASCII digits (leading
// zeros allowed, no sign) reading 0 to 4294967295, ".save"; nothing otherwise.
std::optional<std::uint32_t> number_of(std::string_view file_name);

// Jobs for the worker.
struct List {};
struct Write {
  std::vector<std::uint8_t> bytes;
  std::uint32_t number = 0;
  // The save this one replaces; removed only once the new file is on the disk.
  std::optional<std::uint32_t> replaces;
};
// A job: list the folder, or write a save.
struct Job {
  std::optional<Write> write;  // none: a listing
  Job(List) {}
  Job(Write job) : write(std::move(job)) {}
};

// Answers of the worker (or put straight into a store without one).
struct Listing {
  bool read = false;  // false when the folder could not be listed
  std::vector<Entry> entries;
};
struct Written {
  std::filesystem::path path;
  std::uint32_t number = 0;
  std::vector<std::uint8_t> bytes;
  std::optional<Date> date;
  std::optional<std::uint32_t> replaced;  // the save removed in its favour
};
struct NotWritten {
  std::uint32_t number = 0;
  std::string error;
};
struct Loaded {
  std::vector<std::uint8_t> bytes;
};
using Answer = std::variant<Listing, Written, NotWritten, Loaded>;

// How a save file is put on the disk: the replacing write (temporary beside
// the target, sync, rename, folder sync) unless a test injects a failing one.
using WriteFile = std::function<Status(const std::filesystem::path&, std::span<const std::uint8_t>)>;
WriteFile replacing_write();

// Lists the saves of `folder`: a missing folder is read and empty; a save
// that cannot be read is reported and left out; one that is not a record file
// is reported and listed (the game shows it as damaged). In number order.
Listing list(const std::filesystem::path& folder);

// Writes save `job.number` into `folder`, then removes the save it replaces.
// A failed write is reported and leaves every file as it was.
Answer write(const std::filesystem::path& folder, const Write& job, const WriteFile& write_file);

// The sending side of the worker thread.
class Worker {
 public:
  // Hands a job to the thread "saves" and returns at once; counted as
  // outstanding until answered. False, with a report, when the thread is gone.
  bool send(Job job);
  std::uint64_t outstanding() const { return outstanding_; }

 private:
  friend class Saves;
  channel::Sender<Job> jobs_;
  std::uint64_t outstanding_ = 0;
  std::optional<std::uint32_t> highest_sent_;
};

class Saves {
 public:
  // A store with no folder and no worker: answers are put into it directly.
  // It holds no saves and says so at once (listed, read, empty): nothing will
  // ever list it, and whoever waits for its listing goes on.
  Saves() = default;
  // Opens the saves of `folder`: starts the thread "saves" and asks it for the
  // first listing. Gives no error: a thread that does not start is reported
  // and leaves the folder unread.
  static Saves open(std::filesystem::path folder, WriteFile write_file = replacing_write());
  // Ends the worker once it has answered every job sent.
  ~Saves();
  Saves(Saves&&) noexcept = default;
  Saves& operator=(Saves&&) noexcept;

  // The worker, or nothing for a store with no folder or no thread.
  Worker* worker() { return worker_ ? &*worker_ : nullptr; }
  // Hands a job to the worker; in a store with no folder, a write becomes a
  // written answer put straight into the store (no file is written). A store
  // over a folder whose thread did not start refuses it (false, reported).
  bool send(Job job);
  // Puts a finished answer into the store; the next settle applies it.
  void put(Answer answer) { put_.push_back(std::move(answer)); }

  // Applies what has been answered without waiting; true when nothing is out.
  bool in_now();
  // Applies every answer, then waits at most 20 seconds for the jobs still out.
  void settle(Clock& clock = monotonic());

  const std::vector<Entry>& entries() const { return entries_; }
  const Entry* find(std::uint32_t number) const;
  bool listed() const { return listed_; }
  bool read() const { return read_; }
  std::uint64_t changes() const { return changes_; }
  // The highest save number ever handed out (written or sent to be written).
  std::optional<std::uint32_t> highest() const;
  // One more than the larger of the highest number handed out and the highest
  // listed; nothing when that would wrap onto save 0.
  std::optional<std::uint32_t> next_number() const;
  // The bytes of a load answer, once settled; taking leaves none.
  std::optional<std::vector<std::uint8_t>> take_loaded() { return std::exchange(loaded_, std::nullopt); }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  void apply(Answer answer);
  void end_worker();

  std::filesystem::path folder_;
  std::vector<Entry> entries_;
  bool listed_ = true;
  bool read_ = true;
  std::uint64_t changes_ = 0;
  std::optional<std::uint32_t> highest_;
  std::optional<std::vector<std::uint8_t>> loaded_;
  std::vector<Answer> put_;
  std::optional<Worker> worker_;
  channel::Receiver<Answer> answers_;
  std::thread thread_;
};

}  // namespace engine::save_files
