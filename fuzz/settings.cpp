// Feeds arbitrary text to the settings file's parser and editor: neither may
// crash, and an edited file must read back as the old keys with the changes
// made, every other key as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/src/log.hpp"
#include "engine/core/src/settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace settings = engine::settings;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  engine::log::Capture quiet;
  const auto keys = settings::parse(text, "fuzz.txt");

  // Changes to keys the text is likely to hold (its first key among them).
  std::map<std::string, std::optional<std::string>> changes = {
      {"a", "1"}, {"b", std::nullopt}, {"window.width", "640"}, {"x y", "two words = still one value"}};
  if (!keys.empty()) {
    const std::string& first = keys.begin()->first;
    if (first.find_first_of("\r\n") == std::string::npos) changes.insert_or_assign(first, std::nullopt);
    if (keys.size() > 1) {
      const std::string& last = keys.rbegin()->first;
      if (last.find_first_of("\r\n") == std::string::npos) changes.insert_or_assign(last, "changed");
    }
  }

  auto expected = keys;
  for (const auto& [key, value] : changes) {
    if (value) {
      expected.insert_or_assign(key, *value);
    } else {
      expected.erase(key);
    }
  }
  const std::string out = settings::edited(text, changes);
  if (settings::parse(out, "fuzz.txt") != expected) std::abort();
  // Editing again with the same changes changes nothing more.
  if (settings::edited(out, changes) != out) std::abort();
  return 0;
}
