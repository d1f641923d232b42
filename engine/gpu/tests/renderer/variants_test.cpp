/*
 * Checks how a drawing variant is taken, which look and scene paths a frame needs, and which sets
 * are asked for ahead of play. Most tests run on plain values: a cache of ints stands for the
 * pipelines, and callbacks that record their calls stand for the asks, so the order and number of
 * calls can be compared exactly. The captured log is part of what is checked, down to the wording
 * of its lines. The last test draws on the card, first with fitted variants and then with emptied
 * caches, and wants the same bytes from both.
 */
#include "engine/gpu/src/renderer/variants.hpp"

#include <gtest/gtest.h>

#include <future>
#include <string>

#include "engine/core/src/log.hpp"
#include "engine/core/src/named.hpp"
#include "engine/gpu/src/renderer.hpp"
#include "engine/gpu/tests/built.hpp"
#include "testing/src/hang.hpp"

namespace engine_gpu_renderer_variants_test {
namespace {

using namespace gpu::renderer;
using Key = std::tuple<Paths, bool, bool>;
using Cache = Fitted<Key, int>;

// MISS_A spells this key out as (Paths(5), true, false), so a change here has to be made there
// too.
const Key A{Paths{5}, true, false};

// Counts the lines that hold the text, not the times it occurs: a line with it twice adds one.
std::size_t count_of(const engine::log::Capture& capture, const std::string& text) {
  std::size_t n = 0;
  for (const auto& l : capture.lines()) n += l.find(text) != std::string::npos;
  return n;
}

const std::string MISS_A =
    "[up-front] MISS in play: (Paths(5), true, false) was not made before play: the general pipelines draw it";

// ---- Taking a variant --------------------------------------------------------

enum class State { unknown, made, being_made, failed };

// One row sets up a cache and a take, then gives what must come of it. ask_works is what the ask
// callback reports: whether a builder was started.
struct TakeCase {
  State state;
  std::uint8_t mode;
  bool in_play;
  bool ask_works;
  // Expected:
  bool value;
  // True for the made and failed rows as well: an entry in the cache counts as asked, even one
  // that holds no value.
  bool asked_after;
  // Compared with both the counter and the number of MISS_A lines, since a miss is counted and
  // logged together.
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
    // Holds the being-made builder unfinished while the take is checked. The future is shared
    // because the builder's lambda copies it, which a plain future does not allow.
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    if (c.state == State::made) cache.made[A] = 7;
    // A failed make is a key that is present with no value, which is how it differs from a key
    // nobody asked for.
    if (c.state == State::failed) cache.made[A] = std::nullopt;
    if (c.state == State::being_made) cache.ask_in(c.mode, A, [opened] {
        opened.wait();
        return 7;
      });
    std::uint64_t misses = 0;
    bool pending = false;
    // The third value is true only in the being-made rows, where the take must not wait: the gate
    // opens after it, so a waiting take would hang. In the other rows the take may wait, which is
    // why a variant asked a moment before comes back from the same call.
    const Taking t{c.mode, c.in_play, c.state == State::being_made, &misses, &pending};
    // Null means that the general pipelines draw. In the row with mode 0 and ask_works false the
    // callback starts nothing, so the key stays unasked and yet no miss is counted.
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
    // Must come before wait_all: a builder still held at the gate would never finish, and the wait
    // would not end.
    gate.set_value();
    cache.wait_all();
  }
}

// A miss does not mark the key as asked, so three frames that meet it give three misses and three
// log lines.
TEST(Variants, AKeyFirstMetInPlayIsAMissEachFrameItIsMet) {
  engine::log::Capture capture;
  Cache cache;
  std::uint64_t misses = 0;
  bool pending = false;
  const Taking t{2, true, true, &misses, &pending};
  int asks = 0;
  for (int frame = 1; frame <= 3; ++frame) {
    // The callback would count itself and report success, so the null result and the zero asks
    // below show that it was not called at all.
    EXPECT_EQ(take_variant(cache, A, [&] { return ++asks, true; }, t), nullptr);
    EXPECT_EQ(misses, static_cast<std::uint64_t>(frame));
    EXPECT_EQ(count_of(capture, MISS_A), static_cast<std::size_t>(frame));
  }
  EXPECT_EQ(asks, 0);
  EXPECT_FALSE(pending);
  // Once made behind play it is taken, and the misses stop.
  cache.made[A] = 3;
  // Puts a value straight into the cache, as a finished make would. The count stays at 3 because a
  // key found there is no miss.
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
  // Opened from a second thread because the take below blocks this one until the builder returns.
  // The result is the same if the gate happens to open before the take begins.
  std::thread open([&] { gate.set_value(); });
  // The third value is false here, so the take waits. The callback starts nothing, so the 9 can
  // only come from the builder already under way. No miss counter is given, as none is expected
  // for a key already asked.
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
  // Without a light name the frame has no lights at all, which is the case the place-only rows
  // use.
  if (light) {
    engine::scene::Light l;
    l.kind = kind;
    l.kind_name = engine::scene::Name(*light);
    f.lights.push_back(l);
  }
  return f;
}

// Base pairs go through set, which can refuse one, and a refusal fails the test with the key's
// name. The places are moved in as they stand, without that check.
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
    // Empty means no look is drawn. The byte adds up switches: lighting alone is 1, shadows with
    // its show is 2 + 32 + 64 = 98, and grounding with show and reference is 4 + 8 + 16 = 28. In
    // these rows the ways are 7 when lighting is off, and otherwise follow the way set or the
    // frame's light.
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
    // Stops the test on a mismatch, so that below a look in got also means one in want, and both
    // can be read.
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (!got) continue;
    EXPECT_EQ(got->byte, c.want->first);
    EXPECT_EQ(got->ways.bits, c.want->second);
  }
}

TEST(Variants, ALookNotMadeDrawsTheLastLookAndKeepsTheFramesComing) {
  // The looks differ in their bytes, 1 and 3, and readiness is asked by byte alone. Adding 1 or 3
  // to the set below is therefore what makes a look ready.
  FrameLook a{{}, 1, Ways{1}}, b{{}, 3, Ways{7}};
  std::set<std::uint8_t> made;
  const auto is_made = [&](std::uint8_t byte) { return made.contains(byte); };
  std::optional<FrameLook> last;
  // Feeds the look drawn back in as the last one, as a run of frames would. Each call is one
  // frame, so the steps below depend on their order.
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
  // Still changing on the frame where the look first appears, because the frame before drew none.
  // Only the next equal frame settles.
  EXPECT_TRUE(d.changing);
  d = step(a);
  EXPECT_EQ(d.look, a);
  EXPECT_FALSE(d.changing);
  // B on its way: A stands in and the frames keep coming.
  d = step(b);
  EXPECT_EQ(d.look, a);
  EXPECT_TRUE(d.changing);
  // Waiting a second frame must not count as settled, though the same look was drawn twice: the
  // wanted one is still on its way.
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
  // The byte is still 3, which is made, so nothing has to be waited for. The change is seen
  // because whole looks are compared, not just their bytes.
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
  // The limits are strict: 1.5 at index 8 sets nothing and 1.51 does. Index 3 carries several
  // choices by sign and size: below -0.5 the original effects, below -1.5 the fine bit as well,
  // above 0.5 the own picture, and nothing between.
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
    // Both HDR bits are there whatever the numbers are. They are taken away later, when the key is
    // made for a frame with HDR.
    EXPECT_EQ(scene_paths_of(j, steady, plain).bits, c.want | Paths::HDR_OVER | Paths::HDR_LIT)
        << c.index << " at " << c.value;
  }
  // The room's paths: the fog on (its flag and a ramp's metres), and a point light first.
  engine::scene::Frame room;
  room.environment.fog = 1;
  EXPECT_FALSE(scene_paths_of({}, {}, room).bits & Paths::FOG) << "no metres per entry";
  room.environment.metres_per_entry = 1;
  EXPECT_TRUE(scene_paths_of({}, {}, room).bits & Paths::FOG) << "the ramp fades without an intensity";
  room.environment.fog_intensity = 0.5f;
  EXPECT_TRUE(scene_paths_of({}, {}, room).bits & Paths::FOG);
  room.environment.fog = 0;
  EXPECT_FALSE(scene_paths_of({}, {}, room).bits & Paths::FOG) << "the flag off";
  room.environment.fog = 1;
  // A light left at its defaults counts as a point light, and kind 1 below does not.
  room.lights.push_back({});
  EXPECT_TRUE(scene_paths_of({}, {}, room).bits & Paths::POINT_LIGHT);
  room.lights[0].kind = 1;
  EXPECT_FALSE(scene_paths_of({}, {}, room).bits & Paths::POINT_LIGHT);
}

TEST(Variants, TheInOrderKeysEachUnderItsSwitchAndReadyOnlyWhenAllAre) {
  struct Case {
    InOrderSwitches w;
    // Compared as a list, so the order of the takes is checked along with the keys.
    std::vector<Ordered> want;
  };
  const auto with = [](bool lit, std::uint8_t looks, bool unlit, bool area, std::optional<bool> marks) {
    InOrderSwitches w;
    w.lit = lit;
    w.looks = looks;
    w.unlit = unlit;
    w.area = area;
    // Empty means no stencil marks are wanted. A value, even false, asks for them under a key that
    // carries it.
    w.area_marks = marks;
    return w;
  };
  const Case cases[] = {
      {with(false, 0, false, false, std::nullopt), {Order{}, OrderedScene{false, 0}}},
      {with(true, 3, false, false, std::nullopt), {Order{}, OrderedScene{true, 3}}},
      // The area's own picture: the scene again without HDR's planes, and the light layers' marks.
      {with(true, 0, true, true, std::nullopt),
       {Order{}, OrderedScene{true, 0}, OrderedScene{false, 0}, OrderedMarks{std::nullopt}}},
      {with(false, 0, true, true, std::nullopt), {Order{}, OrderedScene{false, 0}, OrderedMarks{std::nullopt}}},
      // Marks only, raised in the scene's stencil.
      {with(false, 0, false, true, false),
       {Order{}, OrderedScene{false, 0}, OrderedMarks{std::nullopt}, OrderedMarks{false}}},
  };
  // One object answers for all the keys, since only null or not null matters to the checks.
  const ScenePipelines made;
  for (const Case& c : cases) {
    std::vector<Ordered> taken;
    const InOrder all = take_in_order(c.w, [&](const Ordered& k) {
      taken.push_back(k);
      return &made;
    });
    EXPECT_EQ(taken, c.want);
    EXPECT_TRUE(all.ready);
    // Each optional pipeline is set exactly when its switch is, so a caller can tell from null
    // that a part was not wanted.
    EXPECT_EQ(all.unlit != nullptr, c.w.unlit);
    EXPECT_EQ(all.marks != nullptr, c.w.area);
    EXPECT_EQ(all.stencil_marks != nullptr, c.w.area_marks.has_value());
    // Any one key not ready: the lights are not drawn in order, and every key is still taken.
    for (std::size_t missing = 0; missing < c.want.size(); ++missing) {
      // Counts the takes and answers null for just one of them. Ending equal to the number of keys
      // shows that the walk does not stop at the first gap, which would leave later keys unasked.
      std::size_t at = 0;
      const InOrder one = take_in_order(c.w, [&](const Ordered&) { return at++ == missing ? nullptr : &made; });
      EXPECT_FALSE(one.ready) << missing;
      EXPECT_EQ(at, c.want.size());
    }
  }
}

TEST(Variants, SceneKeysPerMode) {
  constexpr std::uint16_t H = Paths::HDR_OVER, L = Paths::HDR_LIT, F = Paths::FOG, P = Paths::POINT_LIGHT;
  // Starts with both HDR bits, as the scene's paths do, so the checks below show which of them the
  // key drops.
  const Paths j{Paths::JITTER | H | L};
  // The simple mode carries the four whatever the frame.
  for (bool hdr : {false, true})
    for (bool over : {false, true})
      EXPECT_EQ(scene_key_paths(1, j, hdr, over, false).bits, Paths::JITTER | H | L | F | P);
  // Without HDR both HDR paths stand; with it, each only where taken.
  EXPECT_EQ(scene_key_paths(2, j, false, false, false).bits, Paths::JITTER | H | L);
  // The last two arguments each keep one bit under HDR: the first of them HDR_OVER, the second
  // HDR_LIT. With both false only the jitter is left.
  EXPECT_EQ(scene_key_paths(2, j, true, false, false).bits, Paths::JITTER);
  EXPECT_EQ(scene_key_paths(2, j, true, true, false).bits, Paths::JITTER | H);
  EXPECT_EQ(scene_key_paths(2, j, true, false, true).bits, Paths::JITTER | L);
  EXPECT_EQ(scene_key_paths(0, j, true, true, true).bits, Paths::JITTER | H | L);
  // Every such key is one the full mode's settings ask.
  for (bool game_light : {false, true}) {
    // Ties the two sides together: a key used in a frame but not in this list would not be made
    // ahead, and would be a miss in play.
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
  // Holds bits the record is expected to drop, GREY, TWO_LEVELS and HDR_LAYERS, beside the two it
  // keeps, SCALED and LARGE.
  in.output = OutputPaths{OutputPaths::SCALED | OutputPaths::GREY | OutputPaths::TWO_LEVELS | OutputPaths::HDR_LAYERS |
                          OutputPaths::LARGE};
  in.looks = {{0, Ways{7}}};
  in.format = TextureFormat::rgba16float;
  return in;
}

// In the full mode, walking from a foggy room to a lit one must not change the record, or it would
// be asked again. The simple mode reaches the same end by carrying fog and point light at all
// times.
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
  // A running total that each ask raises by 5, so the sets an ask added can be read as the
  // difference before and after.
  std::uint64_t sets = 0;
  std::vector<Prepared> asked;
  std::vector<TextureFormat> overlays;
  int counted = 0;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<Prepared>> sizes;
  // The callbacks hold a pointer to this object, so it has to outlive them, and what they record
  // can be read here after the call.
  RecordAsks asks() {
    RecordAsks a;
    a.sets = [this] { return sets; };
    a.ask = [this](const Prepared& p) {
      asked.push_back(p);
      sets += 5;
    };
    a.overlays = [this](TextureFormat f) { overlays.push_back(f); };
    a.counted = [this] { ++counted; };
    // A size with no entry gives an empty list.
    a.in_force = [this](std::uint32_t w, std::uint32_t h) { return sizes[{w, h}]; };
    return a;
  }
};

// Owns what ask_record keeps between calls. The state made from it refers to these fields, so a
// temporary state is enough to change them, and this object must outlive it.
struct Kept {
  std::optional<Prepared> current;
  std::vector<Prepared> prepared;
  std::vector<std::string> texts;
  // waited starts true and new_settings false, the opposite of what a new record leaves behind, so
  // the change is visible.
  bool waited = true, new_settings = false, asking = false;
  RecordState state() { return {current, prepared, texts, waited, new_settings, asking}; }
};

// Each reading of the steady clock moves it on by 12 ms, so two readings in a row give the "12 ms"
// in the log line. The time is held by a shared pointer because the lambda outlives this function
// and its copies must go on from the same time.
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

// Records made here differ only in their scene paths, so the number passed in is enough to tell
// them apart.
Prepared record(std::uint16_t paths) {
  Prepared p;
  p.paths = Paths{paths};
  p.format = TextureFormat::rgba16float;
  return p;
}

// Only the current record is compared, so going from a to b and back asks a again. The prepared
// list still holds a once, while the texts gain an entry at each ask.
TEST(Variants, ARecordIsAskedOnceUntilItChanges) {
  for (std::uint8_t mode : {1, 2}) {
    engine::log::Capture capture;
    FakeAsks fake;
    Kept kept;
    const Prepared a = record(2), b = record(3);
    EXPECT_TRUE(ask_record(mode, a, kept.state(), {}, fake.asks(), fake_clocks()));
    const std::string how = mode == 2 ? "every saving" : "fitted to the settings";
    // An assert, because the line below reads the first entry.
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
    // From the two sizes, a is the frame's own record, x comes twice, y is on both, and z was
    // prepared before. Only x and y are new, so the log says 2 more settings and 2 × 5 = 10 sets.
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
    // The frame's own record is asked first, ahead of the other sizes, though its log line comes
    // last.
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

// ---- The promise on the card: fitted and general draw the same bytes -----------

using engine::assets::Material;
using engine::assets::Mesh;

// Adds four corners and two triangles, 0-1-2 and 2-1-3, so corners are given left then right, one
// row after the other. The picture places run from 0 to 15, the texels of a 16-wide picture.
void quad(Mesh& m, std::array<std::array<float, 3>, 4> corners, std::uint8_t shade) {
  // Read before the corners are added. For a second quad it is 12 / 3 = 4, giving the indices 4,
  // 5, 6, 6, 5, 7.
  const auto first = static_cast<std::uint32_t>(m.positions.size() / 3);
  for (std::size_t i = 0; i < 4; ++i) {
    m.positions.insert(m.positions.end(), corners[i].begin(), corners[i].end());
    m.normals.insert(m.normals.end(), {0, -1, 0});
    m.places.insert(m.places.end(), {static_cast<float>(i & 1) * 15.0f, static_cast<float>(i >> 1) * 15.0f});
    m.colours.insert(m.colours.end(), {shade, static_cast<std::uint8_t>(255 - shade), 90, 128});
    m.bones.push_back(0);
  }
  m.indices.insert(m.indices.end(), {first, first + 1, first + 2, first + 2, first + 1, first + 3});
}

// A small place: a floor of 6 × 6 quads, three boxes' faces, effects added and
// laid, in fog under a point light.
engine::scene::Frame small_place(const std::filesystem::path& folder) {
  Mesh floor;
  for (int z = 0; z < 6; ++z)
    for (int x = 0; x < 6; ++x) {
      // The 36 quads cover x from -3 to 3 and z from 1 to 7, which the bounds below repeat. The
      // shades run from 40 to 40 + 30 × 6 = 220, so they fit a byte.
      const float x0 = -3.0f + x, z0 = 1.0f + z;
      quad(floor, {{{x0, 1.0f, z0 + 1}, {x0 + 1, 1.0f, z0 + 1}, {x0, 1.0f, z0}, {x0 + 1, 1.0f, z0}}},
           static_cast<std::uint8_t>(40 + 30 * ((x + z) % 7)));
    }
  floor.parts = {{0, 0, static_cast<std::uint32_t>(floor.indices.size()), 0, 0}};
  floor.materials = {Material{"pictures3d/ground", 0, 0, false, false, 0, false}};
  floor.bounds = {-3, 1, 1, 3, 1, 7};
  Mesh box;
  quad(box, {{{-0.4f, -0.4f, 0}, {0.4f, -0.4f, 0}, {-0.4f, 0.4f, 0}, {0.4f, 0.4f, 0}}}, 200);
  box.parts = {{0, 0, static_cast<std::uint32_t>(box.indices.size()), 0, 0}};
  box.materials = {Material{"pictures3d/ground", 0, 0, false, false, 0, false}};
  box.bounds = {-0.4f, -0.4f, 0, 0.4f, 0.4f, 0};
  engine::assets::Picture ground{16, 16, 1, {}};
  for (std::uint32_t i = 0; i < 256; ++i) {
    // 37 is odd, so the 256 texels get 256 different values, and a sample taken from the wrong
    // texel shows in the bytes.
    const auto v = static_cast<std::uint8_t>((i * 37) & 0xFF);
    ground.texels.insert(ground.texels.end(), {v, static_cast<std::uint8_t>(255 - v), 77, 255});
  }
  // The frame refers to these records by name only, so the names used below must match the ones
  // written here.
  EXPECT_TRUE(engine::named::write_record(folder, "meshes/floor", floor));
  EXPECT_TRUE(engine::named::write_record(folder, "meshes/box", box));
  EXPECT_TRUE(engine::named::write_record(folder, "pictures3d/ground", ground));
  engine::scene::Frame f;
  f.step = 1;
  f.camera.projection = 256;
  f.camera.screen_width = 320;
  f.camera.screen_height = 224;
  auto& e = f.environment;
  e.fog = 1;
  e.metres_per_entry = 2;
  e.fog_ramp = {0, 0.2f, 0.4f, 0.6f};
  e.fog_colour = {0.3f, 0.3f, 0.35f};
  e.fog_intensity = 0.5f;
  e.ambient = 0.5f;
  engine::scene::Light light;
  light.place = {0, -1, 3};
  light.strength = 1;
  f.lights.push_back(light);
  engine::scene::Room room;
  room.mesh = engine::scene::Name("meshes/floor");
  room.shown_groups = {0};
  f.rooms.push_back(room);
  for (int i = 0; i < 3; ++i) {
    engine::scene::Model m;
    m.mesh = engine::scene::Name("meshes/box");
    m.transform.move = {-1.0f + i, 0.3f, 3.0f + i};
    f.models.push_back(m);
  }
  for (int i = 0; i < 6; ++i) {
    engine::scene::Item item;
    engine::scene::Sprite sprite;
    sprite.centre = {-1.5f + i * 0.6f, 0.0f, 2.5f + (i % 3)};
    sprite.width = sprite.height = 0.5f;
    sprite.places = {{{0, 0}, {15, 0}, {0, 15}, {15, 15}}};
    item.shape = sprite;
    item.picture = engine::scene::Name("pictures3d/ground");
    // Odd items are added and even ones laid opaque, so both blends are drawn in one frame.
    item.blend = i % 2 ? engine::scene::Blend::Add : engine::scene::Blend::Opaque;
    item.id = static_cast<engine::scene::Id>(i);
    f.items.push_back(item);
  }
  return f;
}

class VariantsOnCard : public gpu::testing::BuiltRenderer {};

TEST_F(VariantsOnCard, FittedAndGeneralPipelinesDrawTheSameBytes) {
  using engine::picture::Picture;
  struct Case {
    const char* name;
    std::function<void(Picture&)> set;
    bool black_level = true;
    // The same size as the small place's screen. The row with 640 × 448 doubles it each way, so
    // its picture has to be scaled to the output.
    std::uint32_t width = 320, height = 224;
  };
  const Case cases[] = {
      {"the jitter, effects fine", [](Picture&) {}},
      {"Fine Jitter, no smooth base, effects large, no Black Level", [](Picture& p) {
         p.jitter.kind = engine::picture::JitterKind::Fine;
         p.smooth = false;
         p.effects = engine::picture::Effects::Large;
       }, false},
      {"Original Dither", [](Picture& p) {
         p.original_dither = true;
         p.jitter.on = false;
       }},
      {"Steady 3D, scaled, the jitter's dots a pixel", [](Picture& p) {
         p.steady = engine::picture::Steady::On;
         p.resolution = engine::picture::Resolution::times(1);
         p.jitter.dots = engine::picture::Dots::Pixel;
       }, true, 640, 448},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renderer r = build();
    r.up_front.mode = 2;
    const engine::scene::Frame frame = small_place(folder_);
    c.set(r.picture_settings);
    r.frame_state.black_level.on = c.black_level;
    auto out = gpu::device::Offscreen::make(gpu().device, c.width, c.height, TextureFormat::rgba8unorm);
    const DrawingTarget target{out.view, out.format, c.width, c.height};
    // Drawn until every mesh and picture is on the card.
    for (int i = 0; i < 3; ++i) {
      draw_as(r, frame, engine::draw2d::Canvas{}, target, 0, true);
      // The wait has a limit, so a load that does not arrive fails the test instead of hanging it.
      EXPECT_TRUE(r.resources.wait(::testing::hang::BOUND)) << "the loads never came";
    }
    const auto drawn = [&] {
      draw_as(r, frame, engine::draw2d::Canvas{}, target, 0, true);
      // Lets the card finish the frame before its textures are read back.
      gpu().device.poll(gpu_backend::Maintain::wait);
      const Targets& t = *r.targets;
      // Gives the final output and the graded picture behind it. The second is in 16-bit floats,
      // so it can show a difference that rounding to 8 bits would hide.
      return std::pair{gpu::device::read_texture(gpu(), out.texture, out.format, c.width, c.height).bytes,
                       gpu::device::read_texture(gpu(), t.graded, TextureFormat::rgba16float, t.width, t.height).bytes};
    };
    // The first 3D frame asked the frame's record and waited for it: the fitted variants draw.
    EXPECT_TRUE(r.up_front.in_play);
    std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> fitted;
    {
      // Lives only for this one draw, so misses logged while loading are not counted.
      engine::log::Capture capture;
      fitted = drawn();
      EXPECT_EQ(count_of(capture, "[up-front] MISS in play: (Paths("), 0u) << "the scene drawn with its variant";
      // The record asked every key the frame takes, the output's among them.
      EXPECT_EQ(count_of(capture, "[up-front] MISS in play"), 0u);
      EXPECT_TRUE(r.frame_state.counts.fitted_scene);
    }
    // Shows that there were fitted variants to let go, without which the second draw would prove
    // nothing.
    EXPECT_FALSE(r.scene_cache.made.empty());
    const std::uint64_t misses = r.up_front.misses;
    // Every variant let go, in play: each key is a miss and the general pipelines draw.
    r.scene_cache = {};
    r.looks_cache = {};
    r.area_marks_cache = {};
    r.ordered_cache = {};
    r.grade_cache = {};
    r.final_cache = {};
    r.shown_cache = {};
    const auto general = drawn();
    // Proves that the second draw really went without its variants. Otherwise the equal bytes
    // below could come from fitted pipelines both times.
    EXPECT_GT(r.up_front.misses, misses);
    EXPECT_TRUE(general.first == fitted.first) << "the output";
    EXPECT_TRUE(general.second == fitted.second) << "graded";
  }
}

}  // namespace
}  // namespace engine_gpu_renderer_variants_test
