#include "game/src/events/messages.hpp"

#include <gtest/gtest.h>

#include "game/src/play/play_states.hpp"
#include "game/src/text.hpp"
#include "game/tests/play_fixture.hpp"

namespace game_events_messages_test {
namespace {

using game::testing::message;
using game::testing::Play;
namespace msg = game::events::messages;

// Shows message `n` with pad 0 as given; answers the call's result.
std::int32_t call(Play& p, std::int32_t n, game::input::Buttons pressed = 0, game::input::Buttons held = 0) {
  p.pad(pressed, held);
  p.canvas.clear_step();
  return msg::draw_map_message(p.world, p.io, n);
}

TEST(messages, layout_measures_lines_by_their_glyphs) {
  struct Case {
    const char* text;
    std::int32_t lines;
    std::int32_t first;
    std::int32_t second;
    std::int32_t layout;
  };
  // Every glyph is 10 wide in the fixture; '_' is 6, spaces nothing.
  const Case cases[] = {
      {"AB", 1, 20, 0, 0},           {"A_B", 1, 26, 0, 0},      {"A B", 1, 20, 0, 0},
      {"AB~NC", 2, 20, 10, 0},       {"~L3A~C5B", 1, 20, 0, 3}, {"A~J2(1.5)B", 1, 20, 0, 0},
      {"AB~EZZZ", 1, 20, 0, 0},
  };
  for (const auto& c : cases) {
    Play p;
    p.map().messages = {message(c.text)};
    game::text::lay_out_message(p.world, 0);
    const auto& m = p.world.events.message;
    EXPECT_EQ(m.lines, c.lines) << c.text;
    EXPECT_EQ(m.widths[0], c.first) << c.text;
    EXPECT_EQ(m.widths[1], c.second) << c.text;
    EXPECT_EQ(m.layout, c.layout) << c.text;
  }
}

TEST(messages, each_code_places_its_glyphs) {
  // Every glyph is 10 wide; the glyph checked is the last one drawn, its
  // place measured from the canvas centre.
  struct Case {
    const char* text;
    std::int32_t x, y;
    std::int32_t height = 16;
    std::uint8_t colour = 7;  // the colour table entry (its red) it is drawn with
  };
  const Case cases[] = {
      {"AB", 0, -92},                 // the block centred: left edge −10
      {"A_B", 3, -92},                // '_' is 6: left edge −13
      {"A B", 0, -92},                // a space takes no room
      {"~L1AB", 0, 76},               // 92 − 16·lines
      {"~L2AB", 0, -60},
      {"~L3AB", 0, 44},               // 60 − 16·lines
      {"~L4AB", 0, -12},              // −8·lines − 4
      {"~L3A~NB", -5, 44},            // two lines: the top at 28, the second 16 below
      {"~L4A~NB", -5, -4},            // two lines centred: −20, then −4
      {"AB~NC", -10, -76},            // a new line starts at the block's left edge
      {"AB~N~MC", -5, -76},           // … or centred on its own width after ~M
      {"~TAB~NC", -120, -76},         // ~T: left-aligned at −120
      {"~HAB", 0, -184, 30},          // double height
      {"~C3AB", 0, -92, 16, 3},
      {"~C8AB", 0, -92, 16, 8},
      {"~C9AB", 0, -92, 16, 0},       // 9 and above: the default entry
  };
  for (const auto& c : cases) {
    Play p;
    for (std::uint8_t i = 0; i < 9; ++i) p.world.text.colours[i] = {i, 0, 0};
    p.map().messages = {message(c.text)};
    call(p, 0);
    call(p, 0, 0, game::testing::SKIP);
    ASSERT_FALSE(p.canvas.draws.empty()) << c.text;
    const auto& d = p.canvas.draws.back();
    EXPECT_EQ(d.rect.x - static_cast<std::int32_t>(p.canvas.width / 2), c.x) << c.text;
    EXPECT_EQ(d.rect.y - static_cast<std::int32_t>(p.canvas.height / 2), c.y) << c.text;
    EXPECT_EQ(d.rect.height, c.height) << c.text;
    EXPECT_FLOAT_EQ(d.tint[0], c.colour / 128.0f) << c.text;
  }
}

TEST(messages, the_reveal_runs_at_its_speed_and_d_shows_all_at_once) {
  struct Case {
    const char* text;
    std::size_t drawn;  // glyphs on the first call after set-up (two frames)
  };
  for (const auto& c : {Case{"ABCDEFG", 4}, Case{"~DABCDEFG", 7}, Case{"AB~ECDEFG", 2}, Case{"ABC~E", 3}}) {
    Play p;
    p.map().messages = {message(c.text)};
    call(p, 0);
    call(p, 0);
    EXPECT_EQ(p.canvas.draws.size(), c.drawn) << c.text;
  }
}

TEST(messages, a_wait_holds_the_rest_of_the_text_for_its_time) {
  // 0.5 s is 2048 in Q12: 16 steps of 128 after the wait is reached.
  Play p;
  p.world.clock.delta_time = 128;
  p.map().messages = {message("A~J1(0.5)B")};
  call(p, 0);
  EXPECT_EQ(call(p, 0), 0);  // the wait is reached: A shows, B waits
  EXPECT_EQ(p.canvas.draws.size(), 1u);
  EXPECT_EQ(p.world.events.message.wait_kind, 2);
  for (int i = 1; i < 16; ++i) {
    call(p, 0);
    ASSERT_EQ(p.canvas.draws.size(), 1u) << i;
  }
  call(p, 0);
  EXPECT_EQ(p.canvas.draws.size(), 2u);
  EXPECT_EQ(call(p, 0), 0) << "a wait of kind 2 does not close by itself";
}

TEST(messages, answers_lie_at_their_base_and_the_chosen_one_blinks) {
  struct Case {
    const char* text;
    std::int32_t second_y;    // the second answer's y
    std::uint16_t blink;      // the blink timer before the call
    std::uint8_t chosen_red;  // the chosen answer's colour entry
  };
  const Case cases[] = {
      {"Go?~S2", 0, 0, 4},      // 96 + 16 − 112
      {"Go?~S4", 2, 0, 4},      // 98 + 16 − 112
      {"Go?~S2", 0, 1023, 7},   // the call's delta takes the timer past 1024
      {"Go?~S2", 0, 2047, 4},   // … and round past 2048
  };
  for (const auto& c : cases) {
    Play p;
    for (std::uint8_t i = 0; i < 9; ++i) p.world.text.colours[i] = {i, 0, 0};
    p.world.clock.delta_time = 1;
    // ~S2 takes the two messages after it, ~S4 messages 0 and 1.
    p.map().messages = {message("Y"), message("N"), message(c.text), message("Y"), message("N")};
    call(p, 2);
    p.world.events.message.blink = c.blink;
    call(p, 2, 0, game::testing::SKIP);
    ASSERT_GE(p.canvas.draws.size(), 5u) << c.text;
    const auto& draws = p.canvas.draws;
    const auto& first = draws[draws.size() - 2];
    const auto& second = draws.back();
    EXPECT_EQ(first.rect.x - static_cast<std::int32_t>(p.canvas.width / 2), -128) << c.text;
    EXPECT_EQ(second.rect.y - static_cast<std::int32_t>(p.canvas.height / 2), c.second_y) << c.text;
    EXPECT_FLOAT_EQ(first.tint[0], c.chosen_red / 128.0f) << c.text << " " << c.blink;
    EXPECT_FLOAT_EQ(second.tint[0], 7 / 128.0f) << c.text;
  }
}

TEST(messages, the_first_call_sets_up_and_enter_reveals_then_closes) {
  Play p;
  p.map().messages = {message("~EHello")};
  p.map().messages = {message("Hello~E")};
  EXPECT_EQ(call(p, 0), -1);
  EXPECT_EQ(call(p, 0), 0);  // two frames reveal four glyphs
  EXPECT_EQ(p.world.events.message.reveal, 4);
  EXPECT_EQ(call(p, 0, game::testing::ENTER), 1);
  EXPECT_EQ(p.world.events.message_step, 0);
}

TEST(messages, a_long_text_never_shows_its_tail) {
  Play p;
  p.map().messages = {message(std::string(450, 'A'))};
  call(p, 0);
  call(p, 0, 0, game::testing::SKIP);
  EXPECT_EQ(p.world.events.message.reveal, msg::MOST_REVEALED);
  EXPECT_EQ(p.canvas.draws.size(), static_cast<std::size_t>(msg::MOST_REVEALED));
  EXPECT_EQ(call(p, 0, game::testing::ENTER), 0);  // its end is never reached
}

TEST(messages, choices_answer_one_plus_the_chosen_answer) {
  struct Case {
    const char* what;
    const char* text;
    std::vector<game::input::Buttons> keys;
    std::int32_t result;
  };
  using namespace game::testing;
  const Case cases[] = {
      {"three answers, cancel: the default", "Go?~S3", {CANCEL}, 3},
      {"two answers, cancel: the default", "Go?~S2", {CANCEL}, 2},
      {"three answers, enter at once", "Go?~S3", {ENTER}, 1},
      {"down then enter", "Go?~S3", {game::input::GO_DOWN, ENTER}, 2},
      {"down past the last stays", "Go?~S2", {game::input::GO_DOWN, game::input::GO_DOWN, ENTER}, 2},
      {"up at the first stays", "Go?~S3", {game::input::GO_UP, ENTER}, 1},
  };
  for (const auto& c : cases) {
    Play p;
    p.map().messages = {message(c.text), message("Yes"), message("No"), message("Later")};
    call(p, 0);
    call(p, 0, 0, SKIP);  // fully shown
    std::int32_t r = 0;
    for (auto k : c.keys) r = call(p, 0, k);
    EXPECT_EQ(r, c.result) << c.what;
  }
}

TEST(messages, a_wait_of_kind_3_closes_by_itself_after_its_time) {
  Play p;
  p.map().messages = {message("A~J2(1.5)")};
  p.world.clock.delta_time = 68;
  call(p, 0);
  int calls = 0;
  std::int32_t r = 0;
  while ((r = call(p, 0)) == 0 && calls < 200) ++calls;
  EXPECT_EQ(r, 1);
  // 1.5 s is 6144 in Q12: 91 steps of 68 run it out, the 92nd closes.
  EXPECT_GE(calls, 89);
  EXPECT_LE(calls, 92);
}

TEST(messages, a_text_without_an_end_mark_goes_on_to_the_next_page) {
  Play p;
  p.map().messages = {message("One"), message("Two~E")};
  call(p, 0);
  EXPECT_EQ(call(p, 0, game::testing::ENTER), -1);
  EXPECT_EQ(p.world.events.message.index, 1);
}

TEST(messages, a_text_of_several_pages_is_read_through_to_its_end) {
  // The caller keeps asking with the first page's number, as it is told to.
  for (const std::int32_t pages : {2, 3}) {
    Play p;
    p.map().messages = {message("One"), message("Two"), message("End~E")};
    if (pages == 2) p.map().messages = {message("One"), message("End~E")};
    EXPECT_EQ(call(p, 0), -1);
    for (std::int32_t page = 1; page < pages; ++page) {
      EXPECT_EQ(call(p, 0, game::testing::ENTER), -1) << pages << " page " << page;
      EXPECT_EQ(p.world.events.message.index, page) << pages;
      EXPECT_EQ(call(p, 0), 0) << pages << " page " << page;  // the new page stays up
    }
    EXPECT_EQ(call(p, 0, game::testing::ENTER), 1) << pages;
    EXPECT_EQ(p.world.events.message_step, 0) << pages;
  }
}

TEST(messages, play_resumes_after_a_message_of_three_pages) {
  Play p;
  p.map().messages = {message("One"), message("Two"), message("End~E")};
  p.world.play_state = game::PlayState::ReadMessage;
  p.world.events.argument = 0;
  int steps = 0;
  bool press = false;
  while (p.world.play_state == game::PlayState::ReadMessage && steps < 20) {
    press = !press;  // enter pressed every other step
    p.pad(press ? game::testing::ENTER : 0);
    game::play::play_states::run(p.world, p.io);
    ++steps;
  }
  EXPECT_EQ(p.world.play_state, game::PlayState::Gameplay);
}

TEST(messages, a_missing_message_closes_on_the_first_enter) {
  Play p;
  call(p, 9);
  EXPECT_EQ(call(p, 9), 0);
  EXPECT_EQ(call(p, 9, game::testing::CANCEL), 1);
}

TEST(messages, a_border_event_shows_its_message_and_the_answer_hands_play_back) {
  // A synthetic event: entering the box fires a message with a choice.
  Play p;
  game::records::maps::Event e;
  e.trigger = 1;
  e.start = 1;
  e.point = 0;
  e.done_flag = 77;
  e.play_state = static_cast<std::uint8_t>(game::PlayState::ReadMessage);
  e.parameter = 0;
  p.map().events = {e};
  p.map().points = {{0, 0, 0, 0, 0, 2, 2}};
  p.map().messages = {message("Take_it?~S2"), message("Yes"), message("No")};
  p.world.corve.x = 5000;  // outside: nothing fires
  game::play::play_states::run(p.world, p.io);
  EXPECT_EQ(p.world.play_state, game::PlayState::Gameplay);
  p.world.corve.x = 1000;  // inside the box
  game::play::play_states::run(p.world, p.io);
  ASSERT_EQ(p.world.play_state, game::PlayState::ReadMessage);
  game::play::play_states::run(p.world, p.io);  // set up; the player freezes
  EXPECT_EQ(p.world.corve.control_state, 52);
  p.pad(0, game::testing::SKIP);
  game::play::play_states::run(p.world, p.io);
  p.pad(game::testing::ENTER);
  game::play::play_states::run(p.world, p.io);
  EXPECT_EQ(p.world.play_state, game::PlayState::Gameplay);
  EXPECT_TRUE(p.world.save.story_flag(77));
}

}  // namespace
}  // namespace game_events_messages_test
