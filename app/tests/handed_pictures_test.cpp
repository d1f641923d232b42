// What the game hands the renderer is seen in its picture, from the game's
// own hand-over to the pixels on the software GPU: a dark place's
// Brightness Level grey at two brightness settings, in play and behind the
// brightness page, the whole picture moved by the screen position, the
// motion blur a place asks for, the elevator's grey laid once where its step
// draws nothing, the hidden room's kept picture laid over the room at its
// share; and what the drawing reads of it: Black Level's fog in lit places,
// the character fog from the player's top, HDR's lit area by the player's
// light, the 2D tags of the game's text and of the controller picture, the
// fire bits sized by the fire's look, the look by distance of each weather
// item.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/hdr.hpp"
#include "engine/core/src/scene.hpp"
#include "engine/gpu/src/camera.hpp"
#include "engine/gpu/src/canvas.hpp"
#include "engine/gpu/src/device.hpp"
#include "engine/gpu/src/item_view.hpp"
#include "engine/gpu/src/renderer.hpp"
#include "engine/gpu/src/renderer/frame.hpp"
#include "engine/gpu/src/renderer/gather.hpp"
#include "engine/gpu/src/renderer/output.hpp"
#include "engine/gpu/tests/built.hpp"
#include "game/src/camera/follow.hpp"
#include "game/src/effects.hpp"
#include "game/src/effects/particles.hpp"
#include "game/src/effects/slots.hpp"
#include "game/src/environment.hpp"
#include "game/src/fade.hpp"
#include "game/src/frame/describe.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/src/maps/places/map4_s03.hpp"
#include "game/src/maps/places/map7_s00.hpp"
#include "game/src/maps/places/map7_s02.hpp"
#include "game/src/screens/options.hpp"
#include "game/tests/effects/effects_fixture.hpp"
#include "game/tests/maps/places/scenes.hpp"
#include "game/tests/screens/menu_fixture.hpp"

namespace quellmoor_vantorel::handed_pictures {
namespace {

using engine::draw2d::Canvas;
using engine::scene::Frame;
namespace pr = game::environment::presets;

class Handed : public gpu::testing::BuiltRenderer {
 protected:
  // The frame and canvas drawn into a fresh W × H picture, its RGBA bytes.
  std::vector<std::uint8_t> drawn(gpu::renderer::Renderer& r, const Frame& frame, const Canvas& canvas,
                                  std::uint32_t w, std::uint32_t h) {
    auto out = gpu::device::Offscreen::make(gpu().device, w, h, gpu_backend::TextureFormat::rgba8unorm);
    gpu::renderer::draw_as(r, frame, canvas, {out.view, out.format, out.width, out.height}, 0, true);
    auto back = gpu::device::read_texture(gpu(), out.texture, out.format, out.width, out.height);
    EXPECT_TRUE(back.came_back);
    return back.bytes;
  }
};

// The byte the screen shows for a whole value v of the game (its 32 values
// of a run rise one for one for 24, then 9 each).
int on_screen(int v) { return v + v / 32 + std::max(v % 32 - 24, 0) / 8; }

// A dark place's game step at brightness b: the place's light with the
// grey's fade on, handed over as the play driver runs the step.
struct DarkPlace : game::testing::Play {
  explicit DarkPlace(std::uint8_t brightness) {
    pr::LightPreset p;
    p.flags = pr::FADE_B | pr::DARK;
    p.darkness = 90;
    data->tables3d.light.presets = {p};
    world.options.brightness = brightness;
    world.map.name = "map0_s00";
    game::environment::set_presets(world, 0, 0);
    // Play's first steps fade the screen in; the grey is looked at after.
    for (int i = 0; i < 100 && (i == 0 || world.fade.status != game::fade::IDLE); ++i) step();
  }
};

// Over a black picture the grey shows as the console writes it: 8b + 4 cut
// to its 5-bit step, brighter for the brighter option; with Black Level the
// grey the game laid is taken away again and black stays black. The game
// kept behind the brightness page shows at its grey the same way.
TEST_F(Handed, ADarkPlacesGreyShowsByTheBrightnessOptionAndBlackLevelTakesItBack) {
  constexpr std::uint32_t W = 320, H = 240;
  for (const bool behind : {false, true}) {
    std::vector<int> shown;
    for (const std::uint8_t b : {1, 6}) {
      DarkPlace p(b);
      ASSERT_TRUE(p.frame.grey) << "the step handed its light";
      if (behind) {
        ASSERT_TRUE(p.world.show_game && p.world.show_game->frame) << "play kept its picture";
        // The brightness page over the game, a step on from the kept one.
        p.world.game_state = game::GameState::Options;
        p.world.previous = game::GameState::InGame;
        p.world.steps[0] = 3;
        p.world.options_screen.token = 2;
        ++p.world.clock.ticks;
        p.canvas.clear_step();
        p.frame.clear();
        game::frame::describe::fill(p.world, p.io);
        ASSERT_TRUE(p.frame.grey) << "the kept game is shown";
      }
      gpu::renderer::Renderer r = build();
      r.frame_state.black_level.on = false;
      const auto plain = drawn(r, p.frame, p.canvas, W, H);
      const int grey = 8 * b + 4, written = grey / 8 * 8;
      const std::size_t middle = (std::size_t{H / 2} * W + W / 2) * 4;
      for (int k = 0; k < 3; ++k) EXPECT_EQ(plain[middle + k], on_screen(written)) << behind << int{b} << "/" << k;
      shown.push_back(plain[middle]);
      r.frame_state.black_level.on = true;
      const auto taken = drawn(r, p.frame, p.canvas, W, H);
      for (int k = 0; k < 3; ++k) EXPECT_EQ(taken[middle + k], 0) << behind << int{b} << "/" << k;
    }
    EXPECT_LT(shown[0], shown[1]) << behind;
  }
}

// Black Level leaves the fog in lit places, and a place is lit when neither
// of its two light presets is marked dark: a dark place with no darkness
// keeps none, a place without the mark keeps it whatever its darkness. The
// flashlight fading in halfway blends the grey below the brightness's own.
TEST(HandedLook, BlackLevelLeavesTheFogInThePlacesNotMarkedDark) {
  struct Case {
    bool dark;
    std::uint8_t darkness;
  };
  for (const Case c : {Case{true, 0}, Case{false, 90}, Case{true, 90}, Case{false, 0}}) {
    game::testing::Play p;
    pr::LightPreset off, on;
    off.flags = pr::FADE_B | (c.dark ? pr::DARK : 0);
    on.flags = c.dark ? pr::DARK : 0;
    off.darkness = on.darkness = c.darkness;
    p.data->tables3d.light.presets = {off, on};
    p.world.options.brightness = 3;
    p.world.map.name = "map0_s00";
    game::environment::set_presets(p.world, 0, 1);
    for (int i = 0; i < 100 && (i == 0 || p.world.fade.status != game::fade::IDLE); ++i) p.step();
    p.world.map.light_on = 1;
    p.step();
    p.step();
    ASSERT_TRUE(p.frame.grey);
    const float g = std::round(p.frame.grey_level * 255.0f);
    ASSERT_GT(g, 0.0f);
    ASSERT_LT(g, 8.0f * 3 + 4) << "the grey blended below the brightness's";
    engine::black_level::BlackLevel settings;
    settings.lit_places = true;
    gpu::renderer::BlackLevelKept kept;
    const auto n = gpu::renderer::black_level_numbers(settings, p.frame, false, false, kept);
    if (c.dark) {
      EXPECT_EQ(n.how[3], 0.0f) << int{c.darkness};
    } else {
      EXPECT_FLOAT_EQ(n.how[3], 1.0f - g / 28.0f) << int{c.darkness};
    }
  }
}

// The character fog measures from the player's point the hand-over gives:
// his place with y raised by his body's top offset, held within -2.0 … 0.
// Seen from above, a point's view depth is its y.
TEST(HandedLook, TheCharacterFogMeasuresFromThePlayersTop) {
  engine::scene::Camera down;
  down.turn = {1, 0, 0, 0, 0, 1, 0, -1, 0};  // its axes: x the world's x, z ahead down the world's y
  down.projection = 256;
  down.screen_width = 320;
  down.screen_height = 240;
  const auto rows = gpu::camera::world_to_view(down);
  ASSERT_TRUE(rows);
  std::vector<engine::scene::Transform> bones(2);
  bones[0].move = {0, 10, 0};
  bones[1].move = {0, 12, 0};
  DarkPlace p(3);
  for (const std::int16_t top : {-6553, -2000, -9000, 1000}) {
    p.world.corve.shape.values[0] = top;
    p.step();
    ASSERT_EQ(p.world.corve.shape.values[0], top) << "the step keeps the shape";
    auto environment = p.frame.environment;
    ASSERT_TRUE(environment.fog_point_present) << top;
    // A ramp that reads back the depth: a sixteenth a metre.
    environment.fog_ramp = {0, 0.25f, 0.5f, 0.75f};
    environment.metres_per_entry = 4;
    environment.fog_intensity = 0;
    const double point = (p.world.corve.y + std::clamp<int>(top, -8192, 0)) / 4096.0;
    const double n = 10;
    double m = 11;
    if (point >= n - 4.1015625 && point < n - 0.1015625) {
      m += (point - (n - 4.1015625)) * 0.25 * ((n - 0.19921875) - m);
    } else if (point >= n - 0.1015625 && point < m) {
      m = point;
    }
    EXPECT_NEAR(gpu::renderer::character_fog(environment, *rows, bones), m / 16, 1e-5) << top;
  }
}

// HDR's lit area is the player's light's: in a dark place the frame's own
// light, by the name the hand-over gives it, picks the look's block, also
// where the place has a glow light of its own.
TEST(HandedLook, TheLitAreaIsThePlayersLight) {
  struct Case {
    std::string_view map;
    std::uint8_t light_kind;
    bool carried;
    std::string_view source;
  };
  const Case cases[] = {{"map0_s00", 1, true, "flashlight"},  {"map1_s00", 1, true, "flashlight"},
                        {"map4_s03", 1, true, "tv-room-flashlight"}, {"map0_s00", 1, false, "place"},
                        {"map6_s00", 2, false, "daylight"}};
  for (const Case& c : cases) {
    game::testing::Play p;
    pr::LightPreset preset;
    preset.flags = pr::FADE_B | pr::DARK;
    preset.darkness = 90;
    preset.light_kind = c.light_kind;
    p.data->tables3d.light.presets = {preset};
    p.world.options.brightness = 3;
    p.world.map.name = std::string(c.map);
    if (c.carried) {
      game::items::inventory::add_to(p.world, game::items::inventory::LIGHT_ITEM, 1);
      game::items::inventory::renew_carried(p.world);
    }
    game::environment::set_presets(p.world, 0, 0);
    for (int i = 0; i < 100 && (i == 0 || p.world.fade.status != game::fade::IDLE); ++i) p.step();
    ASSERT_TRUE(p.frame.grey && p.frame.grey_level > 0) << c.map;
    // Each source's block its own strength: the one found tells which.
    engine::hdr::Look look;
    for (std::size_t i = 0; i < look.lit.size(); ++i) look.lit[i] = {static_cast<float>(i + 1), 20, 50};
    const auto at = std::find(engine::hdr::LIT_SOURCES.begin(), engine::hdr::LIT_SOURCES.end(), c.source);
    ASSERT_NE(at, engine::hdr::LIT_SOURCES.end());
    const auto area = gpu::renderer::lit_area(look, p.frame);
    EXPECT_EQ(area[0], static_cast<float>(at - engine::hdr::LIT_SOURCES.begin() + 1)) << c.map << " " << c.source;
  }
}

// The painting's draw flags of corner i (its info.x).
std::uint32_t corner_flags(const gpu::canvas::Painting& p, std::size_t i) {
  std::uint32_t v = 0;
  std::memcpy(&v, p.corners.data() + i * gpu::canvas::CORNER_BYTES + 36, 4);
  return v;
}

// The controller page as the game steps it: every corner of its text
// reaches the painting marked as the game's text and every corner of its
// controller picture as a picture of full colour, by the canvas's tags.
TEST(HandedCanvas, TheOptionsTextAndTheControllerPictureCarryTheirTags) {
  struct Controller : game::testing::Menu {
    Controller() : Menu(game::GameState::Options, game::GameState::MainMenu) {
      world.text.texture = 999;  // the font, apart from the pictures the page asks for
      to_main_page();
      world.steps[game::screens::options::MAIN_ROW] = 2;
      pad(game::testing::ENTER);
      options_step();
      world.fade.status = 5;
      options_step();
      step();  // a whole game step: the page and the canvas's tag switches
    }
  };
  Controller c;
  ASSERT_EQ(c.world.steps[0], game::screens::options::CONTROLLER);
  gpu::canvas::Painting painting;
  painting.clear(c.canvas.width, c.canvas.height);
  gpu::canvas::PaintingInputs in;
  in.area = {0, 0, static_cast<float>(c.canvas.width), static_cast<float>(c.canvas.height)};
  in.scale_of = [](engine::draw2d::TexId) { return std::optional<std::array<std::uint32_t, 2>>{{1, 1}}; };
  gpu::canvas::paint(painting, c.canvas, in);
  const auto font = c.world.text.texture, atlas = c.world.options_screen.controller.atlas;
  ASSERT_NE(font, atlas);
  std::size_t text = 0, full = 0;
  for (const auto& run : painting.runs) {
    if (run.source != gpu::canvas::FROM_TABLE) continue;
    for (std::uint32_t i = run.first; i < run.first + run.count; ++i) {
      const std::uint32_t flags = corner_flags(painting, i);
      EXPECT_EQ((flags & gpu::canvas::TEXT) != 0, run.tex == font) << run.tex;
      EXPECT_EQ((flags & gpu::canvas::FULL_COLOUR) != 0, run.tex == atlas) << run.tex;
      text += run.tex == font;
      full += run.tex == atlas;
    }
  }
  EXPECT_GT(text, 0u);
  EXPECT_GT(full, 0u);
}

// The screen position page's frame: moved right by 11 and up by 3 steps of
// the 320 × 224 game screen, its picture is the unmoved one moved by as
// many whole pixels, black where it leaves the target uncovered; at the
// target's own pixels and laid at the console's.
TEST_F(Handed, TheScreenPositionMovesTheWholePicture) {
  struct Position : game::testing::Menu {
    Position() : Menu(game::GameState::Options, game::GameState::MainMenu) {
      namespace options = game::screens::options;
      for (int i = 0; i < 20 && world.steps[0] != options::MAIN_OPTIONS; ++i) {
        world.skip_count = 0;
        options_step();
      }
      for (int i = 0; i < 8; ++i) options_step();
      world.steps[options::MAIN_ROW] = 3;
      pad(game::testing::ENTER);
      options_step();
      world.fade.status = 5;  // faded out: the page opens
      options_step();
      options_step();
      for (int i = 0; i < 400 && world.fade.status != game::fade::IDLE; ++i) options_step();
      world.options.screen_x = 11;
      world.options.screen_y = -3;
      options_step();
      game::frame::describe::fill(world, io);
    }
  };
  Position p;
  ASSERT_EQ(p.world.steps[0], game::screens::options::SCREEN_POS);
  ASSERT_EQ(p.frame.picture_offset, (std::array<std::int32_t, 2>{11, -3}));
  ASSERT_FALSE(p.canvas.draws.empty());
  Frame unmoved = p.frame;
  unmoved.picture_offset = {0, 0};
  for (const bool own : {true, false}) {
    gpu::renderer::Renderer r = build();
    if (!own) r.picture_settings.resolution = engine::picture::Resolution::times(1);
    constexpr std::uint32_t W = 800, H = 600;
    const auto g = gpu::renderer::geometry_of(r, p.canvas, W, H, 0);
    ASSERT_EQ(g.own_pixels, own);
    // The laid picture's size on the target: a step is its width / 320 across and height / 224 down.
    const float across = static_cast<float>(own ? g.area.width : g.placing.width);
    const float down = static_cast<float>(own ? g.area.height : g.placing.height);
    const int dx = static_cast<int>(std::lround(11 * across / 320.0f));
    const int dy = static_cast<int>(std::lround(-3 * down / 224.0f));
    ASSERT_GT(dx, 10);
    ASSERT_LT(dy, -2);
    const auto without = drawn(r, unmoved, p.canvas, W, H);
    const auto with = drawn(r, p.frame, p.canvas, W, H);
    ASSERT_NE(with, without);
    int wrong = 0, lit_edge = 0;
    for (std::uint32_t y = 0; y < H && wrong < 10; ++y)
      for (std::uint32_t x = 0; x < W && wrong < 10; ++x) {
        const int fx = static_cast<int>(x) - dx, fy = static_cast<int>(y) - dy;
        const bool inside = fx >= 0 && fy >= 0 && fx < static_cast<int>(W) && fy < static_cast<int>(H);
        for (int k = 0; k < 3; ++k) {
          const int want = inside ? without[(static_cast<std::size_t>(fy) * W + fx) * 4 + k] : 0;
          const int got = with[(std::size_t{y} * W + x) * 4 + k];
          if (got != want) {
            ++wrong;
            ADD_FAILURE() << own << " " << x << "," << y << "/" << k << ": " << got << " not " << want;
          }
        }
        // The band the move uncovers at the laid picture's left edge.
        const int left = own ? 0 : static_cast<int>(g.placing.x);
        const bool band = static_cast<int>(x) >= left && static_cast<int>(x) < left + dx;
        if (band && without[(std::size_t{y} * W + x) * 4] > 0) ++lit_edge;
      }
    EXPECT_GT(lit_edge, 0) << "the left edge the move uncovers shows something unmoved";
  }
}

// Something shown before: a white left half of the game's screen.
Canvas white_left_half() {
  Canvas c;
  engine::draw2d::Draw d;
  d.kind = engine::draw2d::Kind::Rectangle;
  d.rect = {0, 0, 160, 224};
  d.colour = {248, 248, 248};
  c.draws.push_back(d);
  return c;
}

// The byte places of the middle pixels of a W × H picture's left and right halves.
std::pair<std::size_t, std::size_t> halves(std::uint32_t w, std::uint32_t h) {
  return {(std::size_t{h / 2} * w + w / 4) * 4, (std::size_t{h / 2} * w + 3 * w / 4) * 4};
}

// The camera's view in force, looking ahead along z from the middle of the
// world with a projection of 256 on a 320 × 240 screen: a frame with a 3D
// view, as every frame of play has.
void seen_ahead(game::world::World& world) {
  world.view.in_force = true;
  world.view.matrix = {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}};
  world.view.eye = {0, 0, 0};
  world.projection_distance = 256;
  world.screen_width = 320;
  world.screen_height = 240;
}

// A place's script run at step `step`, its frame handed over at tick `tick`.
struct ScriptAt : game::testing::SceneRun {
  std::uint32_t script;
  void (*event)(game::world::World&, game::StepIo&, std::uint32_t);
  ScriptAt(const game::maps::places::PlaceEntry& place, std::uint32_t n,
           void (*e)(game::world::World&, game::StepIo&, std::uint32_t))
      : SceneRun(place, {}), script(n), event(e) {}
  void at(std::int32_t step, std::int32_t tick) {
    world.play_state = game::PlayState::EventCall;
    world.steps = {};
    world.steps[5] = step;
    world.clock.ticks = tick;
    pad(0);
    canvas.clear_step();
    event(world, io, script);
    io.frame.clear();
    game::frame::describe::fill(world, io);
  }
};

// The town's end: while the camera turns to the screens, the picture last
// shown is drawn again behind the step's; a step without the blur shows
// only its own.
TEST_F(Handed, TheTurnToTheScreensShowsThePictureBeforeBehindItsOwn) {
  ScriptAt s(game::maps::places::map4_s03::MODULE, 6, game::maps::places::map4_s03::event);
  constexpr std::uint32_t W = 320, H = 240;
  const Canvas before = white_left_half();
  const Canvas nothing;
  const auto [left, right] = halves(W, H);
  for (const bool blurred : {true, false}) {
    gpu::renderer::Renderer r = build();
    const std::int32_t tick = blurred ? 40 : 50;
    s.at(1, tick);
    ASSERT_FALSE(s.io.frame.blur);
    const auto first = drawn(r, s.io.frame, before, W, H);
    ASSERT_GT(first[left], 200);
    s.at(blurred ? 2 : 1, tick + 1);
    ASSERT_EQ(s.io.frame.blur, blurred);
    const auto next = drawn(r, s.io.frame, nothing, W, H);
    EXPECT_EQ(next[left], blurred ? first[left] : 0) << blurred;
    EXPECT_EQ(next[right], 0) << blurred;
  }
}

// The elevator's walk out: the ride down shows the picture before behind its
// own, with no grey; from the walk out on the step's brightness grey is laid
// once over what the step draws, and where it draws nothing the picture
// before is not laid again with that grey in it: the grey stays as it is,
// step after step, over the white shown before as over the black.
TEST_F(Handed, TheWalkOutOfTheElevatorLaysItsGreyOnceWhereTheStepDrawsNothing) {
  ScriptAt s(game::maps::places::map7_s00::MODULE, 4, game::maps::places::map7_s00::event);
  seen_ahead(s.world);
  constexpr std::uint8_t b = 6;
  s.world.options.brightness = b;
  s.world.fade.previous = 0;
  constexpr std::uint32_t W = 320, H = 240;
  const Canvas before = white_left_half();
  const auto [left, right] = halves(W, H);
  gpu::renderer::Renderer r = build();
  r.frame_state.black_level.on = false;
  s.at(5, 40);
  ASSERT_TRUE(s.io.frame.blur);
  ASSERT_FALSE(s.io.frame.grey);
  const auto first = drawn(r, s.io.frame, before, W, H);
  ASSERT_GT(first[left], 200);
  const int written = (8 * b + 4) / 8 * 8;
  for (int k = 1; k <= 3; ++k) {
    s.at(10, 40 + k);
    ASSERT_TRUE(s.io.frame.grey) << k;
    const auto next = drawn(r, s.io.frame, s.io.canvas, W, H);
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(next[left + c], on_screen(written)) << k << "/" << c;
      EXPECT_EQ(next[right + c], on_screen(written)) << k << "/" << c;
    }
  }
}

// The hidden room: the picture kept in step 4 is laid whole over the room
// with the bed when the bed comes in, and at about half once the glow has
// fallen to half: between the kept picture and the step's own, in each half;
// after the scene the step's own picture alone.
TEST_F(Handed, TheHiddenRoomLaysItsKeptPictureOverTheRoomAtItsShare) {
  namespace map7_s02 = game::maps::places::map7_s02;
  game::testing::SceneRun s(map7_s02::MODULE, {});
  // One call of the scene in a step of its own, its frame handed over.
  const auto call = [&] {
    ++s.world.clock.ticks;
    s.frame(20);
    s.io.frame.clear();
    game::frame::describe::fill(s.world, s.io);
    return s.io.frame;
  };
  constexpr std::uint32_t W = 320, H = 240;
  const auto [left, right] = halves(W, H);
  // The 3D the steps draw: a bright quad over the left half when the picture
  // is kept, a dim one over everything when it is laid.
  seen_ahead(s.world);
  const auto with_3d = [](Frame f, float x0, float x1, float z, float level) {
    engine::scene::Item quad;
    engine::scene::Decal shape;
    shape.corners = {engine::scene::Vec3{x0, -3, z}, {x1, -3, z}, {x0, 3, z}, {x1, 3, z}};
    quad.shape = shape;
    quad.colour = {level, level, level, 0};
    f.hand_item(quad);
    return f;
  };
  const auto kept_3d = [&](const Frame& f) { return with_3d(f, -3, 0, 2, 1.5f); };
  const auto own_3d = [&](const Frame& f) { return with_3d(f, -3, 3, 3, 0.5f); };
  gpu::renderer::Renderer r = build();
  r.frame_state.black_level.on = false;
  ASSERT_TRUE(s.run_to(20, 4));
  const Frame keep = call();
  ASSERT_EQ(keep.kept, (engine::scene::Kept{0, 0}));
  const auto kept = drawn(r, kept_3d(keep), Canvas{}, W, H);
  ASSERT_GT(kept[left], 0);
  ASSERT_EQ(kept[right], 0);
  const Frame bed = call();  // the bed comes in: the glow at its whole
  ASSERT_EQ(bed.kept, (engine::scene::Kept{1, 128}));
  const auto whole = drawn(r, own_3d(bed), Canvas{}, W, H);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(whole[left + c], kept[left + c]) << c;
    EXPECT_EQ(whole[right + c], kept[right + c]) << c;
  }
  Frame falling = bed;
  while ((map7_s02::st(s.world).bed_glow >> 5) > 64) falling = call();
  ASSERT_TRUE(falling.kept);
  const auto half = drawn(r, own_3d(falling), Canvas{}, W, H);
  // After the bed's steps: the step's own picture, as a renderer that never
  // kept one draws it.
  ASSERT_TRUE(s.run_to(20, 7));
  const Frame after = call();
  ASSERT_FALSE(after.kept);
  gpu::renderer::Renderer fresh = build();
  fresh.frame_state.black_level.on = false;
  const auto own = drawn(fresh, own_3d(after), Canvas{}, W, H);
  ASSERT_NE(own[left], kept[left]);
  ASSERT_GT(own[right], 0);
  EXPECT_EQ(drawn(r, own_3d(after), Canvas{}, W, H), own) << "nothing laid after the scene";
  for (const std::size_t at : {left, right}) {
    const int lo = std::min(own[at], kept[at]), hi = std::max(own[at], kept[at]);
    EXPECT_GT(half[at], lo) << at;
    EXPECT_LT(half[at], hi) << at;
    // About half way: within a few of the console's steps of the middle.
    EXPECT_NEAR(half[at], (lo + hi) / 2.0, 12.0) << at;
  }
}

// The item the pick-up scene holds up reaches the drawing's item view: the
// game's hand-over names its mesh, and the drawing asks for that mesh (here
// no record, so the thing is left out by the item's number); a step after
// the scene stopped marking it shows no item view.
TEST_F(Handed, TheItemAPickUpHoldsUpIsTheItemViewsThing) {
  game::testing::Play p;
  p.world.screen_width = 320;
  p.world.screen_height = 224;
  p.world.projection_distance = 256;
  constexpr std::int32_t ITEM = 193;
  game::maps::pickups::set_up_view(p.world, ITEM);
  game::maps::pickups::turn_view(p.world);
  game::frame::describe::fill(p.world, p.io);
  ASSERT_TRUE(p.frame.has_item_view);
  gpu::renderer::Renderer r = build();
  drawn(r, p.frame, p.canvas, 320, 240);
  ASSERT_EQ(r.item_views.left_out.size(), 1u);
  EXPECT_EQ(r.item_views.left_out[0].id, static_cast<engine::scene::Id>(ITEM));
  EXPECT_EQ(r.item_views.left_out[0].mesh, r.resources.mesh_id(p.frame.item_view.things[0].mesh.text(), false));
  ++p.world.clock.ticks;
  p.frame.clear();
  game::frame::describe::fill(p.world, p.io);
  EXPECT_FALSE(p.frame.has_item_view);
}

// The fire's look sizes the burning: the fire bits the game hands are its
// sprites, each grown about the fire's base by the look's size, and the
// other effects keep theirs.
TEST(HandedLooks, TheFireBitsGrowAboutTheFiresBaseByItsLook) {
  game::testing::EffectsWorld w;
  auto& fx = w.world.effects;
  fx.fire_flakes.ready = 1;
  fx.fire.name = "shop";
  fx.fire.centre_x = 8192;
  fx.fire.base_y = -4096;
  fx.fire.centre_z = 12288;
  w.put(game::effects::FireBit{.x = 8192, .y = -4096, .z = 4096, .size = 2048, .min_size = 2, .colour = {180, 150, 60},
                               .frame = 0, .cell = 3});
  w.put(game::effects::FireBit{.x = 4096, .y = -8192, .z = 8192, .size = 100, .min_size = 1, .colour = {40, 40, 40},
                               .frame = 2});
  w.put(game::effects::SteamPuff{.shown = 1, .x = 0, .y = -6000, .z = 4096, .size = 600000, .shade = 50, .row = 2});
  fx.last_stepped = static_cast<std::uint32_t>(w.world.clock.ticks);
  w.c.view_z = 300;
  fx.context = w.c;
  engine::scene::Frame frame;
  game::effects::slots::hand_over(w.world, frame);
  ASSERT_TRUE(frame.burning.has_value());
  frame.camera.turn = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  frame.camera.projection = 256;
  frame.camera.screen_width = 320;
  frame.camera.screen_height = 240;
  const auto rows = gpu::camera::world_to_view(frame.camera);
  ASSERT_TRUE(rows);
  // The pictures known and not yet on the card: gathering asks for none.
  gpu::resources::Resources resources;
  for (const auto& item : frame.items) resources.picture_id(item.picture.text(), false);
  gpu::renderer::Scratch scratch;
  gpu::renderer::gather(scratch, resources, frame, *rows, 1.0f);
  const auto plain = scratch.item_corners;
  gpu::renderer::gather(scratch, resources, frame, *rows, 2.0f);
  const auto grown = scratch.item_corners;
  ASSERT_EQ(plain.size(), frame.items.size());
  ASSERT_EQ(grown.size(), plain.size());
  // The fire's base, from its settings: the middle, at the base's height.
  const std::array<double, 3> base{8192 / 4096.0, -4096 / 4096.0, 12288 / 4096.0};
  std::size_t fire = 0;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const bool burns = engine::scene::kind_of(frame.items[i].id) == 0x40;
    fire += burns ? 1 : 0;
    for (std::size_t axis = 0; axis < 3; ++axis) {
      double middle = 0, middle_grown = 0;
      for (std::size_t k = 0; k < 4; ++k) {
        middle += plain[i][k][axis] / 4.0;
        middle_grown += grown[i][k][axis] / 4.0;
      }
      const double wanted = burns ? base[axis] + 2 * (middle - base[axis]) : middle;
      EXPECT_NEAR(middle_grown, wanted, 1e-4) << i << " " << axis;
      const double span = plain[i][3][axis] - plain[i][0][axis];
      EXPECT_NEAR(grown[i][3][axis] - grown[i][0][axis], burns ? 2 * span : span, 1e-4) << i << " " << axis;
    }
  }
  EXPECT_EQ(fire, 2u);
}

// The weather's flakes and drops, as the game hands them before the
// characters, each show at its view depth the look the drawing picks from
// its looks by distance: a flake the band picture its depth falls in, with
// the band's texel corners and a size of so many screen pixels; a drop the
// band picture with the streak's own corners.
TEST(HandedLooks, EachWeatherItemShowsTheBandItsDepthFallsIn) {
  game::testing::EffectsWorld w;
  auto& world = w.world;
  world.places = {};
  // A camera at the origin looking down +z: a point's view depth is z.
  game::camera::follow::publish(world.view, {{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}, {0, 0, 0}}, true);
  world.view.eye = {0, 0, 0};
  world.projection_distance = 256;
  world.clock.ticks = 7;
  auto& pool = world.effects.particles;
  pool.look = 0;
  pool.stepped_frame = 7;
  pool.snow_map = 9;  // snow and rain
  pool.colour = {200, 210, 220, 90, 100, 110};
  pool.centre_x = pool.centre_z = 0;
  // Depths in units of 16: either side of each band's edge.
  const std::vector<std::int32_t> flakes{300, 511, 512, 767, 768, 1100, 2047, 2048, 3000};
  const std::vector<std::int32_t> drops{300, 600, 1100};
  pool.layer_count = {static_cast<std::int32_t>(flakes.size()), static_cast<std::int32_t>(drops.size())};
  pool.size_to(flakes.size() + drops.size());
  for (std::size_t i = 0; i < flakes.size(); ++i)
    pool.particles[i] = {.x = 0, .y = 0, .z = flakes[i] * 16, .speed = 100, .state = 1, .kind = 1};
  for (std::size_t i = 0; i < drops.size(); ++i)
    pool.particles[flakes.size() + i] = {.x = 0, .y = -2048, .z = drops[i] * 16, .tail_x = 0, .tail_y = -2560,
                                         .tail_z = drops[i] * 16, .speed = 150, .state = 1, .kind = 2};
  engine::scene::Frame frame;
  game::effects::hand_over_before_characters(world, frame);
  std::size_t snow = 0, rain = 0;
  for (const auto& item : frame.items) {
    const auto kind = engine::scene::kind_of(item.id);
    ASSERT_FALSE(item.looks.empty()) << kind;
    if (kind == 0x32) {
      const auto& sprite = std::get<engine::scene::Sprite>(item.shape);
      const float metres = sprite.centre[2];
      const int d = static_cast<int>(std::lround(metres * 256));  // units of 16
      const auto* look = gpu::renderer::look_at(item, metres);
      ASSERT_NE(look, nullptr);
      // The bands by depth / 8: near below 64, far from 256, else band (d / 8) / 32.
      const std::string wanted = d / 8 < 64    ? "pictures3d/snow_near"
                                 : d / 8 > 255 ? "pictures3d/snow_far"
                                               : fmt::format("pictures3d/snow_band_{}", d / 8 / 32);
      EXPECT_EQ(look->picture.text(), wanted) << d;
      ASSERT_TRUE(look->places.has_value()) << d;
      EXPECT_EQ((*look->places)[0][0], d <= 511 ? 3.0f : 0.0f) << d;
      EXPECT_TRUE(look->size_on_screen);
      EXPECT_EQ(look->size, d / 8 < 64 ? 4.0f : d / 8 > 255 ? 1.0f : 3.0f) << d;
      ++snow;
    } else if (kind == 0x33) {
      const auto& streak = std::get<engine::scene::Streak>(item.shape);
      const float metres = streak.near_end[2];
      const int d = static_cast<int>(std::lround(metres * 256));
      const auto* look = gpu::renderer::look_at(item, metres);
      ASSERT_NE(look, nullptr);
      // Rain bands from 2 to 8 metres by the whole metre, the first below.
      const std::string wanted = d < 512 ? "pictures3d/rain_band_1" : fmt::format("pictures3d/rain_band_{}", d / 256);
      EXPECT_EQ(look->picture.text(), wanted) << d;
      EXPECT_FALSE(look->places.has_value()) << "a rain band keeps the streak's corners";
      ++rain;
    }
  }
  EXPECT_EQ(snow, flakes.size());
  EXPECT_EQ(rain, drops.size());
}

}  // namespace
}  // namespace quellmoor_vantorel::handed_pictures
