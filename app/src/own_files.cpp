#include "app/src/own_files.hpp"

#include <algorithm>
#include <system_error>

#include "app/src/first_open.hpp"
#include "convert/src/convert.hpp"
#include "engine/core/src/files.hpp"

namespace quellmoor_vantorel::own_files {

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

std::vector<std::filesystem::path> in(const std::filesystem::path& app_folder) {
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  std::filesystem::directory_iterator it(app_folder, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (own(it->path().filename().native())) found.push_back(it->path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace quellmoor_vantorel::own_files
