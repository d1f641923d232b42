/*
 * Checks that a control preset is copied in by its index and that the touch pad's text setting
 * becomes a mask, whose bit i puts bit 29 into control word i.
 */
#include "game/src/settings.hpp"

#include <gtest/gtest.h>

namespace game_settings_test {
namespace {

using game::settings::Controls;

TEST(Controls, APresetBindsSelectToTheTouchPadToo) {
  std::array<std::uint32_t, 14> preset{};
  preset[13] = 1;  // option: Select only
  preset[0] = 0x4000;
  const std::vector<std::array<std::uint32_t, 14>> presets{preset};
  Controls c{};
  game::settings::restore_controls(c, presets, 0);
  EXPECT_EQ(c[13], 1u | (1u << 29));
  EXPECT_EQ(c[0], 0x4000u);
  game::settings::set_touch_pad(c, 0x800);
  // 0x800 is 1 << 11, so bit 29 must appear in word 11 and leave word 13, where the preset had put
  // it.
  for (std::size_t i = 0; i < 14; ++i) EXPECT_EQ((c[i] >> 29) & 1, i == 11 ? 1u : 0u) << i;
  EXPECT_EQ(c[13], 1u);
}

TEST(Controls, AnIndexAtTheListsEndChangesNothing) {
  const std::vector<std::array<std::uint32_t, 14>> presets(2);
  Controls c{};
  c.fill(0x55);
  game::settings::restore_controls(c, presets, 2);
  for (auto w : c) EXPECT_EQ(w, 0x55u);
}

TEST(Controls, TheTouchPadSetting) {
  struct Case {
    std::optional<std::string_view> value;
    std::uint32_t mask;
  };
  // Case counts, spaces around a name do not. An absent, blank or unparsable value falls back to
  // 0x800, and one bad name discards the whole list; "none" gives an empty mask.
  const Case cases[] = {
      {" aim + map ", 0x1010},
      {"aim+map", 0x1010},
      {"item + nothing", 0x800},
      {"", 0x800},
      {"   ", 0x800},
      {"none", 0},
      {" none ", 0},
      {std::nullopt, 0x800},
      {"enter", 0x1},
      {"option+enter", 0x2001},
      {"Aim", 0x800},
      {"aim++map", 0x800},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(game::settings::touch_pad_mask(c.value), c.mask) << (c.value ? *c.value : "(none)");
  }
}

}  // namespace
}  // namespace game_settings_test
