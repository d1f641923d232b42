// Sound requests and the task queue: control codes, song and bank loads
// through the loader, levels and effects.
#include <gtest/gtest.h>

#include "engine/core/src/loads.hpp"
#include "engine/core/src/named.hpp"
#include "game/src/sound/notes.hpp"
#include "game/src/sound/notes/pitch.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/sound/requests/tasks.hpp"
#include "game/src/sound/voice.hpp"
#include "game/tests/sound/sound_fixture.hpp"
#include "testing/src/temp_folder.hpp"

namespace game::sound::requests::tasks {
namespace {

using testing::Kind;

// Codes 213 and 40 find their files through these places in the audio table: 213 - 160 = 53 and 40
// + 54 = 94.
constexpr std::uint64_t BANK_ENTRY = 213 - 160, SONG_ENTRY = 40 + 54;

// The audio entries refer to files by index, so the order of the two push_backs matters: entry 53
// names file 0, the bank, for slot 3, and entry 94 names file 1, the song. Sizing the table to 95
// covers both.
std::shared_ptr<data::GameData> task_data() {
  auto d = testing::sound_data();
  d->files.push_back({.folder = "SND", .name = "ABC", .extension = "VAB", .kind = "file"});
  d->files.push_back({.folder = "SND", .name = "TUNE", .extension = "KDT", .kind = "file"});
  d->sounds.audio.resize(SONG_ENTRY + 1);
  d->sounds.audio[BANK_ENTRY] = {0, 3};
  d->sounds.audio[SONG_ENTRY] = {1, 0};
  // Sound 1280 + n: entry 1 is sound 1281.
  d->sounds.sound_effects.resize(4, data::SoundEffect{.tone = 0, .bank = 3, .program = 0, .note = 60});
  return d;
}

// Unlike Rig, this leaves first_use_done alone, so a test's first request also does the first-use
// set-up. Member order matters: loads needs the folder's path, and world keeps pointers to loads
// and mixer, which are declared before it and so outlive it.
struct Tasks {
  ::testing::temp_folder::Folder folder{"qm-sound-tasks"};
  engine::loads::Loads loads{folder.path()};
  engine::mixer::Mixer mixer;
  world::World world{task_data()};

  Tasks() {
    world.sound.links = {&loads, &mixer};
    world.sound.voices.log.emplace();
  }
  std::vector<std::uint8_t>& queue() { return world.sound.requests.queue; }
  // Loads settle before the tasks run, so a task waiting for a file can go on in the same frame.
  // Tests that wait for no file call run_tasks directly.
  void frame() {
    loads.settle();
    run_tasks(world);
  }
};

// The fade is task 8. The second, equal request must leave the queue as it was, with no code
// doubled or moved.
TEST(Queue, ASongCodeQueuesTheFadeItsBankAndItsSongOnce) {
  Tasks t;
  request(t.world, 40);
  EXPECT_EQ(t.queue(), (std::vector<std::uint8_t>{8, 213, 40}));
  request(t.world, 40);
  EXPECT_EQ(t.queue(), (std::vector<std::uint8_t>{8, 213, 40}));
  EXPECT_TRUE(t.world.sound.busy_now());
}

// Task 2 is the stop. With 6 as the head, the stop queued first is moved when the bank code queues
// it again: 6 2 8 becomes 6 8 2, then 213 and 40 follow.
TEST(Queue, WithAVoiceLineInEffectTheStopMovesBehindTheFade) {
  Tasks t;
  request(t.world, 0);  // the first use
  t.world.sound.requests.line_in_effect = 5;
  t.queue() = {6};  // a task under way stays the head
  request(t.world, 40);
  EXPECT_EQ(t.queue(), (std::vector<std::uint8_t>{6, 8, 2, 213, 40}));
  // On an empty queue the first stop becomes the head, which queueing never
  // removes: the bank code's stop comes again behind the fade.
  t.queue().clear();
  // Cleared along with the queue, so that the same song code is queued in full a second time.
  t.world.sound.requests.codes[0] = 0;
  request(t.world, 40);
  EXPECT_EQ(t.queue(), (std::vector<std::uint8_t>{2, 8, 2, 213, 40}));
}

// Of the two 3s only the one at index 2 is taken out and put at the end; the one at index 0 is the
// task under way.
TEST(Queue, QueueingMovesAQueuedKindToTheEndAndKeepsTheHead) {
  Tasks t;
  t.queue() = {3, 4, 3, 5};
  queue_task(t.world, 3);
  EXPECT_EQ(t.queue(), (std::vector<std::uint8_t>{3, 4, 5, 3}));
  EXPECT_EQ(t.world.sound.requests.head_kind, 3);
}

// The start is task 1. Its copy at index 2 goes and the head stays, even though it is the same
// kind, because a running task is not cancelled by queueing.
TEST(Queue, AStopCancelsAQueuedStartAndItsMark) {
  Tasks t;
  t.queue() = {1, 7, 1};
  t.world.sound.requests.line_requested = true;
  queue_task(t.world, 2);
  EXPECT_EQ(t.queue(), (std::vector<std::uint8_t>{1, 7, 2}));
  EXPECT_FALSE(t.world.sound.requests.line_requested);
}

// 800 is already current and 801 already pending, so neither needs work; 802 is neither and queues
// task 7.
TEST(Requests, TheSongsInPlaceQueueNothing) {
  Tasks t;
  request(t.world, 0);
  t.world.sound.requests.current_song = 800;
  t.world.sound.requests.pending_song = 801;
  request(t.world, 800);
  request(t.world, 801);
  EXPECT_TRUE(t.queue().empty());
  request(t.world, 802);
  EXPECT_EQ(t.queue(), (std::vector<std::uint8_t>{7}));
}

// The first-use set-up sends stereo, then the request itself sends mono. The order counts, since
// the later command decides what the mixer is left with.
TEST(Requests, TheFirstRequestSetsStereoBeforeAnythingElse) {
  Tasks t;
  request(t.world, 1);  // mono
  const auto commands = t.mixer.end_step().commands;
  ASSERT_FALSE(commands.empty());
  ASSERT_TRUE(std::holds_alternative<engine::mixer::SetMono>(commands.front().command));
  EXPECT_FALSE(std::get<engine::mixer::SetMono>(commands.front().command).mono);
  ASSERT_TRUE(std::holds_alternative<engine::mixer::SetMono>(commands.back().command));
  EXPECT_TRUE(std::get<engine::mixer::SetMono>(commands.back().command).mono);
}

// A key-off number is the sound's number plus 512: 1793 - 512 = 1281. 1792 would mean 1280, and is
// ignored.
TEST(Requests, KeyOffRangeAndTheIgnoredNumber) {
  Tasks t;
  t.world.sound.voices.open_bank(3, testing::bank({testing::tone()}));
  sfx::play(t.world, 1281);
  ASSERT_EQ(t.world.sound.voices.voices.size(), 1u);
  // Drops the key-on's own commands, so the log holds only what the requests add.
  t.world.sound.voices.log->clear();
  request(t.world, 1792);
  EXPECT_TRUE(t.world.sound.voices.log->empty());
  request(t.world, 1793);  // keys off sound 1281
  ASSERT_EQ(t.world.sound.voices.log->size(), 1u);
  EXPECT_EQ(t.world.sound.voices.log->front().kind, Kind::Release);
}

TEST(Tasks, ABankAlreadyInItsSlotEndsAtOnce) {
  Tasks t;
  request(t.world, 0);
  t.world.sound.requests.codes[3] = 213;
  request(t.world, 213);
  run_tasks(t.world);
  EXPECT_TRUE(t.queue().empty());
  EXPECT_FALSE(t.world.sound.requests.task_pending);
  // Ids count from 1, and the first request may have used one for the voice line table; beyond
  // that, no load was begun for the bank.
  EXPECT_EQ(t.loads.next_id(), 1u + (t.world.sound.requests.lines_load ? 1u : 0u));
}

// The music level falls from 40 to 0 at 4 a frame. The bound of 100 keeps a fade that never ends
// from hanging the test.
TEST(Tasks, AFadeOutFromFortyTakesTenFrames) {
  Tasks t;
  request(t.world, 18);
  int frames = 0;
  while (!t.queue().empty() && frames < 100) {
    run_tasks(t.world);
    ++frames;
  }
  EXPECT_EQ(frames, 10);
  EXPECT_EQ(t.world.sound.requests.music_level, 0);
}

// 127 - 8 = 119 on the way down, then 119 + 4 = 123 and 127 on the way back.
TEST(Tasks, HoldFadesTheMasterLevelByEightAndBackByFour) {
  Tasks t;
  request(t.world, 3);
  run_tasks(t.world);
  EXPECT_EQ(t.world.sound.requests.hold_level, 119);
  request(t.world, 4);
  run_tasks(t.world);
  EXPECT_EQ(t.world.sound.requests.hold_level, 123);
  run_tasks(t.world);
  EXPECT_EQ(t.world.sound.requests.hold_level, 127);
}

TEST(Tasks, ASongCodeLoadsItsBankAndSongAndASongNumberStartsIt) {
  Tasks t;
  auto tone = testing::tone();
  requests::tasks::BankFile bank;
  bank.volume = 127;
  bank.pan = 64;
  bank.programs.push_back({.volume = 127, .pan = 64, .tones = {tone}});
  bank.samples.push_back({.pcm = {0, 16, 0, 32}, .rate = 44100, .looped = true, .loop_start = 0});
  // The record's name joins the file's folder and name, while the song's below uses the name
  // alone. Both must be on disk before the request that loads them.
  ASSERT_TRUE(engine::named::write_record(t.folder.path(), "banks/SND-ABC", bank));
  requests::tasks::SongFile song;
  song.time_base = 96;
  // One note, key 60 at velocity 127, at once; the end event comes 127 song ticks later, so a
  // single voice start is expected.
  song.tracks.push_back({{0, 60, 127, 0x7F, 0x80 | 127, 0}});
  ASSERT_TRUE(engine::named::write_record(t.folder.path(), "songs/TUNE", song));

  request(t.world, 40);
  for (int i = 0; i < 40 && !t.queue().empty(); ++i) t.frame();
  ASSERT_TRUE(t.queue().empty());
  ASSERT_NE(t.world.sound.voices.bank(3), nullptr);
  EXPECT_EQ(t.world.sound.voices.bank(3)->sounds.size(), 1u);
  ASSERT_EQ(t.world.song_player.songs.states.size(), 1u);
  EXPECT_EQ(t.world.song_player.songs.states[0].state, 2);
  EXPECT_FALSE(t.world.sound.busy_now());

  request(t.world, 768);
  t.frame();
  EXPECT_EQ(t.world.sound.requests.current_song, 768);
  EXPECT_TRUE(t.world.song_player.playing());
  // The mixer is passed here, where Rig passes null, so the note arrives as a StartVoice command
  // that can be counted.
  notes::run_ticks(t.world, &t.mixer);
  const auto ons = [&] {
    int n = 0;
    for (const auto& c : t.mixer.end_step().commands) n += std::holds_alternative<engine::mixer::StartVoice>(c.command);
    return n;
  }();
  EXPECT_EQ(ons, 1);
}

// A positive balance lowers the left side only and a negative one the right: 64 halves 96 to 48.
// Without stereo the balance has no effect.
TEST(Effects, LevelsOfPlayAndBalance) {
  struct Case {
    std::int32_t balance;
    bool stereo;
    std::int32_t left, right;
  };
  // Base 127, attenuation 64: 127 - trunc(127 x 64 / 255) = 96.
  for (const Case c : {Case{0, true, 96, 96}, Case{64, true, 48, 96}, Case{-64, true, 96, 48}, Case{64, false, 96, 96}}) {
    Tasks t;
    t.world.sound.voices.open_bank(3, testing::bank({testing::tone()}));
    // The first request turns stereo on, so it has to come before the case's own setting or it
    // would overwrite it.
    request(t.world, 0);
    t.world.sound.requests.stereo = c.stereo;
    t.world.sound.requests.log.emplace();
    sfx::play_sound(t.world, 1281, c.balance, 64);
    ASSERT_EQ(t.world.sound.requests.log->size(), 1u);
    EXPECT_EQ(t.world.sound.requests.log->front().left, c.left) << c.balance;
    EXPECT_EQ(t.world.sound.requests.log->front().right, c.right) << c.balance;
  }
}

// Key and fine join into one number at 128 fine steps a key, so offset 26 is looked up as 61 x 128
// + 3 = 7811.
TEST(Effects, PlayWithPitchKeyAndFineTable) {
  struct Case {
    std::int32_t offset;
    std::uint8_t key, fine;
  };
  const auto table = testing::pitch_table();
  for (const Case c : {Case{0, 60, 127}, Case{-1, 60, 122}, Case{26, 61, 3}, Case{-26, 59, 124}}) {
    Tasks t;
    t.world.sound.voices.open_bank(3, testing::bank({testing::tone()}));
    const auto v = sfx::play_with_pitch(t.world, 1281, 0, 0, c.offset);
    // A negative result is no voice; the test must stop here, before the cast turns it into a huge
    // index.
    ASSERT_GE(v, 0);
    const auto& voice = t.world.sound.voices.voices[static_cast<std::size_t>(v)];
    EXPECT_EQ(voice.key, c.key) << c.offset;
    // The tone's centre is 60 and its own fine 0: the pitch is key and fine from the centre.
    const auto expected = notes::pitch::from(table, static_cast<std::uint16_t>(c.key * 128 + c.fine), 0, 60);
    EXPECT_EQ(voice.last_pitch, expected) << c.offset;
  }
}

// The second voice is made by hand and marked as a song's, so only voices[0] belongs to an effect.
TEST(Effects, CutAllLeavesSongVoicesAndTheKeptSound) {
  Tasks t;
  t.world.sound.voices.open_bank(3, testing::bank({testing::tone()}));
  request(t.world, 0);
  sfx::play(t.world, 1281);
  auto& voices = t.world.sound.voices.voices;
  voices.emplace_back();
  voices.back().song_voice = true;
  voices.back().sounding = 1;
  sfx::cut_all(t.world);
  EXPECT_EQ(voices[0].sounding, 0);
  EXPECT_EQ(voices[1].sounding, 1);
  sfx::play(t.world, 1281);
  // All the fixture's effects share their settings, so keeping 1282 also spares the voice started
  // as 1281: the match is not by sound number.
  t.world.sound.requests.kept_sound = 1282;  // same bank, program and key
  sfx::cut_all(t.world);
  EXPECT_EQ(voices[0].sounding, 1);
}

}  // namespace
}  // namespace game::sound::requests::tasks

namespace game::sound::requests::tasks {
namespace {

TEST(VoiceLines, ALineDucksTheMusicPlaysItsStreamAndEndsAfterItsLength) {
  Tasks t;
  records::streams::VoiceLines table;
  table.lines.resize(60);
  table.lines[53] = {"XA-VOICE-1-0", 100, 10};
  table.lines[7] = {"XA-VOICE-1-0", 0, 10};
  ASSERT_TRUE(engine::named::write_record(t.folder.path(), "streams/voice_lines", table));
  records::streams::StreamRecord stream{.rate = 37800, .stereo = false, .pcm = std::vector<std::uint8_t>(4000, 1)};
  ASSERT_TRUE(engine::named::write_record(t.folder.path(), "streams/XA-VOICE-1-0", stream));
  request(t.world, 0);  // asks for the table
  t.frame();
  ASSERT_TRUE(t.world.sound.requests.lines);
  t.world.sound.effects = 64;
  request(t.world, 4096 + 53);
  EXPECT_TRUE(t.world.sound.busy_now());
  for (int i = 0; i < 10 && t.world.sound.requests.line_requested; ++i) t.frame();
  auto& r = t.world.sound.requests;
  EXPECT_EQ(r.line_in_effect, 53);
  EXPECT_EQ(r.music_target, 24);  // ducked
  // 84 x 64 = 5376, and shifted right by 7 that is 42: the effects level scales the line's own
  // level.
  EXPECT_EQ(r.line_level, 84 * 64 >> 7);
  ASSERT_TRUE(r.stream_playing);
  bool started = false;
  for (const auto& c : t.mixer.end_step().commands)
    if (const auto* s = std::get_if<engine::mixer::StartStream>(&c.command)) started = s->start == 100;
  EXPECT_TRUE(started);
  // The music level follows the target down, one a frame.
  const auto level = r.music_level;
  t.frame();
  EXPECT_EQ(r.music_level, level - 1);
  // Length 10 + 32 display ticks, then the stop fades it out and the music comes back.
  r.display_ticks = 50;
  t.frame();
  // The 50 ticks of the frame before exceed the line's 10 + 32 = 42, so its end is due; from here
  // no more time passes and the frames only carry out the stop.
  r.display_ticks = 0;
  for (int i = 0; i < 10 && r.line_in_effect != 0; ++i) t.frame();
  EXPECT_EQ(r.line_in_effect, 0);
  EXPECT_EQ(r.music_target, 40);
  EXPECT_FALSE(r.stream_playing);
}

}  // namespace
}  // namespace game::sound::requests::tasks
