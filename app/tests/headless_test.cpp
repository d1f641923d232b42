// The windowless recorded run end to end on the software GPU, over the
// synthetic data folder.
#include "app/src/headless.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "app/src/headless/every_mix.hpp"
#include "engine/gpu/src/ground/damaged.hpp"
#include "engine/gpu/src/ground/placement_file.hpp"
#include "engine/gpu/src/ground/room_file.hpp"
#include "engine/gpu/tests/ground_scene.hpp"
#include "engine/gpu/src/slowed.hpp"
#include "app/src/headless/offline.hpp"
#include "engine/core/src/controller.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/save_files.hpp"
#include "game/src/camera/follow.hpp"
#include "game/src/maps/places.hpp"
#include "game/src/moments.hpp"
#include "game/src/saves/record.hpp"
#include "game/src/states.hpp"
#include "app/src/headless/run_hdr.hpp"
#include "app/src/readout.hpp"
#include "app/src/watch.hpp"
#include "engine/gpu/src/picture.hpp"
#include "engine/core/src/picture.hpp"
#include "game/tests/camera_fixture.hpp"
#include "game/tests/play_fixture.hpp"
#include "testing/src/data_folder.hpp"
#include "testing/src/hang.hpp"
#include "testing/src/whole_file.hpp"

namespace quellmoor_vantorel::headless::headless_test {
namespace {

namespace fs = std::filesystem;

// Game frames from the start to past the automatic load of a chosen save
// over the synthetic data folder.
constexpr std::uint64_t FRAMES_TO_LOADED = 700;
// Game frames from the start to the title's menu over the same folder
// without saves (it shows at about frame 660).
constexpr std::uint64_t FRAMES_TO_THE_MENU = 900;


struct Folder {
  fs::path root;
  Folder() {
    std::random_device rd;
    root = fs::temp_directory_path() / fmt::format("qm-headless-{}", rd());
    auto written = ::testing::data_folder::stepping().write(root / "data");
    EXPECT_TRUE(written.ok()) << written.error();
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  Options options(std::uint64_t frames) const {
    Options o;
    o.data = root / "data";
    o.out = root / "out";
    o.frames = frames;
    return o;
  }
};

// A PNG's size and RGBA pixels, read with libpng.
struct Picture {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};
Picture decode_png(const std::string& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Picture p;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return p;
  image.format = PNG_FORMAT_RGBA;
  p.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, p.pixels.data(), 0, nullptr)) return {};
  p.width = image.width;
  p.height = image.height;
  return p;
}
Picture read_png(const fs::path& path) { return decode_png(::testing::whole_file::read(path)); }

bool lit(const Picture& p) {
  for (std::size_t i = 0; i < p.pixels.size(); i += 4)
    if (p.pixels[i] | p.pixels[i + 1] | p.pixels[i + 2]) return true;
  return false;
}

// The value of `key=` in the counters text.
std::string counter(const std::string& text, const std::string& key) {
  const std::size_t at = text.find(key + "=");
  if (at == std::string::npos) return "(none)";
  const std::size_t from = at + key.size() + 1;
  return text.substr(from, text.find_first_of(" \n", from) - from);
}

// The count of a "{name}_ms mean=… most=… count=N" line.
std::uint64_t group_count(const std::string& text, const std::string& name) {
  const std::size_t at = text.find("\n" + name + "_ms mean=");
  if (at == std::string::npos) return ~0ull;
  const std::size_t count = text.find("count=", at);
  return std::stoull(text.substr(count + 6));
}

TEST(Headless, ARecordedRunKeepsItsPicturesCountersAndSound) {
  Folder f;
  Options o = f.options(64);
  o.at = {1, 60};
  o.named = f.root / "named.jsonl";
  o.sound_log = f.root / "sound.log";
  fs::create_directories(f.root / "pads");
  std::ofstream(f.root / "pads" / "p.txt") << "# nothing pressed until the logos\n100 START\n";
  o.pads = f.root / "pads" / "p.txt";
  engine::Status ran = run(o);
  ASSERT_TRUE(ran.ok()) << ran.error();

  const std::string counters = ::testing::whole_file::read(o.out / "counters.txt");
  EXPECT_EQ(counter(counters, "ended_by"), "frames");
  EXPECT_EQ(counter(counters, "game_frames"), "64");
  EXPECT_EQ(counter(counters, "pngs"), "2");
  EXPECT_EQ(counter(counters, "callbacks"), counter(counters, "pictures_drawn"));
  // The boot screens are 2D: no drawing counts as one of the 3D scene.
  EXPECT_EQ(group_count(counters, "cpu_draw"), 65u);
  EXPECT_EQ(group_count(counters, "cpu_draw_3d"), 0u);
  EXPECT_EQ(group_count(counters, "gpu_3d_frame"), 0u);
  if (counter(counters, "timed_passes") == "true") {
    EXPECT_GT(group_count(counters, "gpu_frame"), 0u) << counters;
    EXPECT_EQ(group_count(counters, "gpu_frame"), group_count(counters, "gpu_scene"));
  }

  std::vector<std::string> kept;
  for (const auto& entry : fs::directory_iterator(o.out))
    if (entry.path().extension() == ".png") kept.push_back(entry.path().filename().string());
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"frame-000001.png", "frame-000060.png"}));
  const Picture first = read_png(o.out / "frame-000001.png");
  const Picture later = read_png(o.out / "frame-000060.png");
  EXPECT_EQ(first.width, 960u);
  EXPECT_EQ(first.height, 720u);
  EXPECT_EQ(later.width, 960u);
  EXPECT_EQ(later.height, 720u);
  EXPECT_FALSE(lit(first)) << "the first game frame shows nothing yet";
  EXPECT_TRUE(lit(later)) << "the boot warning's picture is painted by game frame 60";

  // sound.wav: 48000 Hz stereo float, as long as the counters say.
  const std::string wav = ::testing::whole_file::read(o.out / "sound.wav");
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  const auto u16 = [&](std::size_t at) { return std::uint32_t(std::uint8_t(wav[at])) | std::uint32_t(std::uint8_t(wav[at + 1])) << 8; };
  const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  EXPECT_EQ(u16(20), 3u);  // float
  EXPECT_EQ(u16(22), 2u);
  EXPECT_EQ(u32(24), 48000u);
  EXPECT_EQ(u16(34), 32u);
  const double seconds = double(wav.size() - 44) / 4 / 2 / 48000;
  EXPECT_EQ(counter(counters, "sound_seconds"), fmt::format("{:.2f}", seconds));

  EXPECT_TRUE(fs::is_regular_file(*o.named));
  EXPECT_GT(fs::file_size(*o.named), 0u);
  EXPECT_TRUE(fs::is_regular_file(*o.sound_log));
}

TEST(Headless, NoFramesStillWritesCountersAndHalfASecondOfSound) {
  Folder f;
  engine::Status ran = run(f.options(0));
  ASSERT_TRUE(ran.ok()) << ran.error();
  const std::string counters = ::testing::whole_file::read(f.root / "out" / "counters.txt");
  EXPECT_EQ(counter(counters, "ended_by"), "frames");
  EXPECT_EQ(counter(counters, "callbacks"), "0");
  EXPECT_EQ(counter(counters, "game_frames"), "0");
  EXPECT_EQ(counter(counters, "pngs"), "0");
  EXPECT_EQ(counter(counters, "sound_seconds"), "0.50");
  EXPECT_EQ(counter(counters, "sound_loudest"), "0.0000");
  EXPECT_FALSE(counters.find("pictures_again_differ") != std::string::npos);
  EXPECT_EQ(fs::file_size(f.root / "out" / "sound.wav"), 44u + 24000u * 2 * 4);
}

// The controller-feel record: nothing vibrates, lights or sounds for the
// controllers while the boot warning shows, so the record is its header and
// four channels of silence, 802 frames a game step.
TEST(Headless, TheFeelRecordOfAQuietRun) {
  Folder f;
  Options o = f.options(20);
  o.feel_log = f.root / "feel" / "record";
  engine::Status ran = run(o);
  ASSERT_TRUE(ran.ok()) << ran.error();
  const std::string counters = ::testing::whole_file::read(o.out / "counters.txt");
  ASSERT_EQ(counter(counters, "game_frames"), "20");
  EXPECT_EQ(::testing::whole_file::read(*o.feel_log / "feel.txt"),
            "# frame | each motor's vibration (small, large) | the report's motors (right, left) | light | R2 | "
            "rumble bits | speaker | the grips' sines the steps asked for so far (each: level, Hz) | touches | "
            "peaks of the 4 channels\n");
  const std::string wav = ::testing::whole_file::read(*o.feel_log / "controller.wav");
  ASSERT_EQ(wav.size(), 44u + 20u * 802 * 4 * 4);
  EXPECT_EQ(wav[22], 4);  // channels
  EXPECT_EQ(std::uint8_t(wav[24]) | std::uint8_t(wav[25]) << 8 | std::uint8_t(wav[26]) << 16, 48000);
  EXPECT_EQ(wav.find_first_not_of('\0', 44), std::string::npos) << "the controller heard nothing";
}

TEST(Headless, FailuresBeforeAnyStep) {
  Folder f;
  fs::create_directories(f.root / "pads");
  std::ofstream(f.root / "pads" / "bad.txt") << "1 START\n2\n";
  Options o = f.options(10);
  o.pads = f.root / "pads" / "bad.txt";
  engine::Status bad = run(o);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), (f.root / "pads" / "bad.txt").string() + ":2: not `<game frame> <buttons>`: \"2\"");
  EXPECT_FALSE(fs::exists(o.out / "counters.txt"));

  o = f.options(10);
  o.load_save = 7;
  o.saves = f.root / "saves";
  fs::create_directories(*o.saves);
  engine::Status missing = run(o);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "--load-save: no save 7 in " + o.saves->string());

  // A save there that does not read (cut short, or its bytes no save's)
  // ends the run before its first step too, naming the file; before, the
  // run played on at the load screen and ended as if it had gone well.
  game::saves::record::Save whole;
  whole.location = 3;
  const std::vector<std::uint8_t> bytes = *whole.to_bytes();
  for (const std::vector<std::uint8_t>& damaged :
       {std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2)),
        std::vector<std::uint8_t>{'N', 'A', 'M', 'E', 'D', 'R', 'E', 'C', 2, 0, 0, 0, 'x'}}) {
    const fs::path file = *o.saves / "save-7.save";
    ASSERT_TRUE(engine::files::write_replacing(file, damaged).ok());
    o = f.options(10);
    o.load_save = 7;
    o.saves = f.root / "saves";
    engine::Status unread = run(o);
    ASSERT_FALSE(unread.ok());
    EXPECT_TRUE(unread.error().starts_with("--load-save: " + file.string() + ": ")) << unread.error();
    EXPECT_TRUE(unread.error().ends_with(": not loaded")) << unread.error();
    EXPECT_FALSE(fs::exists(o.out / "counters.txt"));
  }

  o = f.options(10);
  ::setenv("VK_ICD_FILENAMES", (f.root / "no-such-driver.json").c_str(), 1);
  engine::Status no_card = run(o);
  ::unsetenv("VK_ICD_FILENAMES");
  ASSERT_FALSE(no_card.ok());
  EXPECT_EQ(no_card.error().rfind("no graphics card available (", 0), 0u) << no_card.error();
}

// A record the game asks for whose file is there and cannot be read ends the
// run with its file and why, in one wording for one kind of damage; a whole
// one plays on, and so does the game without a record the data lacks.
TEST(Headless, ARecordTheGameNeedsThatWillNotReadEndsTheRunNamingIt) {
  const std::string warning = ::testing::data_folder::stepping().data.record_name(::testing::data_folder::WARNING);
  const auto changed = [](std::vector<std::uint8_t> b) {
    for (const std::size_t at : {b.size() / 3, b.size() / 2, b.size() * 2 / 3}) b[at] ^= 0x5A;
    return b;
  };
  const auto cut = [](std::vector<std::uint8_t> b) {
    b.resize(b.size() - 5);
    return b;
  };
  // The same picture as a version 1 file (no check), cut inside its frame.
  const auto old_cut = [](std::vector<std::uint8_t> b) {
    b[8] = 1;
    b.resize(b.size() - 4 - 3);
    return b;
  };
  // What stands at the record's path: its bytes changed by `made`, none
  // (no file), or a folder.
  enum class At { file, nothing, folder };
  struct Case {
    const char* what;
    At at;
    std::function<std::vector<std::uint8_t>(std::vector<std::uint8_t>)> made;
    std::string said;  // after the file's path; empty: the run plays on
  };
  const auto same = [](std::vector<std::uint8_t> b) { return b; };
  const Case cases[] = {
      {"whole", At::file, same, ""},
      {"three bytes changed", At::file, changed, ": a damaged record: its bytes do not match its check"},
      {"cut short", At::file, cut, ": a damaged record: its bytes do not match its check"},
      {"an old file cut short", At::file, old_cut, ": a damaged record: its compressed body does not decompress"},
      {"a folder in its place", At::folder, same, ": not a file"},
      {"not there", At::nothing, same, ""},
  };
  for (const Case& c : cases) {
    Folder f;
    const fs::path file = *engine::named::file_of(f.root / "data", warning);
    const std::string text = ::testing::whole_file::read(file);
    fs::remove(file);
    if (c.at == At::file) {
      ASSERT_TRUE(engine::files::write_replacing(file, c.made({text.begin(), text.end()}))) << c.what;
    }
    if (c.at == At::folder) fs::create_directories(file);
    Options o = f.options(40);
    o.width = 64;
    o.height = 48;
    const engine::Status ran = run(o);
    if (c.said.empty()) {
      EXPECT_TRUE(ran.ok()) << c.what << ": " << ran.error();
    } else {
      ASSERT_FALSE(ran.ok()) << c.what;
      EXPECT_EQ(ran.error(), file.string() + c.said) << c.what;
      EXPECT_FALSE(fs::exists(o.out / "counters.txt")) << c.what;
    }
  }
}

// A size of 0 or past the card's own limit is refused before anything is
// written, in words; the limit itself is a size the card makes.
TEST(Headless, SizesTheCardCannotMakeAreRefusedBeforeAnythingIsWritten) {
  auto opened = gpu::device::Gpu::headless();
  ASSERT_TRUE(std::holds_alternative<gpu::device::Gpu>(opened));
  const auto& gpu = std::get<gpu::device::Gpu>(opened);
  const std::uint32_t most = gpu.device.limits().max_texture_dimension_2d;
  const std::string at_most =
      fmt::format(": the graphics card ({}) makes pictures of at most {} pixels a side", gpu.name, most);
  struct Case {
    std::uint32_t width, height;
    std::string said;  // empty: drawn
  };
  const Case cases[] = {
      {0, 0, "--size 0x0: a picture is at least 1 pixel wide and 1 pixel high"},
      {5, 0, "--size 5x0: a picture is at least 1 pixel wide and 1 pixel high"},
      {0, 5, "--size 0x5: a picture is at least 1 pixel wide and 1 pixel high"},
      {most + 1, 48, fmt::format("--size {}x48", most + 1) + at_most},
      {64, most + 1, fmt::format("--size 64x{}", most + 1) + at_most},
      {99999, 99999, "--size 99999x99999" + at_most},
      {20000, 15000, "--size 20000x15000" + at_most},
  };
  for (const Case& c : cases) {
    Folder f;
    Options o = f.options(2);
    o.width = c.width;
    o.height = c.height;
    const engine::Status ran = run(o);
    ASSERT_FALSE(ran.ok()) << c.width << "x" << c.height;
    EXPECT_EQ(ran.error(), c.said);
    EXPECT_FALSE(fs::exists(o.out)) << "nothing written for " << c.said;
  }
  // Below, at and past the limit, without drawing pictures that large.
  EXPECT_FALSE(size_refusal(1, 1, most, gpu.name));
  EXPECT_FALSE(size_refusal(most, most, most, gpu.name));
  EXPECT_TRUE(size_refusal(most + 1, most, most, gpu.name));
  // The smallest pictures are drawn and written.
  for (const auto& [w, h] : {std::pair{1u, 1u}, std::pair{1u, 2u}, std::pair{3u, 1u}}) {
    Folder f;
    Options o = f.options(2);
    o.width = w, o.height = h;
    o.at = {1};
    const engine::Status ran = run(o);
    ASSERT_TRUE(ran.ok()) << w << "x" << h << ": " << ran.error();
    const Picture p = read_png(o.out / "frame-000001.png");
    EXPECT_EQ(p.width, w);
    EXPECT_EQ(p.height, h);
  }
}

// The still readout is drawn in the margin beside the picture where it fits:
// its pixels there in the sheet's tones, the rest of the first (black)
// frame untouched; where it does not fit one line says why, naming the room
// and the height it needs. The table holds the sizes a player tried and each
// threshold: the least height, and the least room on either side.
TEST(Headless, TheReadoutIsDrawnBesideThePictureWhereItFits) {
  // The sheet's frames and its texts: two of its five tones.
  const std::array<std::uint8_t, 3> FRAME{98, 104, 128}, TEXT{205, 214, 244};
  const std::optional<readout::Faces> faces = readout::load_faces();
  ASSERT_TRUE(faces) << "the setup installs the monospaced font";
  const std::optional<readout::Least> least = readout::least_room(2.0f, *faces);
  ASSERT_TRUE(least);
  // The game picture's columns in a window, as the run places them.
  const auto columns = [](std::uint32_t w, std::uint32_t h) {
    return gpu::picture::columns(engine::picture::Picture{}, w, h, std::nullopt);
  };
  const auto room = [&](bool left, std::uint32_t w, std::uint32_t h) {
    const auto [first, end] = columns(w, h);
    return left ? first : (end > w ? 0 : w - end);
  };
  // The narrowest window `h` high with the least room on that side.
  const auto narrowest = [&](bool left, std::uint32_t h) {
    std::uint32_t w = h;
    while (room(left, w, h) < least->room) ++w;
    return w;
  };
  const std::uint32_t tall = least->rows + 6;
  struct Case {
    std::uint8_t kind;
    bool left;
    std::uint32_t width, height;
    bool drawn;
  };
  const Case cases[] = {
      {2, false, 1296, 780, true},
      {1, true, 1296, 780, true},
      {2, false, 1280, 720, false},  // too short at 2 pixels a point
      {1, true, 2400, 720, false},   // a wide margin, too short still
      {2, false, 960, 720, false},   // no margin
      {2, false, 2400, least->rows - 1, false},
      {2, false, 2400, least->rows, true},
      {1, true, 2400, least->rows + 1, true},
      {2, false, narrowest(false, tall) - 1, tall, false},
      {2, false, narrowest(false, tall), tall, true},
      {1, true, narrowest(true, tall) - 1, tall, false},
      {1, true, narrowest(true, tall), tall, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("kind {}, {}, {}x{}", c.kind, c.left ? "left" : "right", c.width, c.height));
    Folder f;
    Options o = f.options(2);
    o.width = c.width, o.height = c.height;
    o.at = {1};
    o.readout = c.kind;
    o.readout_left = c.left;
    engine::log::Capture log;
    const engine::Status ran = run(o);
    ASSERT_TRUE(ran.ok()) << ran.error();
    const Picture p = read_png(o.out / "frame-000001.png");
    ASSERT_EQ(p.width, c.width);
    // The one line, with the game picture's columns it names.
    std::vector<std::string> said;
    for (const auto& line : log.lines())
      if (line.starts_with("[readout] ")) said.push_back(line);
    ASSERT_EQ(said.size(), 1u) << ::testing::PrintToString(log.lines());
    std::smatch m;
    const std::regex placed(R"(\[readout\] on columns (\d+)\.\.(\d+) of the window's (\d+)x(\d+) pixels, 2 pixels a point; the picture on (\d+)\.\.(\d+))");
    const std::regex no_room(R"(\[readout\] no room beside the picture \(on columns (\d+)\.\.(\d+) of the window's (\d+)x(\d+) pixels, 2 pixels a point\): nothing drawn: the sheet needs (\d+) pixels beside the picture and a window (\d+) pixels high, here (\d+) and (\d+))");
    std::uint32_t first = 0, end = 0;
    if (c.drawn) {
      ASSERT_TRUE(std::regex_match(said[0], m, placed)) << said[0];
      first = std::stoul(m[5]), end = std::stoul(m[6]);
      // The sheet lies in the margin on its side.
      EXPECT_TRUE(c.left ? std::stoul(m[2]) <= first : std::stoul(m[1]) >= end) << said[0];
    } else {
      ASSERT_TRUE(std::regex_match(said[0], m, no_room)) << said[0];
      first = std::stoul(m[1]), end = std::stoul(m[2]);
      EXPECT_EQ(std::stoul(m[5]), least->room) << said[0];
      EXPECT_EQ(std::stoul(m[6]), least->rows) << said[0];
      EXPECT_EQ(std::stoul(m[7]), room(c.left, c.width, c.height)) << said[0];
      EXPECT_EQ(std::stoul(m[8]), c.height) << said[0];
    }
    EXPECT_EQ(std::stoul(m[3]), c.width);
    EXPECT_EQ(std::stoul(m[4]), c.height);
    EXPECT_EQ(std::pair(first, end), columns(c.width, c.height)) << "the run places the picture as this test does";
    bool frame = false, text = false, inside = false, beside = false;
    for (std::uint32_t y = 0; y < p.height; ++y)
      for (std::uint32_t x = 0; x < p.width; ++x) {
        const std::uint8_t* px = &p.pixels[(std::size_t{y} * p.width + x) * 4];
        if (!(px[0] | px[1] | px[2])) continue;
        if (x >= first && x < end) inside = true;
        else if ((x < first) == c.left) beside = true;
        frame = frame || std::equal(FRAME.begin(), FRAME.end(), px);
        text = text || std::equal(TEXT.begin(), TEXT.end(), px);
      }
    EXPECT_FALSE(inside) << "the game's first frame is black";
    EXPECT_EQ(beside, c.drawn);
    EXPECT_EQ(text, c.drawn);
    EXPECT_EQ(frame, c.drawn && c.kind == 2) << "the full readout frames its panels";
  }
}

// A game frame listed twice is kept once; one past the run's end is said,
// not dropped without a word.
TEST(Headless, AFrameListedTwiceIsKeptOnce) {
  Folder f;
  Options o = f.options(31);
  o.width = 64;
  o.height = 48;
  o.at = {30, 40, 30};
  engine::log::Capture capture;
  engine::Status ran = run(o);
  ASSERT_TRUE(ran.ok()) << ran.error();
  EXPECT_EQ(counter(::testing::whole_file::read(o.out / "counters.txt"), "pngs"), "1");
  EXPECT_TRUE(fs::is_regular_file(o.out / "frame-000030.png"));
  EXPECT_TRUE(capture.contains("[headless] written at game frame 30: refreshes 31 again "));
  EXPECT_TRUE(capture.contains("[headless] --at 40: not pictured: the run ended at game frame 31"));
  EXPECT_FALSE(capture.contains("--at 30: not pictured"));
}

// A screen of 30 Hz draws every second game frame: a listed frame between
// two drawn ones is said, the drawn one kept. Game frame 0 is never drawn:
// it is refused before anything is written.
TEST(Headless, ListedFramesNoRefreshDrawsAreToldOrRefused) {
  Folder f;
  Options o = f.options(31);
  o.width = 64;
  o.height = 48;
  o.screen_hz = 30;
  o.at = {29, 30};
  engine::log::Capture capture;
  engine::Status ran = run(o);
  ASSERT_TRUE(ran.ok()) << ran.error();
  EXPECT_TRUE(fs::is_regular_file(o.out / "frame-000030.png"));
  EXPECT_FALSE(fs::exists(o.out / "frame-000029.png"));
  EXPECT_TRUE(capture.contains(
      "[headless] --at 29: not pictured: its refresh ran the game frame after it too, and is drawn at its last"));

  for (const std::vector<std::uint64_t>& at : {std::vector<std::uint64_t>{0}, std::vector<std::uint64_t>{5, 0}}) {
    Options zero = f.options(10);
    zero.out = f.root / "zero";
    zero.at = at;
    engine::Status refused = run(zero);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "--at 0: game frame 0 is never drawn; the first picture can be of game frame 1");
    EXPECT_FALSE(fs::exists(zero.out));
  }
}

// A refresh rate no screen has is refused in words before anything is
// written; 1 and the fastest taken run.
TEST(Headless, ARefreshRateNoScreenHasIsRefused) {
  Folder f;
  struct Case {
    std::uint32_t hz;
    bool runs;
  };
  for (const Case& c : {Case{0, false}, Case{1, true}, Case{SCREEN_HZ_MOST, true}, Case{SCREEN_HZ_MOST + 1, false},
                        Case{4294967295u, false}}) {
    Options o = f.options(2);
    o.out = f.root / fmt::format("out-{}", c.hz);
    o.screen_hz = c.hz;
    o.width = 64, o.height = 48;
    const engine::Status ran = run(o);
    EXPECT_EQ(ran.ok(), c.runs) << c.hz << ": " << (ran ? "" : ran.error());
    if (!c.runs) {
      EXPECT_EQ(ran.error(), fmt::format("--screen-hz {}: a screen refreshes from 1 to 1000 times a second", c.hz));
      EXPECT_FALSE(fs::exists(o.out));
    }
  }
}

// A watched run: the watch's pictures folder is made with the folders above
// it (the synthetic places draw nothing in 3D, so the file stays empty); a
// watch file that cannot be made ends the run before it starts.
TEST(Headless, AWatchedRunMakesItsFileAndFolder) {
  Folder f;
  Options o = f.options(5);
  o.width = 64;
  o.height = 48;
  o.watch = f.root / "watch.txt";
  o.watch_pictures = f.root / "watched" / "deep";
  engine::Status ran = run(o);
  ASSERT_TRUE(ran.ok()) << ran.error();
  EXPECT_TRUE(fs::is_directory(*o.watch_pictures));
  EXPECT_TRUE(fs::is_regular_file(*o.watch));

  o.out = f.root / "unwatched";
  o.watch = f.root / "no-such-folder" / "watch.txt";
  engine::Status unwatched = run(o);
  ASSERT_FALSE(unwatched.ok());
  EXPECT_EQ(unwatched.error(), o.watch->string() + ": No such file or directory");
  EXPECT_FALSE(fs::exists(o.out / "counters.txt"));
}

// The watch drawing over a 3D frame whose model's mesh is no record: the
// thing is numbered once, left out at every picture, and each picture's line
// counts no pixel of a numbered thing and none differing.
TEST(Headless, TheWatchTalliesEveryPicture) {
  Folder f;
  auto opened = gpu::device::Gpu::headless();
  ASSERT_TRUE(std::holds_alternative<gpu::device::Gpu>(opened));
  auto two_d = std::make_shared<play::TwoD>();
  auto steps = std::make_shared<std::uint64_t>(7);
  Offline offline(std::get<gpu::device::Gpu>(opened), f.root / "data", two_d, steps, f.root / "out", Keep{{99}}, 32,
                  24, false, 0);
  auto made = watch::Watch::make(f.root / "watch.txt", std::nullopt, offline.renderer);
  ASSERT_TRUE(made.ok()) << made.error();
  offline.watch = std::move(*made);
  engine::scene::Frames frames;
  frames.current.camera.projection = 256;
  frames.current.camera.screen_width = 320;
  frames.current.camera.screen_height = 224;
  frames.current.step = 41;
  frames.current.camera.place = {1.5f, 0, -2};
  engine::scene::Model model;
  model.mesh = engine::scene::MeshName("meshes/not-there");
  model.id = 0x2a;
  frames.current.models.push_back(model);
  for (int i = 0; i < 2; ++i)
    offline.draw(platform::runner::DrawArgs{platform::runner::Instant{0}, frames, 0.5f, false});
  ASSERT_TRUE(offline.watch->end().ok());
  EXPECT_FALSE(offline.watch->failure.has_value());
  EXPECT_EQ(offline.tallies.pictures_again, 0u) << "a watched picture is never shown again";
  const std::string text = ::testing::whole_file::read(f.root / "watch.txt");
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 5u) << text;
  EXPECT_EQ(lines[0], "P 0 7 41 0.500 0 1.500 0.000 -2.000 0 0");
  EXPECT_EQ(lines[1], "N 1 model:2a:meshes/not-there:0:-");
  EXPECT_TRUE(lines[2] == "L 0 1 mesh-not-in-yet" || lines[2] == "L 0 1 no-mesh-record") << lines[2];
  EXPECT_EQ(lines[3], "P 1 7 41 0.500 0 1.500 0.000 -2.000 0 0");
  // The drawing waited for the record after the first picture: it is known missing now.
  EXPECT_EQ(lines[4], "L 1 1 no-mesh-record");
}

// The picture line of the watch tells the newest frame's step and its
// camera's place as the game's step hands them over: a player in the first
// map, the camera placed behind him, two passes handed to the frames.
TEST(Headless, TheWatchTellsTheGamesStepAndCamera) {
  game::testing::Play d;
  static constexpr game::maps::places::PlaceEntry QUIET[] = {{"map0_s00"}};
  d.world.places = QUIET;
  d.data->tables3d.camera = game::testing::camera_tables();
  d.world.screen_width = 320;
  d.world.screen_height = 240;
  d.world.corve.x = 4096;
  d.world.corve.z = 8192;
  game::camera::follow::start_corve_in_map(d.world);
  engine::scene::Frames frames;
  for (int i = 0, handed = 0; i < 40 && handed < 2; ++i) {
    d.no_pad();
    if (d.step()) continue;
    engine::scene::Frame spare = d.frame;
    frames.hand_over(spare);
    ++handed;
  }
  ASSERT_GT(frames.current.camera.screen_width, 0.0f) << "the game handed no 3D view";
  // The eye in world units >> 4 and the step's number, as the world holds them.
  const auto& eye = d.world.view.eye;
  const std::string told =
      fmt::format("{} 0.500 0 {:.3f} {:.3f} {:.3f} ", static_cast<std::uint32_t>(d.world.clock.ticks),
                  eye[0] / 256.0, eye[1] / 256.0, eye[2] / 256.0);
  ASSERT_TRUE(eye[0] != 0 || eye[1] != 0 || eye[2] != 0) << "a camera at the origin would tell nothing";
  // A model whose mesh is no record, so that the watch has something to tell.
  engine::scene::Model model;
  model.mesh = engine::scene::MeshName("meshes/not-there");
  model.id = 0x2a;
  frames.current.models.push_back(model);

  Folder f;
  auto opened = gpu::device::Gpu::headless();
  ASSERT_TRUE(std::holds_alternative<gpu::device::Gpu>(opened));
  Offline offline(std::get<gpu::device::Gpu>(opened), f.root / "data", std::make_shared<play::TwoD>(),
                  std::make_shared<std::uint64_t>(3), f.root / "out", Keep{{99}}, 32, 24, false, 0);
  auto made = watch::Watch::make(f.root / "watch.txt", std::nullopt, offline.renderer);
  ASSERT_TRUE(made.ok()) << made.error();
  offline.watch = std::move(*made);
  offline.draw(platform::runner::DrawArgs{platform::runner::Instant{0}, frames, 0.5f, false});
  ASSERT_TRUE(offline.watch->end().ok());
  const std::string text = ::testing::whole_file::read(f.root / "watch.txt");
  EXPECT_EQ(text.rfind("P 0 3 " + told, 0), 0u) << text << "\nwanted P 0 3 " << told;
}

// The drawing follows the game's HDR setting at every refresh: one line
// per change, none while it stays; the renderer gets the look in force.
TEST(Headless, TheDrawingFollowsTheGamesHdrSetting) {
  Folder f;
  auto opened = gpu::device::Gpu::headless();
  ASSERT_TRUE(std::holds_alternative<gpu::device::Gpu>(opened));
  auto two_d = std::make_shared<play::TwoD>();
  two_d->shown_values.hdr = {1000, engine::hdr::LIT};
  Offline offline(std::get<gpu::device::Gpu>(opened), f.root / "data", two_d, std::make_shared<std::uint64_t>(1),
                  f.root / "out", Keep{{99}}, 32, 24, true, 0);
  EXPECT_FALSE(offline.renderer.makes_behind) << "pictures wait for their variants unless QM_ASIDE is set";
  EXPECT_EQ(offline.renderer.timer.has_value(), offline.renderer.gpu.timestamps);
  offline.run_hdr = RunHdr::make(two_d->shown_values.hdr, {}, {}, 2, 16);
  engine::scene::Frames frames;
  engine::log::Capture capture;
  const auto hdr_lines = [&] {
    std::vector<std::string> lines;
    for (const std::string& line : capture.lines())
      if (line.starts_with("[headless] HDR")) lines.push_back(line);
    return lines;
  };
  const auto refresh = [&] { offline.draw(platform::runner::DrawArgs{platform::runner::Instant{0}, frames, 1.0f, false}); };
  refresh();
  EXPECT_TRUE(hdr_lines().empty()) << "the setting the run started with";
  two_d->shown_values.hdr.mode = engine::hdr::DARK;
  refresh();
  refresh();
  two_d->shown_values.black_level.on = false;
  refresh();
  EXPECT_EQ(hdr_lines(), (std::vector<std::string>{"[headless] HDR dark at HDR PEAK 1000",
                                                   "[headless] HDR not in use"}));
  EXPECT_FALSE(offline.renderer.hdr_on.has_value());
  two_d->shown_values.black_level.on = true;
  two_d->shown_values.hdr.peak = 2000;
  refresh();
  ASSERT_TRUE(offline.renderer.hdr_on.has_value());
  EXPECT_FLOAT_EQ(offline.renderer.hdr_on->beside, picture_factor(2, 2000));
  EXPECT_EQ(hdr_lines().size(), 3u);
  EXPECT_EQ(offline.tallies.pictures_drawn, 5u);
  EXPECT_EQ(offline.tallies.pngs, 0u);
}

// EVERY_MIX: a value that is no mode is said and walks nothing; "count"
// walks from the mix in force and says what it found. ("check" walks every
// picture the Graphics page reaches, two minutes on the software card: it
// found every set in the app's walk when this was written.)
TEST(Headless, TheEveryMixWalk) {
  Folder f;
  Options o = f.options(1);
  {
    ::setenv("EVERY_MIX", "Make", 1);
    engine::log::Capture capture;
    EXPECT_FALSE(EveryMix::wanted(o, {}, {}).has_value());
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"[every-mix] EVERY_MIX=Make: not make, count, check or list; left out"}));
  }
  for (const auto& [value, mode] : {std::pair{"make", EveryMix::Mode::make}, std::pair{"count", EveryMix::Mode::count},
                                    std::pair{"check", EveryMix::Mode::check}, std::pair{"list", EveryMix::Mode::list}}) {
    ::setenv("EVERY_MIX", value, 1);
    const std::optional<EveryMix> walk = EveryMix::wanted(o, {}, {});
    ASSERT_TRUE(walk.has_value()) << value;
    EXPECT_EQ(walk->mode, mode);
  }
  ::setenv("EVERY_MIX", "count", 1);
  engine::log::Capture capture;
  engine::Status ran = run(o);
  ::unsetenv("EVERY_MIX");
  ASSERT_TRUE(ran.ok()) << ran.error();
  std::vector<std::string> said;
  for (const std::string& line : capture.lines())
    if (line.starts_with("[every-mix]")) said.push_back(line);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find(" mixes looked at, "), std::string::npos) << said[0];
  EXPECT_NE(said[0].find("(960x720, a screen with no room above white; read in "), std::string::npos) << said[0];
  // Every set was first asked by some mix, and the walk went past the mix in force.
  const std::size_t sets = said[0].find(" distinct sets of programs, first asked by ");
  ASSERT_NE(sets, std::string::npos);
  EXPECT_GT(std::stoull(said[0].substr(std::string("[every-mix] ").size())), 1u);
}

TEST(Headless, TheSimulatedScreensRoomAboveWhite) {
  struct Case {
    float now, most;
    std::uint16_t peak;
    float s, g;
  };
  const Case cases[] = {
      {1, 16, 1600, 1, 1},                        // now at most 1: s = 1; m = 16 gives x = 16: g = 1
      {0.5f, 1, 1600, 1, 1},                      // m = 1: g = 1
      {2, 2, 1600, 2, 0.25f},                     // x = 2: ln 2 / ln 16
      {2, 2, 800, 1.5f, 0.146241f},               // P below 1600: (2·800 + 800) / 1600; x = 1.5
      {2, 4, 3200, 4, 0.701839f},                 // P above 1600: 2·3200 / 1600; x = 7
      {4, 16, 1600, 4, 1},                        // x = 16 is not below 16
      {4, 8, 1600, 4, 0.75f},                     // x = 8
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(picture_factor(c.now, c.peak), c.s) << c.now << " " << c.peak;
    EXPECT_NEAR(strength_power(c.now, c.most, c.peak), c.g, 1e-5) << c.now << "/" << c.most << " " << c.peak;
  }
  engine::hdr::Hdr hdr;
  hdr.mode = engine::hdr::LIT;
  engine::black_level::BlackLevel black;
  EXPECT_EQ(RunHdr::make(hdr, black, {}, 2, 16).mode, engine::hdr::LIT);
  ASSERT_TRUE(RunHdr::make(hdr, black, {}, 2, 2).look());
  EXPECT_FLOAT_EQ(RunHdr::make(hdr, black, {}, 2, 2).look()->profile.power, 0.25f);
  black.on = false;
  EXPECT_FALSE(RunHdr::make(hdr, black, {}, 2, 16).look());
  black.on = true;
  hdr.mode = engine::hdr::OFF;
  EXPECT_FALSE(RunHdr::make(hdr, black, {}, 2, 16).look());
}

// A handed-over frame is asked about at once; only frames with a point to
// ask about, from the measured game frame on, count in the asking's spread.
TEST(Headless, AHandedOverFrameIsAskedAboutAndMeasured) {
  Folder f;
  auto opened = gpu::device::Gpu::headless();
  ASSERT_TRUE(std::holds_alternative<gpu::device::Gpu>(opened));
  auto steps = std::make_shared<std::uint64_t>(4);
  Offline offline(std::get<gpu::device::Gpu>(opened), f.root / "data", std::make_shared<play::TwoD>(), steps,
                  f.root / "out", Keep{}, 64, 48, false, 5);
  engine::scene::Frame frame;
  frame.step = 3;
  frame.camera.projection = 160;
  frame.camera.screen_width = 320;
  frame.camera.screen_height = 240;
  frame.sight_question = engine::scene::Vec3{0, 0, 2};
  offline.handed_over(frame);  // game frame 4: before --measure-from 5
  EXPECT_EQ(offline.renderer.sight.answer(), (gpu::sight::Given{gpu::sight::Given::Is::answered, 3, true}));
  EXPECT_EQ(offline.tallies.cpu_ask.count, 0u);
  *steps = 5;
  frame.step = 4;
  offline.handed_over(frame);
  EXPECT_EQ(offline.renderer.sight.answer(), (gpu::sight::Given{gpu::sight::Given::Is::answered, 4, true}));
  EXPECT_EQ(offline.tallies.cpu_ask.count, 1u);
  EXPECT_EQ(offline.tallies.ask_draws_sum, offline.renderer.asked_draws);
  frame.step = 5;
  frame.sight_question.reset();
  offline.handed_over(frame);
  EXPECT_EQ(offline.tallies.cpu_ask.count, 1u);
}

// The wall and the box of the pictures below.
const std::string WALL = "meshes/AA0000", BOX = "meshes/props/box";
const engine::scene::Transform BOX_AT{{1, 0, 0, 0, 1, 0, 0, 0, 1}, {1.5f, 1.0f, 2.5f}};

// A data folder with a wall 3 m ahead and its ground, a small box before it
// and, when asked, the box's placement file (its grounding, which takes an
// eighth of the wall's contact and sky).
void write_wall_and_box(const fs::path& data, bool placement_file) {
  gpu::testing::Quads quads;
  quads.add({-4, -3, 3}, {4, -3, 3}, {-4, 3, 3}, {4, 3, 3}, {0, 0, -1});
  engine::assets::Mesh wall = quads.done();
  wall.materials = {engine::assets::Material{"pictures3d/white", 0, 0, false, false, 0, false}};
  engine::assets::Picture white{4, 4, 1, std::vector<std::uint8_t>(4 * 4 * 4, 255)};
  auto box = gpu::testing::box(0.4f);
  EXPECT_TRUE(engine::named::write_record(data, WALL, wall));
  EXPECT_TRUE(engine::named::write_record(data, BOX, box));
  EXPECT_TRUE(engine::named::write_record(data, "pictures3d/white", white));
  EXPECT_TRUE(gpu::ground::write_room(gpu::ground::room_file(data, WALL),
                                      gpu::testing::uniform_room(2, 2, 255, 255, {{0, 0}, {2, 0}, {0, 2}, {2, 2}})));
  if (placement_file) {
    gpu::ground::objects::PlacementGround baked;
    // 2 x 2 texels each, with their border of one.
    for (int face = 0; face < 6; ++face) baked.charts.push_back({2, 2, std::vector<std::uint16_t>(16, 0xFFFF)});
    baked.takes.push_back({WALL, 0, true, {0, 1, 2, 3}, 2, 2, std::vector<std::uint16_t>(16, 0x2020)});
    EXPECT_TRUE(gpu::ground::objects::write_placement(gpu::ground::objects::placement_file(data, BOX, BOX_AT), BOX,
                                                      BOX_AT, baked));
  }
}

// The frame of game step `step`: the wall as the room, the box standing still.
engine::scene::Frame wall_and_box_frame(std::uint64_t step) {
  engine::scene::Frame frame;
  frame.step = step;
  frame.camera.projection = 160;
  frame.camera.screen_width = 320;
  frame.camera.screen_height = 240;
  engine::scene::Room room;
  room.mesh = room.name = engine::scene::Name(WALL);
  room.shown_groups = {0};
  frame.hand_room(room);
  engine::scene::Model model;
  model.mesh = engine::scene::Name(BOX);
  model.transform = BOX_AT;
  frame.models.push_back(model);
  return frame;
}

// The red of a pixel of the wall away from the box in a 320 x 240 picture.
std::uint8_t wall_red(const Picture& p) { return p.width == 320u ? p.pixels[(120 * 320 + 80) * 4] : 0; }

// The written picture of the wall beside the box once both answers are in
// (each ground laid, or none): `ground` changes the wall's ground file after
// the folder is written, and `marked` says whether the grounding folder was
// then marked as damaged.
Picture wall_with_its_ground(bool placement_file, const std::function<void(const fs::path&)>& ground = {},
                             bool* marked = nullptr) {
  Folder f;
  const fs::path data = f.root / "data";
  write_wall_and_box(data, placement_file);
  if (ground) ground(gpu::ground::room_file(data, WALL));
  std::uint64_t last = 0;
  {
    auto opened = gpu::device::Gpu::headless();
    EXPECT_TRUE(std::holds_alternative<gpu::device::Gpu>(opened));
    if (!std::holds_alternative<gpu::device::Gpu>(opened)) return {};
    auto steps = std::make_shared<std::uint64_t>(0);
    fs::create_directories(f.root / "out");
    Offline offline(std::get<gpu::device::Gpu>(opened), data, std::make_shared<play::TwoD>(), steps, f.root / "out",
                    Keep{{}, 1, 1}, 320, 240, false, 0);
    // The box stands still from its second step and the grounding is read
    // on threads of its own.
    const auto settled = [&] {
      const auto& parts = offline.renderer.looks_gpu;
      if (!parts || !parts->ground) return false;
      const gpu::ground::Ground& g = *parts->ground;
      const auto room = g.rooms.find(WALL);
      return g.placed.size() + g.unbaked.size() == 1 && room != g.rooms.end() &&
             !std::holds_alternative<gpu::ground::RoomAt::Asked>(room->second.is);
    };
    engine::scene::Frames frames;
    std::uint64_t after = 0;  // frames drawn once settled: the second shows it laid in
    std::uint64_t step = 0;
    // However long the grounding takes (a bound only against a hang).
    ::testing::hang::eventually(
        [&] {
          *steps = last = ++step;
          engine::scene::Frame frame = wall_and_box_frame(step);
          frames.hand_over(frame);
          offline.handed_over(frames.current);
          offline.draw({{}, frames, 1.0f, true});
          if (settled()) ++after;
          return after == 2;
        },
        std::chrono::milliseconds(20));
    EXPECT_EQ(after, 2u) << "the grounding never settled";
    EXPECT_FALSE(offline.failure) << *offline.failure;
  }
  if (marked) *marked = gpu::ground::marked_damaged(data / "grounding");
  return read_png(f.root / "out" / frame_name(last));
}

// A still object standing on a room face darkens it in the written picture
// when its grounding's placement file is there.
TEST(Headless, AStillObjectDarkensTheRoomFaceItStandsOnInTheWrittenPicture) {
  const int without = wall_red(wall_with_its_ground(false));
  const int with = wall_red(wall_with_its_ground(true));
  EXPECT_GT(without, 200) << "the wall's own ground leaves it lit";
  EXPECT_LT(with, without - 16) << "darker with the box's placement file";
  EXPECT_GT(with, 100) << "an eighth taken darkens, it does not black out";
}

// A ground file whose bytes were changed is never drawn: the wall is drawn
// as with no file at all, the file is said, and its folder is marked to be
// baked again; the whole file shades the wall.
TEST(Headless, ADamagedGroundIsNeverDrawn) {
  const auto shaded = gpu::testing::uniform_room(2, 2, 96, 96, {{0, 0}, {2, 0}, {0, 2}, {2, 2}});
  const Picture none = wall_with_its_ground(false, [](const fs::path& file) { fs::remove(file); });
  const Picture whole = wall_with_its_ground(false, [&](const fs::path& file) {
    EXPECT_TRUE(gpu::ground::write_room(file, shaded));
  });
  engine::log::Capture log;
  fs::path damaged_file;
  bool marked = false;
  const Picture damaged = wall_with_its_ground(
      false,
      [&](const fs::path& file) {
        auto bytes = gpu::ground::room_bytes(shaded);
        for (const std::size_t at : {bytes.size() / 3, bytes.size() / 2, bytes.size() * 2 / 3}) bytes[at] ^= 0x5A;
        EXPECT_TRUE(engine::files::write_replacing(file, bytes));
        damaged_file = file;
      },
      &marked);
  EXPECT_TRUE(marked) << "its folder is marked to be baked again";
  ASSERT_FALSE(none.pixels.empty());
  EXPECT_LT(wall_red(whole) + 16, wall_red(none)) << "the whole ground shades the wall";
  EXPECT_EQ(damaged.pixels, none.pixels) << "the damaged ground is not drawn";
  EXPECT_TRUE(log.contains("[grounding] " + damaged_file.string() +
                           ": damaged, so left out: baked again at the next start"));
}

// Every picture of the wall and the box over the first `count` game frames,
// drawn as fast as the card goes, with the renderer's makings slowed by
// `pause` (none: they come at their own pace).
std::map<std::string, std::string> wall_and_box_pictures(std::uint64_t count, std::optional<gpu::slowed::Pause> pause) {
  Folder f;
  const fs::path data = f.root / "data";
  write_wall_and_box(data, true);
  std::map<std::string, std::string> pictures;
  {
    std::optional<gpu::slowed::Slowing> slowing;
    if (pause) slowing.emplace(std::move(*pause));
    auto opened = gpu::device::Gpu::headless();
    EXPECT_TRUE(std::holds_alternative<gpu::device::Gpu>(opened));
    if (!std::holds_alternative<gpu::device::Gpu>(opened)) return {};
    auto steps = std::make_shared<std::uint64_t>(0);
    fs::create_directories(f.root / "out");
    Offline offline(std::get<gpu::device::Gpu>(opened), data, std::make_shared<play::TwoD>(), steps, f.root / "out",
                    Keep{{}, 1, 1}, 320, 240, false, 0);
    engine::scene::Frames frames;
    for (std::uint64_t step = 1; step <= count; ++step) {
      *steps = step;
      engine::scene::Frame frame = wall_and_box_frame(step);
      frames.hand_over(frame);
      offline.handed_over(frames.current);
      offline.draw({{}, frames, 1.0f, true});
    }
    EXPECT_FALSE(offline.failure) << *offline.failure;
  }
  for (const auto& entry : fs::directory_iterator(f.root / "out"))
    if (entry.path().extension() == ".png") pictures[entry.path().filename().string()] = ::testing::whole_file::read(entry.path());
  return pictures;
}

// The grounding's readers and worker, the pipelines and the looks' sets made
// far slower than the card draws: every picture is the same to the byte as
// when they come at their own pace, and the box's shade is in the last one.
TEST(Headless, PicturesAreTheSameHoweverSlowTheMakingsBehindThem) {
  constexpr std::uint64_t COUNT = 30;
  const auto unslowed = wall_and_box_pictures(COUNT, std::nullopt);
  const auto slowed = wall_and_box_pictures(COUNT, [](gpu::slowed::Making making) {
    const bool ground = making == gpu::slowed::Making::room_ground || making == gpu::slowed::Making::still_ground;
    std::this_thread::sleep_for(std::chrono::milliseconds(ground ? 1000 : 50));
  });
  // The first picture waits for the records that came while it was drawn: its game frame's is the second.
  const auto names = [](const std::map<std::string, std::string>& pictures) {
    std::vector<std::string> out;
    for (const auto& [name, bytes] : pictures) out.push_back(name);
    return out;
  };
  ASSERT_GE(unslowed.size(), COUNT - 1);
  ASSERT_EQ(names(slowed), names(unslowed));
  for (const auto& [name, bytes] : unslowed) EXPECT_TRUE(slowed.at(name) == bytes) << name << " differs";
  // The box's placement file takes an eighth of the wall's ground, laid in by the last picture.
  const std::uint8_t red = wall_red(decode_png(slowed.at(frame_name(COUNT))));
  EXPECT_GT(red, 100);
  EXPECT_LT(red, 200);
}

// QM_ASIDE lets drawings go on with the general pipelines while the
// variants they lack are made.
TEST(Headless, SetAsideDrawsWithoutWaitingForVariants) {
  Folder f;
  auto opened = gpu::device::Gpu::headless();
  ASSERT_TRUE(std::holds_alternative<gpu::device::Gpu>(opened));
  ::setenv("QM_ASIDE", "", 1);
  Offline offline(std::get<gpu::device::Gpu>(opened), f.root / "data", std::make_shared<play::TwoD>(),
                  std::make_shared<std::uint64_t>(0), f.root / "out", Keep{}, 16, 16, false, 0);
  ::unsetenv("QM_ASIDE");
  EXPECT_TRUE(offline.renderer.makes_behind);
  // The grounding's answers are waited for all the same.
  EXPECT_EQ(offline.renderer.grounds_waited, std::chrono::steady_clock::duration(OUTSTANDING_LIMIT));
}

// A save chosen with --load-save is the one the run plays: the automatic
// load after the logos takes it, not the newest.
// The game states of a named-values file (with the title's own state on the
// title), each once in the order first seen.
std::vector<std::string> states_seen(const std::string& named) {
  std::vector<std::string> seen;
  std::istringstream lines(named);
  for (std::string line; std::getline(lines, line);) {
    const auto value = [&](const std::string& key) {
      const std::size_t at = line.find("\"" + key + "\":\"");
      if (at == std::string::npos) return std::string();
      const std::size_t from = at + key.size() + 4;
      return line.substr(from, line.find('"', from) - from);
    };
    const std::string state = value("game_state");
    if (state.empty()) continue;
    const std::string both = state == "main_menu" ? state + "/" + value("title.state") : state;
    if (seen.empty() || seen.back() != both) seen.push_back(both);
  }
  return seen;
}

// Without --app-dir the run has a save store with no folder: it lists no
// saves at once, so the logos go on to the title (they waited for ever for
// a listing) and a player pressing Start comes to the title's menu.
TEST(Headless, WithoutAnAppFolderTheRunReachesTheTitleAndItsMenu) {
  Folder f;
  fs::create_directories(f.root / "pads");
  {
    std::ofstream pads(f.root / "pads" / "start.txt");
    for (std::uint64_t at = 100; at < FRAMES_TO_THE_MENU; at += 100)
      pads << at << " " << fmt::format("0x{:x}", engine::controller::START) << "\n" << at + 10 << " 0\n";
  }
  Options o = f.options(FRAMES_TO_THE_MENU);
  o.width = 64;
  o.height = 48;
  o.pads = f.root / "pads" / "start.txt";
  o.named = f.root / "named.jsonl";
  ASSERT_FALSE(o.app_dir);
  engine::Status ran = run(o);
  ASSERT_TRUE(ran.ok()) << ran.error();
  const std::vector<std::string> seen = states_seen(::testing::whole_file::read(*o.named));
  std::string all;
  for (const std::string& s : seen) all += s + " ";
  const auto logo = std::find(seen.begin(), seen.end(), "bryl_logo");
  ASSERT_NE(logo, seen.end()) << all;
  const auto title = std::find(logo, seen.end(), "main_menu/starting");
  ASSERT_NE(title, seen.end()) << all;
  EXPECT_NE(std::find(title, seen.end(), "main_menu/main"), seen.end()) << all;
}

TEST(Headless, TheChosenSaveIsLoaded) {
  Folder f;
  const fs::path saves = f.root / "saves";
  for (auto [number, made] : {std::pair{3u, 17}, std::pair{5u, 9}}) {
    game::saves::record::Save save;
    save.location = 3;
    save.stats.saves_made = static_cast<std::int16_t>(made);
    ASSERT_TRUE(engine::files::write_replacing(engine::save_files::path(saves, number), *save.to_bytes()).ok());
  }
  Options o = f.options(FRAMES_TO_LOADED);
  o.width = 64;
  o.height = 48;
  o.load_save = 3;
  o.saves = saves;
  o.named = f.root / "named.jsonl";
  engine::Status ran = run(o);
  ASSERT_TRUE(ran.ok()) << ran.error();
  const std::string named = ::testing::whole_file::read(*o.named);
  EXPECT_NE(named.find("\"game_state\":\"autoload\""), std::string::npos);
  EXPECT_NE(named.find("\"save.stats.saves_made\":17"), std::string::npos);
  EXPECT_EQ(named.find("\"save.stats.saves_made\":9"), std::string::npos);
  // Nothing was written beside the saves read.
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(saves)) files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"save-3.save", "save-5.save"}));
}

// With --check-again every picture shown again is compared with the one
// before it and with the frame drawn afresh: the renderer's repeat test
// holds, so nothing differs.
TEST(Headless, PicturesShownAgainMatchTheFrameDrawnAfresh) {
  Folder f;
  Options o = f.options(90);
  o.width = 96;
  o.height = 72;
  o.screen_hz = 120;
  o.check_again = true;
  o.at = {80};
  engine::log::Capture capture;
  engine::Status ran = run(o);
  ASSERT_TRUE(ran.ok()) << ran.error();
  const std::string counters = ::testing::whole_file::read(o.out / "counters.txt");
  EXPECT_EQ(counter(counters, "pictures_again_differ"), "0");
  EXPECT_GT(std::stoull(counter(counters, "measured_shown_from_held")), 0u) << counters;
  EXPECT_GT(std::stoull(counter(counters, "drawn_into_held")), 0u) << counters;
  for (const std::string& line : capture.lines()) EXPECT_EQ(line.find("the picture again"), std::string::npos) << line;
  // The card's pass times count only refreshes that were drawn, never repeats.
  if (counter(counters, "timed_passes") == "true") {
    const std::uint64_t drawn =
        std::stoull(counter(counters, "measured_refreshes")) - std::stoull(counter(counters, "measured_again"));
    EXPECT_GT(group_count(counters, "gpu_total"), 0u) << counters;
    EXPECT_LE(group_count(counters, "gpu_total"), drawn) << counters;
  }
  // The kept picture is the frame's, whichever way it reached the target.
  const Picture kept = read_png(o.out / "frame-000080.png");
  EXPECT_EQ(kept.width, 96u);
  EXPECT_TRUE(lit(kept));
}

// The text after `"key":` in a JSON line: a string with its quotes, a list
// with its brackets or a number.
std::string field(const std::string& line, const std::string& key) {
  const std::string name = "\"" + key + "\":";
  const std::size_t at = line.find(name);
  if (at == std::string::npos) return "(none)";
  const std::size_t from = at + name.size();
  std::size_t to = from;
  if (line[from] == '[') {
    to = line.find(']', from) + 1;
  } else if (line[from] == '"') {
    to = line.find('"', from + 1) + 1;
  } else {
    to = line.find_first_of(",}", from);
  }
  return line.substr(from, to - from);
}

std::vector<std::string> step_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("{\"moment\":\"step\"")) lines.push_back(line);
  return lines;
}

// The play driver's own recorded steps, pressed as a pad script: the game
// goes through the same states step for step, and two runs write the same
// named lines.
TEST(Headless, NamedLinesFollowThePlayDriversGoldenSteps) {
  // The play driver's test holds the cross from 2.5 s to 2.75 s and from 4 s
  // to 4.25 s of a 60 Hz screen: the game frames its refreshes begin at.
  const auto frame_at = [](std::int64_t refresh) {
    return (refresh - 1) * 16'666'666 / 16'717'562 + 1;
  };
  Folder f;
  fs::create_directories(f.root / "pads");
  const std::string cross = fmt::format("0x{:x}", engine::controller::CROSS);
  std::ofstream(f.root / "pads" / "golden.txt") << frame_at(151) << " " << cross << "\n"
                                                << frame_at(166) << " 0\n"
                                                << frame_at(241) << " " << cross << "\n"
                                                << frame_at(256) << " 0\n";
  const fs::path source = std::getenv("QM_SOURCE_DIR") ? std::getenv("QM_SOURCE_DIR") : ".";
  std::string golden_text = ::testing::whole_file::read(source / "app/tests/golden/named-60hz.jsonl");
  const std::vector<std::string> golden = step_lines(golden_text);
  ASSERT_FALSE(golden.empty());
  std::string runs[2];
  for (int r = 0; r < 2; ++r) {
    Options o = f.options(golden.size());
    o.out = f.root / fmt::format("out-{}", r);
    o.width = 64;
    o.height = 48;
    o.pads = f.root / "pads" / "golden.txt";
    o.named = f.root / fmt::format("named-{}.jsonl", r);
    engine::Status ran = run(o);
    ASSERT_TRUE(ran.ok()) << ran.error();
    runs[r] = ::testing::whole_file::read(*o.named);
  }
  EXPECT_EQ(runs[0], runs[1]) << "two runs of one script agree";
  // The golden lines name the states as the game's state machine does.
  std::map<std::string, std::string> state_names;
  for (int s = 0; s < 32; ++s) {
    const auto state = static_cast<game::GameState>(s);
    state_names[fmt::format("\"{}\"", game::name(state))] = fmt::format("\"{}\"", game::moments::game_state(state));
  }
  const std::vector<std::string> got = step_lines(runs[0]);
  ASSERT_EQ(got.size(), golden.size());
  for (std::size_t i = 0; i < golden.size(); ++i) {
    const std::string& want = golden[i];
    const std::string& line = got[i];
    SCOPED_TRACE(fmt::format("step line {}", i));
    ASSERT_EQ(field(line, "time"), field(want, "time"));
    ASSERT_EQ(field(line, "game_state"), state_names[field(want, "state")]);
    ASSERT_EQ(field(line, "states.previous"), state_names[field(want, "previous")]);
    ASSERT_EQ(field(line, "states.steps"), field(want, "state.steps"));
    ASSERT_EQ(field(line, "clock.ticks"), field(want, "ticks"));
    ASSERT_EQ(field(line, "clock.frames"), field(want, "frames"));
    ASSERT_EQ(field(line, "files.queue_length"), field(want, "queue"));
  }
}

}  // namespace
}  // namespace quellmoor_vantorel::headless::headless_test
