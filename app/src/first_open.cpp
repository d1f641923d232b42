// The first-open panel is not built yet: it says so, its menu item is not
// added; only the sweep of cut-short opens' folders works.
#include "app/src/first_open.hpp"

#include "app/src/leftovers.hpp"
#include "app/src/places.hpp"
#include "engine/platform/src/menu.hpp"

namespace quellmoor_vantorel::first_open {

engine::Status run(const std::filesystem::path& data, const std::optional<std::string>& app_dir,
                   std::optional<std::uint64_t> deadline_secs) {
  auto folder = app_folder(app_dir);
  if (!folder) return std::move(folder).take_error();
  return mac::run(data, *folder, deadline_secs, std::nullopt);
}

engine::Status mac::run(const std::filesystem::path&, const std::filesystem::path&, std::optional<std::uint64_t>,
                        std::optional<std::string>) {
  platform::menu::name_app();
  return engine::fail("the first-open panel is not built yet");
}

void add_to_menu(const std::filesystem::path&) {}

bool saves_wanted(const std::filesystem::path&) { return false; }

std::vector<std::string> sweep(const std::filesystem::path& app_folder,
                               const std::function<bool(std::uint32_t)>& running) {
  std::vector<std::string> lines;
  for (const char* base : {"saves-chosen-", "saves.bringing-"}) {
    for (std::string& line : leftovers::remove_left(app_folder, base, running, "an open cut short")) {
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

}  // namespace quellmoor_vantorel::first_open
