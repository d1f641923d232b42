/*
 * Goes once through the settings under "fire." and sorts each good value into the overall look or
 * into the look of one light kind.
 */
#include "engine/gpu/src/flames.hpp"

#include <algorithm>

#include "engine/core/src/log.hpp"
#include "engine/core/src/setting_values.hpp"
#include "engine/core/src/settings.hpp"

namespace gpu::flames {

namespace values = engine::setting_values;

namespace {

// The size's value without trailing "%" signs and then surrounding blanks.
std::string_view percent_cut(std::string_view value) {
  while (!value.empty() && value.back() == '%') value.remove_suffix(1);
  // "120 %" loses the sign first and then the blank, giving "120".
  return values::trim(value);
}

}  // namespace

Flames Flames::from_settings(const engine::settings::Settings& settings) {
  constexpr std::string_view PREFIX = "fire.";
  Flames flames;
  for (const auto& [key, value] : settings.under(PREFIX)) {
    const std::string_view rest = std::string_view(key).substr(PREFIX.size());
    // The last dot divides, so a kind may hold dots itself: "fire.a.b.size" is size for kind
    // "a.b", while "fire.size" has no kind.
    const auto dot = rest.rfind('.');
    const std::string_view field = dot == std::string_view::npos ? rest : rest.substr(dot + 1);

    std::optional<float> read;
    if (field == "over_figure") {
      if (const auto cm = values::finite_f32(values::trim(value))) {
        // Centimetres become metres: 12.5 gives 0.125, and 80 is held to 50 and gives 0.5.
        read = std::clamp(*cm, 0.0f, 50.0f) / 100.0f;
      } else {
        engine::log::line("settings", "{}={}: centimetres {} to {}: not used", key, value, 0, 50);
        continue;
      }
    } else if (field == "size") {
      if (const auto percent = values::finite_f32(percent_cut(value))) {
        // Percent becomes a factor: 150 gives 1.5, and 10 is held to 20 and gives 0.2.
        read = std::clamp(*percent, 20.0f, 300.0f) / 100.0f;
      } else {
        engine::log::line("settings", "{}={}: percent {} to {}: not used", key, value, 20, 300);
        continue;
      }
    } else {
      engine::log::line("settings", "{}: not a setting of the fire (over_figure, size)", key);
      continue;
    }

    if (dot == std::string_view::npos) {
      (field == "size" ? flames.size : flames.over_figure) = *read;
      continue;
    }
    const std::string_view kind = rest.substr(0, dot);
    // Reached only with a value read, so a bad key leaves no empty entry behind.
    auto entry = std::find_if(flames.own.begin(), flames.own.end(), [&](const auto& e) { return e.first == kind; });
    if (entry == flames.own.end()) {
      flames.own.emplace_back(std::string(kind), OwnLook{});
      // Taken anew, as emplace_back may have moved the storage.
      entry = flames.own.end() - 1;
    }
    (field == "size" ? entry->second.size : entry->second.over_figure) = *read;
  }
  return flames;
}

}  // namespace gpu::flames
