#include "app/src/own_files.hpp"

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <system_error>

#include "app/src/command_line.hpp"
#include "app/src/first_open.hpp"
#include "app/src/grounding.hpp"
#include "app/src/on_corve.hpp"
#include "app/src/png_read.hpp"
#include "app/src/saves_import.hpp"
#include "convert/src/convert.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/named.hpp"
#include "engine/core/src/save_files.hpp"
#include "engine/core/src/setting_values.hpp"
#include "engine/gpu/src/ground/damaged.hpp"
#include "engine/gpu/src/ground/placement_file.hpp"
#include "engine/gpu/src/ground/room_file.hpp"
#include "engine/platform/src/menu.hpp"

namespace quellmoor_vantorel::own_files {
namespace {

namespace fs = std::filesystem;

// A lock file's text is a number: more than this is not one.
constexpr std::size_t LOCK_MOST = 4096;
// Entries looked at for one of the program's files in a folder that may be
// the player's: a prepared game shows one among its first.
constexpr std::size_t LOOKED_AT_MOST = std::size_t{1} << 16;

bool plain_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(path, ec));
}

// Whether `folder` holds anything.
bool holds_anything(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  return !ec && it != fs::directory_iterator();
}

// Whether a regular file somewhere in `folder` (links not followed) is one
// `own` takes for the program's.
template <typename Own>
bool holds_own(const fs::path& folder, const Own& own) {
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  std::size_t looked = 0;
  for (; !ec && it != fs::recursive_directory_iterator() && looked < LOOKED_AT_MOST; it.increment(ec), ++looked) {
    std::error_code status_error;
    if (fs::is_regular_file(it->symlink_status(status_error)) && own(it->path())) return true;
  }
  return false;
}

// Whether everything in the designs' folder `folder` (reached as
// `on_corve`) is the companion tool's: design folders directly in it and
// their design files; links are no one's but the player's. One too large
// to look through whole counts as the player's.
bool holds_only_designs(const fs::path& folder, const fs::path& on_corve) {
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, ec);
  std::size_t looked = 0;
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (++looked > LOOKED_AT_MOST) return false;
    std::error_code status_error;
    const fs::file_status status = it->symlink_status(status_error);
    const bool design_folder = fs::is_directory(status) && it.depth() == 0 &&
                               !it->path().filename().string().starts_with('.');
    if (!design_folder && !(fs::is_regular_file(status) && own_in_on_corve(it->path(), on_corve))) return false;
  }
  return !ec;
}

}  // namespace

bool named(std::string_view name) {
  for (std::string_view own : {DATA, SAVES, SETTINGS, ON_CORVE, LOCK, first_open::ASKED, first_open::SKIPPED}) {
    if (name == own) return true;
  }
  return false;
}

bool own(std::string_view name) {
  if (named(name)) return true;
  if (const std::optional<std::string_view> target = engine::files::temporary_target(name); target && named(*target)) {
    return true;
  }
  for (std::string_view word : {"part", "old"}) {
    if (convert::run_number(name, convert::beside_name(DATA, word))) return true;
  }
  return std::any_of(SAVES_WORK.begin(), SAVES_WORK.end(),
                     [&](std::string_view base) { return convert::run_number(name, base).has_value(); });
}

std::vector<fs::path> in(const fs::path& app_folder) {
  std::vector<fs::path> found;
  std::error_code ec;
  fs::directory_iterator it(app_folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (own(it->path().filename().native())) found.push_back(it->path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

bool own_lock(const fs::path& file) {
  const auto text = engine::files::read_start(file, LOCK_MOST + 1);
  if (!text || text->size() > LOCK_MOST) return false;
  const std::string_view number = engine::setting_values::trim(*text);
  if (number.empty()) return true;
  const std::optional<std::uint64_t> read = whole_number(number);
  return read && *read <= std::numeric_limits<std::uint32_t>::max();
}

bool own_in_data(const fs::path& file, const fs::path& data) {
  const std::string name = file.filename().string();
  // The program alone fills its data folder: every write temporary there is its own.
  if (engine::files::temporary_owner(name)) return true;
  const auto head = engine::files::read_start(file, 8);
  if (!head) return false;
  for (std::string_view magic :
       {engine::named::MAGIC, gpu::ground::ROOM_MAGIC, gpu::ground::objects::PLACEMENT_MAGIC}) {
    if (*head == magic) return true;
  }
  const fs::path parent = file.parent_path();
  if (parent == data && name == convert::disc::STAMP) return convert::disc::records_of(data).ok();
  const std::string folder = parent.filename().string();
  if (folder != grounding::ROOMS_FOLDER && folder != grounding::OBJECTS_FOLDER) return false;
  return name == grounding::BAKED_STAMP || name == grounding::ROOF_STAMP || name == gpu::ground::DAMAGED_MARK;
}

engine::theirs_kept::Theirs players_in_data(const fs::path& data) {
  return [data](const fs::path& entry) { return !plain_file(entry) || !own_in_data(entry, data); };
}

bool own_in_saves(const fs::path& file) {
  const std::string name = file.filename().string();
  if (const std::optional<std::string_view> target = engine::files::temporary_target(name);
      target && engine::save_files::number_of(*target)) {
    return true;
  }
  if (!engine::save_files::number_of(name)) return false;
  const auto head = engine::files::read_start(file, engine::named::MAGIC.size());
  return head && *head == engine::named::MAGIC;
}

bool own_in_on_corve(const fs::path& file, const fs::path& on_corve) {
  const fs::path design = file.parent_path();
  if (design.parent_path() != on_corve || design.filename().string().starts_with('.')) return false;
  const std::string name = file.filename().string();
  if (name == on_corve::PICTURE) {
    const auto head = engine::files::read_start(file, png_read::SIGNATURE_SIZE);
    return head && png_read::signed_as_png({reinterpret_cast<const std::uint8_t*>(head->data()), head->size()});
  }
  return std::find(on_corve::DESIGN_FILES.begin(), on_corve::DESIGN_FILES.end(), name) != on_corve::DESIGN_FILES.end();
}

bool own_work_in_saves(std::string_view name) { return convert::run_number(name, saves_import::STAGING).has_value(); }

namespace {

// Whether the saves folder holds one of the program's saves, or the staging
// of an import, directly in it.
bool holds_own_saves(const fs::path& saves) {
  std::error_code ec;
  fs::directory_iterator it(saves, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code status_error;
    const fs::file_status status = it->symlink_status(status_error);
    if (fs::is_regular_file(status) && own_in_saves(it->path())) return true;
    if (fs::is_directory(status) && own_work_in_saves(it->path().filename().string())) return true;
  }
  return false;
}

}  // namespace

bool marked(const fs::path& app_folder) {
  if (app_folder.filename() == platform::menu::DISPLAY_NAME) return true;
  if (own_lock(app_folder / LOCK)) return true;
  if (convert::disc::records_of(app_folder / DATA)) return true;
  for (std::string_view answer : {first_open::ASKED, first_open::SKIPPED}) {
    if (plain_file(app_folder / answer)) return true;
  }
  return holds_own_saves(app_folder / SAVES);
}

bool own_settings(const fs::path& app_folder, const std::optional<fs::path>& carried) {
  if (marked(app_folder)) return true;
  if (!carried) return false;
  auto first = engine::files::read_whole(*carried, engine::files::TEXT_BOUND);
  if (!first) return false;
  const auto held = engine::files::read_start(app_folder / SETTINGS, first->size() + 1);
  return held && std::equal(held->begin(), held->end(), first->begin(), first->end());
}

std::vector<std::string> not_own(const fs::path& app_folder, bool uses_data, const std::optional<fs::path>& carried) {
  std::vector<std::string> names;
  std::error_code ec;
  // A link or a folder in the lock's place is not written through: the lock
  // says so itself, and the start goes on without it.
  if (plain_file(app_folder / LOCK) && !own_lock(app_folder / LOCK)) names.emplace_back(LOCK);
  const bool mine = marked(app_folder);
  if (fs::exists(fs::symlink_status(app_folder / SETTINGS, ec)) && !own_settings(app_folder, carried)) {
    names.emplace_back(SETTINGS);
  }
  const auto folder = [&](std::string_view name, bool needs_own, const std::function<bool(const fs::path&)>& holds) {
    const fs::path path = app_folder / name;
    if (!fs::exists(fs::symlink_status(path, ec))) return;
    // A link to a folder serves as the folder, as the player may have put it there.
    if (!fs::is_directory(fs::status(path, ec)) || (needs_own && holds_anything(path) && !holds(path))) {
      names.emplace_back(name);
    }
  };
  // The data folder is replaced whole by a conversion: one that holds
  // something must hold the program's records, whatever the marks say.
  if (uses_data) {
    const fs::path data = app_folder / DATA;
    folder(DATA, !convert::disc::records_of(data), [&](const fs::path& path) {
      return holds_own(path, [&](const fs::path& file) { return own_in_data(file, data); });
    });
  }
  folder(SAVES, !mine, holds_own_saves);
  // The program writes nothing in the designs' folder, and Uninstall takes
  // the companion tool's designs from it: what else is there is the player's.
  const fs::path on_corve = app_folder / ON_CORVE;
  folder(ON_CORVE, true, [&](const fs::path& path) { return holds_only_designs(path, on_corve); });
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace quellmoor_vantorel::own_files
