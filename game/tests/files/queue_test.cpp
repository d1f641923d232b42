/*
 * Drives the load queue with real loads from a temporary folder and checks when its tickets count
 * as answered. A request adds an entry and hands out the next ticket; once the load is in,
 * update_from answers entries from the front and turns pictures into textures. Tickets are
 * therefore answered in request order, whatever order the loads finish in. The remaining tests
 * cover holding, resetting, loads that bring nothing, a loader that has gone, and counters that
 * wrap.
 */
#include "game/src/files/queue.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "engine/core/src/log.hpp"
#include "game/src/records/anims.hpp"
#include "testing/src/data_folder.hpp"

namespace game::files::queue {
namespace {

using engine::loads::LoadId;
using engine::loads::Loads;
using ::testing::data_folder::DataFolder;
using ::testing::data_folder::Temp;

// Tests create their Loads after the fixture, so the loader is destroyed first, while the folder
// it reads from still exists.
struct Fixture {
  Temp temp;
  engine::draw2d::Textures textures;
  Queue queue;
  explicit Fixture(DataFolder folder = {}) {
    for (int i = 0; i < 3; ++i) {
      // The width is the number plus one, so a test can tell from a texture's size which picture
      // it got.
      folder.pictures["pictures/P" + std::to_string(i)] =
          ::testing::data_folder::picture(static_cast<std::uint32_t>(i + 1), 2, 0x01020300u + static_cast<std::uint32_t>(i));
    }
    // A constructor cannot use the ASSERT macros, which return from the function, so a folder that
    // can't be written ends the run.
    if (!folder.write(temp.path())) std::abort();
  }
};

// Takes answers in until the load has come back (the answer is on its way).
void until_in(Loads& loads, LoadId id) {
  // Loops with no limit, so the load must be able to finish: waiting here for one that is still
  // held back would never return.
  while (!loads.is_done(id)) {
    loads.in_now();
    std::this_thread::yield();
  }
}

TEST(queue, tickets_are_answered_in_request_order_when_loads_finish_out_of_order) {
  Fixture f;
  // Two loader threads are needed: one is blocked on the first picture while the other brings in
  // the later two.
  Loads loads(f.temp.path(), 2);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // The held loader thread goes free however the test ends.
  struct Free {
    std::promise<void>& p;
    // Setting a promise twice throws, so the destructor must know whether the test has already
    // done it. This object goes before the Loads, which frees the blocked thread even when an
    // ASSERT leaves the test early.
    bool done = false;
    ~Free() {
      if (!done) p.set_value();
    }
  } free_it{release};
  // Wraps the usual picture maker and blocks it until the promise is set, which fixes the
  // finishing order without relying on timing.
  auto held = [released, inner = engine::loads::make<engine::assets::Picture>()](std::span<const std::uint8_t> bytes) {
    released.wait();
    return inner(bytes);
  };
  const std::uint32_t first = f.queue.add(loads.request_with("pictures/P0", held), Kind::Picture, "pictures/P0");
  const std::uint32_t second = f.queue.request_picture(loads, "pictures/P1");
  const std::uint32_t third = f.queue.request_picture(loads, "pictures/P2");
  EXPECT_EQ((std::vector<std::uint32_t>{first, second, third}), (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(f.queue.open(), 3u);

  // Nothing has been answered yet, so an entry's place in the list still equals its ticket.
  until_in(loads, f.queue.entries[2].load);
  until_in(loads, f.queue.entries[1].load);
  update_from(f.queue, loads, f.textures, Mode::GameReads);
  // The later two are in, but the first ticket holds them back.
  EXPECT_EQ(f.queue.answered, 0u);
  EXPECT_FALSE(f.queue.is_answered(second));
  EXPECT_TRUE(f.queue.answered_pictures.empty());

  release.set_value();
  free_it.done = true;
  until_in(loads, f.queue.entries[0].load);
  update_from(f.queue, loads, f.textures, Mode::GameReads);
  EXPECT_TRUE(f.queue.empty());
  ASSERT_EQ(f.queue.answered_pictures.size(), 3u);
  for (std::uint32_t t = 0; t < 3; ++t) {
    EXPECT_EQ(f.queue.answered_pictures[t].ticket, t);
    auto texture = f.queue.picture(t);
    ASSERT_TRUE(texture);
    EXPECT_EQ(f.textures.pictures.at(*texture).width, t + 1);
    EXPECT_EQ(*f.queue.picture_name(*texture), "pictures/P" + std::to_string(t));
  }
}

// A missing file does not block the queue: its ticket is answered with no picture. The same name
// asked for twice makes two textures, so three requests leave two textures, both from P1.
TEST(queue, waiting_until_empty_brings_the_pictures_in) {
  engine::log::Capture log;
  Fixture f;
  Loads loads(f.temp.path(), 1);
  const std::uint32_t a = f.queue.request_picture(loads, "pictures/P1");
  const std::uint32_t missing = f.queue.request_picture(loads, "pictures/none");
  const std::uint32_t again = f.queue.request_picture(loads, "pictures/P1");
  while (!wait_until_empty(f.queue, loads, f.textures)) loads.settle();
  EXPECT_EQ(f.queue.requested, 3u);
  EXPECT_TRUE(f.queue.picture(a));
  EXPECT_FALSE(f.queue.picture(missing));  // answered, without a picture
  EXPECT_TRUE(f.queue.is_answered(missing));
  EXPECT_NE(f.queue.picture(a), f.queue.picture(again));
  EXPECT_EQ(f.textures.pictures.size(), 2u);
  EXPECT_TRUE(log.contains("pictures/none: done with nothing"));
}

// Answers are pairs of ticket and texture, searched so that the latest wins: ticket 4 gives 12,
// not 10. Names work the same way, and a texture without a name gives a null pointer.
TEST(queue, the_newest_answer_of_a_ticket_wins) {
  Queue q;
  q.answered_pictures = {{4, 10}, {5, 11}, {4, 12}};
  q.named_pictures = {{10, "a"}, {10, "b"}};
  EXPECT_EQ(q.picture(4), 12u);
  EXPECT_EQ(q.picture(6), std::nullopt);
  EXPECT_EQ(*q.picture_name(10), "b");
  EXPECT_EQ(q.picture_name(12), nullptr);
}

TEST(queue, a_held_queue_answers_nothing) {
  Fixture f;
  Loads loads(f.temp.path(), 1);
  f.queue.hold = 1;
  f.queue.request_picture(loads, "pictures/P0");
  loads.settle();
  update_from(f.queue, loads, f.textures, Mode::AtOnce);
  EXPECT_EQ(f.queue.open(), 1u);
  f.queue.hold = 0;
  update_from(f.queue, loads, f.textures, Mode::AtOnce);
  EXPECT_TRUE(f.queue.empty());
  // The tick counts both updates, including the one that was held.
  EXPECT_EQ(f.queue.tick, 2u);
}

TEST(queue, a_record_waits_in_the_loader_for_its_asker) {
  DataFolder folder;
  records::anims::Cutscene scene;
  scene.origin = {7, 8, 9};
  // The record must be in the folder before the fixture is built, since its constructor writes the
  // files.
  ASSERT_TRUE(folder.add("cutscenes/LOCK", scene));
  Fixture f(folder);
  Loads loads(f.temp.path(), 1);
  auto asked = request_record<records::anims::Cutscene>(f.queue, loads, "cutscenes/LOCK");
  ASSERT_TRUE(asked);
  EXPECT_FALSE(f.queue.is_answered(*asked));
  EXPECT_FALSE(request_record<records::anims::Cutscene>(f.queue, loads, "../LOCK"));  // refused: no ticket
  EXPECT_EQ(f.queue.requested, 1u);
  loads.settle();
  update_from(f.queue, loads, f.textures, Mode::GameReads);
  ASSERT_TRUE(f.queue.is_answered(*asked));
  // Being answered says only that the load has ended. The record stays in the loader until it is
  // taken by type and load id.
  auto taken = loads.take<records::anims::Cutscene>(asked->load);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->origin, scene.origin);
}

TEST(queue, a_let_go_request_lets_its_load_go_when_answered) {
  Fixture f;
  Loads loads(f.temp.path(), 1);
  request_let_go<engine::assets::Picture>(f.queue, loads, "pictures3d/blood_0");
  // The id is read before the update, because answering removes the entry.
  const LoadId load = f.queue.entries.front().load;
  loads.settle();
  EXPECT_TRUE(loads.holds<engine::assets::Picture>(load));
  update_from(f.queue, loads, f.textures, Mode::AtOnce);
  EXPECT_TRUE(f.queue.empty());
  EXPECT_FALSE(loads.holds<engine::assets::Picture>(load));
  EXPECT_TRUE(f.textures.pictures.empty());
}

TEST(queue, reset_forgets_the_requests_and_the_tickets_go_on) {
  Fixture f;
  Loads loads(f.temp.path(), 1);
  f.queue.request_picture(loads, "pictures/P0");
  f.queue.request_picture(loads, "pictures/P1");
  f.queue.reset(loads);
  EXPECT_TRUE(f.queue.empty());
  EXPECT_TRUE(f.queue.entries.empty());
  // Two tickets were handed out before the reset, so the next is 2. Old tickets can't be mistaken
  // for new ones.
  EXPECT_EQ(f.queue.request_picture(loads, "pictures/P2"), 2u);
  loads.settle();
  update_from(f.queue, loads, f.textures, Mode::AtOnce);
  EXPECT_EQ(f.queue.answered_pictures.size(), 1u);  // the let-go loads bring nothing
  EXPECT_EQ(f.textures.pictures.size(), 1u);
}

TEST(queue, requests_of_a_loader_that_is_gone_are_dropped_in_their_turn) {
  Fixture f;
  Queue q;
  {
    // This loader ends with the block, leaving the queue with two entries whose loads can never
    // come in.
    Loads old(f.temp.path(), 1);
    q.request_picture(old, "pictures/P0");
    q.request_picture(old, "pictures/P1");
  }
  Loads loads(f.temp.path(), 1);
  q.hold = 1;  // dropping comes before the hold
  update_from(q, loads, f.textures, Mode::AtOnce);
  EXPECT_TRUE(q.empty());
  EXPECT_TRUE(q.answered_pictures.empty());
}

TEST(queue, tickets_wrap_with_the_counters) {
  Queue q;
  q.requested = 2;
  // Open is requested minus answered in unsigned arithmetic: 2 - 0xFFFFFFFE wraps to 4.
  q.answered = 0xFFFFFFFEu;  // four open: ...FE, ...FF, 0, 1
  EXPECT_EQ(q.open(), 4u);
  const struct {
    std::uint32_t ticket;
    // Only the four open tickets are unanswered. Ticket 2, not yet handed out, counts as answered
    // too, so asking makes sense only for tickets the queue has given.
    bool answered;
  } cases[] = {{0xFFFFFFFDu, true}, {0xFFFFFFFEu, false}, {0xFFFFFFFFu, false}, {0, false}, {1, false}, {2, true}};
  for (const auto& c : cases) EXPECT_EQ(q.is_answered(c.ticket), c.answered) << c.ticket;
  q.start_step();
  EXPECT_EQ(q.at_step_start, 2u);
}

}  // namespace
}  // namespace game::files::queue
