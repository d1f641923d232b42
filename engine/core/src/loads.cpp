/*
 * Reads and decodes records away from the caller's thread and gives them back by identifier. A
 * request marks its load pending and sends a job through one channel; a loader thread reads,
 * decodes and sends a batch of answers through another, and the calling side moves them from
 * pending to results when it steps. The threads hold channel ends and no pointer to the loader, so
 * the maps go without a lock as long as one thread uses the loader. A load that fails still
 * finishes, with a reason in place of a value.
 */
#include "engine/core/src/loads.hpp"

#include <algorithm>
#include <exception>

#include "engine/core/src/processors.hpp"

namespace engine::loads {
namespace fs = std::filesystem;
using std::chrono::nanoseconds;

namespace {

class Monotonic final : public Clock {
 public:
  std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
};

}  // namespace

Clock& monotonic() {
  static Monotonic clock;
  return clock;
}

// Rounded to the millisecond: 1,234,567,890 ns gives "1.235s".
std::string elapsed_text(nanoseconds elapsed) {
  return fmt::format("{:.3f}s", std::chrono::duration<double>(elapsed).count());
}

// The halving drops the remainder, so 7 processors give 3 loaders, and a count of 0 still gives 1.
unsigned loader_count(unsigned processors) { return processors <= 3 ? 1 : processors / 2; }

unsigned loader_count() { return loader_count(engine::processors::usable()); }

Loads::Loads(fs::path data_folder, unsigned threads)
    : data_folder_(std::move(data_folder)), threads_wanted_(threads) {}

Loads Loads::none(fs::path data_folder) {
  Loads loads(std::move(data_folder), 0);
  // request_with tests this before it would start threads or send a job, so these loads finish
  // without a log line.
  loads.reads_nothing_ = true;
  return loads;
}

Loads::~Loads() { end_threads(); }

Loads& Loads::operator=(Loads&& other) noexcept {
  if (this != &other) {
    // The threads held so far are joined first, because assigning over a joinable std::thread ends
    // the program.
    end_threads();
    data_folder_ = std::move(other.data_folder_);
    threads_wanted_ = other.threads_wanted_;
    reads_nothing_ = other.reads_nothing_;
    // Comes along with the threads, so the next request does not start a second set.
    started_ = other.started_;
    told_stopped_ = std::move(other.told_stopped_);
    next_id_ = other.next_id_;
    pending_ = std::move(other.pending_);
    results_ = std::move(other.results_);
    let_go_ = std::move(other.let_go_);
    jobs_ = std::move(other.jobs_);
    queued_ = std::move(other.queued_);
    answers_ = std::move(other.answers_);
    threads_ = std::move(other.threads_);
    follower_ = std::move(other.follower_);
    unread_ = std::move(other.unread_);
    followed_ = other.followed_;
    followed_for_ = other.followed_for_;
  }
  return *this;
}

void Loads::end_threads() {
  // Closing the sending end comes before the joins: a thread waiting in recv leaves its loop only
  // when recv gives nothing.
  jobs_.reset();
  // Loads still queued would be read for nobody: they go now, so each thread
  // ends once its current record is read.
  if (auto queued = queued_.lock()) {
    while (queued->try_recv()) {
    }
  }
  queued_.reset();
  for (auto& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  threads_.clear();
}

namespace {

// Answers go back together while jobs are waiting, up to this many or this
// many bytes read, so a large record is never held back behind others.
constexpr std::size_t BATCH_ANSWERS = 32;
// Tested after a record is added, so a batch can pass the limit by its last record; a record of
// 1,048,576 bytes or more ends its batch at once.
constexpr std::size_t BATCH_BYTES = std::size_t{1} << 20;

}  // namespace

bool Loads::start_threads() {
  // Set even if no thread starts, so later requests do not try again.
  started_ = true;
  auto [jobs_in, jobs_out] = channel::make<Job>();
  auto [answers_in, answers_out] = channel::make<Answers>();
  // The threads share the jobs' receiving end; when the last thread ends it
  // goes, and a request's send then fails.
  auto jobs = std::make_shared<channel::Receiver<Job>>(std::move(jobs_out));
  for (unsigned i = 0; i < threads_wanted_; ++i) {
    try {
      threads_.push_back(threads::start("loads", [jobs, answers = answers_in]() mutable {
        while (auto first = jobs->recv()) {
          Answers batch;
          std::size_t bytes_read = 0;
          // Only the first job is waited for; the rest are taken if already queued. With 40 small
          // records waiting, a single thread sends 32 answers, then 8.
          for (std::optional<Job> job = std::move(first); job;) {
            Answer answer{job->id, {}};
            auto bytes = files::read_whole(job->path, named::file_bound(named::BODY_CAP));
            if (!bytes) {
              answer.boxed.error = bytes.error();
              // A file that is not there is a record the data does not hold;
              // one that is there and will not read is damaged.
              std::error_code missing;
              // Looks at the link itself, so a link whose target is missing counts as a file that
              // is there.
              answer.unread = fs::symlink_status(job->path, missing).type() != fs::file_type::not_found;
            } else {
              bytes_read += bytes->size();
              try {
                answer.boxed = job->reading(*bytes);
              } catch (const std::exception& error) {
                // An exception leaving the thread's function would end the program, so a reader
                // that throws becomes a load with nothing.
                answer.boxed = Boxed{};
                answer.boxed.error = error.what();
              }
              if (!answer.boxed.value) {
                answer.boxed.error = fmt::format("{}: {}", job->path.string(), answer.boxed.error);
                answer.unread = true;
              }
            }
            batch.push_back(std::move(answer));
            // Emptied so that the loop ends when the batch is full or no job is waiting.
            job.reset();
            if (batch.size() < BATCH_ANSWERS && bytes_read < BATCH_BYTES) job = jobs->try_recv();
          }
          if (!answers.send(std::move(batch))) return;
        }
      }));
    } catch (const std::system_error& error) {
      log::line("loads", "a loader thread did not start: {}", error.what());
      // The threads already started carry on with the work.
      break;
    }
  }
  jobs_ = std::move(jobs_in);
  // Held weakly: a strong hold would keep the receiving end alive after the last thread, and
  // requests would queue for nobody.
  queued_ = jobs;
  answers_ = std::move(answers_out);
  return !threads_.empty();
}

LoadId Loads::request_with(std::string_view name, Reading reading) {
  // The follower hears of each name, even one without a path or one asked of a loader that reads
  // nothing.
  if (follower_) follower_->ask(name);
  const LoadId id = next_id_++;
  pending_.emplace(id, std::string(name));
  auto path = named::file_of(data_folder_, name);
  if (!path) {
    finish_with_nothing(id, path.error());
    log::line("loads", "{}: done with nothing", path.error());
    return id;
  }
  if (reads_nothing_) {
    finish_with_nothing(id, "nothing is read here");
    return id;
  }
  if (!started_) start_threads();
  if (!jobs_.send(Job{id, std::move(*path), std::move(reading)})) {
    if (told_stopped_.emplace(name).second) log::line("loads", "the loader thread stopped: {} done with nothing", name);
    finish_with_nothing(id, "the loader thread stopped");
  }
  return id;
}

void Loads::finish_with_nothing(LoadId id, std::string why) {
  pending_.erase(id);
  // A load already let go leaves no result, since nobody would take it out again.
  if (let_go_.erase(id)) return;
  Boxed nothing;
  nothing.error = std::move(why);
  results_.insert_or_assign(id, std::move(nothing));
}

void Loads::take_in(Answers answers) {
  for (auto& answer : answers) {
    auto found = pending_.find(answer.id);
    if (found == pending_.end()) continue;
    if (!answer.boxed.value) {
      log::line("loads", "{}: done with nothing: {}", found->second, answer.boxed.error);
      // Noted before the let-go test, so a damaged file counts even when its asker dropped the
      // load. The first one stays.
      if (answer.unread && !unread_) unread_ = answer.boxed.error;
    }
    pending_.erase(found);
    if (let_go_.erase(answer.id)) continue;
    results_.insert_or_assign(answer.id, std::move(answer.boxed));
  }
}

bool Loads::stopped() const { return !pending_.empty() && answers_.finished(); }

// Answers already sent are taken in before the stop test, so what the threads finished before
// ending is kept and only the rest is given up.
bool Loads::in_now() {
  while (auto answer = answers_.try_recv()) take_in(std::move(*answer));
  if (stopped()) {
    log::line("loads", "the loader thread stopped: the loads out done with nothing");
    while (!pending_.empty()) finish_with_nothing(pending_.begin()->first, "the loader thread stopped");
  }
  return pending_.empty();
}

void Loads::settle(Clock& clock) {
  const auto start = clock.now();
  in_now();
  while (!pending_.empty()) {
    if (stopped()) {
      in_now();
      break;
    }
    const nanoseconds elapsed = clock.now() - start;
    // Loads still out stay pending, and a later call takes them in.
    if (elapsed >= SETTLE_BUDGET) {
      log::line("loads", "{} loads not in after {}: done at a later step", pending_.size(), elapsed_text(elapsed));
      break;
    }
    // Kept at zero or above, as a clock may answer any duration.
    const nanoseconds wait = std::max(nanoseconds{0}, clock.blocking(SETTLE_BUDGET - elapsed));
    if (auto answer = answers_.recv_for(wait)) take_in(std::move(*answer));
  }
  followed_ = 0;
  followed_for_ = nanoseconds{0};
  if (follower_) {
    const auto before = clock.now();
    // The follower shares the same budget: after 5 s spent on loads it gets 15 s, after 21 s it
    // gets zero.
    const nanoseconds left = std::max(nanoseconds{0}, SETTLE_BUDGET - (before - start));
    followed_ = follower_->settle(left);
    followed_for_ = clock.now() - before;
  }
}

std::optional<std::string> Loads::unread() const {
  if (unread_) return unread_;
  return follower_ ? follower_->unread() : std::nullopt;
}

// A failed load gives its reason once and is then forgotten, so a second call answers "nothing to
// take". A record of another type is dropped too.
Result<assets::Picture> Loads::take_picture(LoadId id) {
  if (!is_done(id)) return fail("load {}: not finished", id);
  auto found = results_.find(id);
  if (found == results_.end()) return fail("load {}: nothing to take", id);
  if (!found->second.value) {
    std::string why = std::move(found->second.error);
    results_.erase(found);
    return Error{std::move(why)};
  }
  auto picture = take<assets::Picture>(id);
  if (!picture) return fail("load {}: not a picture", id);
  return std::move(*picture);
}

// An identifier neither finished nor pending is ignored, so let_go_ holds only loads that are
// still to come.
void Loads::let_go(LoadId id) {
  if (results_.erase(id)) return;
  if (pending_.contains(id)) let_go_.insert(id);
}

}  // namespace engine::loads
