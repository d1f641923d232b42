#include "app/src/grounding/rooms.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/assets.hpp"
#include "engine/core/src/files.hpp"
#include "engine/gpu/src/ground.hpp"
#include "engine/gpu/src/ground/room_file.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/named.hpp"
#include "game/src/records/chunks.hpp"
#include "app/tests/grounding/tiny_rooms.hpp"
#include "testing/src/temp_folder.hpp"

namespace quellmoor_vantorel::grounding::rooms_test {
namespace {

namespace fs = std::filesystem;

TEST(Rooms, Entries) {
  const auto rooms = room_entries({"BB0000", "ERFD00", "ab12", "AA0100", "ERFD00.11", "AA0000", "AA0000", "A00",
                                   "X\xC3\xA9""00", "AAFF01"});
  std::vector<std::string> names;
  for (const Room& r : rooms) names.push_back(r.chunk);
  EXPECT_EQ(names, (std::vector<std::string>{"AA0000", "AA0100", "AAFF01", "BB0000", "ERFD00"}));
  EXPECT_EQ(rooms[4], (Room{"ERFD00", "ER", -3, 0}));
  EXPECT_EQ(rooms[2].x, -1);
  EXPECT_EQ(rooms[2].z, 1);
  EXPECT_TRUE(fading("ERFD00"));
  EXPECT_TRUE(fading("x/ERFD00.14"));
  EXPECT_FALSE(fading("ERFD00.1"));
  const auto t = room_transform(rooms[4]);
  EXPECT_EQ(t[9], -120.0f);
  EXPECT_EQ(t[11], 0.0f);
}

TEST(Rooms, Neighbours) {
  const Room a{"AA0000", "AA", 0, 0};
  EXPECT_TRUE(neighbours(a, {"AA01FF", "AA", 1, -1}));
  EXPECT_FALSE(neighbours(a, {"AA0200", "AA", 2, 0}));
  EXPECT_FALSE(neighbours(a, {"BB0000", "BB", 0, 0}));
  EXPECT_FALSE(neighbours(a, a));
  using Box = std::array<gpu::ground::Point, 2>;
  const Box room{gpu::ground::Point{0, 0, 0}, gpu::ground::Point{10, 1, 10}};
  EXPECT_TRUE(near(room, Box{gpu::ground::Point{13.9f, 0, 0}, gpu::ground::Point{20, 1, 10}}));
  EXPECT_FALSE(near(room, Box{gpu::ground::Point{14.1f, 0, 0}, gpu::ground::Point{20, 1, 10}}));
  EXPECT_FALSE(near(room, Box{gpu::ground::Point{-20, 0, 0}, gpu::ground::Point{-4.1f, 1, 10}}));
}

TEST(Rooms, RoofStepWithNoFadingRoomOpensNoCard) {
  testing::temp_folder::Folder temp;
  const fs::path data = temp.path();
  game::records::chunks::Chunks list;
  list.chunks = {{"AA0000", 1}, {"BB0000", 2}};
  ASSERT_TRUE(engine::named::write_record(data, "chunks/chunks", list));
  testing_rooms::Reports told;
  engine::log::Capture capture;
  const auto s = rooms(data, true, testing_rooms::recording(told));
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(told, (testing_rooms::Reports{{1, 0, 0}}));
  EXPECT_EQ(engine::files::read_text(data / "grounding" / "bus-roof", 1000).value(), BUS_ROOF);
  EXPECT_FALSE(fs::exists(data / ("grounding.making-" + std::to_string(::getpid()))));
}

TEST(Rooms, TinyRoomsBakedOnTheCard) {
  testing::temp_folder::Folder temp;
  const fs::path data = temp.path();
  testing_rooms::write_rooms(data, {"AA0000", "AA0100", "BB0000"}, {"AA0000", "AA0100", "BB0000"});
  testing_rooms::Reports told;
  engine::log::Capture capture;
  const auto s = rooms(data, false, testing_rooms::recording(told));
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(told, (testing_rooms::Reports{{1, 0, 3}, {1, 1, 3}, {1, 2, 3}, {1, 3, 3}}));
  EXPECT_TRUE(capture.contains("the rooms' grounding traced: 3 bakes of 3 (3 rooms"));
  EXPECT_EQ(engine::files::read_text(data / "grounding" / "baked", 1000).value(), ROOMS_RECIPE);
  EXPECT_EQ(engine::files::read_text(data / "grounding" / "bus-roof", 1000).value(), BUS_ROOF);
  for (const char* name : {"AA0000", "AA0100", "BB0000"}) {
    const auto g = gpu::ground::read_room(data / "grounding" / (std::string(name) + ".bin"));
    ASSERT_TRUE(g) << name;
    // A piece 1 m across takes 1/24 m texels: an inside of 24, a block of 26.
    EXPECT_EQ(g->width, 26u);
    EXPECT_EQ(g->height, 26u);
    ASSERT_EQ(g->positions.size(), 4u);
    EXPECT_EQ(g->positions[0], (std::array<float, 2>{1, 1}));
    EXPECT_EQ(g->positions[1], (std::array<float, 2>{25, 1}));
    EXPECT_EQ(g->positions[2], (std::array<float, 2>{1, 25}));
    EXPECT_EQ(g->positions[3], (std::array<float, 2>{25, 25}));
    // A lone floor sees the whole sky and nothing close.
    EXPECT_EQ(g->texels[2 * (13 * 26 + 13)], 255);
    EXPECT_EQ(g->texels[2 * (13 * 26 + 13) + 1], 255);
  }
  EXPECT_FALSE(fs::exists(data / ("grounding.making-" + std::to_string(::getpid()))));
}

// The bake's card answering later than every wait for it once ended (20 s)
// is waited for: every room is baked and the folder stamped. One that never
// answers ends the bake at the bound against a hang, with that reason: the
// folder is not stamped, nothing of the bake is left, and the next bake
// makes it. Before, a wait ended at 20 s, its room was said "not baked (its
// records, ...)" and the folder stamped as done with the room missing.
TEST(Rooms, ACardSlowerThanAnyShortBoundIsWaitedForAndOneThatNeverAnswersGivesTheBakeUp) {
  using namespace std::chrono_literals;
  const std::vector<std::string> names = {"AA0000", "AA0100", "BB0000"};
  {
    testing::temp_folder::Folder temp;
    const fs::path data = temp.path();
    testing_rooms::write_rooms(data, names, names);
    const testing_rooms::LateCard late{25s};
    engine::log::Capture capture;
    const auto s = rooms(data, false, [](std::uint8_t, std::uint64_t, std::uint64_t) { return engine::Status{}; },
                         late.opening());
    ASSERT_TRUE(s) << s.error();
    // Each wait did last past the old bound, on the stand-in's clock.
    EXPECT_GE(*late.longest, 25s);
    EXPECT_TRUE(capture.contains("the rooms' grounding traced: 3 bakes of 3 (3 rooms")) << ::testing::PrintToString(capture.lines());
    EXPECT_FALSE(capture.contains("not baked"));
    EXPECT_TRUE(is_baked(data));
    for (const std::string& name : names) EXPECT_TRUE(gpu::ground::read_room(data / "grounding" / (name + ".bin"))) << name;
  }
  {
    testing::temp_folder::Folder temp;
    const fs::path data = temp.path();
    testing_rooms::write_rooms(data, names, names);
    const testing_rooms::LateCard never{std::nullopt};
    engine::log::Capture capture;
    const auto s = rooms(data, false, [](std::uint8_t, std::uint64_t, std::uint64_t) { return engine::Status{}; },
                         never.opening());
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error(), "grounding of AA0000: the card has not finished its work in 600 s: not waited for longer: "
                         "the bake given up, made again at the next bake");
    // The wait lasted to the bound against a hang, not less.
    EXPECT_GE(*never.longest, 600s);
    EXPECT_FALSE(capture.contains("not baked"));
    EXPECT_FALSE(is_baked(data));
    EXPECT_FALSE(fs::exists(data / "grounding"));
    EXPECT_FALSE(fs::exists(data / ("grounding.making-" + std::to_string(::getpid()))));
    // The next bake, on a card that answers, makes it.
    const auto again = rooms(data, false, [](std::uint8_t, std::uint64_t, std::uint64_t) { return engine::Status{}; });
    ASSERT_TRUE(again) << again.error();
    EXPECT_TRUE(is_baked(data));
  }
}

TEST(Rooms, RoofStepBakesTheFadingRoomAgain) {
  testing::temp_folder::Folder temp;
  const fs::path data = temp.path();
  testing_rooms::write_rooms(data, {"AA0000", "ERFD00"}, {"AA0000", "ERFD00"});
  ASSERT_TRUE(engine::files::write_replacing(data / "grounding" / "AA0000.bin", "kept"));
  ASSERT_TRUE(engine::files::write_replacing(data / "grounding" / "ERFD00.bin", "old"));
  testing_rooms::Reports told;
  engine::log::Capture capture;
  const auto s = rooms(data, true, testing_rooms::recording(told));
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(told, (testing_rooms::Reports{{1, 0, 1}, {1, 1, 1}}));
  EXPECT_TRUE(capture.contains("the bus's roof in the rooms' grounding: 1 of 1 rooms baked again in "));
  EXPECT_EQ(engine::files::read_text(data / "grounding" / "AA0000.bin", 100).value(), "kept");
  const auto g = gpu::ground::read_room(data / "grounding" / "ERFD00.bin");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->width, 26u);
  EXPECT_TRUE(fades_baked(data, "grounding"));
  EXPECT_FALSE(is_baked(data));  // the roof's step never stamps the recipe
}

TEST(Rooms, NoChunkList) {
  testing::temp_folder::Folder temp;
  engine::log::Capture capture;
  const auto s = rooms(temp.path(), false, [](std::uint8_t, std::uint64_t, std::uint64_t) { return engine::Status{}; });
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().rfind("the chunks' list: ", 0), 0u) << s.error();
}

}  // namespace
}  // namespace quellmoor_vantorel::grounding::rooms_test
