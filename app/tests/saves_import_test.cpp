/*
 * Runs the save import on files built byte by byte in a temporary folder, then checks both the
 * report it returns and what lies on disk afterwards. The builders at the top make card images,
 * single saves, Version 1 saves and settings files, and the test layout decodes those same bytes,
 * so an offset changed in one must be changed in the other. A save is told apart by its map number
 * alone, which is read back after the import to see where each save went. Where two saves claim
 * one number, file dates decide which keeps it, so the tests set dates after writing and before
 * importing.
 */
#include "app/src/saves_import.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/core/src/files.hpp"
#include "engine/core/src/save_files.hpp"
#include "engine/core/src/settings.hpp"
#include "app/tests/child.hpp"
#include "testing/src/temp_folder.hpp"

namespace quellmoor_vantorel::saves_import {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing::temp_folder::Folder;

// Stores v with its lowest byte first on any host: 0x51 becomes 51 00 00 00. The caller must leave
// four bytes from `at` inside b, since the indexing is unchecked.
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// The inverse of put32. The top byte is made unsigned before its shift, because a byte promotes to
// int and 0x80 or more shifted by 24 would not fit one. A number of -1 is stored as FF FF FF FF,
// comes back as 0xFFFFFFFF, and the layout's cast turns it into -1 again.
std::uint32_t get32(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Saves made here differ only in their map, so two calls with the same map stand for one and the
// same save. The test that finds a save in two files depends on this.
Save save_of(std::int32_t map) {
  Save save;
  save.map = map;
  save.health = 409600;
  return save;
}

// The tests' console layout: a card save's first block holds "SC", then the
// save's number at 8 and its map at 12; byte 63 set means an options block
// follows at 64. A Version 1 save keeps its number at 0 and its map at block 0.
Layout test_layout() {
  Layout layout;
  // Save names in these tests are this prefix and two digits, such as QMTEST-00; a name without it
  // is reported as another game's.
  layout.prefix = "QMTEST-";
  layout.blocks = [](std::span<const std::uint8_t> data, convert::card_saves::Collector& into) {
    // The reads below go as far as byte 111 (the 48 option bytes from 64), so shorter data has to
    // leave here, as a reported problem rather than a read past the end.
    if (data.size() < 128) {
      into.problems.push_back("too short");
      return;
    }
    // The number is passed on signed and unfiltered, so that 0 and -1 reach the import and its own
    // refusal of them can be tested.
    into.saves.push_back({static_cast<std::int32_t>(get32(data, 8)), save_of(static_cast<std::int32_t>(get32(data, 12)))});
    if (data[63] == 1) {
      convert::card_saves::OptionsBlock options{};
      // Byte 64 of the save becomes byte 0 of the options block, which is where extras_at looks
      // for the extras.
      std::copy_n(data.begin() + 64, 48, options.begin());
      into.options = options;
    }
  };
  // Offsets here count from the start of each span, not of the file: v1_save() puts the number at
  // file byte 20 and the map at 32, and both are read at 0.
  layout.v1_block = [](std::span<const std::uint8_t> kept, std::span<const std::uint8_t> block)
      -> engine::Result<std::pair<std::int32_t, Save>> {
    return std::pair<std::int32_t, Save>(static_cast<std::int32_t>(get32(kept, 0)),
                                         save_of(static_cast<std::int32_t>(get32(block, 0))));
  };
  // Must agree with the builders: save_blocks() puts the extras at 64 and v1_settings() at 16, in
  // each case the first byte of the options.
  layout.extras_at = 0;
  return layout;
}

// One save's blocks in the test layout.
Bytes save_blocks(std::int32_t number, std::int32_t map, std::optional<std::uint8_t> extras = std::nullopt) {
  // One whole block. Tests that need a longer save pad it with zeros, which the layout never looks
  // at.
  Bytes b(8192, 0);
  b[0] = 'S';
  b[1] = 'C';
  put32(b, 8, static_cast<std::uint32_t>(number));
  put32(b, 12, static_cast<std::uint32_t>(map));
  if (extras) {
    b[63] = 1;
    b[64] = *extras;
  }
  return b;
}

// A card image with one save in block 1, behind `header` bytes.
Bytes card(std::size_t header, const std::string& name, const Bytes& data) {
  // The image proper is 16 blocks of 8192 bytes. A header in front stays all zero, so the card
  // kinds built from this differ only in size and file name.
  Bytes c(header + 131072, 0);
  // Offsets from here on count from the image, not the file, so the same code serves with or
  // without a header.
  Bytes::iterator at = c.begin() + static_cast<std::ptrdiff_t>(header);
  at[0] = 'M';
  at[1] = 'C';
  // The directory entry for block 1. Entries are 128 bytes and the entry for block n sits at n *
  // 128, its data at n * 8192; the test with two saves on a card adds its second at 256 and 16384
  // by the same rule.
  Bytes frame(128, 0);
  put32(frame, 0, 0x51);
  put32(frame, 4, static_cast<std::uint32_t>(data.size()));
  // Nothing bounds the copies: the name must fit in the 118 bytes left in the frame, and the data
  // in the 15 blocks behind the first.
  std::copy(name.begin(), name.end(), frame.begin() + 10);
  std::copy(frame.begin(), frame.end(), at + 128);
  std::copy(data.begin(), data.end(), at + 8192);
  return c;
}

Bytes v1_save(std::int32_t number, std::int32_t map, std::int64_t date, std::uint16_t format = 1) {
  Bytes b(672, 0);
  std::memcpy(b.data(), "QM1-SAVE", 8);
  b[8] = static_cast<std::uint8_t>(format);
  b[9] = static_cast<std::uint8_t>(format >> 8);
  // Copied as bytes because offset 12 is not a multiple of 8, so the place need not be aligned for
  // a 64-bit write.
  std::memcpy(b.data() + 12, &date, 8);
  put32(b, 20, static_cast<std::uint32_t>(number));
  put32(b, 32, static_cast<std::uint32_t>(map));
  return b;
}

// A Version 1 settings file whose options check holds (as the rule reads:
// the XOR of bytes 16 to 143 equals byte 140, footer 0xDCDC).
Bytes v1_settings(std::uint8_t extras, bool good = true) {
  Bytes b(144, 0);
  std::memcpy(b.data(), "QM1-CONF", 8);
  b[8] = 1;
  b[16] = extras;
  // A second non-zero byte, so that the XOR depends on more than the extras.
  b[20] = 0x5A;
  b[142] = 0xDC;
  b[143] = 0xDC;
  std::uint8_t rest = 0;
  for (std::size_t i = 16; i < 144; ++i) {
    // Bytes 140 and 141 are left out because they are set from the result. The two footer bytes
    // are counted but cancel each other.
    if (i != 140 && i != 141) rest ^= b[i];
  }
  // With byte 141 equal to the XOR of the others, the whole XOR equals byte 140.
  b[141] = rest;
  // For extras 5 the others give 5 ^ 0x5A = 0x5F, so byte 141 is 0x5F; the whole range is then
  // 0x5F ^ 0x5F ^ 0x33 = 0x33, equal to this byte.
  b[140] = 0x33;
  // One flipped bit makes the whole XOR 0x32 against 0x33 here. The footer stays right, so only
  // the XOR part of the check fails.
  if (!good) b[141] ^= 1;
  return b;
}

void write(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  // The stream is a temporary, closed and flushed at the end of this statement. A date set
  // afterwards therefore stays; one set while data was still to be written would be replaced.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
}

// Sets access and modification time alike, in whole seconds. A failed assertion leaves only this
// helper, and the calling test goes on with the failure recorded.
void date(const fs::path& path, std::int64_t seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Writes save `number` of `map` into the saves folder, dated.
void own(const fs::path& saves, std::uint32_t number, std::int32_t map, std::int64_t when) {
  const fs::path path = engine::save_files::path(saves, number);
  write(path, *save_of(map).to_bytes());
  // Has to follow the write, which would otherwise stamp the file with the current time.
  date(path, when);
}

// Gives -1 for bytes that are no readable save, besides recording the failure. No test uses -1 as
// a map, so the caller's comparison fails as well.
std::int32_t map_in(const fs::path& path) {
  auto bytes = engine::files::read_whole(path, 1 << 20);
  EXPECT_TRUE(bytes);
  auto save = Save::from_bytes(*bytes);
  EXPECT_TRUE(save) << path;
  return save ? save->map : -1;
}

// The number must be plain digits that fit 32 bits: leading zeros are fine, 4294967295 is the last
// one taken, and one more gives no number instead of wrapping to 0. A sign, a letter, no digits,
// another ending or a capital S also give none.
TEST(saves_import, vantorel_numbers) {
  const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> table = {
      {"save-7.save", 7},       {"save-007.save", 7}, {"save-0.save", 0},   {"save-4294967295.save", 4294967295u},
      {"save-4294967296.save", {}}, {"save-1a.save", {}}, {"save-.save", {}}, {"save-+1.save", {}},
      {"save-1.sav", {}},       {"Save-1.save", {}}};
  for (const auto& [name, number] : table) EXPECT_EQ(vantorel_number(name), number) << name;
}

// In these rows each entry gets its own number or the one after its predecessor's, whichever is
// higher. For {3, 3, 4} the second 3 becomes 4, which pushes the old 4 to 5; in {1, 1, 1, 5} the
// gap absorbs the moves and 5 stays.
TEST(saves_import, numbering_keeps_the_first_and_moves_the_rest_up) {
  const std::vector<std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>>> table = {
      {{1, 2, 2}, {1, 2, 3}}, {{1, 1, 1, 5}, {1, 2, 3, 5}}, {{3, 3, 4}, {3, 4, 5}}, {{0, 7}, {0, 7}}};
  for (const auto& [in, out] : table) {
    std::vector<Entry> entries;
    for (const std::uint32_t n : in) entries.push_back({n, 0, {}});
    auto numbers = numbered(entries);
    ASSERT_TRUE(numbers);
    EXPECT_EQ(*numbers, out);
  }
  // The second entry would need 4294967296, which 32 bits cannot hold, so the whole numbering
  // fails instead of starting again at 0.
  auto full = numbered({{4294967295u, 0, {}}, {4294967295u, 1, {}}});
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error(), "no save number left above the highest");
}

// Three kinds of refusal in one run: bytes of no known shape, a known file of an unsupported
// format, and a file named as a save that does not parse. None of them makes the import itself
// fail; they come back as lines in the order chosen.
TEST(saves_import, nothing_readable_is_reported_and_nothing_written) {
  Folder app;
  Bytes junk(100);
  for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<std::uint8_t>(i * 37 + 11);
  write(app / "in/junk.bin", junk);
  write(app / "in/old.qmsave", v1_save(1, 1, 0, 2));
  write(app / "in/save-3.save", Bytes(40, 'x'));
  auto report = import({(app / "in/junk.bin").string(), (app / "in/old.qmsave").string(),
                        (app / "in/save-3.save").string()},
                       app / "saves", app / "settings.txt", test_layout());
  ASSERT_TRUE(report) << report.error();
  const auto lines = report_lines(*report, app / "saves");
  ASSERT_EQ(lines.size(), 5u);
  // "Read" counts files whose kind was recognised, even if they were then refused: the Version 1
  // file and save-3.save count, the junk does not.
  EXPECT_EQ(lines[0], fmt::format("2 save files read, 0 distinct saves: 0 written to {}, 0 already there",
                                  (app / "saves").string()));
  EXPECT_EQ(lines[1], fmt::format("not imported: {}: not a save the import knows (100 bytes)", (app / "in/junk.bin").string()));
  EXPECT_EQ(lines[2], fmt::format("not imported: {}: a Version 1 save file of format 2, not 1", (app / "in/old.qmsave").string()));
  // Only the start is compared, because the rest is the save parser's own wording.
  EXPECT_TRUE(lines[3].starts_with(
      fmt::format("not imported: {}: not a Vantorel save the game can load: ", (app / "in/save-3.save").string())));
  EXPECT_EQ(lines[4],
            "the extras unlocked: none read (no Version 1 settings.qmsettings, card options or Vantorel settings.txt "
            "with the saves): nothing changed");
  // With nothing to bring in, not even the folder may be created.
  EXPECT_FALSE(fs::exists(app / "saves"));
  EXPECT_FALSE(fs::exists(app / "settings.txt"));
}

// The folder's save 2 is dated 2000. A card save 2 dated 1500 is older, so it takes number 2 and
// the folder's moves to 3; dated 2500 it is the later one and becomes 3 itself. One save is
// renumbered either way, and save 1 is untouched.
TEST(saves_import, an_older_save_brought_in_moves_the_folders_save_up) {
  for (const bool older : {true, false}) {
    Folder app;
    const fs::path saves = app / "saves";
    own(saves, 1, 11, 1000);
    own(saves, 2, 12, 2000);
    const fs::path chosen = app / "cards/one.mcr";
    write(chosen, card(0, "QMTEST-00", save_blocks(2, 99)));
    date(chosen, older ? 1500 : 2500);
    auto report = import({chosen.string()}, saves, app / "settings.txt", test_layout());
    ASSERT_TRUE(report) << report.error();
    EXPECT_EQ(report->distinct, 1u);
    ASSERT_EQ(report->renumbered.size(), 1u);
    if (older) {
      // The written list holds final numbers, not those the saves had in their source.
      EXPECT_EQ(report->written, std::vector<std::uint32_t>{2});
      EXPECT_EQ(report->renumbered[0], "the Vantorel's save 2: now save 3 (a save brought in stands before it)");
      EXPECT_EQ(map_in(engine::save_files::path(saves, 2)), 99);
      EXPECT_EQ(map_in(engine::save_files::path(saves, 3)), 12);
    } else {
      EXPECT_EQ(report->written, std::vector<std::uint32_t>{3});
      EXPECT_EQ(report->renumbered[0],
                fmt::format("save 2 from {} (a card image, QMTEST-00): another save has the number: brought in as save 3",
                            chosen.string()));
      EXPECT_EQ(map_in(engine::save_files::path(saves, 2)), 12);
      EXPECT_EQ(map_in(engine::save_files::path(saves, 3)), 99);
    }
    EXPECT_EQ(map_in(engine::save_files::path(saves, 1)), 11);
    // The brought-in save carries the date it was saved.
    EXPECT_EQ(file_date(engine::save_files::path(saves, older ? 2 : 3)), older ? 1500 : 2500);
    // Staging folders carry the process id, and the import runs in this process, so these are the
    // names it would have left, inside the saves folder or beside it.
    EXPECT_FALSE(fs::exists(saves / fmt::format(".bringing-{}", ::getpid())));
    EXPECT_FALSE(fs::exists(app / fmt::format("saves.bringing-{}", ::getpid())));
  }
}

// Each case holds a save whose number and map are both its place in the list, so a wrong map at
// the end shows which container was misread. The import has to find the save's name and first
// block at a different offset in each.
TEST(saves_import, every_card_kind_and_single_save_is_read) {
  Folder app;
  const Layout layout = test_layout();
  struct Case {
    std::string name;
    Bytes bytes;
  };
  std::vector<Case> cases = {
      {"a.mcr", card(0, "QMTEST-01", save_blocks(1, 1))},
      {"b.gme", card(3904, "QMTEST-02", save_blocks(2, 2))},
      {"c.vgs", card(64, "QMTEST-03", save_blocks(3, 3))},
      {"d.vmp", card(128, "QMTEST-04", save_blocks(4, 4))},
  };
  {
    // The header is a directory entry like the one in card(), with the blocks straight behind it.
    // The length at 4 is left 0 here, so reading this kind may not depend on it.
    Bytes mcs(128, 0);
    put32(mcs, 0, 0x51);
    std::memcpy(mcs.data() + 10, "QMTEST-05", 9);
    Bytes data = save_blocks(5, 5);
    mcs.insert(mcs.end(), data.begin(), data.end());
    cases.push_back({"e.mcs", mcs});
    // This header is 132 bytes long, with the name at 100 instead of 10.
    Bytes psv(132, 0);
    psv[1] = 'V';
    psv[2] = 'S';
    psv[3] = 'P';
    psv[60] = 1;
    std::memcpy(psv.data() + 100, "QMTEST-06", 9);
    data = save_blocks(6, 6);
    psv.insert(psv.end(), data.begin(), data.end());
    cases.push_back({"f.psv", psv});
    // The shortest header, 54 bytes, starts with the name itself.
    Bytes ar(54, 0);
    std::memcpy(ar.data(), "QMTEST-07", 9);
    data = save_blocks(7, 7);
    ar.insert(ar.end(), data.begin(), data.end());
    cases.push_back({"g.mcb", ar});
    // With no header, the file's name is the only place the save's name can come from, so it must
    // be spelled exactly so.
    cases.push_back({"QMTEST-08", save_blocks(8, 8)});
  }
  std::vector<std::string> chosen;
  for (const Case& c : cases) {
    write(app / "in" / c.name, c.bytes);
    chosen.push_back((app / "in" / c.name).string());
  }
  auto report = import(chosen, app / "saves", app / "settings.txt", layout);
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ(report->files_read, 8u);
  EXPECT_EQ(report->distinct, 8u);
  EXPECT_EQ(report->written, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(report->reasons.empty()) << report->reasons.front();
  for (std::uint32_t n = 1; n <= 8; ++n) EXPECT_EQ(map_in(engine::save_files::path(app / "saves", n)), static_cast<int>(n));
}

// A single save is 1 to 15 whole blocks, bare or behind its header: 16
// blocks behind the 54-byte header, 17 bare or none are no save the import
// knows (16 bare blocks are a card image's size).
TEST(saves_import, single_saves_hold_1_to_15_blocks) {
  const Layout layout = test_layout();
  struct Row {
    std::size_t header;
    std::size_t blocks;
    bool read;
  };
  const Row rows[] = {{54, 0, false}, {54, 1, true}, {54, 15, true}, {54, 16, false}, {0, 1, true}, {0, 15, true},
                      {0, 17, false}};
  for (const Row& row : rows) {
    Folder app;
    Bytes file(row.header, 0);
    if (row.header) std::memcpy(file.data(), "QMTEST-09", 9);
    if (row.blocks) {
      const Bytes data = save_blocks(9, 9);
      file.insert(file.end(), data.begin(), data.end());
      // Pads with zero blocks up to the wanted length. The save sits in the first block, so 1 and
      // 15 blocks both give save 9; for one block this changes nothing.
      file.resize(row.header + row.blocks * 8192, 0);
    }
    // A bare save is recognised by its file name, so it needs a save's name, while one with a
    // header carries the name inside.
    const fs::path chosen = app / "in" / (row.header ? "g.mcb" : "QMTEST-09");
    write(chosen, file);
    auto report = import({chosen.string()}, app / "saves", app / "settings.txt", layout);
    ASSERT_TRUE(report) << report.error();
    const std::string what = fmt::format("{} + {} blocks", row.header, row.blocks);
    if (row.read) {
      EXPECT_EQ(report->written, std::vector<std::uint32_t>{9}) << what;
      EXPECT_TRUE(report->reasons.empty()) << what;
    } else {
      EXPECT_TRUE(report->written.empty()) << what;
      ASSERT_EQ(report->reasons.size(), 1u) << what;
      EXPECT_EQ(report->reasons[0], fmt::format("{}: not a save the import knows ({} bytes)", chosen.string(), file.size()));
    }
  }
}

// A card save numbered 0 or below is no count of saves made and is dropped.
TEST(saves_import, a_save_number_of_0_or_below_is_refused) {
  for (const std::int32_t number : {-1, 0, 1}) {
    Folder app;
    const fs::path chosen = app / "in/a.mcr";
    write(chosen, card(0, "QMTEST-00", save_blocks(number, 3)));
    auto report = import({chosen.string()}, app / "saves", app / "settings.txt", test_layout());
    ASSERT_TRUE(report) << report.error();
    // The save is otherwise readable in all three rounds, so the number alone decides: 1 is the
    // lowest taken.
    if (number > 0) {
      EXPECT_EQ(report->written, std::vector<std::uint32_t>{1});
      EXPECT_TRUE(report->reasons.empty());
    } else {
      EXPECT_TRUE(report->written.empty()) << number;
      ASSERT_EQ(report->reasons.size(), 1u) << number;
      EXPECT_EQ(report->reasons[0], fmt::format("{} (a card image, QMTEST-00): save number {}, not a count of saves made",
                                                chosen.string(), number));
    }
  }
}

// The extras in the settings beside a saves folder: a decimal number 0 to
// 255, a leading "+" allowed.
TEST(saves_import, extras_beside_saves_are_0_to_255) {
  const std::pair<const char*, std::optional<std::uint8_t>> rows[] = {
      {"0", 0}, {"255", 255}, {"+7", 7}, {"256", std::nullopt}, {"-1", std::nullopt}, {"7x", std::nullopt}};
  for (const auto& [value, extras] : rows) {
    Folder app;
    // The folder chosen is old/saves, and its settings are looked for one level up, in
    // old/settings.txt.
    own(app / "old/saves", 1, 1, 100);
    {
      // The settings are saved and their object gone before the import opens the same file.
      auto settings = engine::settings::Settings::open(app / "old/settings.txt");
      settings.set("game.extras_unlocked", value);
      ASSERT_TRUE(settings.keep_or_drop({}));
    }
    auto report = import({(app / "old/saves").string()}, app / "saves", app / "settings.txt", test_layout());
    ASSERT_TRUE(report) << report.error();
    if (extras) {
      ASSERT_TRUE(report->extras) << value;
      // The three values are the extras found, those the player's settings held before, and both
      // joined. No settings exist here yet, so "+7" gives 7, 0, 7. A found 0 is still a found
      // value, unlike a refused one.
      EXPECT_EQ(*report->extras, (std::array<std::uint8_t, 3>{*extras, 0, *extras})) << value;
      EXPECT_TRUE(report->reasons.empty()) << value;
    } else {
      EXPECT_FALSE(report->extras) << value;
      ASSERT_EQ(report->reasons.size(), 1u) << value;
      EXPECT_EQ(report->reasons[0], fmt::format("{}: game.extras_unlocked={}: not the game's extras",
                                                (app / "old/settings.txt").string(), value));
    }
  }
}

TEST(saves_import, other_games_and_unknown_files) {
  Folder app;
  const Layout layout = test_layout();
  // In a folder: an 8192-byte file that is no save is passed over; a card of another game too.
  Bytes plain(8192, 'z');
  write(app / "in/plain.bin", plain);
  write(app / "in/other.mcr", card(0, "ANOTHER-00", save_blocks(1, 1)));
  // A folder is searched quietly: files in it that are no save of this game give neither a count
  // nor a reason. The same files chosen by name are each explained below.
  auto quiet = import({(app / "in").string()}, app / "saves", app / "settings.txt", layout);
  ASSERT_TRUE(quiet);
  EXPECT_EQ(quiet->files_read, 0u);
  EXPECT_TRUE(quiet->reasons.empty());
  // Chosen, each is reported.
  write(app / "in/OTHER-01", save_blocks(1, 1));
  auto loud = import({(app / "in/plain.bin").string(), (app / "in/other.mcr").string(), (app / "in/OTHER-01").string()},
                     app / "saves", app / "settings.txt", layout);
  ASSERT_TRUE(loud);
  ASSERT_EQ(loud->reasons.size(), 3u);
  EXPECT_EQ(loud->reasons[0], fmt::format("{}: not a save the import knows (8192 bytes)", (app / "in/plain.bin").string()));
  // The card was understood as a card, so the reason speaks of what is on it, not of an unknown
  // file.
  EXPECT_EQ(loud->reasons[1], fmt::format("{} (a card image): no Quellmoor save on it", (app / "in/other.mcr").string()));
  EXPECT_EQ(loud->reasons[2],
            fmt::format("{} (a bare single save): OTHER-01: not named as the game's save (QMTEST- and two digits): "
                        "another game's save, or one renamed",
                        (app / "in/OTHER-01").string()));
  // A file of 672 bytes not named .qmsave is not a Version 1 save.
  write(app / "in/old.bin", v1_save(1, 1, 0));
  // The content is a valid Version 1 save; only the ending keeps it from being recognised.
  auto named = import({(app / "in/old.bin").string()}, app / "saves", app / "settings.txt", layout);
  ASSERT_TRUE(named);
  EXPECT_EQ(named->files_read, 0u);
  // at() throws on an empty list, which fails the test cleanly, where plain indexing would read
  // out of bounds.
  EXPECT_EQ(named->reasons.at(0), fmt::format("{}: not a save the import knows (672 bytes)", (app / "in/old.bin").string()));
  EXPECT_FALSE(fs::exists(app / "saves"));
}

// A chosen folder with no file in it is said, as a chosen file that is no
// save is, and counts among those not read; its folders and hidden files
// are not looked into.
TEST(saves_import, a_chosen_folder_with_no_file_in_it_is_said) {
  Folder app;
  const Layout layout = test_layout();
  fs::create_directories(app / "empty");
  fs::create_directories(app / "nested/inner");
  write(app / "nested/.hidden", Bytes(8192, 'z'));
  // Both count as empty: the second holds only a folder and a hidden file.
  for (const fs::path& folder : {app / "empty", app / "nested"}) {
    auto report = import({folder.string()}, app / "saves", app / "settings.txt", layout);
    ASSERT_TRUE(report) << report.error();
    const std::string said = fmt::format("{}: a folder with no file in it", folder.string());
    EXPECT_EQ(report->reasons, std::vector<std::string>{said});
    EXPECT_EQ(report->files_unread, 1u);
    const auto lines = report_lines(*report, app / "saves");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "not imported: " + said), lines.end());
  }
  EXPECT_FALSE(fs::exists(app / "saves"));
}

// The no-saves screen says how many files could not be read: a file that
// gives several reasons is one file.
TEST(saves_import, a_file_of_several_reasons_counts_once_among_the_unread) {
  Folder app;
  // Two saves on one card, numbered 0 and -1, are both refused, so this one file gives two
  // reasons.
  Bytes two = card(0, "QMTEST-00", save_blocks(0, 1));
  Bytes frame(128, 0);
  put32(frame, 0, 0x51);
  put32(frame, 4, 8192);
  const std::string name = "QMTEST-01";
  std::copy(name.begin(), name.end(), frame.begin() + 10);
  std::copy(frame.begin(), frame.end(), two.begin() + 256);
  const Bytes second = save_blocks(-1, 1);
  std::copy(second.begin(), second.end(), two.begin() + 16384);
  write(app / "in/two.mcr", two);
  write(app / "in/plain.bin", Bytes(8192, 'z'));
  // The last path does not exist. It is reported like the others and does not stop the import.
  auto report = import({(app / "in/two.mcr").string(), (app / "in/plain.bin").string(), (app / "in/none").string()},
                       app / "saves", app / "settings.txt", test_layout());
  ASSERT_TRUE(report) << report.error();
  ASSERT_EQ(report->reasons.size(), 4u);
  EXPECT_TRUE(report->reasons[0].find("save number 0") != std::string::npos) << report->reasons[0];
  EXPECT_TRUE(report->reasons[1].find("save number -1") != std::string::npos) << report->reasons[1];
  // Four reasons from three files: two from the card, one from the plain file, one from the
  // missing path.
  EXPECT_EQ(report->files_unread, 3u);
  // Nothing unread, nothing counted.
  auto none = import({}, app / "saves", app / "settings.txt", test_layout());
  ASSERT_TRUE(none);
  EXPECT_EQ(none->files_unread, 0u);
}

// Number and date are not part of what makes two saves the same: number 4 on the card and number 9
// in the Version 1 file both hold map 40. The one save written keeps the card's number 4 but takes
// 3000, the date inside the Version 1 file, over the card's 5000.
TEST(saves_import, one_save_twice_counts_once_with_the_earlier_date) {
  Folder app;
  const fs::path card_path = app / "in/a.mcr";
  write(card_path, card(0, "QMTEST-00", save_blocks(4, 40)));
  date(card_path, 5000);
  write(app / "in/b.qmsave", v1_save(9, 40, 3000));
  auto report = import({card_path.string(), (app / "in/b.qmsave").string()}, app / "saves", app / "settings.txt",
                       test_layout());
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ(report->files_read, 2u);
  EXPECT_EQ(report->distinct, 1u);
  EXPECT_EQ(report->written, std::vector<std::uint32_t>{4});
  EXPECT_EQ(file_date(engine::save_files::path(app / "saves", 4)), 3000);
}

// Choosing the saves folder itself as the source must not duplicate or renumber anything. Both
// saves are read and found already there, and the gap between 1 and 5 stays.
TEST(saves_import, the_own_folder_brings_nothing) {
  Folder app;
  own(app / "saves", 1, 1, 100);
  own(app / "saves", 5, 5, 200);
  auto report = import({(app / "saves").string()}, app / "saves", app / "settings.txt", test_layout());
  ASSERT_TRUE(report);
  EXPECT_TRUE(report->written.empty());
  EXPECT_EQ(report->already, (std::vector<std::uint32_t>{1, 5}));
  EXPECT_EQ(report->files_read, 2u);
}

TEST(saves_import, a_name_in_the_way_puts_the_folder_back) {
  Folder app;
  const fs::path saves = app / "saves";
  own(saves, 1, 11, 1000);
  own(saves, 2, 12, 2000);
  // Not a save file, so not listed, but in the way of save 2's move to 3.
  fs::create_directories(engine::save_files::path(saves, 3));
  const fs::path chosen = app / "in/c.mcr";
  write(chosen, card(0, "QMTEST-00", save_blocks(2, 99)));
  // Older than the folder's save 2, so the import has to move that one to 3, where the directory
  // stands.
  date(chosen, 1500);
  auto report = import({chosen.string()}, saves, app / "settings.txt", test_layout());
  // The import fails as a whole instead of bringing in what it can, and the folder must afterwards
  // look as it did before, with no staging left.
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error(), fmt::format("{}: in the way of save 2's new number: nothing brought in",
                                        engine::save_files::path(saves, 3).string()));
  EXPECT_EQ(map_in(engine::save_files::path(saves, 1)), 11);
  EXPECT_EQ(map_in(engine::save_files::path(saves, 2)), 12);
  EXPECT_FALSE(fs::exists(saves / fmt::format(".bringing-{}", ::getpid())));
  EXPECT_FALSE(fs::exists(app / fmt::format("saves.bringing-{}", ::getpid())));
}

// The saves folder a link to another filesystem (a tmpfs mounted in a mount
// namespace of a child's own): the import brings saves in and moves the
// folder's own as on one filesystem, leaving no staging; a read-only one
// fails with the folder named and changes nothing.
TEST(saves_import, a_saves_folder_on_another_filesystem) {
  // An exit status apart from the child's 0 and 1, so that a machine which allows no mounts skips
  // the test instead of failing it.
  constexpr int SKIPPED = 77;
  for (const bool read_only : {false, true}) {
    Folder app;
    const fs::path other = app / "other";
    fs::create_directories(other);
    const fs::path chosen = app / "in/c.mcr";
    write(chosen, card(0, "QMTEST-00", save_blocks(2, 99)));
    date(chosen, 1500);
    const auto ended = testing_child::in_child(app / "child", [&]() -> int {
      // Mounts are made private before the tmpfs is added, so that it is not passed on to the rest
      // of the system. The namespace, and the mount with it, goes away when the child ends.
      if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount("tmpfs", other.c_str(), "tmpfs", 0, "size=4m") != 0) {
        std::fprintf(stderr, "no tmpfs mounted: %s", std::strerror(errno));
        return SKIPPED;
      }
      const fs::path kept = other / "kept";
      own(kept, 1, 11, 1000);
      own(kept, 2, 12, 2000);
      // Remounted only after the folder's saves are written, since nothing could be put there
      // later.
      if (read_only && ::mount(nullptr, other.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        std::fprintf(stderr, "the tmpfs not made read-only: %s", std::strerror(errno));
        return SKIPPED;
      }
      // The link lies on the temporary folder's filesystem and its target on the tmpfs. A rename
      // between the two fails, so files staged beside the link could not simply be moved into
      // place.
      fs::create_directory_symlink(kept, app / "saves");
      const fs::path saves = app / "saves";
      auto report = import({chosen.string()}, saves, app / "settings.txt", test_layout());
      std::string wrong;
      // Failures are gathered as text and sent to stderr, because a test assertion in the child
      // would not be recorded in the parent, which sees only the exit status and that output.
      const auto expect = [&](bool holds, const std::string& what) {
        if (!holds) wrong += what + "\n";
      };
      // The map of save `number` in the saves, -1 when it is not a readable save.
      const auto map_of = [&](std::uint32_t number) {
        // Does the work of map_in() without its test assertions; a missing save gives -1, which
        // the checks then report.
        auto bytes = engine::files::read_whole(engine::save_files::path(kept, number), 1 << 20);
        auto save = bytes ? Save::from_bytes(*bytes) : engine::Result<Save>(engine::fail("not read"));
        return save ? save->map : -1;
      };
      if (read_only) {
        expect(!report, "the import did not fail");
        // The message names the path as it was given, the link, not the folder behind it.
        if (!report) expect(report.error() == saves.string() + ": Read-only file system", "failure: " + report.error());
        expect(map_of(2) == 12, "save 2 changed");
        expect(!fs::exists(engine::save_files::path(kept, 3)), "a save 3 written");
      } else {
        expect(report.ok(), "failed: " + (report ? std::string() : report.error()));
        if (report) expect(report->written == std::vector<std::uint32_t>{2}, "not save 2 written");
        expect(map_of(2) == 99, "save 2 not the brought-in one");
        expect(map_of(3) == 12, "save 3 not the folder's old save 2");
        expect(file_date(engine::save_files::path(kept, 2)) == 1500, "save 2 not dated");
      }
      expect(map_of(1) == 11, "save 1 changed");
      expect(!fs::exists(kept / fmt::format(".bringing-{}", ::getpid())), "the staging left in the saves");
      expect(!fs::exists(app / fmt::format("saves.bringing-{}", ::getpid())), "a staging beside the saves");
      std::fputs(wrong.c_str(), stderr);
      return wrong.empty() ? 0 : 1;
    });
    // Skipping returns from the test, so if the first round cannot mount, the read-only one is not
    // tried.
    if (ended.status == SKIPPED) GTEST_SKIP() << ended.err;
    EXPECT_EQ(ended.status, 0) << (read_only ? "read-only: " : "writable: ") << ended.err;
  }
}

TEST(saves_import, extras_found_join_the_settings) {
  Folder app;
  write(app / "in/settings.qmsettings", v1_settings(5));
  {
    auto settings = engine::settings::Settings::open(app / "settings.txt");
    settings.set("game.extras_unlocked", "3");
    ASSERT_TRUE(settings.keep_or_drop({}));
  }
  auto report = import({(app / "in/settings.qmsettings").string()}, app / "saves", app / "settings.txt", test_layout());
  ASSERT_TRUE(report) << report.error();
  ASSERT_TRUE(report->extras);
  // Extras are joined bit by bit: 5 (0b00101) with the 3 already set (0b00011) gives 7 (0b00111),
  // so importing never takes an extra away.
  EXPECT_EQ(*report->extras, (std::array<std::uint8_t, 3>{5, 3, 7}));
  EXPECT_EQ(report_lines(*report, app / "saves").back(),
            "the extras unlocked: the saves' 0b00101 added: the Vantorel's 0b00011 now 0b00111");
  // The settings file is opened afresh, so this checks what was stored on disk, as a decimal
  // number.
  EXPECT_EQ(engine::settings::Settings::open(app / "settings.txt").get("game.extras_unlocked"), "7");
  // Again: nothing new.
  report = import({(app / "in/settings.qmsettings").string()}, app / "saves", app / "settings.txt", test_layout());
  ASSERT_TRUE(report);
  EXPECT_EQ(report_lines(*report, app / "saves").back(),
            "the extras unlocked: the saves' 0b00101, the Vantorel's 0b00111 already holds them");
  // A failed check: one reason, no extras.
  write(app / "bad/settings.qmsettings", v1_settings(5, false));
  report = import({(app / "bad/settings.qmsettings").string()}, app / "saves", app / "settings.txt", test_layout());
  ASSERT_TRUE(report);
  // A failed check discards the options entirely; the 5 in them is not offered even as a value
  // found.
  EXPECT_FALSE(report->extras);
  ASSERT_EQ(report->reasons.size(), 1u);
  EXPECT_EQ(report->reasons[0], fmt::format("{}: the options fail the game's own check (their footer)",
                                            (app / "bad/settings.qmsettings").string()));
}

TEST(saves_import, without_the_release_layout_a_card_save_names_the_missing_fact) {
  Folder app;
  write(app / "in/a.mcr", card(0, "QMTEST-00", save_blocks(1, 1)));
  // No layout is passed, so the import falls back on its default one. The card is well formed, and
  // the import still succeeds, with the save left out and a reason given.
  auto report = import({(app / "in/a.mcr").string()}, app / "saves", app / "settings.txt");
  ASSERT_TRUE(report);
  ASSERT_EQ(report->reasons.size(), 1u);
  EXPECT_NE(report->reasons[0].find("do not hold the game's save-name prefix yet"), std::string::npos) << report->reasons[0];
  EXPECT_TRUE(report->written.empty());
}

}  // namespace
}  // namespace quellmoor_vantorel::saves_import
