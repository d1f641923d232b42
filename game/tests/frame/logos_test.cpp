/*
 * Checks how a listing of saves moves the cursor, how settings text becomes options, and which
 * state follows the second logo. The listing tests call follow_save_listing directly on a prepared
 * store. The others step the host through the logo state, so settings and saves must be in place
 * before bryl_reads runs.
 */
#include "game/src/frame/logos.hpp"

#include <gtest/gtest.h>

#include "game/tests/boot_fixture.hpp"

namespace game_frame_logos_test {
namespace {

using game::GameState;
using game::testing::Host;
namespace sf = engine::save_files;

sf::Entry save(std::uint32_t number, std::uint8_t mark) { return sf::Entry{number, {mark}, std::nullopt}; }

// Starts from a fresh store, so entries of an earlier listing cannot mix in; the listing is put
// first and then settled, before the code under test looks at it.
void listing(Host& h, std::vector<sf::Entry> entries) {
  h.saves = sf::Saves();
  h.saves.put(sf::Listing{true, std::move(entries)});
  h.saves.settle();
}

TEST(SaveListing, TheHighestNumberAndTheLaterOfEqualOnes) {
  struct Case {
    std::vector<sf::Entry> entries;
    std::optional<std::uint32_t> chosen;
    std::uint32_t cursor;
  };
  const Case cases[] = {
      {{save(7, 1), save(7, 2)}, std::nullopt, 1},
      // The store lists in number order: 3, 4, 9.
      {{save(3, 1), save(9, 2), save(4, 3)}, std::nullopt, 2},
      {{save(3, 1), save(9, 2), save(4, 3)}, 4, 1},
      {{save(3, 1), save(9, 2)}, 5, 0},  // the chosen save is gone: the cursor stays
  };
  for (const auto& c : cases) {
    Host h(false);
    listing(h, c.entries);
    if (c.chosen) {
      h.world.save_choice.present = true;
      h.world.save_choice.number = *c.chosen;
    }
    // Non-zero beforehand, so the 0 expected below can only come from the call.
    h.world.steps[1] = h.world.steps[2] = 5;
    game::frame::logos::follow_save_listing(h.world, h.io);
    EXPECT_EQ(h.world.save_choice.cursor, c.cursor);
    EXPECT_EQ(h.world.steps[1], 0);
    EXPECT_EQ(h.world.save_choice.seen_changes, h.saves.changes());
  }
}

// The first call moves no cursor but still takes note of the change count. That is why the second
// call, with the choice lifted, finds nothing new and leaves the 5 in place.
TEST(SaveListing, AChosenSaveIsNotReplacedAndAnUnchangedListingIsPassedOver) {
  Host h(false);
  listing(h, {save(1, 1), save(2, 2)});
  h.world.save_choice.chosen = true;
  game::frame::logos::follow_save_listing(h.world, h.io);
  EXPECT_EQ(h.world.save_choice.cursor, 0u);
  h.world.save_choice.chosen = false;
  h.world.steps[1] = 5;
  game::frame::logos::follow_save_listing(h.world, h.io);  // same change count
  EXPECT_EQ(h.world.steps[1], 5);
}

// Runs the second logo until it has read the options.
void bryl_reads(Host& h) {
  // The step loop is bounded, so a logo that never reaches step 4 fails the assertion instead of
  // hanging. That assertion ends only this helper: the calling test carries on with its own
  // checks.
  h.world.warning.stage = 3;
  game::states::go_to(h.world, GameState::BrylLogo);
  for (int i = 0; i < 2000 && h.world.steps[0] < 4; ++i) h.step();
  ASSERT_GE(h.world.steps[0], 4);
}

TEST(OptionsFromSettings, TheGameKeysAndTheTouchPad) {
  Host h(false);
  h.settings.set("game.touch_pad", " aim + map ");
  h.settings.set("game.mono", "true");
  h.settings.set("game.auto_aim", "True");
  h.settings.set("game.music_volume", "+90");
  h.settings.set("game.screen_x", "-4");
  h.settings.set("game.effects_volume", "300");
  h.settings.set("game.controls.3", "16");
  bryl_reads(h);
  const auto& o = h.world.options;
  EXPECT_FALSE(o.mono);  // read, then overridden: two-channel sound
  EXPECT_FALSE(o.auto_aim);  // "True" is no boolean text
  EXPECT_EQ(o.music_volume, 90);
  EXPECT_EQ(o.screen_x, -4);
  EXPECT_EQ(o.effects_volume, 128);  // out of range: the first-start value kept
  EXPECT_EQ(o.controls[3] & ~(1u << 29), 16u);
  // Bit 29 marks the controls the touch pad setting names, here 4 and 12. Control 11 has the bit
  // at first start, so this also shows that the setting replaces the default mark.
  for (std::size_t i = 0; i < 14; ++i) {
    EXPECT_EQ((o.controls[i] >> 29) & 1, (i == 4 || i == 12) ? 1u : 0u) << i;
  }
}

TEST(OptionsFromSettings, WithoutGameKeysTheFirstStartValuesStand) {
  Host h(false);
  bryl_reads(h);
  const auto& o = h.world.options;
  EXPECT_EQ(o.vibration, 128);
  EXPECT_EQ(o.brightness, 3);
  EXPECT_EQ(o.weapon_control, 1);
  EXPECT_EQ(o.music_volume, 128);
  EXPECT_EQ(o.effects_volume, 128);
  EXPECT_EQ(o.controls[11], 1u | (1u << 29));
}

TEST(Logos, SavesAndTheAutomaticLoadChooseTheNextState) {
  struct Case {
    bool saves;
    bool auto_load;
    bool chosen;
    GameState next;
  };
  // Without saves neither the setting nor a present choice matters; with saves, either one alone
  // leads to the automatic load.
  const Case cases[] = {
      {false, true, true, GameState::MovieIntro},
      {true, false, false, GameState::MovieIntro},
      {true, true, false, GameState::AutoLoadSavegame},
      {true, false, true, GameState::AutoLoadSavegame},
  };
  for (const auto& c : cases) {
    Host h(false);
    if (c.saves) listing(h, {save(1, 1)});
    if (c.auto_load) h.settings.set("game.auto_load", "true");
    h.world.save_choice.present = c.chosen;
    bryl_reads(h);
    for (int i = 0; i < 5 && h.world.steps[0] < 6; ++i) h.step();
    EXPECT_EQ(h.world.next_state, c.next) << c.saves << c.auto_load << c.chosen;
  }
}

}  // namespace
}  // namespace game_frame_logos_test
