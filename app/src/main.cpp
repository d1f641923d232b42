#include "app/src/main.hpp"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/src/first_open.hpp"
#include "app/src/grounding.hpp"
#include "app/src/headless.hpp"
#include "app/src/inside.hpp"
#include "app/src/leaving.hpp"
#include "app/src/leftovers.hpp"
#include "app/src/own_files.hpp"
#include "app/src/places.hpp"
#include "app/src/records.hpp"
#include "app/src/saves_import.hpp"
#include "app/src/saves_listing.hpp"
#include "app/src/single_copy.hpp"
#include "app/src/window.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/utf8.hpp"
#include "engine/gpu/src/gpu_backend/programs.hpp"
#include "engine/gpu/src/programs.hpp"
#include "engine/platform/src/menu.hpp"
#include "engine/core/src/setting_values.hpp"

namespace quellmoor_vantorel {
namespace {

namespace fs = std::filesystem;
using engine::Status;

void print_line(const std::string& text) {
  std::fputs((text + "\n").c_str(), stdout);
  std::fflush(stdout);
}

headless::Options headless_options(const CommandLine& line, const fs::path& data,
                                   const std::optional<fs::path>& saves) {
  headless::Options options;
  options.data = data;
  options.out = *line.out;
  options.at = line.at;
  if (line.pads) options.pads = *line.pads;
  if (line.app_dir) options.app_dir = *line.app_dir;
  if (line.named) options.named = *line.named;
  if (line.feel_log) options.feel_log = *line.feel_log;
  if (line.sound_log) options.sound_log = *line.sound_log;
  if (line.watch) options.watch = *line.watch;
  if (line.watch_pictures) options.watch_pictures = *line.watch_pictures;
  options.load_save = line.load_save;
  options.saves = saves;
  options.deadline_secs = line.deadline.value_or(600);
  options.frames = *line.frames;
  options.every = line.every.value_or(60);
  options.from = line.from.value_or(0);
  options.measure_from = line.measure_from.value_or(0);
  if (line.size) {
    options.width = line.size->first;
    options.height = line.size->second;
  }
  options.hdr = line.hdr;
  options.screen_hz = line.screen_hz.value_or(60);
  options.x_note = line.x_note;
  options.readout_left = line.readout_left;
  options.check_again = line.check_again;
  if (line.readout) options.readout = static_cast<std::uint8_t>(*line.readout);
  return options;
}

}  // namespace

engine::Result<std::vector<std::string>> arguments_of(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (!engine::utf8::valid(argument)) return engine::fail("argument {} is not UTF-8 text", i);
    arguments.emplace_back(argument);
  }
  return arguments;
}

namespace {

// Makes the application folder, and keeps what the start made for an end
// from another thread (a signal, the opening's bound) to take back.
Status made_app_folder(const fs::path& folder, Made& made) {
  Status usable = make_app_folder(folder, made);
  leaving::take_back_if_cut([made] { made.take_back(); });
  return usable;
}

Status not_taken_over(const fs::path& folder, bool uses_data, const std::optional<fs::path>& resources) {
  const std::vector<std::string> theirs =
      own_files::not_own(folder, uses_data, inside::file_in(resources, own_files::SETTINGS));
  if (theirs.empty()) return {};
  const bool one = theirs.size() == 1;
  return engine::fail("the application folder {} is refused: {} in it {} not the app's own, and the app would write "
                      "over {} (move {} elsewhere, or name another folder)",
                      folder.string(), fmt::format("{}", fmt::join(theirs, ", ")), one ? "is" : "are",
                      one ? "it" : "them", one ? "it" : "them");
}

// The roads once the bundle has said what it names.
Status roads(const CommandLine& line, const std::optional<fs::path>& resources, const records::Work& work,
             Made& made) {
  if (line.pack_programs) {
    if (!line.out) return engine::fail("--pack-programs wants --out <file>");
    auto packed = gpu::programs::pack(*line.pack_programs, *line.out);
    if (!packed) return std::move(packed).take_error();
    print_line(*packed);
    return {};
  }
  if (line.check_programs) {
    auto checked = gpu::programs::check(*line.check_programs);
    if (!checked) return std::move(checked).take_error();
    print_line(*checked);
    return {};
  }

  if (!line.headless && !line.list_saves && !line.bake_grounding) {
    auto folder = app_folder(line.app_dir);
    if (!folder) return std::move(folder).take_error();
    // Refused here, before the panel or the window would carry on without it.
    if (Status usable = made_app_folder(*folder, made); !usable) return usable;
    // Files and folders of the player's under the program's names are never
    // taken over: refused before the lock or anything else is written.
    if (Status theirs = not_taken_over(*folder, !line.records && !line.import_saves, resources); !theirs) return theirs;
    const fs::path lock = *folder / own_files::LOCK;
    std::error_code ec;
    const bool lock_there = fs::exists(fs::symlink_status(lock, ec));
    single_copy::Holder holder = single_copy::hold(*folder);
    if (holder.by_other) {
      if (line.import_saves) {
        return engine::fail("{} is open ({}) on {}: quit it, then bring the saves in", platform::menu::DISPLAY_NAME,
                            single_copy::holder_words(holder.process), folder->string());
      }
      single_copy::open_already(holder.process, *folder, line.deadline.has_value());
      return {};
    }
    made.file_made(lock, lock_there);
    leaving::take_back_if_cut([made] { made.take_back(); });
    inside::seed_settings_from(resources, *folder);
  }

  if (line.import_saves || line.list_saves) {
    auto folder = app_folder(line.app_dir);
    if (!folder) return std::move(folder).take_error();
    // A listing only reads: the folder is looked at, not made.
    if (Status usable = line.import_saves ? made_app_folder(*folder, made) : usable_app_folder(*folder); !usable)
      return usable;
    const fs::path saves = *folder / own_files::SAVES;
    Status imported;
    if (line.import_saves) {
      // An import cut short left its staging in the saves folder: gone before this one stages.
      for (const std::string& swept : first_open::sweep(*folder, records::running)) engine::log::write("app", swept);
      auto report = saves_import::import(*line.import_saves, saves, *folder / own_files::SETTINGS);
      if (!report) return std::move(report).take_error();
      for (const std::string& text : saves_import::report_lines(*report, saves)) print_line(text);
      // A script can tell an import that found nothing by its status.
      if (saves_import::found_none(*report)) {
        imported = engine::fail("no saves brought in: nothing chosen could be read as a save");
      }
    }
    if (line.list_saves) {
      if (Status listed = saves_listing::list(saves); !listed) return listed;
    }
    return imported;
  }

  std::optional<fs::path> disc;
  if (line.disc) {
    disc = *line.disc;
  } else if (const char* named = std::getenv("QM_DISC")) {
    disc = named;
  }
  fs::path data;
  if (line.records) {
    data = *line.records;
  } else {
    auto folder = app_folder(line.app_dir);
    if (!folder) return std::move(folder).take_error();
    if (Status usable = made_app_folder(*folder, made); !usable) return usable;
    data = *folder / own_files::DATA;
  }
  // A headless run keeps its settings and saves in a given application
  // folder, and reads the save to start from in the usual one.
  if (line.headless && !line.bake_grounding && (line.app_dir || line.load_save)) {
    auto folder = app_folder(line.app_dir);
    if (!folder) return std::move(folder).take_error();
    if (Status usable = line.app_dir ? made_app_folder(*folder, made) : usable_app_folder(*folder); !usable)
      return usable;
  }
  const bool plain = !line.records && !disc && !line.headless && !line.bake_grounding;

  if (plain) {
    auto folder = app_folder(line.app_dir);
    if (!folder) return std::move(folder).take_error();
    if (Status started = leftovers::start(*folder, data); !started) {
      engine::log::line("app", "what earlier opens left not looked for: {}", started.error());
    }
    const bool ready = records::prepared(data);
    folder = app_folder(line.app_dir);
    if (!folder) return std::move(folder).take_error();
    if (!ready || first_open::saves_wanted(*folder)) {
      if (ready) grounding::step_beside(data);
      return first_open::run(data, line.app_dir, line.deadline);
    }
    disc.reset();
  }

  if (Status current = records::ready_with(work, disc, data); !current) return current;

  if (line.bake_grounding) {
    return grounding::ready_told(data, [](std::uint8_t, std::uint64_t, std::uint64_t) { return Status{}; });
  }

  if (line.headless) {
    std::optional<fs::path> saves;
    if (line.load_save) {
      auto folder = app_folder(line.app_dir);
      if (!folder) return std::move(folder).take_error();
      saves = *folder / own_files::SAVES;
    }
    if (!line.out) return engine::fail("--headless wants --out <folder>");
    if (!line.frames) return engine::fail("--headless wants --frames N");
    return headless::run(headless_options(line, data, saves));
  }

  grounding::step_beside(data);
  return window::open(data, line.app_dir, line.deadline, plain);
}

}  // namespace

Status follow_roads(CommandLine line, const std::optional<fs::path>& resources, const records::Work& work) {
  // The bundle's programs file is named to the GPU before it opens.
  if (resources) gpu_backend::programs::NAMED.set(*resources / "programs.pack");

  // An application folder the bundle names stands as if given.
  if (!line.app_dir && resources) {
    if (auto text = engine::files::read_text(*resources / "app-dir.txt", engine::files::LINES_BOUND)) {
      std::string named(engine::setting_values::trim(*text));
      if (!named.empty()) line.app_dir = named;
    }
  }

  // The roads make the application folder early, so that one which cannot
  // be is refused before any work: a start that then fails (a refused disc
  // image among them) takes back the lock file and the folders it made
  // itself, those left empty.
  Made made;
  Status ran = roads(line, resources, work, made);
  leaving::take_back_if_cut({});
  if (!ran) made.take_back();
  return ran;
}

Status run(const std::vector<std::string>& arguments) {
  auto line = CommandLine::parse(arguments);
  if (!line) return std::move(line).take_error();
  return follow_roads(std::move(*line), resources_folder());
}

int main(int argc, char** argv) {
  auto arguments = arguments_of(argc, argv);
  Status ran = arguments ? run(*arguments) : Status(std::move(arguments).take_error());
  const int status = ran ? 0 : 1;
  if (!ran) engine::log::line("app", "{}", ran.error());
  // The window's end left work behind (the card's compiles, its own end):
  // the process ends without waiting for it.
  if (leaving::left_behind() > 0) leaving::end_now(status);
  return status;
}

}  // namespace quellmoor_vantorel
