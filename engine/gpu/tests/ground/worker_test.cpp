/*
 * Checks how a placement's grounding is answered from files. A job names a mesh, a data folder and
 * a transform; answer() reads the mesh, the placement's file and the room files it names, and
 * gives a Done with the ground and its takes, while Kept carries shapes and rooms from one call to
 * the next. worker() does this on a thread, between a channel of jobs and a channel of answers.
 * The tests write their own files to a temporary folder first.
 */
#include "engine/gpu/src/ground/worker.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "engine/core/src/named.hpp"
#include "engine/gpu/src/ground/placement_file.hpp"
#include "engine/gpu/tests/ground_scene.hpp"
#include "testing/src/temp_folder.hpp"

namespace gpu::ground::still {
namespace {

// A 2 x 2 room ground: contact 0, 100 / 200, 255; sky 255 everywhere; its
// four corners at the texel centres' edges (0,0) (2,0) (0,2) (2,2).
RoomGround room_ground() {
  RoomGround g;
  g.width = 2, g.height = 2;
  g.texels = {0, 255, 100, 255, 200, 255, 255, 255};
  g.positions = {{0, 0}, {2, 0}, {0, 2}, {2, 2}};
  return g;
}

// Each chart is 1 x 1 with a gutter texel on every side, hence 3 x 3 = 9 texels; a take of 2 x 2
// has 4 x 4 = 16. The low byte is a texel's first value and the high byte its second: 0xFF00 reads
// as (0, 1), 0x0080 as (128 / 255, 0).
objects::PlacementGround box_ground(std::size_t charts, const std::vector<std::string>& rooms) {
  objects::PlacementGround g;
  for (std::size_t k = 0; k < charts; ++k) g.charts.push_back({1, 1, std::vector<std::uint16_t>(9, 0xFF00)});
  for (const std::string& r : rooms) g.takes.push_back({r, 0, true, {0, 1, 2, 3}, 2, 2, std::vector<std::uint16_t>(16, 0x0080)});
  return g;
}

Job job_at(const std::filesystem::path& data) {
  Job job;
  job.name = "meshes/props/box";
  job.data = data;
  job.order = 41;
  job.transform.move = {1, 0, 2};
  return job;
}

TEST(Sample, BilinearAndHeld) {
  const RoomGround g = room_ground();
  EXPECT_FLOAT_EQ(sample(g, 0, 0)[0], 0.0f);
  // Whole coordinates fall on texels, so 0.5 is halfway between 0 and 100.
  EXPECT_FLOAT_EQ(sample(g, 0.5f, 0)[0], 50 / 255.0f);
  EXPECT_FLOAT_EQ(sample(g, 0.5f, 0.5f)[0], (0 + 100 + 200 + 255) / 4.0f / 255.0f);
  EXPECT_FLOAT_EQ(sample(g, -3, -3)[0], 0.0f);  // held to the first texel
  EXPECT_FLOAT_EQ(sample(g, 9, 9)[0], 1.0f);    // held to the last
  EXPECT_FLOAT_EQ(sample(g, 0, 0)[1], 1.0f);
  RoomGround short_one = g;
  short_one.texels.resize(4);  // the second row is missing: it reads 255
  EXPECT_FLOAT_EQ(sample(short_one, 0, 1)[0], 1.0f);
}

TEST(Answer, NothingToReadGivesNothingAndRemembersNoShapes) {
  Kept kept;
  Job job;
  job.name = "meshes/none";
  job.order = 7;
  const Done done = answer(job, kept);
  EXPECT_EQ(done.order, 7u);
  EXPECT_EQ(done.name, "meshes/none");
  EXPECT_FALSE(done.ground);
  EXPECT_TRUE(done.takes.empty());
  // The count has to be checked first: the [] below would itself add a null entry for a missing
  // name.
  ASSERT_EQ(kept.shapes.count("meshes/none"), 1u);
  EXPECT_EQ(kept.shapes["meshes/none"], nullptr);
}

TEST(Answer, FileGroundAndTakesOverRoomsThatHaveGrounds) {
  ::testing::temp_folder::Folder temp;
  const auto data = temp.path();
  auto mesh = gpu::testing::box(0.5f);
  ASSERT_TRUE(engine::named::write_record(data, "meshes/props/box", mesh));
  ASSERT_TRUE(write_room(room_file(data, "meshes/AA0000"), room_ground()));
  Job job = job_at(data);
  // The file's path comes from the folder, name and transform together, so all three must be the
  // job's own for answer() to find it. The six charts match the box's six faces.
  ASSERT_TRUE(objects::write_placement(objects::placement_file(data, job.name, job.transform), job.name, job.transform,
                                       box_ground(6, {"meshes/AA0000", "meshes/BB0000"})));
  Kept kept;
  const Done done = answer(job, kept);
  ASSERT_TRUE(done.ground);
  EXPECT_EQ(done.ground->faces.size(), 6u);
  EXPECT_EQ(done.ground->corners, 24u);
  EXPECT_EQ(done.ground->texels.size(), 6u * 9);
  EXPECT_EQ(done.ground->texels[0], (Pair{0, 1}));
  // The room with no grounding file gives no take; the other does.
  ASSERT_EQ(done.takes.size(), 1u);
  const FaceTake& t = done.takes[0];
  EXPECT_EQ(*t.room, "meshes/AA0000");
  EXPECT_EQ(t.corners, (std::vector<std::uint32_t>{0, 1, 2, 3}));
  ASSERT_EQ(t.under.size(), 16u);
  EXPECT_FLOAT_EQ(t.take[0][0], 128 / 255.0f);
  EXPECT_FLOAT_EQ(t.take[0][1], 0.0f);
  // The gutter texel (0, 0) samples at the face's corner: s = t = 0, at (-0.5, -0.5), held to texel 0.
  EXPECT_FLOAT_EQ(t.under[0][0], 0.0f);
  // Texel (1, 1): s = t = 0.25, at (0, 0).
  EXPECT_FLOAT_EQ(t.under[5][0], 0.0f);
  // Texel (2, 1): s = 0.75, t = 0.25, at (1, 0): the second texel, 100.
  EXPECT_FLOAT_EQ(t.under[6][0], 100 / 255.0f);
  // Texel (2, 2): at (1, 1): 255.
  EXPECT_FLOAT_EQ(t.under[10][0], 1.0f);

  // Another placement's file at this name, or a chart count unlike the faces: nothing.
  ASSERT_TRUE(objects::write_placement(objects::placement_file(data, job.name, job.transform), job.name, job.transform,
                                       box_ground(5, {"meshes/AA0000"})));
  // The same Kept is passed again, yet the rewritten file counts: five charts against six faces
  // drop the ground and the takes alike.
  const Done fewer = answer(job, kept);
  EXPECT_FALSE(fewer.ground);
  EXPECT_TRUE(fewer.takes.empty());
}

TEST(Answer, TheNinthRoomEmptiesTheCache) {
  ::testing::temp_folder::Folder temp;
  const auto data = temp.path();
  auto mesh = gpu::testing::box(0.5f);
  ASSERT_TRUE(engine::named::write_record(data, "meshes/props/box", mesh));
  std::vector<std::string> rooms;
  for (int k = 0; k < 9; ++k) rooms.push_back("meshes/AA000" + std::to_string(k));
  Job job = job_at(data);
  ASSERT_TRUE(objects::write_placement(objects::placement_file(data, job.name, job.transform), job.name, job.transform,
                                       box_ground(6, rooms)));
  Kept kept;
  answer(job, kept);
  // None of the nine rooms has a file, and they are remembered all the same. Eight fill the cache;
  // the ninth empties it and is then put in alone.
  ASSERT_EQ(kept.rooms.size(), 1u);
  EXPECT_EQ(kept.rooms.count(rooms[8]), 1u);
}

TEST(Worker, AnswersInOrderAndEndsWithItsSenders) {
  auto [job_out, job_in] = engine::channel::make<Job>();
  auto [done_out, done_in] = engine::channel::make<Done>();
  // The thread takes over the jobs' receiving end and the answers' sending end, so both close when
  // it finishes.
  std::thread thread(worker, std::move(job_in), std::move(done_out));
  for (std::uint64_t k = 0; k < 3; ++k) {
    Job job;
    job.name = "m";
    job.order = k;
    ASSERT_TRUE(job_out.send(job));
  }
  for (std::uint64_t k = 0; k < 3; ++k) EXPECT_EQ(done_in.recv()->order, k);
  // Dropping the only sender is what ends the worker; it must come before the join, which would
  // otherwise wait forever.
  job_out.reset();
  thread.join();
  // The worker's sender went with its thread and all three answers are taken, so nothing more can
  // arrive.
  EXPECT_FALSE(done_in.recv());
}

}  // namespace
}  // namespace gpu::ground::still
