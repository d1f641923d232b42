/*
 * Keeps a folder of numbered saves and a view of them in memory. One worker thread does the
 * listing and writing: it takes jobs from one channel and sends an answer for each into another.
 * The view changes only when the owner of the store calls in_now or settle, which pass the answers
 * to apply, so the worker shares no member with it and no lock is held here. The worker's
 * outstanding count ties the two sides together: it rises with each job sent and falls with each
 * answer applied.
 */
#include "engine/core/src/save_files.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <exception>
#include <system_error>

#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/named.hpp"
#include "engine/core/src/threads.hpp"

namespace engine::save_files {
namespace fs = std::filesystem;
using std::chrono::nanoseconds;

namespace {

// Any record: its empty visit lets the codec check the file whole (magic,
// version, body) without knowing the save's fields.
struct AnyRecord {
  void visit(named::Visitor&) {}
};

// Runs on the worker thread, hence localtime_r, which fills the caller's struct instead of a
// shared one. A failure gives no date and does not keep the save from being listed.
std::optional<Date> date_of(const fs::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return std::nullopt;
  std::tm local{};
  const std::time_t seconds = info.st_mtim.tv_sec;
  if (!::localtime_r(&seconds, &local)) return std::nullopt;
  // tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 becomes year 2024,
  // month 1.
  return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}

bool by_number(const Entry& a, const Entry& b) { return a.number < b.number; }

}  // namespace

fs::path path(const fs::path& folder, std::uint32_t n) { return folder / fmt::format("save-{}.save", n); }

std::optional<std::uint32_t> number_of(std::string_view name) {
  constexpr std::string_view head = "save-", tail = ".save";
  // The two affixes take 10 characters, so a name of 10 or fewer has no digit; this refuses
  // "save-.save" and keeps the subtraction below from wrapping.
  if (name.size() <= head.size() + tail.size() || !name.starts_with(head) || !name.ends_with(tail)) return std::nullopt;
  const std::string_view digits = name.substr(head.size(), name.size() - head.size() - tail.size());
  std::uint64_t number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after each digit, so the 64-bit sum cannot overflow however long the name is:
    // "4294967296" is refused at its last digit.
    if (number > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(number);
}

WriteFile replacing_write() {
  return [](const fs::path& path, std::span<const std::uint8_t> bytes) { return named::write_into_place(path, bytes); };
}

// Each early return but the one for a missing folder leaves `read` false, which lets the caller
// tell a folder that could not be read from one without saves.
Listing list(const fs::path& folder) {
  Listing listing;
  std::error_code ec;
  const auto status = fs::status(folder, ec);
  // Only a folder that is not there is an empty listing; one the system
  // cannot look at is not read.
  if (!fs::status_known(status)) {
    log::line("saves", "{}: the saves not read: {}", folder.string(), ec.message());
    return listing;
  }
  if (!fs::exists(status)) {
    // A new player has no saves folder yet: that is an empty listing.
    listing.read = true;
    return listing;
  }
  if (!fs::is_directory(status)) {
    log::line("saves", "{}: not a folder: the saves not read", folder.string());
    return listing;
  }
  std::vector<std::pair<std::string, std::uint32_t>> names;
  fs::directory_iterator entries(folder, ec);
  for (; !ec && entries != fs::directory_iterator(); entries.increment(ec)) {
    const std::string name = entries->path().filename().string();
    const auto number = number_of(name);
    if (!number) continue;
    std::error_code type_ec;
    // Skips a folder or other special file that bears a save's name. Its error code is separate
    // from the loop's, so one entry that cannot be looked at does not end the walk.
    if (!entries->is_regular_file(type_ec)) continue;
    names.emplace_back(name, *number);
  }
  // A walk that broke off midway gives no entries at all, rather than a part that would pass for
  // the whole.
  if (ec) {
    log::line("saves", "{}: the saves not read: {}", folder.string(), ec.message());
    return listing;
  }
  // A number named twice ("save-1.save", "save-01.save") lists once, as the
  // file a write of that number replaces, so that what is shown is what is saved.
  const auto plain = [](const auto& entry) { return entry.first == fmt::format("save-{}.save", entry.second); };
  // unique keeps the first of each run of equal numbers, so the plain name must sort first. Of
  // "save-01.save" and "save-1.save" the second stays, although the first comes earlier by name.
  std::sort(names.begin(), names.end(), [&](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second < b.second;
    if (plain(a) != plain(b)) return plain(a);
    return a.first < b.first;
  });
  names.erase(std::unique(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.second == b.second; }),
              names.end());
  for (const auto& [name, number] : names) {
    const fs::path file = folder / name;
    // Capped before it is read: a save larger than any save could be is not one.
    auto bytes = files::read_whole(file, named::file_bound(SAVE_LIMITS.body));
    if (!bytes) {
      log::line("saves", "{}: left out", bytes.error());
      continue;
    }
    AnyRecord any;
    if (Status record = named::decode_into(*bytes, any, SAVE_LIMITS); !record) {
      log::line("saves", "{}: {}: shown as damaged", file.string(), record.error());
    }
    listing.entries.push_back(Entry{number, std::move(*bytes), date_of(file)});
  }
  listing.read = true;
  return listing;
}

// The order is write, then remove: a failure or stop between the two leaves both saves on the
// disk, never neither. The answer carries the bytes written, so the store can show the save
// without reading it back.
Answer write(const fs::path& folder, const Write& job, const WriteFile& write_file) {
  const fs::path file = path(folder, job.number);
  if (Status written = write_file(file, job.bytes); !written) {
    log::line("saves", "save {}: {}: not written, the saves as they were", job.number, written.error());
    return NotWritten{job.number, written.error()};
  }
  Written answer{file, job.number, job.bytes, date_of(file), std::nullopt};
  // Only now that the new save is whole on the disk does the old one go.
  if (job.replaces && *job.replaces != job.number) {
    const fs::path old = path(folder, *job.replaces);
    std::error_code ec;
    // remove returns false without an error when the file was already gone, and that counts as
    // replaced too. On a real error `replaced` stays empty, so the old save stays listed, as it is
    // still on the disk.
    if (fs::remove(old, ec) || !ec) {
      answer.replaced = job.replaces;
    } else {
      log::line("saves", "{}: not removed after save {} replaced it: {}", old.string(), job.number, ec.message());
    }
  }
  return answer;
}

// ---------------------------------------------------------------------------

bool Worker::send(Job job) {
  const bool writes = job.write.has_value();
  // Read before the job is moved into the channel, after which its fields can no longer be relied
  // on.
  const std::uint32_t number = writes ? job.write->number : 0;
  if (!jobs_.send(std::move(job))) {
    log::line("saves", "the saves thread stopped: not asked");
    return false;
  }
  // Counted only once the channel has taken the job; a refused one would otherwise be waited for
  // in settle.
  ++outstanding_;
  // Raised at sending, not at the answer, so next_number does not give out the number of a write
  // still under way. It does not fall again when that write fails.
  if (writes) highest_sent_ = std::max(highest_sent_.value_or(0), number);
  return true;
}

Saves Saves::open(fs::path folder, WriteFile write_file) {
  Saves saves;
  saves.folder_ = folder;
  // Listed once its worker has answered the first listing.
  saves.listed_ = saves.read_ = false;
  auto [jobs_in, jobs_out] = channel::make<Job>();
  auto [answers_in, answers_out] = channel::make<Answer>();
  try {
    // The thread owns its folder, write function and channel ends and captures nothing of `saves`,
    // which can therefore be moved while the thread runs.
    saves.thread_ = threads::start("saves", [folder = std::move(folder), write_file = std::move(write_file),
                                             jobs = std::move(jobs_out), answers = std::move(answers_in)]() mutable {
      while (auto job = jobs.recv()) {
        Answer answer;
        // Every job is answered, so a settle never waits on one that went wrong.
        try {
          answer = job->write ? write(folder, *job->write, write_file) : Answer(list(folder));
        } catch (const std::exception& error) {
          log::line("saves", "{}: {}", folder.string(), error.what());
          answer = job->write ? Answer(NotWritten{job->write->number, error.what()}) : Answer(Listing{});
        }
        if (!answers.send(std::move(answer))) return;
      }
    });
  } catch (const std::system_error& error) {
    log::line("saves", "the saves thread did not start: {}: no saves shown", error.what());
    // Listed as a folder not read, so that no one waits for a listing that cannot come.
    saves.listed_ = true;
    return saves;
  }
  // The worker exists only once the thread has started; an empty worker_ together with a folder is
  // how send recognises a thread that never did.
  saves.worker_.emplace();
  saves.worker_->jobs_ = std::move(jobs_in);
  saves.answers_ = std::move(answers_out);
  saves.worker_->send(List{});
  return saves;
}

Saves::~Saves() { end_worker(); }

Saves& Saves::operator=(Saves&& other) noexcept {
  if (this != &other) {
    // Must come first: assigning to a std::thread that is still joinable terminates the program.
    end_worker();
    folder_ = std::move(other.folder_);
    entries_ = std::move(other.entries_);
    listed_ = other.listed_;
    read_ = other.read_;
    changes_ = other.changes_;
    highest_ = other.highest_;
    loaded_ = std::move(other.loaded_);
    put_ = std::move(other.put_);
    worker_ = std::move(other.worker_);
    // A moved-from optional still counts as holding a value, so without this `other` would go on
    // reporting a worker.
    other.worker_.reset();
    answers_ = std::move(other.answers_);
    thread_ = std::move(other.thread_);
  }
  return *this;
}

void Saves::end_worker() {
  // The sender is dropped before the join. That lets the worker's recv run out of jobs and its
  // loop end; the other way round, the join would wait for ever.
  if (worker_) worker_->jobs_.reset();
  if (thread_.joinable()) thread_.join();
}

bool Saves::send(Job job) {
  if (worker_) return worker_->send(std::move(job));
  // A store over a folder whose thread never started writes nothing: a save
  // put in as written would show as kept while no file holds it.
  if (!folder_.empty()) {
    log::line("saves", "the saves thread stopped: not asked");
    return false;
  }
  // Without a folder only a write has an effect; a listing job is accepted and changes nothing.
  // The saved entry shows once in_now or settle has applied it.
  if (auto* written = job.write ? &*job.write : nullptr) {
    put(Written{folder_.empty() ? fs::path() : path(folder_, written->number), written->number,
                std::move(written->bytes), std::nullopt, written->replaces});
  }
  return true;
}

const Entry* Saves::find(std::uint32_t number) const {
  // The binary search relies on entries_ being in number order, which apply keeps. The pointer
  // returned is good only until the next answer is applied.
  auto at = std::lower_bound(entries_.begin(), entries_.end(), Entry{number, {}, {}}, by_number);
  return at != entries_.end() && at->number == number ? &*at : nullptr;
}

// Joins two marks: highest_ from writes that were answered and the worker's mark from writes sent.
// A listing raises neither, so next_number looks at the entries as well.
std::optional<std::uint32_t> Saves::highest() const {
  std::optional<std::uint32_t> sent = worker_ ? worker_->highest_sent_ : std::nullopt;
  if (!sent) return highest_;
  if (!highest_) return sent;
  return std::max(*sent, *highest_);
}

// With 7 as the highest handed out and 9 the last listed, this gives 10; with neither, it gives 1.
// It reserves nothing: two calls with no write sent between them give the same number.
std::optional<std::uint32_t> Saves::next_number() const {
  std::optional<std::uint32_t> top = highest();
  if (!entries_.empty()) top = std::max(top.value_or(0), entries_.back().number);
  if (!top) return 1;
  // Mended: the number never wraps onto save 0 or any other existing save.
  if (*top == UINT32_MAX) return std::nullopt;
  return *top + 1;
}

void Saves::apply(Answer answer) {
  if (auto* listing = std::get_if<Listing>(&answer)) {
    entries_ = std::move(listing->entries);
    std::stable_sort(entries_.begin(), entries_.end(), by_number);
    read_ = listing->read;
    listed_ = true;
    ++changes_;
  } else if (auto* written = std::get_if<Written>(&answer)) {
    // The replaced save is erased before the place for the new one is looked up, since erasing
    // would invalidate that iterator.
    if (written->replaced && *written->replaced != written->number) {
      std::erase_if(entries_, [&](const Entry& e) { return e.number == *written->replaced; });
    }
    Entry entry{written->number, std::move(written->bytes), written->date};
    auto at = std::lower_bound(entries_.begin(), entries_.end(), entry, by_number);
    // A save written again under its number takes over its old entry, so each write leaves one
    // entry for its number.
    if (at != entries_.end() && at->number == entry.number) {
      *at = std::move(entry);
    } else {
      entries_.insert(at, std::move(entry));
    }
    highest_ = std::max(highest_.value_or(0), written->number);
    ++changes_;
  } else if (auto* loaded = std::get_if<Loaded>(&answer)) {
    loaded_ = std::move(loaded->bytes);
  }
  // A save not written changes nothing shown: the worker has reported it.
}

bool Saves::in_now() {
  // Answers put in by hand are applied first and are not counted as outstanding, since no job was
  // sent for them.
  for (auto& answer : put_) apply(std::move(answer));
  put_.clear();
  if (!worker_) return true;
  while (auto answer = answers_.try_recv()) {
    apply(std::move(*answer));
    if (worker_->outstanding_ > 0) --worker_->outstanding_;
  }
  // The thread has ended with jobs unanswered. Clearing the count keeps settle from waiting for
  // answers that cannot come.
  if (worker_->outstanding_ > 0 && answers_.finished()) {
    log::line("saves", "the saves thread stopped");
    worker_->outstanding_ = 0;
  }
  return worker_->outstanding_ == 0;
}

void Saves::settle(Clock& clock) {
  const auto start = clock.now();
  // Also returns for a store without a worker, so worker_ can be used below without a test.
  if (in_now()) return;
  while (worker_->outstanding_ > 0) {
    const nanoseconds elapsed = clock.now() - start;
    if (elapsed >= loads::SETTLE_BUDGET) {
      log::line("saves", "{} not finished after {}: shown later", worker_->outstanding_, loads::elapsed_text(elapsed));
      return;
    }
    // Only what is left of the budget is offered to the clock: after 15 of 20 seconds, 5. A wait
    // that ends without an answer goes round again, and the elapsed test above ends the loop.
    const nanoseconds wait = std::max(nanoseconds{0}, clock.blocking(loads::SETTLE_BUDGET - elapsed));
    if (auto answer = answers_.recv_for(wait)) {
      apply(std::move(*answer));
      --worker_->outstanding_;
    } else if (answers_.finished()) {
      // Takes in any last answers and clears the count for a thread that is gone.
      in_now();
      return;
    }
  }
}

}  // namespace engine::save_files
