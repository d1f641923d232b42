#include "app/src/play/sight.hpp"

#include <gtest/gtest.h>

#include <deque>

#include "engine/core/src/named.hpp"
#include "engine/gpu/tests/built.hpp"
#include "engine/gpu/tests/ground_scene.hpp"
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

}  // namespace
}  // namespace quellmoor_vantorel::play::sight
