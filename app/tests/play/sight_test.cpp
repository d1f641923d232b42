#include "app/src/play/sight.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "engine/core/src/named.hpp"
#include "engine/gpu/src/renderer/frame.hpp"
#include "engine/gpu/tests/built.hpp"
#include "engine/gpu/tests/ground_scene.hpp"
#include "game/src/camera/follow.hpp"
#include "game/src/fade.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/tests/boot_fixture.hpp"
#include "testing/src/hang.hpp"

namespace quellmoor_vantorel::play::sight {
namespace {

using gpu::sight::Given;

// A read-back that answers from a script, each wait moving a simulated clock
// on by the given time.
class Scripted final : public Reader {
 public:
  Given answer_now() const override { return now_answer; }
  Given answer() const override {
    now += waits.front();
    waits.pop_front();
    return Given{Given::Is::answered, 77, true};
  }
  SightAnswers::Clock clock() const {
    return [this] { return now; };
  }
  Given now_answer{Given::Is::not_yet};
  mutable std::deque<std::chrono::nanoseconds> waits;
  mutable std::chrono::steady_clock::time_point now{};
};

TEST(SightAnswers, NowNeverWaitsNorCounts) {
  auto reader = std::make_shared<Scripted>();
  auto spread = std::make_shared<platform::counters::Spread>();
  SightAnswers answers(reader, spread);
  EXPECT_EQ(answers.now().answer, 255);  // not ready
  reader->now_answer = Given{Given::Is::answered, 5, false};
  auto a = answers.now();
  EXPECT_EQ(a.stamp, 5u);
  EXPECT_EQ(a.answer, 0);
  EXPECT_EQ(spread->count, 0u);
}

TEST(SightAnswers, WaitsAreCounted) {
  using namespace std::chrono_literals;
  auto reader = std::make_shared<Scripted>();
  reader->waits = {1ms, 3ms, 2ms};
  auto spread = std::make_shared<platform::counters::Spread>();
  SightAnswers answers(reader, spread, reader->clock());
  for (int i = 0; i < 3; ++i) {
    auto a = answers.wait();
    EXPECT_EQ(a.stamp, 77u);
    EXPECT_EQ(a.answer, 1);
  }
  EXPECT_EQ(spread->count, 3u);
  EXPECT_EQ(spread->sum, 6ms);
  EXPECT_EQ(spread->smallest, 1ms);
  EXPECT_EQ(spread->largest, 3ms);
  EXPECT_EQ(spread->last, 2ms);
}

TEST(SightAnswers, AnswerBytes) {
  EXPECT_EQ(answer_of(Given{Given::Is::none}).answer, 2);
  EXPECT_EQ(answer_of(Given{Given::Is::not_yet}).answer, 255);
  EXPECT_EQ(answer_of(Given{Given::Is::answered, 9, true}).answer, 1);
  EXPECT_EQ(answer_of(Given{Given::Is::answered, 9, false}).answer, 0);
}

// The flare's answers over the renderer's own sight: a wall drawn in front
// of the asked point hides it, one behind it leaves it seen.
class OnTheCard : public gpu::testing::BuiltRenderer {};

TEST_F(OnTheCard, AThingInFrontOfTheAskedPointHidesItAndOneBehindDoesNot) {
  struct Case {
    const char* name;
    float z;
    std::uint8_t answer;
  };
  const Case cases[] = {{"in front", 2, 0}, {"behind", 6, 1}};
  // A grey picture under the wall's corners: what it draws stays below white.
  engine::assets::Picture grey{2, 2, 1, std::vector<std::uint8_t>(2 * 2 * 4, 128)};
  ASSERT_TRUE(engine::named::write_record(folder_, "pictures3d/grey", grey));
  gpu::renderer::Renderer r = build();
  SightAnswers answers(std::make_shared<OfSight>(r.sight), std::make_shared<platform::counters::Spread>());
  std::uint64_t step = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gpu::testing::Quads wall;
    wall.add({-5, -5, c.z}, {5, -5, c.z}, {-5, 5, c.z}, {5, 5, c.z}, {0, 0, -1});
    const std::string name = std::string("meshes/wall ") + c.name;
    engine::assets::Mesh mesh = wall.done();
    mesh.materials = {engine::assets::Material{"pictures3d/grey", 0, 0, false, false, 0, false}};
    ASSERT_TRUE(engine::named::write_record(folder_, name, mesh));
    engine::scene::Frame f = gpu::testing::sight_frame(++step, {0.25f, -0.25f, 4});
    engine::scene::Room room;
    room.mesh = engine::scene::Name(name);
    room.shown_groups = {0};
    f.hand_room(room);
    ASSERT_TRUE(r.ask_with_records(f, std::chrono::steady_clock::now() + ::testing::hang::BOUND));
    const auto a = answers.wait();
    EXPECT_EQ(a.stamp, step);
    EXPECT_EQ(a.answer, c.answer);
    EXPECT_EQ(r.asked_draws, 1u) << "the wall is drawn either way: the depth decides";
  }
}

// The flare's whole road: the game's steps hand the renderer the flare's
// question with each frame, the renderer's answer comes back through these
// answers at the next step, and the glow it lets through is drawn. Seen, the
// glow's rays and ghosts light the picture around the flashlight; behind a
// wall it fades out, only its faint halo pieces are built, and the picture
// around them is the one drawn without the flare.
TEST_F(OnTheCard, TheFlaresGlowIsDrawnWhileItsPlaceIsSeenAndGoesOutBehindAWall) {
  engine::assets::Picture grey{2, 2, 1, std::vector<std::uint8_t>(2 * 2 * 4, 128)};
  ASSERT_TRUE(engine::named::write_record(folder_, "pictures3d/grey", grey));
  gpu::testing::Quads quads;
  quads.add({-5, -5, 2}, {5, -5, 2}, {-5, 5, 2}, {5, 5, 2}, {0, 0, -1});  // 2 m ahead, before the flashlight
  engine::assets::Mesh mesh = quads.done();
  mesh.materials = {engine::assets::Material{"pictures3d/grey", 0, 0, false, false, 0, false}};
  ASSERT_TRUE(engine::named::write_record(folder_, "meshes/wall", mesh));
  gpu::renderer::Renderer r = build();

  // In play, a load wait running: each pass goes straight to placing the
  // flare, with the camera and the flashlight as set here.
  game::testing::Host h(false);
  auto& w = h.world;
  w.warning.stage = 3;
  w.game_state = game::GameState::InGame;
  w.play_state = game::PlayState::Gameplay;
  w.steps[0] = 2;
  w.corve.health = 409600;
  w.fade.status = game::fade::IDLE;
  w.load_wait = 1;
  game::maps::flashlight::set(w, true);
  w.environment.flashlight_weight = 4096;
  game::camera::follow::publish(w.view, game::camera::ViewRecord{{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}, {}},
                                true);
  w.projection_distance = 256;
  w.screen_width = 320;
  w.screen_height = 224;
  // 1000 units of 16 ahead (3.9 m) and 60 to the right on the screen,
  // pointing back at the camera.
  w.scene_light.position = {60 * 1000 / 256 * 16, 0, 1000 * 16};
  w.scene_light.direction = {0, 0, -4096};
  w.answers = std::make_unique<SightAnswers>(std::make_shared<OfSight>(r.sight),
                                             std::make_shared<platform::counters::Spread>());

  // Steps until `passes` frames were handed over, each asked about as the
  // window and the headless run ask after a hand-over; with `wall`, the
  // place's wall stands between the camera and the flashlight.
  std::size_t questions = 0;
  const auto play = [&](int passes, bool wall) {
    for (int handed = 0, steps = 0; handed < passes && steps < 200; ++steps) {
      if (h.step()) continue;  // no frame this step
      ++handed;
      if (h.frame.sight_question) ++questions;
      if (wall) {
        engine::scene::Room room;
        room.mesh = engine::scene::Name("meshes/wall");
        room.shown_groups = {0};
        h.frame.hand_room(room);
      }
      ASSERT_TRUE(r.ask_with_records(h.frame, std::chrono::steady_clock::now() + ::testing::hang::BOUND));
    }
  };
  // The last frame drawn with its canvas, and with the canvas less the glow.
  constexpr std::uint32_t W = 320, H = 240;
  auto out = gpu::device::Offscreen::make(gpu().device, W, H, gpu_backend::TextureFormat::rgba8unorm);
  const auto picture = [&](bool glow) {
    engine::draw2d::Canvas canvas = h.canvas;
    if (!glow) {
      std::erase_if(canvas.draws, [](const engine::draw2d::Draw& d) { return d.texture >= engine::draw2d::PAGES; });
    }
    engine::scene::Frames frames;
    for (int i = 0; i < 2; ++i) {
      engine::scene::Frame spare = h.frame;
      frames.hand_over(spare);
    }
    gpu::renderer::draw_frames_checked(r, frames, canvas, {out.view, out.format, W, H}, 0, 1.0f);
    auto back = gpu::device::read_texture(gpu(), out.texture, out.format, W, H);
    EXPECT_TRUE(back.came_back);
    return back.bytes;
  };
  // Of the pixels between 30 and 85 canvas units from the flashlight's
  // place, where the rays and the ghosts lie and the halo pieces do not
  // reach: how many the glow made brighter, and how many it changed. The
  // canvas (320 by 224, its middle the screen's) fills the 4:3 picture.
  const auto around = [&](const std::vector<std::uint8_t>& with, const std::vector<std::uint8_t>& without) {
    std::pair<std::size_t, std::size_t> counts{0, 0};
    for (std::uint32_t y = 0; y < H; ++y) {
      for (std::uint32_t x = 0; x < W; ++x) {
        const double cx = x + 0.5 - (160 + w.flare.x), cy = (y + 0.5) * 224 / H - (112 + w.flare.y);
        const double d = std::hypot(cx, cy);
        if (d < 30 || d > 85) continue;
        const std::size_t i = (static_cast<std::size_t>(y) * W + x) * 4;
        bool brighter = false, changed = false;
        for (std::size_t k = 0; k < 3; ++k) {
          brighter = brighter || with[i + k] > without[i + k];
          changed = changed || with[i + k] != without[i + k];
        }
        counts.first += brighter;
        counts.second += changed;
      }
    }
    return counts;
  };

  play(12, false);
  const auto& f = w.flare;
  EXPECT_EQ(questions, 12u) << "every frame asks";
  EXPECT_EQ(f.seen, 1);
  ASSERT_GT(f.target, 4000);
  EXPECT_GE(f.level, f.target - 4) << "twelve halvings toward the target";
  EXPECT_EQ(f.pieces.size(), 22u);
  const auto seen = around(picture(true), picture(false));
  EXPECT_GT(seen.first, 500u) << "the rays and ghosts light the picture";

  play(16, true);
  EXPECT_EQ(questions, 28u);
  EXPECT_EQ(f.seen, 0);
  EXPECT_EQ(f.level, 0);
  EXPECT_EQ(f.pieces.size(), 3u) << "rays, ghosts and core are no longer built";
  const auto hidden = around(picture(true), picture(false));
  EXPECT_EQ(hidden.second, 0u) << "nothing of the glow shows around the faint halo";
}

}  // namespace
}  // namespace quellmoor_vantorel::play::sight
