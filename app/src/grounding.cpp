// Whether the data folder's grounding is baked with the current recipes,
// and baking what is missing.
#include "app/src/grounding.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <system_error>

#include "app/src/grounding/objects.hpp"
#include "app/src/grounding/rooms.hpp"
#include "app/src/inside.hpp"
#include "app/src/leftovers.hpp"
#include "app/src/own_files.hpp"
#include "engine/gpu/src/ground/damaged.hpp"
#include "convert/src/disc.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/theirs_kept.hpp"
#include "engine/core/src/threads.hpp"
#include "engine/core/src/utf8.hpp"

namespace quellmoor_vantorel::grounding {

namespace fs = std::filesystem;

namespace {

// A stamp matches when the file holds the text, white space at both ends aside.
bool stamped(const fs::path& file, std::string_view text) {
  // A file that can't be read or isn't valid UTF-8 counts as unstamped, which leads to a new bake
  // and not to an error.
  auto read = engine::files::read_text(file, 4096);
  if (!read || !engine::utf8::valid(*read)) return false;
  std::string_view held = *read;
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!held.empty() && space(held.front())) held.remove_prefix(1);
  while (!held.empty() && space(held.back())) held.remove_suffix(1);
  // The whole text must match, so changing one character of a recipe makes each folder stamped
  // with the old one count as not baked.
  return held == text;
}

}  // namespace

// A folder in which a file was found damaged is baked again whole.
bool is_baked(const fs::path& data) {
  return stamped(data / ROOMS_FOLDER / BAKED_STAMP, ROOMS_RECIPE) && !gpu::ground::marked_damaged(data / ROOMS_FOLDER);
}

bool objects_baked(const fs::path& data) {
  return stamped(data / OBJECTS_FOLDER / BAKED_STAMP, OBJECTS_RECIPE) &&
         !gpu::ground::marked_damaged(data / OBJECTS_FOLDER);
}

// Looks at the damage marks alone. is_baked and objects_baked heed the same marks, so a marked
// folder is baked again even though its stamp still matches.
bool damage_found(const fs::path& data) {
  return gpu::ground::marked_damaged(data / "grounding") || gpu::ground::marked_damaged(data / "grounding-objects");
}

// The roof has its own stamp beside the recipe's, so a folder with a current recipe but no roof
// stamp needs only the roof step and not a whole bake.
bool fades_baked(const fs::path& data, std::string_view kind) { return stamped(data / kind / ROOF_STAMP, BUS_ROOF); }

engine::Status objects(const fs::path& data, bool only_roof, const Told& told) {
  return objects_listed(data, only_roof, told, listed);
}

namespace {

// Pairs a folder's name with the check that its recipe is current, so that put_in_carried treats
// both kinds alike.
struct Kind {
  const char* folder;
  bool (*baked)(const fs::path&);
};
constexpr Kind KINDS[2] = {{"grounding", is_baked}, {"grounding-objects", objects_baked}};

// Copies a file's contents and permissions.
engine::Status copy_over(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (!ec) {
    // One error code serves all three calls, each run only if the one before succeeded. The
    // failure text names the source even when the target was at fault.
    const auto status = fs::status(from, ec);
    if (!ec) fs::permissions(to, status.permissions(), ec);
  }
  if (ec) return engine::fail("{}: {}", from.string(), ec.message());
  return {};
}

// Puts in the kinds the carried records hold baked from the same disc with
// the current recipes, in place of baking them here.
engine::Status put_in_carried(const fs::path& carried, const fs::path& data, const Told& told) {
  const auto theirs = convert::disc::records_of(carried);
  const auto ours = convert::disc::records_of(data);
  // Records that can't be read on either side count as different. This answers success, not
  // failure, so ready_told_with goes on to bake here.
  if (!theirs || !ours || *theirs != *ours) {
    engine::log::line("app", "the grounding the app carries was traced from other records ({}): traced here instead",
                      (carried / "converted.txt").string());
    return {};
  }
  struct Listed {
    const Kind* kind;
    std::vector<std::string> names;
  };
  std::vector<Listed> qualifying;
  for (const Kind& kind : KINDS) {
    if (kind.baked(data)) continue;
    // A carried folder must hold both stamps. One with the current recipe but without the roof is
    // passed over, and this kind alone is then baked here.
    if (!kind.baked(carried) || !fades_baked(carried, kind.folder)) {
      engine::log::line("app", "the {} the app carries were baked by another version: traced here instead", kind.folder);
      continue;
    }
    const fs::path folder = carried / kind.folder;
    Listed listed{&kind, {}};
    // The stamps are entries like the rest, so the copied folder arrives already stamped. The
    // folder has to be flat: copy_file fails on a subfolder, and that fails the whole step.
    std::error_code ec;
    fs::directory_iterator listing(folder, ec);
    for (auto it = fs::begin(listing); !ec && it != fs::end(listing); it.increment(ec))
      listed.names.push_back(it->path().filename().string());
    // Catches a folder that didn't open as well as a listing that broke off, since either one ends
    // the loop with the code set.
    if (ec) return engine::fail("{}: {}", folder.string(), ec.message());
    std::sort(listed.names.begin(), listed.names.end());
    qualifying.push_back(std::move(listed));
  }
  if (qualifying.empty()) return {};
  const auto started = std::chrono::steady_clock::now();
  std::uint64_t total = 0, done = 0;
  // Counted over both kinds, so progress runs through once: with 30 and 50 files, the second
  // folder starts at 30 of 80.
  for (const Listed& l : qualifying) total += l.names.size();
  std::string kinds;
  for (const Listed& l : qualifying) {
    const std::string folder = l.kind->folder;
    kinds += (kinds.empty() ? "" : " and ") + folder;
    const fs::path making_folder = data / (folder + ".making-" + std::to_string(::getpid()));
    const Making making(making_folder);
    std::error_code ec;
    // An earlier process may have had the same number and left its folder here. A failed removal
    // is let pass, and create_directories decides whether work can go on.
    fs::remove_all(making_folder, ec);
    ec.clear();
    fs::create_directories(making_folder / folder, ec);
    if (ec) return engine::fail("{}: {}", making_folder.string(), ec.message());
    for (const std::string& name : l.names) {
      // Asked before each copy, so a caller can stop between files while the folder in use is
      // still untouched.
      if (auto go = told(0, done, total); !go) return go;
      if (auto s = copy_over(carried / folder / name, making_folder / folder / name); !s) return s;
      ++done;
    }
    // Each kind is swapped in once its own files are complete, so a stop during the second leaves
    // the first in place.
    if (auto put = put_in_place(data, folder, making_folder); !put) return put;
  }
  (void)told(0, total, total);
  engine::log::line("app", "the grounding the app carries put in: {} files of {} in {:.1f} s", total, kinds,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  return {};
}

}  // namespace

engine::Status ready_told(const fs::path& data, const Told& told) { return ready_told_with(inside::file("records"), data, told); }

engine::Status ready_told_with(const std::optional<fs::path>& carried, const fs::path& data, const Told& told) {
  // The checks below are made afresh after this, because what was put in may have made one or both
  // kinds current. For each kind, either the whole bake or the roof step alone runs, never both.
  if (carried && (!is_baked(data) || !objects_baked(data))) {
    if (auto s = put_in_carried(*carried, data, told); !s) return s;
  }
  if (!is_baked(data)) {
    if (auto s = rooms(data, false, told); !s) return s;
  } else if (!fades_baked(data, "grounding")) {
    if (auto s = rooms(data, true, told); !s) return s;
  }
  if (!objects_baked(data)) {
    if (auto s = objects(data, false, told); !s) return s;
  } else if (!fades_baked(data, "grounding-objects")) {
    if (auto s = objects(data, true, told); !s) return s;
  }
  return {};
}

engine::Status ready(const fs::path& data) {
  return ready_told(data, [](std::uint8_t, std::uint64_t, std::uint64_t) { return engine::Status{}; });
}

void step_beside(const fs::path& data) { step_beside_then(data, nullptr); }

bool step_beside_then(const fs::path& data, std::function<void()> ended) {
  // Only the bus's roof's steps run beside the game; a whole bake never does.
  if (!is_baked(data) || !objects_baked(data)) return false;
  // With both roofs stamped there is nothing to do, so no thread starts and `ended` is not called.
  if (fades_baked(data, "grounding") && fades_baked(data, "grounding-objects")) return false;
  try {
    // The path and `ended` are held by the thread itself, as it is detached and outlives this
    // call. `ended` runs after a failed bake too, which is only logged.
    engine::threads::start("grounding", [data, ended = std::move(ended)] {
      if (auto s = ready(data); !s) engine::log::line("app", "the bus's roof's grounding: {}", s.error());
      if (ended) ended();
    }).detach();
  } catch (const std::system_error& error) {
    engine::log::line("app", "the bus's roof's grounding: {}", error.what());
    return false;
  }
  return true;
}

engine::Status put_in_place(const fs::path& data, std::string_view folder, const fs::path& making) {
  const fs::path made = making / folder, old = data / folder;
  // Has to come before the removal: the player's files are still in the old folder, and a failure
  // here returns with that folder whole.
  if (auto kept = engine::theirs_kept::carry(old, made, own_files::players_in_data(data)); !kept)
    return std::move(kept).take_error();
  std::error_code ec;
  fs::remove_all(old, ec);
  ec.clear();
  // Renaming onto a folder that still has entries fails, so the old one must be gone first. The
  // new one was made inside the data folder, so a rename is enough and nothing is copied.
  fs::rename(made, old, ec);
  if (ec) return engine::fail("{}: {}", old.string(), ec.message());
  return {};
}

engine::Result<std::uint64_t> move_in(const fs::path& from, const fs::path& to) {
  std::uint64_t moved = 0;
  std::error_code ec;
  fs::directory_iterator listing(from, ec);
  if (!ec) {
    for (auto it = fs::begin(listing); it != fs::end(listing); it.increment(ec)) {
      if (ec) break;
      std::error_code rename_error;
      // A file of the same name is replaced and the others in `to` stay, which is how the roof
      // step keeps the placements it didn't write.
      fs::rename(it->path(), to / it->path().filename(), rename_error);
      if (rename_error) return engine::fail("{}: {}", to.string(), rename_error.message());
      ++moved;
    }
  }
  // Stamped last, so a move that was cut short leaves no roof stamp and the step runs again.
  if (auto s = engine::files::write_replacing(to / ROOF_STAMP, BUS_ROOF); !s)
    return engine::fail("the bus's roof's stamp: {}", s.error());
  return moved;
}

std::vector<std::string> sweep(const fs::path& data, const std::function<bool(std::uint32_t)>& running) {
  std::vector<std::string> lines;
  // The dot keeps the two apart: "grounding.making-" is no prefix of "grounding-objects.making-".
  // Both names are built with the process number where the bakes make their folders.
  for (const char* base : {"grounding.making-", "grounding-objects.making-"}) {
    for (std::string& line : leftovers::remove_left(data, base, running, "a bake cut short"))
      lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace quellmoor_vantorel::grounding
