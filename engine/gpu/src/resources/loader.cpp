/*
 * Worker threads take asked names from one job channel, find the record's bytes (those made at run
 * time first, else its file), decode them, put the item on the card and send an answer back.
 * `Asked`, kept under `shared->lock`, remembers what was asked and counts what is on its way, with
 * `for_loads` as the part the loads wait for in `settle_on`. A finished mesh asks for its
 * materials' pictures before it counts as done. Where both are held, `shared->lock` is taken
 * before `jobs_lock`. Ending asks the threads to stop, closes the job channel and joins them, in
 * that order.
 */
#include "engine/gpu/src/resources/loader.hpp"

#include <algorithm>
#include <exception>
#include <system_error>

#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/named.hpp"
#include "engine/core/src/threads.hpp"

namespace gpu::resources {
namespace fs = std::filesystem;
using std::chrono::nanoseconds;

namespace {

// A record file is outside input: at most what one record may decode to,
// and a little for its framing.
constexpr std::uint64_t FILE_BOUND = engine::named::BODY_CAP + (std::uint64_t{1} << 20);
// Padded texels past this are not put on the card.
constexpr std::uint64_t TEXEL_BOUND = std::uint64_t{1} << 30;

// Stops at zero: an unsigned count taken below it would wrap to a huge number, and a waiter would
// sit out its whole budget.
void take_one(std::uint64_t& count) {
  if (count > 0) --count;
}

engine::Result<std::vector<std::uint8_t>> read_record_file(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error) return engine::fail("{}", error.message());
  // Folders, pipes and devices are refused before anything is opened. The bound goes along to the
  // read too, since a file can grow after its size was taken.
  if (!fs::is_regular_file(status)) return engine::fail("{} is not a regular file", path.string());
  const std::uintmax_t size = fs::file_size(path, error);
  if (error) return engine::fail("{}", error.message());
  if (size > FILE_BOUND) return engine::fail("{} holds {} bytes, more than a record may", path.string(), size);
  return engine::files::read_whole(path, FILE_BOUND);
}

engine::Result<GpuPicture> bring_picture(const Card& card, std::span<const std::uint8_t> bytes) {
  engine::assets::Picture record;
  if (engine::Status status = engine::named::decode_into(bytes, record); !status) return std::move(status).take_error();
  const PictureSize size = raised(record.width, record.height, record.layers);
  // The raised size is tested, as that is what gets uploaded, while the message names the record's
  // own. The card's limits come first, so the 64-bit product is worked out only for sides within
  // them. It counts four bytes a texel: 16384 × 16384 with one layer gives exactly 2^30 and passes
  // that bound, two layers do not.
  const gpu_backend::Limits limits = card.device.limits();
  // Padding short data would otherwise let a damaged record stop the
  // program at the card or take all memory.
  if (size.width > limits.max_texture_dimension_2d || size.height > limits.max_texture_dimension_2d ||
      size.layers > limits.max_texture_array_layers ||
      std::uint64_t{size.width} * 4 * size.height * size.layers > TEXEL_BOUND) {
    return engine::fail("a picture of {} × {} × {} texels, more than the card takes", record.width, record.height,
                        record.layers);
  }
  GpuPicture picture = upload_texels(card.device, card.queue, card.picture_layout, size.width, size.height,
                                     size.layers, record.texels, "picture");
  picture.marks = std::make_shared<const std::vector<std::uint8_t>>(
      marks_of(picture.width, picture.height, picture.layers, record.texels));
  return picture;
}

engine::Result<GpuSkeleton> bring_skeleton(const Card& card, std::span<const std::uint8_t> bytes) {
  engine::assets::Skeleton record;
  if (engine::Status status = engine::named::decode_into(bytes, record); !status) return std::move(status).take_error();
  std::vector<float> rest = record.rest;
  // A skeleton without rest values still gets one float, so the buffer is never made with no
  // bytes.
  if (rest.empty()) rest.push_back(0.0f);
  GpuSkeleton skeleton;
  skeleton.parents = std::move(record.parents);
  skeleton.buffer = card.device.create_buffer_init("skeleton", gpu_backend::BufferUsage::STORAGE,
                                                   std::as_bytes(std::span(rest)));
  return skeleton;
}

}  // namespace

engine::Result<std::vector<std::uint8_t>> record_bytes(const fs::path& folder, std::string_view name) {
  auto path = engine::named::file_of(folder, name);
  if (!path) return std::move(path).take_error();
  return read_record_file(*path);
}

// The text is held by shared pointer, so a job and its answer pass one string along without
// copying it.
Name name_of(std::string_view text) { return std::make_shared<const std::string>(text); }

// Goes by the text before the first slash: "meshes/a/b" is a mesh, while "meshes" alone has no
// kind.
std::optional<Kind> kind_of(std::string_view name) {
  const auto slash = name.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view folder = name.substr(0, slash);
  if (folder == "meshes") return Kind::Mesh;
  if (folder == "pictures3d") return Kind::Picture;
  if (folder == "skeletons") return Kind::Skeleton;
  return std::nullopt;
}

// Turns a request of the renderer's own into one the loads wait for; the caller holds
// `shared->lock`. A record still on its way joins `for_loads`, and its pictures follow when `done`
// reads the cleared `own`. A finished mesh has nothing left to count itself, so the change passes
// on to its pictures, which may still be coming. A second call finds `own` cleared and does
// nothing, so no record is counted twice.
void Asked::for_loads_of(Kind kind, const std::string& name) {
  auto found = records.find(std::pair{kind, std::string_view(name)});
  if (found == records.end() || !found->second.own) return;
  found->second.own = false;
  if (found->second.done) {
    std::vector<Name> needs = std::move(found->second.needs);
    found->second.needs.clear();
    for (const Name& need : needs) for_loads_of(Kind::Picture, *need);
  } else {
    ++for_loads;
  }
}

void Reader::ask_kind(Kind kind, const Name& name, bool own) {
  std::lock_guard lock(shared->lock);
  ask_in(shared->asked, kind, name, own);
}

// The caller holds `shared->lock`. A name already asked gets no second job, whether it is on its
// way, done or failed; a load asking for it only takes over the renderer's request.
void Reader::ask_in(Asked& asked, Kind kind, const Name& name, bool own) {
  if (asked.records.contains(std::pair{kind, std::string_view(*name)})) {
    if (!own) asked.for_loads_of(kind, *name);
    return;
  }
  bool sent;
  {
    // `close_jobs` resets the sender under this same lock, possibly while a thread is asking for a
    // mesh's pictures.
    std::lock_guard jobs(shared->jobs_lock);
    sent = shared->jobs.send({kind, name});
  }
  // A job that could not be sent is put down as done and left out of the counts, since no thread
  // will ever report it. One that was sent may be taken at once, but its `done` needs
  // `shared->lock`, held here, so the record and counts are in place first.
  asked.records.emplace(std::pair{kind, *name}, AskedRecord{{}, own, !sent});
  if (sent) {
    ++asked.outstanding;
    if (!own) ++asked.for_loads;
  }
}

// With a mesh asked by a load and two new pictures, `for_loads` goes 1, 3, 2 and does not touch 0
// in between.
void Reader::done(Kind kind, const Name& name, std::vector<Name> needs) {
  {
    std::lock_guard lock(shared->lock);
    Asked& asked = shared->asked;
    const auto key = std::pair{kind, std::string_view(*name)};
    auto found = asked.records.find(key);
    const bool own = found == asked.records.end() || found->second.own;
    // The needs are asked before the record is done, so a waiter never sees
    // a mesh done while its pictures are not yet asked.
    for (const Name& need : needs) ask_in(asked, Kind::Picture, need, own);
    // Looked up afresh, as `ask_in` may have added records since. The test of `done` keeps a
    // repeated report from lowering the counts twice.
    found = asked.records.find(key);
    if (found != asked.records.end() && !found->second.done) {
      found->second.done = true;
      found->second.needs = std::move(needs);
      take_one(asked.outstanding);
      if (!own) take_one(asked.for_loads);
    }
  }
  shared->cond.notify_all();
}

std::optional<std::string> Reader::unread() const {
  std::lock_guard lock(shared->lock);
  return shared->unread;
}

// The first text stays; later ones are dropped.
void Reader::not_read(std::string text) {
  std::lock_guard lock(shared->lock);
  if (!shared->unread) shared->unread = std::move(text);
}

// Also true when the loads have asked for nothing.
bool Reader::loads_in() const {
  std::lock_guard lock(shared->lock);
  return shared->asked.for_loads == 0;
}

// The shared pointer keeps the bytes alive after the lock is let go; null when none were made
// under this name.
std::shared_ptr<const std::vector<std::uint8_t>> Reader::made_bytes(std::string_view name) const {
  std::lock_guard lock(shared->made_lock);
  auto found = shared->made.find(std::string(name));
  return found == shared->made.end() ? nullptr : found->second;
}

// A name of no known kind is passed over silently.
void Reader::ask(std::string_view name) {
  if (auto kind = kind_of(name)) ask_kind(*kind, name_of(name), false);
}

void Reader::made(std::string_view name, std::span<const std::uint8_t> bytes) {
  auto kind = kind_of(name);
  if (!kind) return;
  {
    std::lock_guard lock(shared->made_lock);
    // A name is made once: the first bytes stay.
    if (!shared->made.contains(std::string(name)))
      shared->made.emplace(std::string(name),
                           std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end()));
  }
  // Asked only after the bytes are stored, so the thread that takes the job finds them and does
  // not turn to the file. A name asked earlier gets no new job.
  ask_kind(*kind, name_of(name), false);
}

std::uint64_t Reader::settle(nanoseconds budget) { return settle_on(budget, engine::loads::monotonic()); }

// Returns how many records were awaited at the start, not how many are still out. The count may
// grow during the wait, as finished meshes ask for their pictures. On time-out nothing is
// cancelled; the records still arrive later.
std::uint64_t Reader::settle_on(nanoseconds budget, engine::loads::Clock& clock) {
  const auto deadline = clock.now() + budget;
  std::unique_lock lock(shared->lock);
  const std::uint64_t noted = shared->asked.for_loads;
  while (shared->asked.for_loads > 0) {
    const auto now = clock.now();
    if (now >= deadline) {
      engine::log::line("gpu", "{} records the loads asked not on the card after {}: drawn once in",
                        shared->asked.for_loads, duration_text(budget));
      break;
    }
    // Lets go of the lock while asleep, which `done` needs to lower the count. Waiting only for
    // the time left keeps repeated wake-ups from stretching the budget.
    shared->cond.wait_for(lock, clock.blocking(deadline - now));
  }
  return noted;
}

// Uses the largest unit that fits at least once: 1500000 gives "1.5ms", 999 gives "999ns", and a
// negative duration "0ns".
std::string duration_text(nanoseconds duration) {
  const std::uint64_t n = duration.count() > 0 ? static_cast<std::uint64_t>(duration.count()) : 0;
  struct Unit {
    std::uint64_t size;
    int digits;
    const char* name;
  };
  for (Unit unit : {Unit{1'000'000'000, 9, "s"}, Unit{1'000'000, 6, "ms"}, Unit{1'000, 3, "µs"}}) {
    if (n < unit.size) continue;
    std::string text = fmt::format("{}", n / unit.size);
    if (const std::uint64_t part = n % unit.size; part != 0) {
      // Padded with leading zeros to the unit's width before the trailing ones go: 1050000000
      // leaves 50000000, written "050000000" and cut to "05", so "1.05s" and not "1.5s". The part
      // is not zero here, so a digit always remains.
      std::string fraction = fmt::format("{:0{}}", part, unit.digits);
      fraction.erase(fraction.find_last_not_of('0') + 1);
      text += "." + fraction;
    }
    return text + unit.name;
  }
  return fmt::format("{}ns", n);
}

Job::Job(Kind kind, Name name, Reader reader, engine::channel::Sender<Answer> answers)
    : kind(kind), name(std::move(name)), reader(std::move(reader)), answers(std::move(answers)) {}

void Job::answer(std::optional<Brought> item, std::vector<Name> needs) {
  // Sent before `done` lowers the counts, so whoever sees them reach zero finds the answer already
  // in the channel.
  answers.send({kind, name, std::move(item)});
  answered = true;
  reader.done(kind, name, std::move(needs));
}

// A job dropped without an answer, as when `work` throws, still answers with nothing; otherwise
// its record would stay on its way and waiters would run to their limit.
Job::~Job() {
  if (!answered) answer(std::nullopt, {});
}

engine::Result<Brought> bring(const Card& card, Kind kind, std::span<const std::uint8_t> bytes,
                              std::vector<Name>& needs) {
  switch (kind) {
    case Kind::Mesh: {
      engine::assets::Mesh record;
      if (engine::Status status = engine::named::decode_into(bytes, record); !status)
        return std::move(status).take_error();
      // A picture used by several materials is listed several times; `ask_in` sends one job for
      // it. The materials are moved out of the record only after the mesh is on the card.
      for (const auto& material : record.materials)
        if (!material.picture.empty()) needs.push_back(name_of(material.picture));
      GpuMesh mesh = mesh_on_card(card.device, card.faces_layout, record);
      return Brought{BroughtMesh{std::move(mesh), std::move(record.materials)}};
    }
    case Kind::Picture: {
      auto picture = bring_picture(card, bytes);
      if (!picture) return std::move(picture).take_error();
      return Brought{std::move(*picture)};
    }
    case Kind::Skeleton: {
      auto skeleton = bring_skeleton(card, bytes);
      if (!skeleton) return std::move(skeleton).take_error();
      return Brought{std::move(*skeleton)};
    }
  }
  return engine::fail("a record of no known kind");
}

namespace {

// One job: the record's bytes (made at run time, else its file), its item.
void work(Job& job, const Card& card, const fs::path& folder) {
  std::vector<Name> needs;
  engine::Result<Brought> item = engine::fail("not read");
  // Made bytes win over a file of the same name. If they fail to decode, that is logged below but
  // not kept through `not_read`.
  if (auto made = job.reader.made_bytes(*job.name)) {
    item = bring(card, job.kind, *made, needs);
  } else {
    // A record asked for whose file is there and does not read as the
    // record (damaged): kept, worded as the game's loader words it, for play
    // to end on. A file that is not there is a record the data lacks.
    const auto path = engine::named::file_of(folder, *job.name);
    const std::string file = path ? path->string() : *job.name;
    if (auto bytes = record_bytes(folder, *job.name); !bytes) {
      item = std::move(bytes).take_error();
      std::error_code missing;
      // The link itself is looked at, not its target, so a link pointing nowhere counts as a file
      // that is there. An error that already begins with the path is kept as it is, so the path is
      // not said twice.
      if (path && fs::symlink_status(*path, missing).type() != fs::file_type::not_found)
        job.reader.not_read(item.error().starts_with(file) ? item.error()
                                                           : fmt::format("{}: not read ({})", file, item.error()));
    } else {
      item = bring(card, job.kind, *bytes, needs);
      if (!item) job.reader.not_read(fmt::format("{}: {}", file, item.error()));
    }
  }
  if (!item) {
    engine::log::line("gpu", "{}: not read ({})", *job.name, item.error());
    job.answer(std::nullopt, {});
    return;
  }
  job.answer(std::move(*item), std::move(needs));
}

}  // namespace

Loader Loader::start(const Card& card, fs::path folder, unsigned threads) {
  auto [job_sender, job_receiver] = engine::channel::make<Ask>();
  auto [answer_sender, answer_receiver] = engine::channel::make<Answer>();
  auto shared = std::make_shared<Shared>();
  shared->jobs = std::move(job_sender);
  struct Queue {
    std::mutex lock;
    engine::channel::Receiver<Ask> jobs;
  };
  auto queue = std::make_shared<Queue>();
  queue->jobs = std::move(job_receiver);
  Loader loader;
  loader.reader = Reader(shared);
  loader.answers = std::move(answer_receiver);
  // At least one thread runs even when 0 are asked for, else no job would ever be answered.
  for (unsigned i = 0; i < std::max(threads, 1u); ++i) {
    try {
      loader.threads.push_back(engine::threads::start(
          "gpu records", [queue, ending = loader.ending, card, folder, reader = Reader(shared), answers = answer_sender] {
            for (;;) {
              std::optional<Ask> next;
              {
                // One thread waits in `recv` holding the lock while the others queue for it; it is
                // let go before the work, so jobs run side by side.
                std::lock_guard lock(queue->lock);
                next = queue->jobs.recv();
              }
              // Once the end is asked, jobs still in the channel are dropped unanswered instead of
              // worked off.
              if (!next || ending.asked()) return;
              // Made outside the `try`, so its name is still there for the log line, and its
              // destructor answers at the end of the round if `work` did not.
              Job job(next->kind, next->name, reader, answers);
              try {
                work(job, card, folder);
              } catch (const std::exception& error) {
                // The job answers with nothing as it goes.
                engine::log::line("gpu", "{}: not read ({})", *job.name, error.what());
              }
            }
          }));
    } catch (const std::system_error& error) {
      engine::log::line("gpu", "the records thread starts: {}", error.what());
      std::abort();
    }
  }
  return loader;
}

namespace {

void close_jobs(Reader& reader) {
  // A loader that was never started or was moved from has no shared state.
  if (!reader.shared) return;
  std::lock_guard jobs(reader.shared->jobs_lock);
  // The sender must be reset by hand: each thread's reader keeps the shared state, and so the
  // sender, alive, and the channel would not close by itself.
  reader.shared->jobs.reset();
}

// Ends the threads: the job channel closed, each finishes the job it is on.
void end_threads(Loader& loader) {
  // Asked before the channel closes, so a thread coming free does not start on another waiting
  // job. Joining before both steps could wait forever.
  loader.ending.ask();
  close_jobs(loader.reader);
  for (std::thread& t : loader.threads) {
    if (t.joinable()) t.join();
  }
  loader.threads.clear();
}

}  // namespace

Loader& Loader::operator=(Loader&& other) noexcept {
  if (this != &other) {
    // The old threads are joined before the members are replaced, since destroying a `std::thread`
    // that is still joinable terminates the program.
    end_threads(*this);
    reader = std::move(other.reader);
    answers = std::move(other.answers);
    ending = std::move(other.ending);
    threads = std::move(other.threads);
  }
  return *this;
}

// Blocks until each thread has finished the record in its hands.
Loader::~Loader() { end_threads(*this); }

}  // namespace gpu::resources
