/*
 * Brings a data folder to the point where play can start, by driving four replaceable calls: open
 * the disc, convert it, bake the grounding, and ask whether the records are current. prepare_with
 * runs them and ends in one of the outcomes of Ended; ready_with calls it only when the records
 * are not current, and turns the outcome into a plain status. A failed bake is kept apart from a
 * failed conversion, because the records can be used without it.
 */
#include "app/src/records.hpp"

#include <signal.h>

#include <cerrno>
#include <chrono>

#include "app/src/own_files.hpp"
#include "engine/core/src/log.hpp"

namespace quellmoor_vantorel::records {
namespace {

namespace fs = std::filesystem;

// A bake's progress in the terminal: told to no one.
engine::Status told_no_one(std::uint8_t, std::uint64_t, std::uint64_t) { return {}; }

// The steady clock does not jump when the system time is set, so the logged length stays right.
double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

std::string debug_text(const Ended& ended) {
  // One overload for each alternative of Ended: an outcome added there stops this from compiling
  // until it has its text here. The {:?} form quotes and escapes the value.
  struct Show {
    std::string operator()(const Ready&) const { return "Ready"; }
    std::string operator()(const Refused& r) const {
      return fmt::format("Refused({}({:?}))", convert::disc::name_of(r.refusal.kind), r.refusal.detail);
    }
    std::string operator()(const Failed& f) const { return fmt::format("Failed({:?})", f.text); }
    std::string operator()(const Unbaked& u) const { return fmt::format("Unbaked({:?})", u.text); }
  };
  return std::visit(Show{}, ended);
}

Work real_work() {
  return Work{
      [](const fs::path& disc) { return convert::disc::open(disc); },
      [](const convert::Disc& disc, const fs::path& data, const convert::Report& report) {
        return convert_keeping(convert::STEPS, disc, data, report);
      },
      [](const fs::path& data, const grounding::Told& told) { return grounding::ready_told(data, told); },
      [](const fs::path& data) { return convert::is_current(data); },
  };
}

engine::Status convert_keeping(std::span<const convert::Step> steps, const convert::Disc& disc, const fs::path& data,
                               const convert::Report& report) {
  // players_in_data is evaluated as an argument, so it looks at the folder before the conversion
  // can replace anything in it.
  return convert::convert_with(steps, disc, data, report, {}, own_files::players_in_data(data));
}

// A given disc is converted even when the records are already current; a caller that wants to
// spare that work asks first, as ready_with does. Without a disc the records must be current
// already, and just the bake runs.
Ended prepare_with(const Work& work, const std::optional<fs::path>& disc, const fs::path& data,
                   const std::function<engine::Status(const Now&)>& now) {
  // The first report comes before anything is opened, so a stop asked at once opens nothing.
  if (engine::Status told = now(Now{0, 0, 0}); !told) return Failed{told.error()};
  if (disc) {
    convert::disc::Opened opened = work.open(*disc);
    if (auto* refusal = std::get_if<convert::disc::Refusal>(&opened)) return Refused{std::move(*refusal)};
    engine::log::line("app", "converting {} into {} (once)", disc->string(), data.string());
    const auto start = std::chrono::steady_clock::now();
    engine::Status converted =
        work.convert(std::get<convert::Disc>(opened), data, [&](std::uint64_t first, std::uint64_t second) {
          return now(Now{1, first, second});
        });
    if (!converted) return Failed{converted.error()};
    engine::log::line("app", "converted in {:.1f} s", seconds_since(start));
  } else if (!work.is_current(data)) {
    return Failed{"no disc chosen"};
  }
  engine::Status baked = work.bake(data, [&](std::uint8_t step, std::uint64_t first, std::uint64_t second) {
    // The bake's steps are numbered after kinds 0 and 1: step 0 goes out as kind 2, step 3 as kind
    // 5.
    return now(Now{2u + step, first, second});
  });
  // Unbaked and not Failed: the records are there by now, so ready_with can go on.
  if (!baked) return Unbaked{baked.error()};
  return Ready{};
}

engine::Status ready_with(const Work& work, const std::optional<fs::path>& disc, const fs::path& data) {
  // Current records settle the matter without opening the disc, even when one is given. A bake
  // that fails here is logged, and the answer is still success.
  if (work.is_current(data)) {
    // A grounding file found damaged while the game ran is baked again
    // before the records are played from.
    if (grounding::damage_found(data)) {
      engine::log::line("app", "the light and shade of {} found damaged: baked again", data.string());
      if (engine::Status baked = work.bake(data, told_no_one); !baked)
        engine::log::line("app", "the rooms' grounding: {}", baked.error());
    }
    return {};
  }
  if (!disc) {
    return engine::fail(
        "no converted records in {}: point the app at your Quellmoor disc (--disc <the .cue>, or QM_DISC)",
        data.string());
  }
  Ended ended = prepare_with(work, disc, data, [](const Now&) { return engine::Status{}; });
  // The text goes in as an argument and not as the format string, so braces in it are printed as
  // they are.
  if (auto* refused = std::get_if<Refused>(&ended)) return engine::fail("{}", refused->refusal.text());
  if (auto* failed = std::get_if<Failed>(&ended)) return engine::fail("{}", failed->text);
  // Play can start without the grounding; it is baked again at the next start.
  if (auto* unbaked = std::get_if<Unbaked>(&ended)) engine::log::line("app", "the rooms' grounding: {}", unbaked->text);
  // Ready and Unbaked both come this far. The next start decides by the same is_current call, so a
  // conversion that it does not accept is a failure now.
  if (!work.is_current(data)) return engine::fail("{}: converted, but its stamp does not read back", data.string());
  return {};
}

engine::Status ready(const std::optional<fs::path>& disc, const fs::path& data) {
  return ready_with(real_work(), disc, data);
}

bool prepared(const fs::path& data) {
  return convert::is_current(data) && grounding::is_baked(data) && grounding::objects_baked(data);
}

bool running(std::uint32_t process) {
  // Numbers past the system's signed process numbers would name a group.
  if (process >= 2147483648u) return true;
  // Signal 0 delivers nothing and just checks the target. Another user's process gives EPERM,
  // which is not ESRCH, so it counts as running.
  if (::kill(static_cast<pid_t>(process), 0) == 0) return true;
  return errno != ESRCH;
}

}  // namespace quellmoor_vantorel::records
