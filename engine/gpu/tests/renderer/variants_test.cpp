#include "engine/gpu/src/renderer/variants.hpp"

#include <gtest/gtest.h>

#include <future>
#include <string>

#include "engine/core/src/log.hpp"

namespace {

using namespace gpu::renderer;
using Key = std::tuple<Paths, bool, bool>;
using Cache = Fitted<Key, int>;

const Key A{Paths{5}, true, false};

std::size_t count_of(const engine::log::Capture& capture, const std::string& text) {
  std::size_t n = 0;
  for (const auto& l : capture.lines()) n += l.find(text) != std::string::npos;
  return n;
}

const std::string MISS_A =
    "[up-front] MISS in play: (Paths(5), true, false) was not made before play: the general pipelines draw it";

// ---- Taking a variant --------------------------------------------------------

enum class State { unknown, made, being_made, failed };

struct TakeCase {
  State state;
  std::uint8_t mode;
  bool in_play;
  bool ask_works;
  // Expected:
  bool value;
  bool asked_after;
  std::uint64_t misses;
  bool pending;
};

TEST(Variants, TakingFollowsTheMissRuleInEveryMode) {
  const TakeCase cases[] = {
      // Made: taken in any mode, in play too.
      {State::made, 0, true, true, true, true, 0, false},
      {State::made, 2, true, true, true, true, 0, false},
      // Being made: not taken, the frame keeps drawing.
      {State::being_made, 1, true, true, false, true, 0, true},
      {State::being_made, 2, false, true, false, true, 0, true},
      // Failed: the general pipelines, no miss.
      {State::failed, 2, true, true, false, true, 0, false},
      // Unknown before play: asked and (taken at once by this builder) used.
      {State::unknown, 2, false, true, true, true, 0, false},
      {State::unknown, 1, false, true, true, true, 0, false},
      // Unknown in play: a miss, never asked, in the simple and full modes.
      {State::unknown, 2, true, true, false, false, 1, false},
      {State::unknown, 1, true, true, false, false, 1, false},
      // Mode off: asked in play too.
      {State::unknown, 0, true, true, true, true, 0, false},
      // An ask that starts no builder: the general pipelines.
      {State::unknown, 0, false, false, false, false, 0, false},
  };
  for (const TakeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << static_cast<int>(c.state) << " mode " << int(c.mode) << " in play "
                                    << c.in_play);
    engine::log::Capture capture;
    Cache cache;
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    if (c.state == State::made) cache.made[A] = 7;
    if (c.state == State::failed) cache.made[A] = std::nullopt;
    if (c.state == State::being_made) cache.ask_in(c.mode, A, [opened] {
        opened.wait();
        return 7;
      });
    std::uint64_t misses = 0;
    bool pending = false;
    const Taking t{c.mode, c.in_play, c.state == State::being_made, &misses, &pending};
    const int* got = take_variant(cache, A, [&] {
      if (!c.ask_works) return false;
      cache.ask_in(c.mode, A, [] { return 7; });
      return true;
    }, t);
    EXPECT_EQ(got != nullptr, c.value);
    if (got) {
      EXPECT_EQ(*got, 7);
    }
    EXPECT_EQ(cache.asked(A), c.asked_after);
    EXPECT_EQ(misses, c.misses);
    EXPECT_EQ(pending, c.pending);
    EXPECT_EQ(count_of(capture, MISS_A), c.misses);
    gate.set_value();
    cache.wait_all();
  }
}

TEST(Variants, AKeyFirstMetInPlayIsAMissEachFrameItIsMet) {
  engine::log::Capture capture;
  Cache cache;
  std::uint64_t misses = 0;
  bool pending = false;
  const Taking t{2, true, true, &misses, &pending};
  int asks = 0;
  for (int frame = 1; frame <= 3; ++frame) {
    EXPECT_EQ(take_variant(cache, A, [&] { return ++asks, true; }, t), nullptr);
    EXPECT_EQ(misses, static_cast<std::uint64_t>(frame));
    EXPECT_EQ(count_of(capture, MISS_A), static_cast<std::size_t>(frame));
  }
  EXPECT_EQ(asks, 0);
  EXPECT_FALSE(pending);
  // Once made behind play it is taken, and the misses stop.
  cache.made[A] = 3;
  EXPECT_NE(take_variant(cache, A, [&] { return ++asks, true; }, t), nullptr);
  EXPECT_EQ(misses, 3u);
}

TEST(Variants, ATakeThatMayWaitGetsTheVariantOnItsWay) {
  // The headless run's takes wait: take-ready lowered.
  Cache cache;
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  cache.ask_in(2, A, [opened] {
    opened.wait();
    return 9;
  });
  bool pending = false;
  std::thread open([&] { gate.set_value(); });
  const int* got = take_variant(cache, A, [] { return false; }, Taking{2, true, false, nullptr, &pending});
  open.join();
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(*got, 9);
  EXPECT_FALSE(pending);
}

// ---- The look of the frame's place ---------------------------------------------

engine::scene::Frame frame_at(std::string_view place, std::optional<std::string_view> light = std::nullopt,
                              std::uint8_t kind = 0) {
  engine::scene::Frame f;
  f.place_name = engine::scene::Name(place);
  if (light) {
    engine::scene::Light l;
    l.kind = kind;
    l.kind_name = engine::scene::Name(*light);
    f.lights.push_back(l);
  }
  return f;
}

engine::looks::Looks looks_with(engine::looks::Pairs base, std::vector<std::pair<std::string, engine::looks::Pairs>> places) {
  engine::looks::Looks l;
  for (const auto& [k, v] : base) EXPECT_TRUE(l.base.set(k, v).ok()) << k;
  l.places = std::move(places);
  return l;
}

TEST(Variants, TheLookOfThePlaceItsByteAndWays) {
  struct Case {
    const char* name;
    engine::looks::Looks looks;
    engine::scene::Frame frame;
    std::optional<std::pair<std::uint8_t, std::uint8_t>> want;  // byte, ways
  };
  const Case cases[] = {
      {"nothing on anywhere", looks_with({}, {}), frame_at("map1_s00"), std::nullopt},
      {"on only elsewhere", looks_with({}, {{"map2_s00", {{"lighting", "on"}}}}), frame_at("map1_s00"), std::nullopt},
      {"on at this place", looks_with({}, {{"map1_s00", {{"lighting", "on"}, {"lighting.way", "soft"}}}}),
       frame_at("map1_s00"), std::pair{std::uint8_t{1}, std::uint8_t{1}}},
      {"lamp by a flashlight", looks_with({{"lighting", "on"}}, {}), frame_at("x", "flashlight"),
       std::pair{std::uint8_t{1}, std::uint8_t{2}}},
      {"lamp by another light", looks_with({{"lighting", "on"}}, {}), frame_at("x", "lighter"),
       std::pair{std::uint8_t{1}, std::uint8_t{0}}},
      {"lamp by a flashlight from one way", looks_with({{"lighting", "on"}}, {}), frame_at("x", "flashlight", 1),
       std::pair{std::uint8_t{1}, std::uint8_t{0}}},
      {"shadows without lighting", looks_with({{"shadows", "on"}, {"shadows.show", "on"}}, {}), frame_at("x"),
       std::pair{std::uint8_t{2 | 32 | 64}, std::uint8_t{7}}},  // from the beam
      {"grounding shown", looks_with({{"grounding", "on"}, {"grounding.show", "on"}, {"grounding.reference", "on"}}, {}),
       frame_at("x"), std::pair{std::uint8_t{4 | 8 | 16}, std::uint8_t{7}}},
      {"turned off at the place", looks_with({{"lighting", "on"}}, {{"x", {{"lighting", "off"}}}}), frame_at("x"),
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = look_of(c.looks, c.frame);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (!got) continue;
    EXPECT_EQ(got->byte, c.want->first);
    EXPECT_EQ(got->ways.bits, c.want->second);
  }
}

TEST(Variants, ALookNotMadeDrawsTheLastLookAndKeepsTheFramesComing) {
  FrameLook a{{}, 1, Ways{1}}, b{{}, 3, Ways{7}};
  std::set<std::uint8_t> made;
  const auto is_made = [&](std::uint8_t byte) { return made.contains(byte); };
  std::optional<FrameLook> last;
  const auto step = [&](const std::optional<FrameLook>& wanted) {
    const LookDrawn d = choose_look(wanted, last, is_made);
    last = d.look;
    return d;
  };
  // No look, none before: nothing changes.
  EXPECT_FALSE(step(std::nullopt).changing);
  // A not made yet, no last look: none drawn, changing.
  LookDrawn d = step(a);
  EXPECT_FALSE(d.look);
  EXPECT_TRUE(d.changing);
  made.insert(1);
  d = step(a);
  EXPECT_EQ(d.look, a);
  EXPECT_TRUE(d.changing);
  d = step(a);
  EXPECT_EQ(d.look, a);
  EXPECT_FALSE(d.changing);
  // B on its way: A stands in and the frames keep coming.
  d = step(b);
  EXPECT_EQ(d.look, a);
  EXPECT_TRUE(d.changing);
  d = step(b);
  EXPECT_EQ(d.look, a);
  EXPECT_TRUE(d.changing);
  made.insert(3);
  d = step(b);
  EXPECT_EQ(d.look, b);
  EXPECT_TRUE(d.changing);
  EXPECT_FALSE(step(b).changing);
  // A look whose numbers change is a new look.
  FrameLook b2 = b;
  b2.look.beam = 0.5f;
  EXPECT_TRUE(step(b2).changing);
  // Back to no look.
  EXPECT_TRUE(step(std::nullopt).changing);
  EXPECT_FALSE(step(std::nullopt).changing);
}

// ---- Paths, keys and the record -------------------------------------------------

TEST(Variants, TheScenePathsAtEachThreshold) {
  struct Case {
    int index;  // into the twelve jitter numbers; -1 the Steady 3D number
    float value;
    std::uint16_t want;
  };
  const Case cases[] = {
      {-1, 0.0f, 0},        {-1, 0.5f, Paths::STEADY_3D},
      {0, 0.0f, 0},         {0, 0.01f, Paths::JITTER},
      {11, 0.0f, 0},        {11, 1.0f, Paths::FINE_JITTER},
      {8, 1.5f, 0},         {8, 1.51f, Paths::DOTS_PIXEL},
      {3, -0.5f, 0},        {3, -0.51f, Paths::EFFECTS_ORIGINAL},
      {3, -1.5f, Paths::EFFECTS_ORIGINAL},
      {3, -1.51f, Paths::EFFECTS_ORIGINAL | Paths::EFFECTS_FINE},
      {3, 0.5f, 0},         {3, 0.51f, Paths::OWN_PICTURE},
      {10, 0.5f, 0},        {10, 0.51f, Paths::SMOOTH},
  };
  const engine::scene::Frame plain;
  for (const Case& c : cases) {
    std::array<float, 12> j{};
    std::array<float, 4> steady{};
    (c.index < 0 ? steady[0] : j[static_cast<std::size_t>(c.index)]) = c.value;
    EXPECT_EQ(scene_paths_of(j, steady, plain).bits, c.want | Paths::HDR_OVER | Paths::HDR_LIT)
        << c.index << " at " << c.value;
  }
  // The room's paths: fog on with an intensity, and a point light first.
  engine::scene::Frame room;
  room.environment.fog = 1;
  room.environment.metres_per_entry = 1;
  EXPECT_FALSE(scene_paths_of({}, {}, room).bits & Paths::FOG) << "no intensity";
  room.environment.fog_intensity = 0.5f;
  EXPECT_TRUE(scene_paths_of({}, {}, room).bits & Paths::FOG);
  room.lights.push_back({});
  EXPECT_TRUE(scene_paths_of({}, {}, room).bits & Paths::POINT_LIGHT);
  room.lights[0].kind = 1;
  EXPECT_FALSE(scene_paths_of({}, {}, room).bits & Paths::POINT_LIGHT);
}

TEST(Variants, SceneKeysPerMode) {
  constexpr std::uint16_t H = Paths::HDR_OVER, L = Paths::HDR_LIT, F = Paths::FOG, P = Paths::POINT_LIGHT;
  const Paths j{Paths::JITTER | H | L};
  // The simple mode carries the four whatever the frame.
  for (bool hdr : {false, true})
    for (bool over : {false, true})
      EXPECT_EQ(scene_key_paths(1, j, hdr, over, false).bits, Paths::JITTER | H | L | F | P);
  // Without HDR both HDR paths stand; with it, each only where taken.
  EXPECT_EQ(scene_key_paths(2, j, false, false, false).bits, Paths::JITTER | H | L);
  EXPECT_EQ(scene_key_paths(2, j, true, false, false).bits, Paths::JITTER);
  EXPECT_EQ(scene_key_paths(2, j, true, true, false).bits, Paths::JITTER | H);
  EXPECT_EQ(scene_key_paths(2, j, true, false, true).bits, Paths::JITTER | L);
  EXPECT_EQ(scene_key_paths(0, j, true, true, true).bits, Paths::JITTER | H | L);
  // Every such key is one the full mode's settings ask.
  for (bool game_light : {false, true}) {
    const auto variants = Paths{Paths::JITTER}.frame_variants(true, game_light);
    for (bool lit : {false, true}) {
      const Paths key = scene_key_paths(2, j, true, game_light, lit);
      if (game_light && lit) continue;  // past white and a lit area together: asked as both
      EXPECT_TRUE(std::any_of(variants.begin(), variants.end(), [&](const auto& v) { return v.paths == key && v.hdr; }))
          << key.bits;
    }
  }
}

RecordInputs inputs_of(const engine::scene::Frame& frame) {
  RecordInputs in;
  std::array<float, 12> j{};
  j[0] = 0.36f;
  in.paths = scene_paths_of(j, {}, frame);
  in.output = OutputPaths{OutputPaths::SCALED | OutputPaths::GREY | OutputPaths::TWO_LEVELS | OutputPaths::HDR_LAYERS |
                          OutputPaths::LARGE};
  in.looks = {{0, Ways{7}}};
  in.format = TextureFormat::rgba16float;
  return in;
}

TEST(Variants, TheRecordLeavesTheRoomOut) {
  engine::scene::Frame foggy, lit;
  foggy.environment.fog = 1;
  foggy.environment.metres_per_entry = 1;
  foggy.environment.fog_intensity = 1;
  lit.lights.push_back({});
  const Prepared a = frame_prepared(2, inputs_of(foggy)), b = frame_prepared(2, inputs_of(lit));
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.paths.bits, Paths::JITTER);
  EXPECT_EQ(a.output.bits, OutputPaths::SCALED | OutputPaths::LARGE);
  const Prepared s = frame_prepared(1, inputs_of(foggy));
  EXPECT_EQ(s.paths.bits, Paths::JITTER | Paths::HDR_OVER | Paths::HDR_LIT | Paths::FOG | Paths::POINT_LIGHT);
  // HDR drawn but its parts not made: lit, not on.
  RecordInputs h = inputs_of(lit);
  h.hdr = true;
  h.game_light = true;
  const Prepared p = frame_prepared(2, h);
  EXPECT_TRUE(p.lit);
  EXPECT_FALSE(p.hdr_on);
  EXPECT_TRUE(p.game_light);
  h.hdr_made = true;
  EXPECT_TRUE(frame_prepared(2, h).hdr_on);
}

// The asks of a test: counts sets, records what was asked.
struct FakeAsks {
  std::uint64_t sets = 0;
  std::vector<Prepared> asked;
  std::vector<TextureFormat> overlays;
  int counted = 0;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<Prepared>> sizes;
  RecordAsks asks() {
    RecordAsks a;
    a.sets = [this] { return sets; };
    a.ask = [this](const Prepared& p) {
      asked.push_back(p);
      sets += 5;
    };
    a.overlays = [this](TextureFormat f) { overlays.push_back(f); };
    a.counted = [this] { ++counted; };
    a.in_force = [this](std::uint32_t w, std::uint32_t h) { return sizes[{w, h}]; };
    return a;
  }
};

struct Kept {
  std::optional<Prepared> current;
  std::vector<Prepared> prepared;
  std::vector<std::string> texts;
  bool waited = true, new_settings = false, asking = false;
  RecordState state() { return {current, prepared, texts, waited, new_settings, asking}; }
};

Clocks fake_clocks() {
  auto t = std::make_shared<std::chrono::steady_clock::time_point>();
  Clocks c;
  c.steady = [t] {
    const auto now = *t;
    *t += std::chrono::milliseconds(12);
    return now;
  };
  c.wall = [] { return 1700000000.1234; };
  return c;
}

Prepared record(std::uint16_t paths) {
  Prepared p;
  p.paths = Paths{paths};
  p.format = TextureFormat::rgba16float;
  return p;
}

TEST(Variants, ARecordIsAskedOnceUntilItChanges) {
  for (std::uint8_t mode : {1, 2}) {
    engine::log::Capture capture;
    FakeAsks fake;
    Kept kept;
    const Prepared a = record(2), b = record(3);
    EXPECT_TRUE(ask_record(mode, a, kept.state(), {}, fake.asks(), fake_clocks()));
    const std::string how = mode == 2 ? "every saving" : "fitted to the settings";
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0],
              "[up-front] 5 sets asked for " + to_string(a) + " in 12 ms (" + how + "), at=1700000000.123");
    EXPECT_FALSE(kept.waited);
    EXPECT_TRUE(kept.new_settings);
    EXPECT_FALSE(kept.asking);
    EXPECT_EQ(fake.counted, 1);
    EXPECT_EQ(fake.overlays, std::vector<TextureFormat>{TextureFormat::rgba16float});
    // The same record asks nothing.
    kept.waited = true;
    EXPECT_FALSE(ask_record(mode, a, kept.state(), {}, fake.asks(), fake_clocks()));
    EXPECT_TRUE(kept.waited);
    EXPECT_EQ(capture.lines().size(), 1u);
    // A new one, then the first again: each asked, listed once.
    EXPECT_TRUE(ask_record(mode, b, kept.state(), {}, fake.asks(), fake_clocks()));
    EXPECT_TRUE(ask_record(mode, a, kept.state(), {}, fake.asks(), fake_clocks()));
    EXPECT_EQ(kept.prepared, (std::vector<Prepared>{a, b}));
    EXPECT_EQ(kept.texts, (std::vector<std::string>{to_string(a), to_string(b), to_string(a)}));
    EXPECT_EQ(fake.asked, (std::vector<Prepared>{a, b, a}));
  }
}

TEST(Variants, TheWindowsOtherSizesOnlyInTheFullModeAndOnlyWhatIsNew) {
  const Prepared a = record(2), x = record(4), y = record(6), z = record(8);
  for (std::uint8_t mode : {1, 2}) {
    engine::log::Capture capture;
    FakeAsks fake;
    fake.sizes[{1920, 1080}] = {a, x, x, y};
    fake.sizes[{640, 480}] = {y, z};
    Kept kept;
    kept.prepared = {z};  // asked before
    ask_record(mode, a, kept.state(), {{1920, 1080}, {640, 480}}, fake.asks(), fake_clocks());
    if (mode == 1) {
      EXPECT_EQ(fake.asked, std::vector<Prepared>{a});
      EXPECT_EQ(count_of(capture, "other size"), 0u);
      continue;
    }
    EXPECT_EQ(fake.asked, (std::vector<Prepared>{a, x, y}));
    EXPECT_EQ(kept.prepared, (std::vector<Prepared>{z, a, x, y}));
    EXPECT_EQ(kept.texts, (std::vector<std::string>{to_string(a), to_string(x), to_string(y)}));
    ASSERT_EQ(capture.lines().size(), 2u);
    EXPECT_EQ(capture.lines()[0], "[up-front] the settings in force on the window's other size: 2 more settings kept "
                                  "made (10 new sets): [" + to_string(x) + ", " + to_string(y) + "]");
    // The frame's own line counts its own record's sets.
    EXPECT_EQ(capture.lines()[1].rfind("[up-front] 5 sets asked for " + to_string(a) + " in ", 0), 0u);
  }
}

}  // namespace
