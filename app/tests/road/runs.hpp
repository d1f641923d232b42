#pragma once
// The road's shared support: the records prepared once for the program,
// one headless run, and what its pictures and sound are read by.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/src/first_open.hpp"
#include "app/src/headless.hpp"
#include "app/src/png_read.hpp"
#include "app/src/records.hpp"
#include "app/src/saves_listing.hpp"
#include "convert/src/convert.hpp"
#include "convert/src/facts.hpp"
#include "convert/src/pictures.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/save_files.hpp"
#include "engine/core/src/settings.hpp"
#include "game/src/data.hpp"
#include "game/src/saves/record.hpp"
#include "testing/src/processors.hpp"
#include "testing/src/road/content.hpp"
#include "testing/src/road/disc.hpp"
#include "testing/src/road/letters.hpp"
#include "testing/src/road/pads.hpp"
#include "testing/src/road/plan.hpp"
#include "testing/src/road/prepare.hpp"
#include "testing/src/road/reading.hpp"
#include "testing/src/road/saves.hpp"
#include "testing/src/road/visit.hpp"
#include "testing/src/temp_folder.hpp"
#include "testing/src/whole_file.hpp"


namespace quellmoor_vantorel::road_runs {

namespace fs = std::filesystem;

// ---- the prepared records, made once for the program ----

struct Prepared {
  ::testing::temp_folder::Folder root{"qm-road"};
  // What the generator puts on the disc: every expectation of the road is
  // taken from it, never from the records the conversion made of it.
  ::testing::road::Content planned = ::testing::road::content();
  ::testing::road::Disc disc;
  fs::path data;
  std::vector<records::Now> told;
  records::Ended ended;
  // The records the conversion had written by each of its reports (0 to
  // 20 of 20), by name ("pictures/TIM-TITLE_E").
  std::vector<std::set<std::string>> written;
};

// The records in the folder the conversion fills, by name.
inline std::set<std::string> records_in(const fs::path& folder) {
  std::set<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string name = fs::relative(it->path(), folder).string();
    if (it->is_regular_file() && name.ends_with(".rec")) out.insert(name.substr(0, name.size() - 4));
  }
  return out;
}

inline Prepared make_prepared() {
  Prepared p;
  // QM_ROAD_RECORDS=FOLDER: the records road-records prepared in FOLDER
  // once for several of the road's processes, taken as they are.
  if (const char* shared = std::getenv("QM_ROAD_RECORDS")) {
    p.data = fs::path(shared) / "data";
    if (records::prepared(p.data))
      p.ended = records::Ready{};
    else
      p.ended = records::Failed{fmt::format("{} holds no prepared records", p.data.string())};
    return p;
  }
  p.disc = ::testing::road::make(p.root.path() / "image");
  p.data = p.root.path() / "data";
  // QM_ROAD_PREPARE_INTO=FOLDER: the first open prepares its records in
  // FOLDER/data and leaves them there for the road's other processes.
  if (const char* into = std::getenv("QM_ROAD_PREPARE_INTO")) {
    std::error_code ec;
    fs::remove_all(fs::path(into) / "data", ec);
    fs::create_directories(into, ec);
    p.data = fs::path(into) / "data";
  }
  if (!p.disc.disc) return p;
  // The conversion fills a folder beside the data folder and reports after each step in its own thread.
  const fs::path part = p.data.parent_path() / (convert::beside_name(p.data, "part") + std::to_string(::getpid()));
  p.ended = ::testing::road::prepare(p.disc, p.data, [&](const records::Now& now) -> engine::Status {
    p.told.push_back(now);
    if (now.kind == 1) p.written.push_back(records_in(part));
    return {};
  });
  return p;
}

inline Prepared& prepared() {
  static Prepared p = make_prepared();
  return p;
}

// ---- one headless run ----

using ::testing::road::NEW_GAME_FRAMES;
using ::testing::road::NEW_GAME_PADS;
// Pictures kept: standing in the room, walking, on the save screen, walking again.
inline const std::vector<std::uint64_t> NEW_GAME_PICTURES = {880, 1000, 1350, 1550};
// The game frames walked under the pads, before the save.
constexpr std::uint64_t WALK_FROM = 899, WALK_TO = 1099;

// The pads of the run from the save: the save is taken after the logos;
// walking once in play.
constexpr std::string_view FROM_SAVE_PADS = "1000 UP\n1150 NONE\n";
constexpr std::uint64_t FROM_SAVE_FRAMES = 1200;

// One step line of the named values.
struct Step {
  double time = 0;
  std::string game_state;
  std::int64_t x = 0, z = 0, heading = 0, song = 0;
  // The save's play clock, the endings seen in the options and the
  // inventory screen's step (the results page's are 21 to 25), -1 elsewhere.
  std::int64_t play_time = 0, laps = 0, extras = 0, inventory_step = -1;
};

inline std::optional<std::string> field(const std::string& line, std::string_view key) {
  const std::string quoted = fmt::format("\"{}\":", key);
  std::size_t at = line.find(quoted);
  if (at == std::string::npos) return std::nullopt;
  at += quoted.size();
  std::size_t end = at;
  if (end < line.size() && line[end] == '"') {
    end = line.find('"', at + 1);
    return line.substr(at + 1, end - at - 1);
  }
  while (end < line.size() && line[end] != ',' && line[end] != '}') ++end;
  return line.substr(at, end - at);
}

// A list value of a named-value line ("key":[1,2,3]), empty when absent.
inline std::vector<std::string> listed(const std::string& line, std::string_view key) {
  std::vector<std::string> out;
  const std::string quoted = fmt::format("\"{}\":[", key);
  const std::size_t at = line.find(quoted);
  if (at == std::string::npos) return out;
  const std::size_t from = at + quoted.size();
  std::istringstream list(line.substr(from, line.find(']', from) - from));
  for (std::string n; std::getline(list, n, ',');)
    if (!n.empty()) out.push_back(n);
  return out;
}

// Each step line of a run's named values, in order.
template <class Each>
void each_step_line(const fs::path& named, Each&& each) {
  std::ifstream in(named);
  for (std::string line; std::getline(in, line);)
    if (field(line, "moment") == "step") each(line);
}

// The values of a step line that every road test reads.
inline Step step_of(const std::string& line) {
  Step s;
  s.time = std::stod(field(line, "time").value_or("0"));
  s.game_state = field(line, "game_state").value_or("");
  s.x = std::stoll(field(line, "corve.x").value_or("0"));
  s.z = std::stoll(field(line, "corve.z").value_or("0"));
  s.heading = std::stoll(field(line, "corve.heading").value_or("0"));
  s.song = std::stoll(field(line, "song").value_or("0"));
  s.play_time = std::stoll(field(line, "save.play_time").value_or("0"));
  s.laps = std::stoll(field(line, "save.play_time_laps").value_or("0"));
  s.extras = std::stoll(field(line, "options.extras_unlocked").value_or("0"));
  s.inventory_step = std::stoll(field(line, "inventory.step").value_or("-1"));
  return s;
}

// The moments of a run's named values, in order: "game_state=in_game",
// "flag.577=1", ... with the game frame each came at.
inline std::vector<std::pair<double, std::string>> moments_of(const fs::path& named) {
  std::vector<std::pair<double, std::string>> out;
  std::ifstream in(named);
  for (std::string line; std::getline(in, line);) {
    const auto moment = field(line, "moment");
    if (!moment || *moment == "step") continue;
    out.emplace_back(std::stod(field(line, "time").value_or("0")), *moment);
  }
  return out;
}

// The story flags of `save` with those play set and cleared up to game frame `until`.
inline ::testing::road::saves::Save flags_after(::testing::road::saves::Save save, const fs::path& named, double until) {
  for (const auto& [t, m] : moments_of(named)) {
    if (t > until || !m.starts_with("flag.")) continue;
    const std::size_t eq = m.find('=');
    const auto n = static_cast<std::size_t>(std::stoul(m.substr(5, eq - 5)));
    if (m.substr(eq + 1) == "1") save.set_flag(n);
    else save.clear_flag(n);
  }
  return save;
}

// The play clock a run adds after game frame `from` up to `to`, as the
// road works it out: a sixtieth of a second (68 of its 4096ths, rounded
// down) for each game frame that begins in play or paused, that is whose
// step line before it shows the game so (a line shows the state a frame
// ends in); scenes, menus and loads stop it. The game steps two frames at a
// time, and the first step after a stop may take in two frames more: the
// slack is two frames at the end and two for each time the clock starts.
struct Clock {
  std::int64_t time = 0, slack = 0;
};
inline constexpr std::int64_t CLOCK_FRAME = 68;
inline Clock clock_between(const fs::path& named, double from, double to) {
  std::int64_t frames = 0, starts = 0;
  bool running = false;
  each_step_line(named, [&](const std::string& line) {
    const double t = std::stod(field(line, "time").value_or("0"));
    const auto state = field(line, "event.play_state");
    const bool in_play = field(line, "game_state") == "in_game" && (state == "gameplay" || state == "paused");
    if (t > from && t <= to) {
      frames += running;
      starts += in_play && !running;
    }
    running = in_play;
  });
  return {CLOCK_FRAME * frames, 2 * CLOCK_FRAME * (1 + starts)};
}

// The game frame a save screen wrote a save at after game frame `after`:
// its message turned to done.
inline std::optional<double> written_after(const fs::path& named, double after) {
  std::ifstream in(named);
  for (std::string line; std::getline(in, line);) {
    if (field(line, "moment") != "step" || field(line, "save_screen.message") != "Saving.Done") continue;
    const double t = std::stod(field(line, "time").value_or("0"));
    if (t > after) return t;
  }
  return std::nullopt;
}

// The whole seconds a play time shows (after `laps` laps of 1044000 s), for
// each time within the clock's slack of `base` and the clock.
inline std::set<std::uint64_t> seconds_within(std::int64_t base, const Clock& clock, std::uint64_t laps = 0) {
  std::set<std::uint64_t> out;
  const std::int64_t t = base + clock.time;
  for (std::int64_t s = std::max<std::int64_t>(0, t - clock.slack) / 4096; s <= (t + clock.slack) / 4096; ++s)
    out.insert(laps * 1044000 + static_cast<std::uint64_t>(s));
  return out;
}

inline std::vector<Step> steps_of(const fs::path& named) {
  std::vector<Step> out;
  each_step_line(named, [&](const std::string& line) { out.push_back(step_of(line)); });
  return out;
}

struct RoadRun {
  fs::path out, app, named;
  engine::Status status;
  std::vector<std::string> refusals;
  std::vector<std::string> lines;  // every log line the run said
  std::vector<Step> steps;
  std::string counters;

  // The step line of game frame `frame`.
  const Step* at(std::uint64_t frame) const {
    for (const Step& s : steps)
      if (s.time == static_cast<double>(frame)) return &s;
    return nullptr;
  }
  // The first game frame in `state`.
  std::optional<double> first(std::string_view state) const {
    for (const Step& s : steps)
      if (s.game_state == state) return s.time;
    return std::nullopt;
  }
};

// What a run is asked: its pads and length, its application folder (its
// own by default) and the save it loads, the processors it may use, the
// display's rate, the game frames kept as pictures (by default those of a
// new game, none from a save) and their size.
struct Ask {
  std::string_view pads;
  std::uint64_t frames = 0;
  std::optional<fs::path> app;
  std::optional<std::uint32_t> load_save;
  int processors = 0;
  std::uint32_t screen_hz = 60;
  std::optional<std::vector<std::uint64_t>> pictures;
  std::uint32_t width = 160, height = 120;
};

inline RoadRun play_with(std::string_view name, const Ask& ask) {
  Prepared& p = prepared();
  RoadRun run;
  const fs::path folder = p.root.path() / std::string(name);
  fs::create_directories(folder);
  run.out = folder / "out";
  run.app = ask.app ? *ask.app : folder / "app";
  run.named = folder / "named.jsonl";
  std::ofstream(folder / "pads.txt") << ask.pads;
  // The room's light per pixel is the software card's dearest pass; the
  // road's pictures are the console's light, grounding laid in.
  fs::create_directories(run.app);
  if (!fs::exists(run.app / "settings.txt")) {
    std::ofstream(run.app / "settings.txt") << (std::getenv("ROAD_SETTINGS") ? std::getenv("ROAD_SETTINGS") : "looks.lighting = off") << "\n";
  }
  headless::Options o;
  o.data = p.data;
  o.out = run.out;
  o.frames = ask.frames;
  o.every = 100000;
  o.at = ask.pictures ? *ask.pictures : ask.load_save ? std::vector<std::uint64_t>{} : NEW_GAME_PICTURES;
  o.width = ask.width;
  o.height = ask.height;
  o.screen_hz = ask.screen_hz;
  o.pads = folder / "pads.txt";
  o.app_dir = run.app;
  o.named = run.named;
  o.load_save = ask.load_save;
  {
    engine::log::Capture capture;
    ::testing::processors::Limit limit(ask.processors);
    run.status = headless::run(o);
    run.lines = capture.lines();
    for (const std::string& line : run.lines)
      if (::testing::road::refusal(line)) run.refusals.push_back(line);
  }
  run.steps = steps_of(run.named);
  run.counters = ::testing::whole_file::read(run.out / "counters.txt");
  return run;
}

inline RoadRun play(std::string_view name, std::string_view pads, std::uint64_t frames, std::optional<fs::path> app = {},
             std::optional<std::uint32_t> load_save = {}, int processors = 0, std::uint32_t screen_hz = 60) {
  return play_with(name, Ask{.pads = pads, .frames = frames, .app = app, .load_save = load_save, .processors = processors,
                             .screen_hz = screen_hz, .pictures = std::nullopt});
}

inline const RoadRun& new_game() {
  static const RoadRun run = play("new-game", NEW_GAME_PADS, NEW_GAME_FRAMES);
  return run;
}

// The count of a timing line of counters.txt ("name_ms mean=… count=N").
inline std::optional<std::uint64_t> count_of(const std::string& counters, std::string_view name) {
  const std::size_t at = counters.find(fmt::format("\n{}_ms ", name));
  if (at == std::string::npos) return std::nullopt;
  const std::size_t end = counters.find('\n', at + 1);
  const std::size_t c = counters.find("count=", at);
  if (c == std::string::npos || c > end) return std::nullopt;
  return std::stoull(counters.substr(c + 6, end - c - 6));
}

// The picture of game frame `frame`, decoded.
inline png_read::Decoded picture(const RoadRun& run, std::uint64_t frame) {
  const std::string bytes = ::testing::whole_file::read(run.out / fmt::format("frame-{:06}.png", frame));
  auto decoded = png_read::decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), {});
  return decoded ? std::move(*decoded) : png_read::Decoded{};
}

// The share of a picture's pixels brighter than nearly black.
inline double lit_share(const png_read::Decoded& d) {
  if (d.channels < 3 || d.width == 0) return 0;
  std::size_t lit = 0;
  for (std::size_t i = 0; i + 2 < d.bytes.size(); i += d.channels)
    if (d.bytes[i] + d.bytes[i + 1] + d.bytes[i + 2] > 3 * 12) ++lit;
  return static_cast<double>(lit) / (d.width * d.height);
}

// The loudest sample of sound.wav between two game frames (60 a second).
inline float loudest(const RoadRun& run, std::uint64_t from, std::uint64_t to) {
  const std::string bytes = ::testing::whole_file::read(run.out / "sound.wav");
  if (bytes.size() < 44) return 0;
  const std::size_t count = (bytes.size() - 44) / 4;
  float most = 0;
  for (std::size_t i = from * 48000 / 60 * 2; i < std::min(count, to * 48000 / 60 * 2); ++i) {
    float v;
    std::memcpy(&v, bytes.data() + 44 + 4 * i, 4);
    most = std::max(most, std::abs(v));
  }
  return most;
}

namespace plan = ::testing::road::plan;

// The place's code as its picture shows it: the two hues most pixels show,
// each with its share of the picture the characters over black leave, and
// the share of the characters standing before the room. The characters'
// pixels are grey, the room's the code's hues: in a column of the picture
// the room spans from its lowest row up to its top edge, the black about
// it above. Where the room's topmost pixel in a column has black above it,
// that is the edge; where a character stands over it, the edge is hidden
// and lies on the line between the nearest columns on either side whose
// edge shows (a wall's top edge is a straight line in the picture). A
// character's pixel within the room's span hides the room and counts with
// it; one above it, or in a column the room does not show in, hides only
// black and is not counted.
struct Shown {
  std::set<std::uint8_t> hues;
  double first = 0, second = 0;
  double before = 0;  // the characters' pixels before the room
};

inline Shown code_shown(const png_read::Decoded& d) {
  Shown out;
  if (d.width == 0 || d.channels < 3) return out;
  const auto counts = plan::hue_counts(d.bytes, d.channels);
  std::vector<std::uint8_t> order(plan::HUES);
  for (std::uint8_t h = 0; h < plan::HUES; ++h) order[h] = h;
  std::sort(order.begin(), order.end(), [&](std::uint8_t a, std::uint8_t b) { return counts[a] > counts[b]; });
  const auto pixel = [&](std::size_t x, std::size_t y) { return d.bytes.data() + (y * d.width + x) * d.channels; };
  const auto character = [&](std::size_t x, std::size_t y) {
    const std::uint8_t* p = pixel(x, y);
    return std::max({p[0], p[1], p[2]}) >= 8 && plan::grey(p[0], p[1], p[2]);
  };
  // Each column's topmost pixel of the room, and whether its edge shows.
  const auto h = static_cast<double>(d.height);
  std::vector<double> top(d.width, h);
  std::vector<bool> room(d.width, false), shows(d.width, false);
  for (std::size_t x = 0; x < d.width; ++x) {
    for (std::size_t y = 0; y < d.height; ++y) {
      const std::uint8_t* p = pixel(x, y);
      if (!plan::hue_of(p[0], p[1], p[2])) continue;
      top[x] = static_cast<double>(y);
      room[x] = true;
      shows[x] = y == 0 || !character(x, y - 1);
      break;
    }
  }
  for (std::size_t x = 0; x < d.width; ++x) {
    if (!room[x] || shows[x]) continue;
    std::optional<std::size_t> left, right;
    for (std::size_t l = x; l-- > 0;)
      if (shows[l]) { left = l; break; }
    for (std::size_t r = x + 1; r < d.width; ++r)
      if (shows[r]) { right = r; break; }
    double edge = top[x];
    if (left && right) {
      const double f = static_cast<double>(x - *left) / static_cast<double>(*right - *left);
      edge = top[*left] + f * (top[*right] - top[*left]);
    } else if (left || right) {
      edge = top[left ? *left : *right];
    }
    top[x] = std::min(top[x], edge);
  }
  std::size_t before = 0, over_black = 0;
  for (std::size_t x = 0; x < d.width; ++x)
    for (std::size_t y = 0; y < d.height; ++y)
      if (character(x, y)) ++(room[x] && static_cast<double>(y) >= top[x] ? before : over_black);
  const double all = std::max(static_cast<double>(d.width) * d.height - static_cast<double>(over_black), 1.0);
  out.first = static_cast<double>(counts[order[0]]) / all;
  out.second = static_cast<double>(counts[order[1]]) / all;
  out.before = static_cast<double>(before) / all;
  if (counts[order[0]] > 0) out.hues.insert(order[0]);
  if (counts[order[1]] > 0) out.hues.insert(order[1]);
  return out;
}

// The sound of sound.wav between two game frames, as interleaved stereo.
inline std::vector<float> sound_between(const RoadRun& run, std::uint64_t from, std::uint64_t to) {
  const std::string bytes = ::testing::whole_file::read(run.out / "sound.wav");
  if (bytes.size() < 44) return {};
  const std::size_t count = (bytes.size() - 44) / 4;
  const std::size_t first = std::min(count, from * 48000 / 60 * 2), last = std::min(count, to * 48000 / 60 * 2);
  std::vector<float> out(last - first);
  std::memcpy(out.data(), bytes.data() + 44 + 4 * first, 4 * out.size());
  return out;
}

// The song number whose key the sound holds strongest, with its strength
// and the strongest other song's.
struct Heard {
  int song = -1;
  double strength = 0, next = 0;
};
// The pitch a key sounds at, by the disc's pitch table and the test's own
// sum: the table holds one octave up from a tone's centre key (60) in
// 128ths of a semitone, 4096 the sample's own rate; a key k semitones from
// the centre takes the table's entry for k mod 12 semitones, doubled for
// each octave above and halved for each below. The banks' one sample, a
// sine wave 8 of its samples long, is played at 44100 samples a second
// where the table gives 4096.
inline double key_hertz(std::span<const std::uint16_t> pitches, std::uint8_t key) {
  const int from_centre = key - 60;
  const int octaves = from_centre >= 0 ? from_centre / 12 : -((11 - from_centre) / 12);
  const auto semitone = static_cast<std::size_t>(from_centre - 12 * octaves);
  const double entry = 128 * semitone < pitches.size() ? pitches[128 * semitone] : 0;
  return 44100.0 / 8.0 * std::ldexp(entry, octaves) / 4096.0;
}

inline Heard song_heard(std::span<const float> stereo, std::span<const std::uint16_t> pitches) {
  Heard h;
  for (int n = 0; n < 40; ++n) {
    const double s = ::testing::road::strength(stereo, 48000, key_hertz(pitches, static_cast<std::uint8_t>(plan::SONG_KEY + n)));
    if (s > h.strength) {
      h.next = h.strength;
      h.strength = s;
      h.song = n;
    } else {
      h.next = std::max(h.next, s);
    }
  }
  return h;
}


}  // namespace quellmoor_vantorel::road_runs
