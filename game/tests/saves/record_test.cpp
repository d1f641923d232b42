/*
 * Tests the save record from its single fields up to whole files of bytes. Story flags are read,
 * set and cleared through static functions on a plain byte list, and a listener placed around a
 * body of code can answer for the flags that are clear. The play clock is stepped over its lap
 * limits. The last tests feed damaged or hand-made files to from_bytes, which must answer with an
 * error text. Some expected messages spell out the limits in numbers, so changing a limit means
 * changing them as well.
 */
#include "game/src/saves/record.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "engine/core/src/log.hpp"
#include <zstd.h>
#include "testing/src/fill.hpp"

namespace game::saves::record {
namespace {

TEST(record, a_save_round_trips_through_a_record_file) {
  EXPECT_EQ(::testing::fill::record_fault<Save>(), "");
  Save save = ::testing::fill::filled<Save>();
  // from_bytes refuses more than 3 laps, so the filled-in value is replaced by one in range.
  save.play_time_laps = 2;
  save.story_flags = {1, 0, 1};
  auto bytes = save.to_bytes();
  ASSERT_TRUE(bytes) << bytes.error();
  auto back = Save::from_bytes(*bytes);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, save);
}

// Untouched is all bits set, not zero, and an empty slot holds EMPTY_ITEM; code that builds a save
// relies on these defaults.
TEST(record, a_new_save_has_empty_item_slots_and_untouched_enemy_states) {
  Save save;
  for (const ItemSlot& slot : save.items) EXPECT_EQ(slot.item, EMPTY_ITEM);
  for (std::uint32_t state : save.enemy_states) EXPECT_EQ(state, 0xFFFFFFFFu);
  Save other = save;
  EXPECT_EQ(other, save);
  other.set_story_flag(3);
  EXPECT_NE(other, save);  // equality sees the flags
}

TEST(record, save_points_have_their_place_names) {
  const struct {
    std::int8_t location;
    std::optional<std::string_view> want;
  } cases[] = {{0, "Anywhere"}, {11, "Room 302"}, {23, "Child's room"}, {24, "Renfold"}, {25, std::nullopt},
               {-56, std::nullopt}};
  // The byte is taken as unsigned: -56 becomes 200, which is past the last name, 24, and gives
  // none.
  for (const auto& c : cases) EXPECT_EQ(location_name(static_cast<std::uint8_t>(c.location)), c.want) << int(c.location);
}

// A flag is set when the low bit of its byte is 1, so 3 reads as set and 2 as clear. A number past
// the end of the list but still in range reads as clear and logs nothing.
TEST(record, story_flags_read_and_set_by_the_byte_rule) {
  engine::log::Capture log;
  std::vector<std::uint8_t> flags = {0, 1, 2, 3};
  const struct {
    std::int32_t n;
    bool want;
  } reads[] = {{0, false}, {1, true}, {2, false}, {3, true}, {4, false}, {1000, false}};
  for (const auto& r : reads) EXPECT_EQ(Save::story_flag(flags, r.n), r.want) << r.n;
  EXPECT_TRUE(log.lines().empty());

  // Setting flag 6 grows the list from four entries to seven, with zeros between.
  Save::set_story_flag(flags, 6);
  EXPECT_EQ(flags, (std::vector<std::uint8_t>{0, 1, 2, 3, 0, 0, 1}));
  // Setting writes the whole byte as 1, so the old 2 does not become 3.
  Save::set_story_flag(flags, 2);
  EXPECT_EQ(flags[2], 1);
  Save::clear_story_flag(flags, 1);
  Save::clear_story_flag(flags, 50);  // past the end: nothing
  EXPECT_EQ(flags, (std::vector<std::uint8_t>{0, 0, 1, 3, 0, 0, 1}));
}

// Valid numbers run from 0 to STORY_FLAGS - 1. Outside them a read gives false, and set and clear
// change nothing; above all, a huge number must not grow the list.
TEST(record, a_flag_number_out_of_range_is_said_and_left_alone) {
  engine::log::Capture log;
  std::vector<std::uint8_t> flags = {1};
  for (std::int32_t n : {-1, STORY_FLAGS, 2000000000}) {
    EXPECT_FALSE(Save::story_flag(flags, n));
    Save::set_story_flag(flags, n);
    Save::clear_story_flag(flags, n);
  }
  EXPECT_EQ(flags, std::vector<std::uint8_t>{1});
  // Three numbers with a read, a set and a clear each make nine lines, in the order of the calls.
  ASSERT_EQ(log.lines().size(), 9u);
  EXPECT_EQ(log.lines()[0], "[save] story flag -1 does not exist; left alone");
  EXPECT_EQ(log.lines()[8], "[save] story flag 2000000000 does not exist; left alone");
  // The highest flag a number can name grows the list to its size, no more.
  Save::set_story_flag(flags, STORY_FLAGS - 1);
  EXPECT_EQ(flags.size(), static_cast<std::size_t>(STORY_FLAGS));
}

// While listing_answers runs its body, a clear flag is passed to the listener and its answer
// becomes the result. The other thread reads the same clear flag 5 without asking, which is why 5
// appears only once in asked.
TEST(record, a_listener_answers_clear_flags_on_its_own_thread_only) {
  std::vector<std::uint8_t> flags = {0, 1};
  std::vector<std::int32_t> asked;
  Listener listener = [&](std::int32_t n) {
    asked.push_back(n);
    return n == 5;
  };
  // Starts as true so that the false checked below can only come from the thread's own read.
  bool other_thread = true;
  bool outcome = listing_answers(listener, [&] {
    std::thread t([&] { other_thread = Save::story_flag(flags, 5); });
    t.join();
    EXPECT_TRUE(Save::story_flag(flags, 1));  // set: no question
    EXPECT_FALSE(Save::story_flag(flags, 0));
    return Save::story_flag(flags, 5);
  });
  EXPECT_TRUE(outcome);
  EXPECT_FALSE(other_thread);
  EXPECT_EQ(asked, (std::vector<std::int32_t>{0, 5}));
  EXPECT_FALSE(Save::story_flag(flags, 5));  // the listener is gone
  EXPECT_EQ(LISTINGS.load(), 0);
}

// Listeners nest: the inner one replaces the outer for its own body. When that body throws, the
// exception passes through, the outer listener answers again and LISTINGS falls back from 2 to 1.
TEST(record, a_failing_body_puts_the_previous_listener_back) {
  Listener outer = [](std::int32_t) { return true; };
  Listener inner = [](std::int32_t) { return false; };
  std::vector<std::uint8_t> flags;
  listing_answers(outer, [&] {
    // The return type is written out because a body that only throws would otherwise be deduced as
    // void.
    EXPECT_THROW(listing_answers(inner, [&]() -> bool { throw std::runtime_error("body"); }), std::runtime_error);
    EXPECT_TRUE(Save::story_flag(flags, 7));
    EXPECT_EQ(LISTINGS.load(), 1);
    return 0;
  });
  EXPECT_EQ(LISTINGS.load(), 0);
}

// The step is added first, and a sum of LAP or more loses one LAP and adds a lap. From LAP - 1
// with a step of 100 the sum is LAP + 99, so 99 is kept. On lap 3, the last, there is nothing to
// carry into: the time stays between 1 and LAST_LAP_LIMIT.
TEST(record, the_play_clock_at_its_edges) {
  const struct {
    std::uint32_t time;
    std::uint8_t laps;
    std::uint32_t step;
    std::uint32_t want_time;
    std::uint8_t want_laps;
  } cases[] = {
      {0, 0, 68, 68, 0},
      {LAP - 69, 0, 68, LAP - 1, 0},
      {LAP - 68, 0, 68, 0, 1},                    // a lap: the time goes on from the sum less a lap
      {LAP - 1, 1, 100, 99, 2},
      {LAP - 1, 2, 1, 1, 3},                      // the third lap begins at 0, which becomes 1
      {LAP - 1, 2, 101, 100, 3},
      {LAST_LAP_LIMIT - 10, 3, 68, LAST_LAP_LIMIT, 3},  // held at most the limit
      {LAST_LAP_LIMIT, 3, 0, LAST_LAP_LIMIT, 3},
      {LAP - 10, 3, 68, LAST_LAP_LIMIT, 3},       // past a lap with no lap left
      {0, 3, 0, 1, 3},
      {5, 3, 0, 5, 3},
      {0xFFFFFFF0u, 0, 0x20, 0x10, 0},            // the sum wraps at 32 bits, as on the console
  };
  for (const auto& c : cases) {
    Save save;
    save.play_time = c.time;
    save.play_time_laps = c.laps;
    save.add_play_time(c.step);
    EXPECT_EQ(save.play_time, c.want_time) << c.time << " " << int(c.laps) << " " << c.step;
    EXPECT_EQ(save.play_time_laps, c.want_laps) << c.time << " " << int(c.laps) << " " << c.step;
  }
}

// Writes two of a save's fields under the same names, so that from_bytes can be given values a
// Save would not produce. The laps are 32 bits wide here so that 300 can be stored at all.
struct Flags {
  std::vector<std::uint8_t> story_flags;
  std::uint32_t play_time_laps = 0;
  void visit(engine::named::Visitor& v) {
    engine::named::field(v, "story_flags", story_flags);
    engine::named::field(v, "play_time_laps", play_time_laps);
  }
};

// The damage is caught at different depths: the file's opening bytes, its check, the width of a
// field, and then the game's own limits. Laps of 4 fit the field and fail only the limit, while
// 300 already fails the width.
TEST(record, damaged_save_bytes_say_what_is_wrong) {
  Save save;
  save.set_story_flag(10);
  auto good = save.to_bytes();
  ASSERT_TRUE(good) << good.error();
  std::vector<std::uint8_t> cut(good->begin(), good->begin() + static_cast<std::ptrdiff_t>(good->size() / 2));

  Flags many{std::vector<std::uint8_t>(STORY_FLAGS + 1, 0), 0};
  Flags laps{{}, 4};
  Flags wide{{}, 300};
  auto bytes = [](Flags f) { return *engine::named::encode(f); };
  const struct {
    std::vector<std::uint8_t> bytes;
    std::string want;
  } cases[] = {
      {{'N', 'O'}, "not a record file"},
      {cut, "a damaged record: its bytes do not match its check"},
      {bytes(many), "a damaged save: its story_flags hold 32769 flags, more than the 32768 the game has"},
      {bytes(laps), "a damaged save: its play_time_laps is 4, more than 3"},
      {bytes(wide), "a damaged record: the field 'play_time_laps' holds 300, which does not fit u8"},
  };
  for (const auto& c : cases) {
    auto back = Save::from_bytes(c.bytes);
    ASSERT_FALSE(back) << c.want;
    EXPECT_EQ(back.error(), c.want);
  }
}

// Tries each length short of the whole save and a change to each single byte. A cut must be
// refused, whereas a changed byte may still read, but if it is refused the error must say
// something.
TEST(record, every_cut_and_every_flipped_byte_of_a_save_is_refused_or_read_never_a_crash) {
  Save save = ::testing::fill::filled<Save>();
  save.play_time_laps = 1;
  auto bytes = save.to_bytes();
  ASSERT_TRUE(bytes) << bytes.error();
  std::size_t refused = 0;
  for (std::size_t n = 0; n < bytes->size(); ++n) {
    std::span<const std::uint8_t> cut(bytes->data(), n);
    refused += Save::from_bytes(cut) ? 0 : 1;
    std::vector<std::uint8_t> flipped = *bytes;
    // Any value but 0 here changes the byte for certain.
    flipped[n] ^= 0x5A;
    auto back = Save::from_bytes(flipped);
    if (!back) {
      EXPECT_FALSE(back.error().empty());
    }
  }
  EXPECT_EQ(refused, bytes->size());  // no cut of a save reads
}

// A record file around a hand-made body (the record format's own layout).
std::vector<std::uint8_t> record_file(std::vector<std::uint8_t> body) {
  std::vector<std::uint8_t> file = {'N', 'A', 'M', 'E', 'D', 'R', 'E', 'C', 1, 0, 0, 0};
  // The buffer starts at the largest size the compressed body could need and is then cut to what
  // was really written.
  std::vector<std::uint8_t> frame(ZSTD_compressBound(body.size()));
  frame.resize(ZSTD_compress(frame.data(), frame.size(), body.data(), body.size(), 3));
  file.insert(file.end(), frame.begin(), frame.end());
  return file;
}

// A root struct holding one field: tag, a new name, then the payload.
std::vector<std::uint8_t> one_field(std::uint8_t tag, std::string_view name, std::vector<std::uint8_t> payload) {
  // The name's length is written as one byte, which is enough for the short names used here.
  std::vector<std::uint8_t> body = {16, 0, 0, tag, 0, static_cast<std::uint8_t>(name.size())};
  body.insert(body.end(), name.begin(), name.end());
  body.insert(body.end(), payload.begin(), payload.end());
  body.push_back(0);  // the root's end
  return body;
}

// Counts are stored seven bits at a time, lowest first, with the high bit meaning that more
// follows: C0 84 3D is 64 + 4 * 128 + 61 * 16384 = 1,000,000. Each body is packed in a sound file,
// so the refusal comes from the count or the type and not from the file's check.
TEST(record, counts_larger_than_their_data_are_refused_before_anything_is_made) {
  const struct {
    std::vector<std::uint8_t> body;
    std::string want;
  } cases[] = {
      // story_flags: bytes claiming 1,000,000 with three there.
      {one_field(12, "story_flags", {0xC0, 0x84, 0x3D, 1, 0, 1}), "a damaged record: it ends inside a field"},
      // items: a list of 100,000 slots in a few bytes.
      {one_field(17, "items", {0xA0, 0x8D, 0x06, 16, 0}), "a damaged record: a list of 100000 elements in 3 bytes"},
      // enemy_states: numbers (u32) claiming 2^32 - 1 of them.
      {one_field(18, "enemy_states", {7, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 1, 2, 3, 4}),
       "a damaged record: it ends inside a field"},
      // map stored as a text.
      {one_field(11, "map", {2, 'h', 'i'}), "a damaged record: the field 'map' is stored as text where i32 was asked"},
  };
  // The 3 bytes in the list message are the two after the count and the closing zero that
  // one_field adds.
  for (const auto& c : cases) {
    auto back = Save::from_bytes(record_file(c.body));
    ASSERT_FALSE(back) << c.want;
    EXPECT_EQ(back.error(), c.want);
  }
  // A body that claims more than a save may hold is refused before it is unpacked.
  std::vector<std::uint8_t> big(BODY_CAP + 1, 0);
  // The zeros pack into a small file, so it is the size declared in the compressed frame that
  // gives the body away, one byte over the limit.
  auto huge = Save::from_bytes(record_file(big));
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error(), "a damaged save: its body claims 16777217 bytes, more than the 16777216 a save may hold");
  // The same layout with honest counts reads.
  auto fine = Save::from_bytes(record_file(one_field(12, "story_flags", {3, 1, 0, 1})));
  ASSERT_TRUE(fine) << fine.error();
  EXPECT_EQ(fine->story_flags, (std::vector<std::uint8_t>{1, 0, 1}));
}

}  // namespace
}  // namespace game::saves::record
