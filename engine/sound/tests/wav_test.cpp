/*
 * Checks the float WAV writer three ways: by its bytes in memory, by the files it leaves on disk,
 * and by what an outside tool reads from a rendered sound. The small readers decode header fields
 * by offset, independently of the writer. Files go into one scratch folder that is made on demand
 * and shared by the tests of a run.
 */
#include "engine/sound/src/wav.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/core/src/files.hpp"
#include "engine/core/src/mixer.hpp"
#include "engine/sound/src/render.hpp"

namespace engine_sound::wav {
namespace {

namespace fs = std::filesystem;

// Reads four bytes, lowest first: 68, 172, 0, 0 give 68 + 172 * 256 = 44100. The top byte is
// widened to unsigned before the shift, because as a promoted int a value of 128 or more would
// reach the sign bit.
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}
std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
// The length is given because chunk names have no terminating zero.
std::string text(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::string(reinterpret_cast<const char*>(b.data() + at), 4);
}

// A folder of this run's own, removed when the program ends.
struct Scratch {
  // The process id keeps runs going on at the same time from removing each other's files.
  fs::path folder = fs::temp_directory_path() / ("wav_test-" + std::to_string(::getpid()));
  ~Scratch() {
    std::error_code ignored;
    // The error code overload is used so that a failed removal doesn't throw out of a destructor.
    fs::remove_all(folder, ignored);
  }
};

fs::path scratch_folder() {
  static Scratch scratch;
  // Creating a folder that already exists is no error, so every test may call this.
  fs::create_directories(scratch.folder);
  return scratch.folder;
}

TEST(Wav, HeaderFieldsFromATable) {
  struct Case {
    std::uint16_t channels;
    std::uint32_t rate;
    std::size_t samples;
    std::uint32_t per_second;
    std::uint16_t per_frame;
  };
  // Samples count single values, not frames: 6 values on 2 channels are 3 frames. A frame takes 4
  // bytes per channel, and the byte rate is that times the rate, as in 48000 * 8 = 384000.
  for (const Case c : {Case{2, 48000, 6, 384000, 8}, Case{1, 22050, 3, 88200, 4}, Case{6, 44100, 0, 1058400, 24}}) {
    Wav wav{std::vector<float>(c.samples, 0.5f), c.rate, c.channels};
    const auto b = wav.bytes();
    ASSERT_EQ(b.size(), 44 + 4 * c.samples);
    EXPECT_EQ(text(b, 0), "RIFF");
    // The RIFF size leaves out its own 8 leading bytes: for 6 samples the file has 68 bytes and
    // the field says 60.
    EXPECT_EQ(u32(b, 4), 4 * c.samples + 36);
    EXPECT_EQ(text(b, 8), "WAVE");
    EXPECT_EQ(text(b, 12), "fmt ");
    EXPECT_EQ(u32(b, 16), 16u);
    // Format code 3 stands for IEEE float samples.
    EXPECT_EQ(u16(b, 20), 3u);
    EXPECT_EQ(u16(b, 22), c.channels);
    EXPECT_EQ(u32(b, 24), c.rate);
    EXPECT_EQ(u32(b, 28), c.per_second);
    EXPECT_EQ(u16(b, 32), c.per_frame);
    EXPECT_EQ(u16(b, 34), 32u);
    EXPECT_EQ(text(b, 36), "data");
    EXPECT_EQ(u32(b, 40), 4 * c.samples);
    if (c.samples) {
      float first;
      std::memcpy(&first, b.data() + 44, 4);
      EXPECT_EQ(first, 0.5f);
    }
  }
}

TEST(Wav, EmptyWavIsExactlyTheHeader) {
  const fs::path path = scratch_folder() / "empty.wav";
  ASSERT_TRUE((Wav{{}, 48000, 2}.write(path)));
  const auto b = engine::files::read_whole(path, std::uint64_t{1} << 30).value();
  ASSERT_EQ(b.size(), 44u);
  EXPECT_EQ(u32(b, 4), 36u);
  EXPECT_EQ(u32(b, 40), 0u);
}

TEST(Wav, WriteReplacesAnOlderFile) {
  const fs::path path = scratch_folder() / "again.wav";
  ASSERT_TRUE((Wav{std::vector<float>(100), 48000, 2}.write(path)));
  ASSERT_TRUE((Wav{std::vector<float>(2), 48000, 2}.write(path)));
  // 44 + 2 * 4 = 52 bytes; anything left of the first file's 444 would show here.
  EXPECT_EQ(fs::file_size(path), 52u);
}

TEST(Wav, WritingIntoAMissingFolderFailsWithThePathAndTheSystemsMessage) {
  const fs::path path = scratch_folder() / "no such folder" / "sound.wav";
  const auto written = Wav{{0.0f}, 48000, 2}.write(path);
  ASSERT_FALSE(written);
  // The writer doesn't create missing parent folders, and its error names the full path so that
  // the message is useful alone.
  EXPECT_EQ(written.error(), path.string() + ": No such file or directory");
}

// What soxi makes of a file, one field at a time ("-r", "-c", "-e", "-s").
// Its warning about the plain 16-byte format chunk goes to standard error.
std::string soxi(const char* field, const fs::path& path) {
  // The quotes keep a path with spaces together as one argument.
  const std::string command = std::string("soxi ") + field + " '" + path.string() + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  // This text matches no expected field, so a failure to start the tool fails the comparison.
  if (!pipe) return "popen failed";
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  ::pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

TEST(Wav, TheOfflineRoadWritesAFileSoxReadsAs48kStereoFloat) {
  if (std::system("command -v soxi > /dev/null 2>&1") != 0) GTEST_SKIP() << "soxi is not installed (tools/setup.sh)";
  engine::mixer::Mixer mixer;
  // The sample's rate differs from the output's on purpose of the check below: the file must state
  // 48000, not 44100.
  const auto sample = mixer.samples.add(engine::mixer::Pcm{0, std::vector<std::int16_t>(100, 10000), 44100});
  engine::mixer::Envelope envelope;
  envelope.sustain.time = std::numeric_limits<float>::infinity();
  envelope.decay.to_level = 1.0f;
  envelope.attack = {false, true, 0.0f, 1.0f, 0.0f};
  mixer.start_voice({0, {1, 0, sample}, envelope, 1.0f, 0.5f, 0.5f, false}, 0);
  std::vector<engine::mixer::StepCommands> steps;
  for (int k = 0; k < 10; ++k) steps.push_back(mixer.end_step());
  Wav wav{render::render_offline(std::move(steps), mixer.samples, mixer.streams), 48000, 2};
  const fs::path path = scratch_folder() / "sound.wav";
  ASSERT_TRUE(wav.write(path));
  // Ten steps end at frame 8024; the tail adds 24,000.
  EXPECT_EQ(soxi("-r", path), "48000");
  EXPECT_EQ(soxi("-c", path), "2");
  EXPECT_EQ(soxi("-e", path), "Floating Point PCM");
  EXPECT_EQ(soxi("-b", path), "32");
  // This field counts frames per channel, so it is 32024 and not the 64048 floats in the data.
  EXPECT_EQ(soxi("-s", path), std::to_string(8024 + 24000));
}

}  // namespace
}  // namespace engine_sound::wav
