/*
 * Turns preset numbers and settings text into edits on the control masks. The text becomes a mask
 * with one bit per action, the form that set_touch_pad takes and spreads over bit 29 of the words.
 */
#include "game/src/settings.hpp"
#include "engine/core/src/setting_values.hpp"

namespace game::settings {

namespace {

constexpr std::uint32_t ITEM_ONLY = 0x800;

}  // namespace

void restore_controls(Controls& controls, std::span<const std::array<std::uint32_t, 14>> presets, std::size_t n) {
  if (n >= presets.size()) return;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const std::uint32_t w = presets[n][i];
    controls[i] = (w & 1) ? w | TOUCH_PAD : w;
  }
}

void set_touch_pad(Controls& controls, std::uint32_t mask) {
  for (std::size_t i = 0; i < controls.size(); ++i) {
    controls[i] = (controls[i] & ~TOUCH_PAD) | (((mask >> i) & 1u) << 29);
  }
}

std::uint32_t touch_pad_mask(std::optional<std::string_view> value) {
  if (!value) return ITEM_ONLY;
  const std::string_view text = engine::setting_values::trim(*value);
  if (text == "none") return 0;
  std::uint32_t mask = 0;
  std::string_view rest = text;
  while (true) {
    const auto plus = rest.find('+');
    const std::string_view part = engine::setting_values::trim(rest.substr(0, plus));
    bool named = false;
    for (std::size_t i = 0; i < ACTIONS.size(); ++i) {
      if (part == ACTIONS[i]) {
        mask |= 1u << i;
        named = true;
      }
    }
    // "aim+run" sets bits 4 and 6, giving 0x50. An empty part, as after a trailing plus, matches
    // no action either, and one such part discards the bits already gathered.
    if (!named) return ITEM_ONLY;
    if (plus == std::string_view::npos) break;
    rest.remove_prefix(plus + 1);
  }
  return mask;
}

}  // namespace game::settings
