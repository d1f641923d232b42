/*
 * Checks the controller's feel from its text to its effect on each step. `Feel::from_studio` lays
 * the file's text, or the built-in text when there is none, and then the settings keys over the
 * base values. `Steps` takes a feel through `replace`, and `Steps::after` turns it with the game's
 * moment into the hand, the copies for play and the sound levels. `Steps` keeps state between
 * calls, such as the start counter it last saw, so the order of calls within a test matters.
 */
#include "app/src/feel.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/log.hpp"
#include "game/src/sound/requests.hpp"
#include "game/tests/sound/sound_fixture.hpp"

namespace quellmoor_vantorel::feel {
namespace {

engine::settings::Settings settings_of(std::vector<std::pair<std::string, std::string>> keys) {
  engine::settings::Settings settings;
  for (auto& [k, v] : keys) settings.set(k, v);
  return settings;
}

// A name that is not in the table marks the test as failed but still gives index 0, so the caller
// can go on.
std::size_t sound(std::string_view name) {
  for (std::size_t i = 0; i < SOUNDS.size(); ++i) {
    if (SOUNDS[i].name == name) return i;
  }
  ADD_FAILURE() << name;
  return 0;
}
// The name must be in `PARTS`; for any other the result is the table's size, which is no valid
// index.
std::size_t part(std::string_view name) {
  return static_cast<std::size_t>(std::find(PARTS.begin(), PARTS.end(), name) - PARTS.begin());
}

// A number outside its range is moved to the nearest end: strength 300 gives 200, ring 5 gives 10.
// One that cannot be read at all leaves the base value, as with length -5 or 3.5, and so does one
// too big to be taken, as with strength 65536 or buzz 256. Words must match in case, so "Haptic"
// changes nothing. Text after # is ignored, a line without its colon is skipped, and unknown words
// do not stop the next item after a comma from being read.
TEST(feel, numbers_are_held_to_their_ranges_and_words_match_exactly) {
  struct Case {
    std::string line;
    std::function<std::uint32_t(const Feel&)> field;
    std::uint32_t expected;
  };
  const auto p = [](std::string_view n) { return part(n); };
  const std::vector<Case> cases = {
      {"handgun: strength 300", [&](const Feel& f) { return f.parts[p("handgun")].strength; }, 200},
      {"handgun: strength 200", [&](const Feel& f) { return f.parts[p("handgun")].strength; }, 200},
      {"handgun: strength 199", [&](const Feel& f) { return f.parts[p("handgun")].strength; }, 199},
      {"knife: ring 5", [&](const Feel& f) { return f.parts[p("knife")].ring; }, 10},
      {"knife: ring 10", [&](const Feel& f) { return f.parts[p("knife")].ring; }, 10},
      {"knife: ring 1001", [&](const Feel& f) { return f.parts[p("knife")].ring; }, 1000},
      {"knife: sharp 101", [&](const Feel& f) { return f.parts[p("knife")].sharp; }, 100},
      {"knife: strength 65536", [&](const Feel& f) { return f.parts[p("knife")].strength; }, 100},
      {"trigger rifle: give 0", [](const Feel& f) { return f.triggers[2].give; }, 1},
      {"trigger rifle: force 0", [](const Feel& f) { return f.triggers[2].force; }, 1},
      {"trigger rifle: force 9", [](const Feel& f) { return f.triggers[2].force; }, 8},
      {"trigger rifle: start 10", [](const Feel& f) { return f.triggers[2].start; }, 9},
      {"trigger rifle: buzz 256", [](const Feel& f) { return f.triggers[2].buzz; }, 40},
      {"trigger rifle: buzz 0", [](const Feel& f) { return f.triggers[2].buzz; }, 1},
      {"trigger rifle: length 19", [](const Feel& f) { return f.triggers[2].length; }, 20},
      {"trigger rifle: pull gun", [](const Feel& f) { return f.triggers[2].pull; }, 2},
      {"sound cut: length -5", [](const Feel& f) { return f.sounds[sound("cut")].length; }, 200},
      {"sound cut: length +30", [](const Feel& f) { return f.sounds[sound("cut")].length; }, 30},
      {"sound cut: length 1501", [](const Feel& f) { return f.sounds[sound("cut")].length; }, 1500},
      {"sound cut: length 3.5", [](const Feel& f) { return f.sounds[sound("cut")].length; }, 200},
      {"sound cut: shape double-tap", [](const Feel& f) { return f.sounds[sound("cut")].shape; }, 2},
      {"handgun: style Haptic", [&](const Feel& f) { return f.parts[p("handgun")].style; }, 0},
      {"handgun: style haptic", [&](const Feel& f) { return f.parts[p("handgun")].style; }, 1},
      {"handgun: light blue", [&](const Feel& f) { return f.parts[p("handgun")].light.rgb[2]; }, 255},
      {"handgun: strength 150 # strength 10", [&](const Feel& f) { return f.parts[p("handgun")].strength; }, 150},
      {"handgun strength 150", [&](const Feel& f) { return f.parts[p("handgun")].strength; }, 100},
      {"handgun: strength 150 extra words, left 3", [&](const Feel& f) { return f.parts[p("handgun")].left; }, 3},
      {"sound handgun: feel 5", [&](const Feel& f) { return f.parts[p("handgun")].strength; }, 100},
      {"sound handgun: feel 5", [](const Feel& f) { return f.sounds[sound("handgun")].feel; }, 5},
      {"handgun: strength 5\r\n", [&](const Feel& f) { return f.parts[p("handgun")].strength; }, 5},
  };
  for (const Case& c : cases) {
    // Each line is parsed alone and without settings, so a field it does not change shows the base
    // value.
    auto feel = Feel::from_studio(c.line, settings_of({}));
    ASSERT_TRUE(feel);
    EXPECT_EQ(c.field(*feel), c.expected) << c.line;
  }
}

TEST(feel, an_empty_file_is_the_base_and_no_file_the_built_in_text) {
  // A file that is there but empty is not the same as no file: the first gives the bare base, the
  // second the built-in text, with its own values such as 153 for the shotgun's strength.
  const auto empty = Feel::from_studio(std::string(), settings_of({}));
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, Feel::base());
  EXPECT_EQ(empty->sounds[sound("menu-cancel")].shape, 4);
  EXPECT_EQ(empty->sounds[sound("game-start")].length, 700);
  const auto built_in = Feel::from_studio(std::nullopt, settings_of({}));
  ASSERT_TRUE(built_in);
  EXPECT_EQ(built_in->parts[part("shotgun")].strength, 153);
  EXPECT_EQ(built_in->parts[part("handgun")].light, (Light{1, {255, 170, 0}}));
  EXPECT_EQ(built_in->triggers[0].buzz, 55);
  EXPECT_EQ(built_in->sounds[sound("handgun-empty")].shape, 2);
  // The word for off is taken in capitals too, unlike the words inside a part.
  EXPECT_FALSE(Feel::from_studio(std::nullopt, settings_of({{"feel", "OFF"}})));
  EXPECT_TRUE(Feel::from_studio(std::nullopt, settings_of({{"feel", "on"}})));
}

// A value given to one step sound passes to those that go with it, unless they have a line of
// their own: step-1600 keeps its 7. The sound step-1543 goes with step-metal, as the second half
// shows, so the 33 does not reach it.
TEST(feel, step_sounds_follow_the_sound_they_go_with_unless_named) {
  auto feel = Feel::from_studio("sound step-floor-b: speaker 33\nsound step-1600: speaker 7\n", settings_of({}));
  ASSERT_TRUE(feel);
  for (const char* follower : {"step-1389", "step-1388", "step-1565", "step-1608"}) {
    EXPECT_EQ(feel->sounds[sound(follower)].speaker, 33) << follower;
  }
  EXPECT_EQ(feel->sounds[sound("step-1600")].speaker, 7);
  EXPECT_EQ(feel->sounds[sound("step-1543")].speaker, 0);
  // The same passing on happens when the value comes from a settings key instead of the file.
  feel = Feel::from_studio(std::string(), settings_of({{"feel.sound.step-metal", "feel 12"}}));
  for (const char* follower : {"step-metal", "step-1543", "step-1557", "step-1346"}) {
    EXPECT_EQ(feel->sounds[sound(follower)].feel, 12) << follower;
  }
}

TEST(feel, settings_keys_go_over_the_file_and_unknown_parts_are_said) {
  engine::log::Capture capture;
  // The file's 10 is replaced by the setting's 20. The unknown part costs one message, and the
  // keys around it still take effect.
  auto feel = Feel::from_studio("handgun: strength 10\n",
                                settings_of({{"feel.handgun", "strength 20"}, {"feel.gun", "strength 1"},
                                             {"feel.trigger.arclance", "pull gun"}}));
  ASSERT_TRUE(feel);
  EXPECT_EQ(feel->parts[part("handgun")].strength, 20);
  EXPECT_EQ(feel->triggers[3].pull, 2);
  EXPECT_EQ(capture.lines(), std::vector<std::string>{"[feel] gun: no such part of the feel; skipped"});
}

TEST(feel, touches_and_copies) {
  Feel feel = Feel::base();
  ASSERT_TRUE(Feel::set(feel, "sound", "cut", "shape buzz"));
  ASSERT_TRUE(Feel::set(feel, "sound", "hurt", "speaker 50"));
  const auto touches = feel.touches_with_sound();
  // The sound "hurt" has only a speaker level, so it is not among the touches.
  ASSERT_EQ(touches.size(), 5u);  // cut, then the four menu sounds in table order
  EXPECT_EQ(touches[0].sound, 1300);
  EXPECT_EQ(touches[1].sound, 1305);

  Steps steps;
  ASSERT_TRUE(steps.replace(feel));
  Hand hand;
  play::feel::State copies;
  game::sound::FeelPairs levels;
  game::input::feel::Moment moment;
  moment.vibration_on = true;
  // The first step after `replace` fills both the levels and the copies.
  Steps::after(steps, moment, 0, 0, hand, copies, levels);
  // A sound with only a shape is in both lists; one with a speaker level only in the levels.
  EXPECT_EQ(levels.size(), 6u);
  EXPECT_EQ(levels[0].first, 1300);
  EXPECT_EQ(levels[1], (std::pair<std::uint16_t, std::array<float, 2>>{1326, {0.5f, 0.0f}}));
  EXPECT_EQ(copies.sound_feels.size(), 5u);
  ASSERT_TRUE(copies.effects);
  // Off: the copies go once.
  ASSERT_TRUE(steps.replace(std::nullopt));
  Steps::after(steps, moment, 0, 0, hand, copies, levels);
  EXPECT_TRUE(levels.empty());
  EXPECT_FALSE(copies.effects);
  EXPECT_EQ(hand.first.light.tag, 255);
  EXPECT_FALSE(state_of(hand));
  // A made-up entry shows whether a later step writes to the list: it would vanish if the levels
  // were cleared again.
  levels.push_back({1, {1, 1}});
  Steps::after(steps, moment, 0, 0, hand, copies, levels);
  EXPECT_EQ(levels.size(), 1u);  // later steps leave them alone
}

// The feel steps' sound levels reach the game's sound requests: a felt sound
// that the game plays hands its levels to the key-on and is listed among the
// step's started sounds, which the play driver's feel stage sends on.
TEST(feel, a_felt_sound_the_game_plays_is_started_with_its_levels) {
  Feel feel = Feel::base();
  ASSERT_TRUE(Feel::set(feel, "sound", "hurt", "speaker 50"));
  Steps steps;
  ASSERT_TRUE(steps.replace(feel));
  auto data = game::sound::testing::sound_data();
  data->sounds.sound_effects.resize(64, game::data::SoundEffect{.tone = 0, .bank = 3, .program = 0, .note = 60});
  game::world::World world{data};
  world.sound.requests.first_use_done = true;
  Hand hand;
  play::feel::State copies;
  game::input::feel::Moment moment;
  moment.vibration_on = true;
  // The levels go straight into the world's own list, and this has to come before the sounds are
  // played, since the key-on takes its levels from there.
  Steps::after(steps, moment, 0, 0, hand, copies, world.sound.requests.feel_pairs);
  game::sound::requests::sfx::play(world, 1326);
  game::sound::requests::sfx::play(world, 1310);  // a sound the feel leaves alone
  // The sound without levels is not listed, and it does not disturb the pair left by the one
  // before it.
  EXPECT_EQ(world.sound.started, (std::vector<std::uint16_t>{1326}));
  EXPECT_EQ(world.sound.voices.feel_pair, (std::array<float, 2>{0.5f, 0.0f}));
}

TEST(feel, shots_are_counted_from_the_second_step_and_only_for_firearms) {
  Feel feel = Feel::base();
  ASSERT_TRUE(Feel::set(feel, "trigger", "shotgun", "kick 7"));
  Steps steps;
  ASSERT_TRUE(steps.replace(feel));
  Hand hand;
  play::feel::State copies;
  game::sound::FeelPairs levels;
  game::input::feel::Moment moment;
  moment.vibration_on = true;
  moment.last_start = 1;  // the shotgun
  moment.starts = 5;
  moment.motor1 = {true, 1};
  moment.gun = {true, 1};
  // The counter already stands at 5, so counting from zero would report shots fired before the
  // feel began.
  Steps::after(steps, moment, 0, 200, hand, copies, levels);
  EXPECT_EQ(hand.shot_number, 0u);  // a fresh feel only learns the counter
  // A pull of 255 stands for no kick so far, while the trigger already has the held shotgun's
  // settings.
  EXPECT_EQ(hand.kick.pull, 255);
  EXPECT_EQ(hand.first.light.tag, 2);
  EXPECT_EQ(hand.second_index, 1);
  EXPECT_EQ(hand.trigger.kick, 7);
  moment.starts = 6;
  // The counter goes from 5 to 6 with a firearm as the last start, which makes the first shot and
  // copies the shotgun's trigger into the kick.
  Steps::after(steps, moment, 0, 200, hand, copies, levels);
  EXPECT_EQ(hand.shot_number, 1u);
  EXPECT_EQ(hand.kick.kick, 7);
  auto state = state_of(hand);
  ASSERT_TRUE(state);
  EXPECT_FALSE(state->a);
  ASSERT_TRUE(state->b);
  EXPECT_EQ(state->b->id, 1u);
  EXPECT_EQ(state->counter, 1u);
  // A knife swing moves the counter but counts no shot.
  moment.last_start = 4;
  moment.starts = 7;
  // The counter's 7 is still remembered here, so the swing is not taken for a shot on a later
  // step.
  Steps::after(steps, moment, 0, 200, hand, copies, levels);
  EXPECT_EQ(hand.shot_number, 1u);
  // Another feel keeps counting.
  Feel other = feel;
  other.parts[0].strength = 1;
  // A feel that differs in one value counts as a change and gives true; handing in the same one
  // again gives false.
  ASSERT_TRUE(steps.replace(other));
  EXPECT_FALSE(steps.replace(other));
  moment.last_start = 0;
  moment.starts = 8;
  // From 7 to 8 with the handgun gives shot 2, so the new feel went on from the old counter; a
  // fresh start would only have learned the 8 and stayed at 1.
  Steps::after(steps, moment, 0, 200, hand, copies, levels);
  EXPECT_EQ(hand.shot_number, 2u);
  EXPECT_EQ(hand.kick, other.triggers[0]);
}

}  // namespace
}  // namespace quellmoor_vantorel::feel
