/*
 * Checks two separate things: how options pass to and from the text keys in the settings, and how
 * the logo screens draw and wait. The option tests put key and text pairs into a settings object
 * in a temporary folder, then read them over known starting options, so a refused text shows up as
 * an unchanged value. One test goes the other way, writes options out as pairs and reads them
 * back. The logo test calls the drawing code straight on an empty canvas and looks at the list of
 * draws it leaves.
 */
#include "game/src/screens/logos.hpp"

#include <gtest/gtest.h>

#include "game/src/options.hpp"
#include "game/src/settings.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"
#include "testing/src/data_folder.hpp"
#include "testing/src/temp_folder.hpp"

namespace game_screens_logos_test {
namespace {

namespace logos = game::screens::logos;
using game::Options;

// Options at their starting values: preset 0 with the touch pad on the item action.
Options starting() {
  Options o;
  // Fourteen button masks, one for each action number. Index 3 holds 0x4000, which the round trip
  // test below expects to find written as 16384.
  o.controls = {0x4000, 0x2000, 0x8, 0x4000, 0x200, 0x1000, 0x8000, 0x400, 0x100, 0x200, 0x8, 0x1, 0x2, 0x4};
  o.screen_x = 3;
  o.music_volume = 128;
  o.effects_volume = 128;
  o.vibration = 128;
  o.brightness = 3;
  o.weapon_control = 1;
  // The touch pad is kept as an extra bit inside the action masks, and the second argument is a
  // set of action numbers. Here 1u << 11 gives the bit to action 11, and the fallback cases below
  // expect exactly that set.
  game::settings::set_touch_pad(o.controls, 1u << 11);
  return o;
}

// Holds one settings object in its own temporary folder. The folder is declared first because
// members are built in order and settings opens a file inside it; they are destroyed in reverse,
// so the folder outlives the settings.
struct Keys {
  ::testing::temp_folder::Folder root{"qm-keys"};
  engine::settings::Settings settings = engine::settings::Settings::open(root / "settings.txt");
  Options read(std::vector<std::pair<std::string, std::string>> pairs) {
    std::vector<engine::settings::Change> changes;
    // All pairs go in as one batch of changes, so the options are read just once, with every key
    // already in place.
    for (auto& [k, v] : pairs) changes.push_back(engine::settings::Change::set(k, v));
    EXPECT_TRUE(settings.keep_or_drop(changes).ok());
    // Reading starts from known options, not from blank ones, so a key that is absent or refused
    // leaves a value the tests can recognise.
    Options o = starting();
    logos::read_option_keys(o, settings);
    return o;
  }
};

// Each row sets one key but states the result for four fields, so a key that changes the wrong
// field fails too. Texts that don't parse, or numbers that don't fit, leave the starting value:
// brightness takes 255 but not 256, and screen_x takes -128 but not -129. The music level differs,
// since 200 is brought down to 128 instead of being refused.
TEST(OptionKeys, ValueTextsAreStrictAndTrimmed) {
  struct Case {
    std::string key, text;
    int brightness, screen_x, music;
    bool auto_aim;
  };
  const Case cases[] = {
      {"game.brightness", "256", 3, 3, 128, false},   {"game.brightness", "-1", 3, 3, 128, false},
      {"game.brightness", "3.0", 3, 3, 128, false},   {"game.brightness", " +7 ", 7, 3, 128, false},
      {"game.brightness", "++7", 3, 3, 128, false},   {"game.brightness", "", 3, 3, 128, false},
      {"game.brightness", "0x7", 3, 3, 128, false},   {"game.brightness", "255", 255, 3, 128, false},
      {"game.screen_x", "-128", 3, -128, 128, false}, {"game.screen_x", "-129", 3, 3, 128, false},
      {"game.screen_x", "127", 3, 127, 128, false},   {"game.screen_x", "128", 3, 3, 128, false},
      {"game.auto_aim", "True", 3, 3, 128, false},    {"game.auto_aim", "true", 3, 3, 128, true},
      // The music level keeps the options' range: above 128 reads as 128.
      {"game.music_volume", "127", 3, 3, 127, false}, {"game.music_volume", "128", 3, 3, 128, false},
      {"game.music_volume", "129", 3, 3, 128, false}, {"game.music_volume", "200", 3, 3, 128, false},
      {"game.music_volume", "0", 3, 3, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key + "=" + c.text);
    // A new Keys for each row keeps a key set by one row from being read by the next.
    Keys k;
    const Options o = k.read({{c.key, c.text}});
    EXPECT_EQ(o.brightness, c.brightness);
    EXPECT_EQ(o.screen_x, c.screen_x);
    EXPECT_EQ(o.music_volume, c.music);
    EXPECT_EQ(o.auto_aim, c.auto_aim);
  }
}

// The text is a list of action names joined by plus signs, with spaces around them ignored. One
// empty or unknown name refuses the whole list: "map+fly" does not give map alone, it leaves the
// starting set of action 11. The word "none" is a valid text and clears the set.
TEST(OptionKeys, TouchPadTextsAndTheirFallback) {
  constexpr std::uint32_t TP = game::TOUCH_PAD;
  struct Case {
    std::optional<std::string> text;
    std::uint32_t set;  // bit i for action i
  };
  const Case cases[] = {
      {std::nullopt, 1u << 11},          {"none", 0},
      {"map+item", (1u << 11) | (1u << 12)}, {" map + item ", (1u << 11) | (1u << 12)},
      {"map+", 1u << 11},                {"map+fly", 1u << 11},
      {"enter+option", 1u | (1u << 13)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.value_or("(absent)"));
    Keys k;
    // The vibration key is there in every case, even when the touch pad key is absent, and the
    // check for 5 shows that a bad touch pad text does not stop the other keys from being read.
    std::vector<std::pair<std::string, std::string>> pairs{{"game.vibration", "5"}};
    if (c.text) pairs.emplace_back("game.touch_pad", *c.text);
    const Options o = k.read(pairs);
    // Bit i of the expected set is compared with the touch pad bit of control i, so an action that
    // wrongly gains the bit fails as well as one that lacks it.
    for (std::size_t i = 0; i < game::ACTIONS; ++i) EXPECT_EQ((o.controls[i] & TP) != 0, ((c.set >> i) & 1) != 0) << i;
    EXPECT_EQ(o.vibration, 5);
  }
}

TEST(OptionKeys, NoGameKeyChangesNothingAndMonoIsOverridden) {
  Keys k;
  EXPECT_EQ(k.read({{"other", "1"}}), starting());
  Keys m;
  // A mono key of true still ends as false. The indexes of the controls run from 0 to 13, so index
  // 14 and the key without an index must both leave the masks as they were.
  const Options o = m.read({{"game.mono", "true"}, {"game.controls.14", "1"}, {"game.controls", "1"}});
  EXPECT_FALSE(o.mono);
  Options expected = starting();
  game::settings::set_touch_pad(expected.controls, 1u << 11);
  EXPECT_EQ(o.controls, expected.controls);
}

TEST(OptionKeys, WrittenPairsReadBackTheSame) {
  Options o = starting();
  o.screen_x = -5;
  o.auto_load = true;
  // 513 is 2 * 256 + 1, so it would come back as 1 if the value were cut to eight bits on the way.
  o.tips_seen = 513;
  game::settings::set_touch_pad(o.controls, (1u << 3) | (1u << 12));
  const auto pairs = logos::option_pairs(o);
  // The order of the pairs is fixed: controls at 0 to 13, eighteen single values at 14 to 31, and
  // the touch pad text last, at 32.
  ASSERT_EQ(pairs.size(), 14u + 18u + 1u);
  EXPECT_EQ(pairs[0].first, "game.controls.0");
  EXPECT_EQ(pairs[3], (std::pair<std::string, std::string>{"game.controls.3", "16384"}));  // no bit 29
  EXPECT_EQ(pairs[14], (std::pair<std::string, std::string>{"game.screen_x", "-5"}));
  EXPECT_EQ(pairs[31], (std::pair<std::string, std::string>{"game.tips_seen", "513"}));
  EXPECT_EQ(pairs.back(), (std::pair<std::string, std::string>{"game.touch_pad", "action+map"}));
  Keys k;
  Options back = starting();
  // Called for its effect of storing the pairs in the settings; the options it returns are
  // dropped, and the next line reads the same keys into back.
  k.read(pairs);
  logos::read_option_keys(back, k.settings);
  EXPECT_EQ(back, o);

  // An empty touch pad set is written as a word, which reads back as an empty set.
  Options none = starting();
  game::settings::set_touch_pad(none.controls, 0);
  EXPECT_EQ(logos::option_pairs(none).back().second, "none");
}

TEST(Logos, DrawWhiteThenThePictureAtItsPlacement) {
  ::testing::temp_folder::Folder root{"qm-logos"};
  std::uint32_t elapsed = 0;
  engine::loads::Loads loads{root / "data", 1};
  engine::draw2d::Canvas canvas;
  canvas.width = 640;
  canvas.height = 480;
  engine::draw2d::Textures textures;
  engine::scene::Frame frame;
  auto settings = engine::settings::Settings::open(root / "settings.txt");
  engine::save_files::Saves saves;
  game::world::World world{std::make_shared<game::data::GameData>(::testing::data_folder::game_data())};
  // The last member is the mixer. It is null here, while the movie tests pass a real one.
  game::StepIo io{elapsed, loads, canvas, textures, frame, settings, saves, nullptr};
  const auto tex = textures.add(std::vector<std::uint8_t>(16 * 8 * 4), 16, 8);
  struct Case {
    game::GameState state;
    bool shown;
    engine::draw2d::Rect rect;
  };
  // The expected rectangles are centred on the 640 by 480 canvas: (640 - 384) / 2 = 128 and (480 -
  // 384) / 2 = 48, then (640 - 416) / 2 = 112 and (480 - 160) / 2 = 160. The last case has no
  // picture, so only the white is drawn.
  const Case cases[] = {
      {game::GameState::TorvanLogo, true, {128, 48, 384, 384}},
      {game::GameState::BrylLogo, true, {112, 160, 416, 160}},
      {game::GameState::BrylLogo, false, {}},
  };
  for (const auto& c : cases) {
    canvas.draws.clear();
    world.game_state = c.state;
    logos::draw_logo(world, io, c.shown, tex);
    // Asserted, not just expected, because the lines below index into the draws.
    ASSERT_EQ(canvas.draws.size(), c.shown ? 2u : 1u);
    EXPECT_EQ(canvas.draws[0].rect, (engine::draw2d::Rect{0, 0, 640, 480}));
    EXPECT_EQ(canvas.draws[0].colour, (engine::scene::Rgb{255, 255, 255}));
    if (!c.shown) continue;
    EXPECT_EQ(canvas.draws[1].kind, engine::draw2d::Kind::Picture);
    EXPECT_EQ(canvas.draws[1].texture, tex);
    EXPECT_EQ(canvas.draws[1].rect, c.rect);
    EXPECT_EQ(canvas.draws[1].source, (engine::draw2d::Rect{0, 0, 16, 8}));
  }

  // The wait: three calls at least, true once.
  world.load_wait = 0;
  EXPECT_FALSE(logos::wait_for_files(world, io));
  EXPECT_EQ(world.load_wait, 1);
  EXPECT_FALSE(logos::wait_for_files(world, io));
  // The counter goes from 0 to 1 to 3, and the third call returns true and puts it back to 0,
  // ready for another wait.
  EXPECT_EQ(world.load_wait, 3);
  EXPECT_TRUE(logos::wait_for_files(world, io));
  EXPECT_EQ(world.load_wait, 0);
}

}  // namespace
}  // namespace game_screens_logos_test
