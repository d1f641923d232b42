/*
 * Checks the rumble road from settings text to the motor: parsing the tuning, mixing the console's
 * motors into two levels, and delivering them to an output. Keeper tests feed messages and a
 * hand-moved clock to turn, using a scripted output to make applies fail or succeed. Motor is
 * driven the same way through a callback, and only the last test starts the real thread.
 */
#include "engine/platform/src/controllers/rumble.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/log.hpp"

namespace platform::controllers::rumble {
namespace {

using namespace std::chrono_literals;

// Goes through Settings, so the values reach from_settings as text and take the same parsing and
// fallbacks as stored ones.
RumbleTuning tuning_of(std::vector<std::pair<std::string, std::string>> keys) {
  engine::settings::Settings s;
  for (auto& [k, v] : keys) s.set(k, v);
  return RumbleTuning::from_settings(s);
}

TEST(RumbleTuning, KeysAndTheirFallbacks) {
  const RumbleTuning none = tuning_of({});
  EXPECT_TRUE(none.on);
  EXPECT_EQ(none.big, 4.5f);
  EXPECT_EQ(none.small, 10);
  EXPECT_EQ(none.thump, 40);
  // The word is matched without regard to case, and anything other than "off", such as "no",
  // leaves rumble on.
  EXPECT_FALSE(tuning_of({{"rumble", "OfF"}}).on);
  EXPECT_TRUE(tuning_of({{"rumble", "no"}}).on);

  // Negative, infinite, NaN and non-numeric texts fall back to 4.5, while 0 is a valid factor and
  // must not be taken for a missing one.
  const std::vector<std::pair<std::string, float>> big{{"-1", 4.5f}, {"inf", 4.5f}, {"x", 4.5f},
                                                       {"nan", 4.5f}, {"2.5", 2.5f}, {"0", 0.0f}};
  for (const auto& [text, value] : big) EXPECT_EQ(tuning_of({{"rumble.big", text}}).big, value) << text;
  // Whole numbers from 0 to 255 count, with an optional plus sign. Trailing letters or a bare sign
  // reject the whole text.
  const std::vector<std::pair<std::string, int>> small{{"+7", 7},  {"256", 10}, {"-3", 10}, {"+", 10},
                                                       {"255", 255}, {"0", 0},  {"7x", 10}, {"", 10}};
  for (const auto& [text, value] : small) {
    EXPECT_EQ(tuning_of({{"rumble.small", text}}).small, value) << text;
    // A 10 in the table stands for the fallback, which for the thump is 40. A row whose text
    // really means 10 would therefore break this check.
    EXPECT_EQ(tuning_of({{"rumble.thump", text}}).thump, value == 10 ? 40 : value) << text;
  }
}

TEST(Levels, ConsoleMotorsUnderTheTuning) {
  const feel::Tuning t;
  PadWishes w;
  w.large = 100;
  EXPECT_EQ(levels_of(t, w).big, 1.0f) << "450 held at 255";
  w.large = 0;
  // The small motor alone also moves the big one, by the thump of 40.
  w.small_on = 1;
  EXPECT_FLOAT_EQ(levels_of(t, w).big, 40 / 255.0f);
  EXPECT_FLOAT_EQ(levels_of(t, w).small, 10 / 255.0f);
  // 20 × 4.5 = 90. The greater of the two counts, not the sum of 130.
  w.large = 20;  // 90 beats the thump
  EXPECT_FLOAT_EQ(levels_of(t, w).big, 90 / 255.0f);
}

// An output whose answers the test scripts.
struct Scripted final : Output {
  // Both pointers lead to the test's own variables, because the Keeper destroys each output after
  // a failure. Successive outputs use up one common list, and an empty list means success.
  std::vector<bool>* answers;
  int* let_go_count;
  Scripted(std::vector<bool>* a, int* l) : answers(a), let_go_count(l) {}
  engine::Result<Instant> apply(const RumbleLevels&, Instant) override {
    const bool ok = answers->empty() || answers->front();
    if (!answers->empty()) answers->erase(answers->begin());
    if (!ok) return engine::fail("the device said no");
    return Instant{1s};
  }
  void let_go() override { ++*let_go_count; }
};

TEST(Keeper, BacksOffAndSaysEachThingOnce) {
  engine::log::Capture log;
  // Eight failures for the loop, then one success at zero levels and one at real levels.
  std::vector<bool> answers{false, false, false, false, false, false, false, false, true, true};
  int let_go = 0, asked = 0;
  Keeper k;
  RumbleLevels on;
  on.big = 0.5f;
  Instant now{0};
  std::vector<ToRumble> messages;
  messages.push_back(on);
  std::vector<Instant> asks;
  auto ask = [&] {
    ++asked;
    asks.push_back(now);
  };
  // Each failure lets the output go; the next output comes when the thread asks.
  for (int failure = 0; failure < 8; ++failure) {
    // Only the output is new: the levels sent before the loop are kept by the Keeper and applied
    // to it at once, which uses up the next answer.
    messages.push_back(NewOutput{std::make_unique<Scripted>(&answers, &let_go)});
    EXPECT_EQ(k.turn(messages, now, ask), Instant{1s});
    EXPECT_EQ(k.held, nullptr);
    const Instant due = now + backoff(failure);
    // Each wait is tested from both sides, 1 ms early and exactly on time. The waits double from 1
    // s up to 64 s at the seventh failure and stay there.
    now = due - 1ms;
    k.turn(messages, now, ask);
    EXPECT_EQ(asked, failure) << "not before its time";
    now = due;
    k.turn(messages, now, ask);
    EXPECT_EQ(asked, failure + 1);
  }
  EXPECT_EQ(backoff(0), 1s);
  EXPECT_EQ(backoff(1), 2s);
  EXPECT_EQ(backoff(2), 4s);
  EXPECT_EQ(backoff(6), 64s);
  EXPECT_EQ(backoff(7), 64s);
  EXPECT_EQ(backoff(40), 64s);
  EXPECT_EQ(let_go, 8);

  // A success at zero levels neither says "plays again" nor forgets the failures.
  messages.push_back(NewOutput{std::make_unique<Scripted>(&answers, &let_go)});
  // Zero levels prove nothing about the motors, so this success must leave the count at 8.
  messages.push_back(RumbleLevels{});
  k.turn(messages, now, ask);
  EXPECT_EQ(k.failures, 8u);
  messages.push_back(on);
  k.turn(messages, now, ask);
  EXPECT_EQ(k.failures, 0u);

  const auto lines = log.lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("rumble failed (the device said no)") != l.npos; }),
            1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "[rumble] the controller's rumble plays again"), 1);
}

TEST(Motor, RenewsAfter24SecondsAndStopsAtZero) {
  std::vector<std::array<std::uint32_t, 3>> played;
  bool fail = false;
  Motor m([&](std::uint16_t low, std::uint16_t high, std::uint32_t ms) -> engine::Status {
    if (fail) return engine::fail("gone");
    played.push_back({low, high, ms});
    return {};
  });
  RumbleLevels l;
  l.big = 1.0f;
  l.small = 10 / 255.0f;
  EXPECT_EQ(*m.apply(l, Instant{0s}), Instant{1s});
  ASSERT_EQ(played.size(), 1u);
  // 10 / 255 of 65535 is 2570. Each play lasts 30 s, so renewing it after more than 24 s leaves a
  // margin before the motors would stop by themselves.
  EXPECT_EQ(played[0], (std::array<std::uint32_t, 3>{65535, 2570, 30000}));
  (void)m.apply(l, Instant{24s});
  EXPECT_EQ(played.size(), 1u) << "unchanged within 24 s";
  (void)m.apply(l, Instant{24s + 1ms});
  EXPECT_EQ(played.size(), 2u) << "renewed";
  (void)m.apply(RumbleLevels{}, Instant{25s});
  ASSERT_EQ(played.size(), 3u);
  EXPECT_EQ(played[2], (std::array<std::uint32_t, 3>{0, 0, 0}));
  (void)m.apply(RumbleLevels{}, Instant{26s});
  EXPECT_EQ(played.size(), 3u) << "stopped once";
  fail = true;
  EXPECT_FALSE(m.apply(l, Instant{27s}).ok());
}

TEST(Thread, LetsGoOfItsOutputAndEnds) {
  auto link = start();
  ASSERT_TRUE(link);
  std::vector<bool> answers;
  int let_go = 0;
  link->to.send(NewOutput{std::make_unique<Scripted>(&answers, &let_go)});
  end(*link, std::chrono::minutes(1));  // a loaded machine must not fail the test
  // The count is a plain int written on the rumble thread, so it's read only after end has
  // returned.
  EXPECT_EQ(let_go, 1);
}

}  // namespace
}  // namespace platform::controllers::rumble
