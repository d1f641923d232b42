/*
 * Checks what a recorded run leaves on disk, a text of feel changes and a sound file for the
 * controller, and how the recorder follows the settings. Hands are either built by hand or made by
 * `Steps::after`, then given to `write` together with the mixer's commands, and the two files are
 * read back.
 */
#include "app/src/feel/record.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/files.hpp"
#include "testing/src/temp_folder.hpp"

namespace quellmoor_vantorel::feel::record {
namespace {

namespace fs = std::filesystem;

// Light tag 255 is also what `Steps::after` leaves on a hand once the feel is off.
Hand no_feel() {
  Hand hand;
  hand.first.light.tag = 255;
  return hand;
}

// Lowest byte first, as WAV stores its numbers: 0x80, 0xBB, 0, 0 gives 128 + 47872 = 48000. The
// top byte is made unsigned before the shift so that it cannot run into an int's sign bit.
std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

TEST(record, a_run_where_nothing_happens_writes_the_header_and_silence) {
  testing::temp_folder::Folder folder;
  const std::size_t steps = 5;
  // There are two more hands than steps, yet the sound's length below follows the five steps.
  std::vector<Hand> hands(steps + 2, no_feel());
  std::vector<engine::mixer::StepCommands> commands(steps);
  for (std::size_t i = 0; i < steps; ++i) commands[i].step = i;
  engine::mixer::Samples samples;
  engine::mixer::Streams streams;
  ASSERT_TRUE(write(folder / "out", hands, commands, samples, streams, {}));
  std::string header(HEADER);
  header += '\n';
  EXPECT_EQ(*engine::files::read_text(folder / "out/feel.txt", 1 << 20), header);
  const auto wav = *engine::files::read_whole(folder / "out/controller.wav", 1 << 24);
  // A header of 44 bytes, then four bytes for each float sample of each channel.
  ASSERT_EQ(wav.size(), 44 + 4 * steps * FRAMES_A_STEP * CHANNELS);
  EXPECT_EQ(wav[22], 4);                 // channels
  EXPECT_EQ(u32_at(wav, 24), 48000u);    // rate
  EXPECT_EQ(wav[20], 3);                 // float samples
  for (std::size_t i = 44; i < wav.size(); ++i) ASSERT_EQ(wav[i], 0) << i;
}

TEST(record, a_step_with_a_running_motor_shows_its_part) {
  testing::temp_folder::Folder folder;
  Feel feel = Feel::base();
  Steps steps;
  ASSERT_TRUE(steps.replace(feel));
  game::input::feel::Moment moment;
  moment.vibration_on = true;
  moment.motor1 = {true, 0};
  moment.last_start = 0;
  Hand hand;
  play::feel::State copies;
  game::sound::FeelPairs levels;
  Steps::after(steps, moment, 0, 180, hand, copies, levels);
  std::vector<Hand> hands{hand};
  std::vector<engine::mixer::StepCommands> commands(1);
  engine::mixer::Samples samples;
  engine::mixer::Streams streams;
  ASSERT_TRUE(write(folder / "out", hands, commands, samples, streams, {}));
  const std::string text = *engine::files::read_text(folder / "out/feel.txt", 1 << 20);
  // Points just past the header's line; the check after it makes sure that a row follows.
  const auto second = text.find('\n') + 1;
  ASSERT_LT(second, text.size()) << text;
  EXPECT_TRUE(text.substr(second).starts_with("0 | - handgun | ")) << text;
}

}  // namespace
}  // namespace quellmoor_vantorel::feel::record

namespace quellmoor_vantorel::feel::record {
namespace {

TEST(record, the_recorder_follows_the_settings_feel) {
  engine::settings::Settings off;
  off.set("feel", "off");
  EXPECT_FALSE(Recorder::with(std::nullopt, off).steps.feel);
  engine::settings::Settings none;
  const Recorder on = Recorder::with(std::nullopt, none);
  // Without a `feel` key the feel is on, and nothing has been stepped yet.
  ASSERT_TRUE(on.steps.feel);
  EXPECT_EQ(on.steps.state, Steps::Run::Fresh);
}

}  // namespace
}  // namespace quellmoor_vantorel::feel::record
