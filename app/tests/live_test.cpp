/*
 * Drives the watch on the settings, the feel file and the designs' folder by hand: a test changes
 * files, calls look() once and drains the channel to see what was sent. Between looks, Live keeps
 * the stamps and the settings' keys it last saw, so each look reports only what changed since the
 * one before. The last tests check the stamps themselves and where the tool's files are looked
 * for.
 */
#include "app/src/live.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

#include <fmt/format.h>
#include "testing/src/temp_folder.hpp"

namespace quellmoor_vantorel::live {
namespace {

namespace fs = std::filesystem;

struct Folder {
  ::testing::temp_folder::Folder root{"qm-live"};
};

void write(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Every message waiting now.
std::vector<Saved> taken(engine::channel::Receiver<Saved>& link) {
  // Does not wait for a message. It empties the channel, so a later call shows only what later
  // looks sent.
  std::vector<Saved> all;
  while (auto saved = link.try_recv()) all.push_back(std::move(*saved));
  return all;
}

// The order of the members matters: the paths are built from the folder, so it must be declared
// first, and being destroyed last it outlives the watch and the channel.
struct Followed {
  Folder folder;
  fs::path settings = folder.root / "settings.txt";
  fs::path feel = folder.root / "tool" / "feel-playing.txt";
  fs::path on_corve = folder.root / "on-corve";
  engine::channel::Receiver<Saved> link;
  Live live;
  // Only the settings file exists at the start, with the same keys that are handed to Live, so a
  // first look finds no difference. The feel file and the designs' folder begin missing, and
  // making them later counts as a change.
  Followed() {
    write(settings, "a=1\non_corve.size=2\n");
    auto [sender, receiver] = engine::channel::make<Saved>();
    link = std::move(receiver);
    live = Live::with(settings, feel, on_corve, Keys{{"a", "1"}, {"on_corve.size", "2"}}, std::move(sender));
  }
};

TEST(Live, NothingChangedNothingSent) {
  Followed f;
  EXPECT_TRUE(f.live.look());
  EXPECT_TRUE(taken(f.link).empty());
}

TEST(Live, ASettingsSaveSendsTheFileBeforeAndAfter) {
  Followed f;
  write(f.settings, "a=22\nb=3\non_corve.size=2\n");  // another length: another stamp
  EXPECT_TRUE(f.live.look());
  auto all = taken(f.link);
  ASSERT_EQ(all.size(), 1u);
  auto& saved = std::get<SettingsSaved>(all[0]);
  EXPECT_EQ(saved.before, (Keys{{"a", "1"}, {"on_corve.size", "2"}}));
  EXPECT_EQ(saved.after, (Keys{{"a", "22"}, {"b", "3"}, {"on_corve.size", "2"}}));
  // The keys just sent become the base for the next comparison; without this the look below would
  // report the same save again.
  EXPECT_EQ(f.live.seen, saved.after);
  EXPECT_TRUE(f.live.look());
  EXPECT_TRUE(taken(f.link).empty());

  // A changed "on_corve." key reads the designs again after the settings.
  write(f.settings, "a=22\nb=3\non_corve.size=33\n");
  EXPECT_TRUE(f.live.look());
  all = taken(f.link);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<SettingsSaved>(all[0]));
  EXPECT_TRUE(std::holds_alternative<DesignsSaved>(all[1]));
}

// The designs are read again when an "on_corve." key is changed, added or
// taken away; another key alone does not.
TEST(Live, OnCorveKeysChangedAddedOrGoneReadTheDesigns) {
  const std::pair<const char*, bool> rows[] = {
      {"a=1\non_corve.size=33\n", true},                  // changed
      {"a=1\non_corve.size=2\non_corve.coat=1\n", true},  // added
      {"a=1\n", true},                                   // gone
      {"a=12\non_corve.size=2\n", false},                 // another key
      {"a=1\non_corve.size=2\non_corvex=1\n", false},      // not an "on_corve." key
  };
  for (const auto& [text, designs] : rows) {
    // A fresh watch for each row, so that every text is compared with the same start, a=1 and
    // on_corve.size=2, and not with the row before.
    Followed f;
    write(f.settings, text);
    EXPECT_TRUE(f.live.look());
    const auto all = taken(f.link);
    ASSERT_EQ(all.size(), designs ? 2u : 1u) << text;
    EXPECT_TRUE(std::holds_alternative<SettingsSaved>(all[0])) << text;
    if (designs) {
      EXPECT_TRUE(std::holds_alternative<DesignsSaved>(all[1])) << text;
    }
  }
}

TEST(Live, TheFeelFileComesAndGoes) {
  Followed f;
  write(f.feel, "feel text");
  EXPECT_TRUE(f.live.look());
  auto all = taken(f.link);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(std::get<FeelSaved>(all[0]).text, std::optional<std::string>("feel text"));
  // A removed file is sent as a message without text, so the receiver learns that the feel file is
  // gone.
  fs::remove(f.feel);
  EXPECT_TRUE(f.live.look());
  all = taken(f.link);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(std::get<FeelSaved>(all[0]).text, std::nullopt);
}

TEST(Live, TheDesignsFolderChanges) {
  Followed f;
  write(f.on_corve / "coat" / "item.txt", "x");
  EXPECT_TRUE(f.live.look());
  auto all = taken(f.link);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<DesignsSaved>(all[0]));
}

TEST(Live, ATouchOrTheSameKeysSendNothing) {
  Followed f;
  write(f.settings, "on_corve.size=2\na=1\n");  // another order, the same keys and values
  // The reordered text is 20 bytes long, like the first, so the length cannot show the save. A
  // modification time set far from the present makes the stamp differ whatever the clock's
  // resolution; the look then reads the file, finds equal keys and sends nothing.
  const struct timespec later[2] = {{2000000000, 0}, {2000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, f.settings.c_str(), later, 0), 0);
  EXPECT_TRUE(f.live.look());
  EXPECT_TRUE(taken(f.link).empty());
}

TEST(Live, TheSameFeelBytesSavedAgainAndTextThatIsNotText) {
  Followed f;
  write(f.feel, "handgun: strength 1\n");
  EXPECT_TRUE(f.live.look());
  EXPECT_EQ(taken(f.link).size(), 1u);
  const struct timespec later[2] = {{2000000000, 0}, {2000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, f.feel.c_str(), later, 0), 0);
  EXPECT_TRUE(f.live.look());
  auto all = taken(f.link);
  ASSERT_EQ(all.size(), 1u);
  // Unlike the settings, the feel text is not compared with the last one: a new stamp alone sends
  // it again, even with the same bytes.
  EXPECT_EQ(std::get<FeelSaved>(all[0]).text, std::optional<std::string>("handgun: strength 1\n"));
  // The bytes ff and fe never occur in UTF-8. Such a file is sent without text, just as a removed
  // one is.
  write(f.feel, "handgun: \xff\xfe\n");
  EXPECT_TRUE(f.live.look());
  all = taken(f.link);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(std::get<FeelSaved>(all[0]).text, std::nullopt);
}

TEST(Live, ALinkBackUpTheDesignsFolderIsNotWalked) {
  Followed f;
  write(f.on_corve / "coat" / "item.txt", "x");
  // The link leads to the folder that holds the designs' folder, so a walk that followed it would
  // come round to itself again. The link is listed as an entry of its own and not entered.
  fs::create_directory_symlink(f.folder.root.path(), f.on_corve / "coat" / "up");
  const FolderStamp listing = folder_stamp(f.on_corve);
  ASSERT_EQ(listing.size(), 2u);
  EXPECT_EQ(listing[0].first, f.on_corve / "coat" / "item.txt");
  EXPECT_EQ(listing[1].first, f.on_corve / "coat" / "up");
  // A folder made later with files in it is news.
  Followed g;
  write(g.on_corve / "hat" / "sub" / "mesh.obj", "v 0 0 0\n");
  EXPECT_TRUE(g.live.look());
  auto all = taken(g.link);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<DesignsSaved>(all[0]));
}

TEST(Live, EndsWhenNobodyListens) {
  Followed f;
  f.link.close();
  EXPECT_TRUE(f.live.look());  // nothing to send yet
  write(f.settings, "a=4444\n");
  // False comes only when there is something to send and the receiver is closed; it tells the
  // caller to stop looking.
  EXPECT_FALSE(f.live.look());
}

TEST(Live, FolderStampsDepthFirstInPathOrder) {
  Folder folder;
  write(folder.root / "b.txt", "bb");
  write(folder.root / "a" / "z.txt", "z");
  write(folder.root / "a" / "inner" / "y.txt", "y");
  write(folder.root / "c" / "x.txt", "xxx");
  const FolderStamp stamps = folder_stamp(folder.root);
  std::vector<fs::path> order;
  for (const auto& [path, s] : stamps) {
    order.push_back(fs::relative(path, folder.root));
    ASSERT_TRUE(s);
  }
  // Each level is in name order and a folder is walked where its name falls: "a" before "b.txt",
  // and inside it "inner" before "z.txt". A fixed order lets two listings be compared directly.
  EXPECT_EQ(order, (std::vector<fs::path>{"a/inner/y.txt", "a/z.txt", "b.txt", "c/x.txt"}));
  // The fourth entry is c/x.txt, which holds the three bytes "xxx".
  EXPECT_EQ(stamps[3].second->length, 3u);
  // Missing things are no error: a folder gives an empty listing and a file no stamp, so coming
  // and going show up as plain differences.
  EXPECT_TRUE(folder_stamp(folder.root / "none").empty());
  EXPECT_FALSE(stamp(folder.root / "none"));
}

TEST(Live, TheToolsFiles) {
  ::setenv("QM_FEEL_FILE", "/some/feel.txt", 1);
  EXPECT_EQ(feel_file(), fs::path("/some/feel.txt"));
  ::unsetenv("QM_FEEL_FILE");
  const char* data = std::getenv("XDG_DATA_HOME");
  // The old value is copied before the variable is changed, as the pointer from getenv() may not
  // outlast that. The pointer itself is used later only to tell "was set" from "was not set".
  const std::string kept = data ? data : "";
  ::setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(tool_folder(), fs::path("/data/home/VE Doruvu"));
  // A relative data home would move with the working folder: the home's own is used.
  const char* home = std::getenv("HOME");
  const std::string kept_home = home ? home : "";
  ::setenv("HOME", "/the/home", 1);
  ::setenv("XDG_DATA_HOME", "data/home", 1);
  EXPECT_EQ(tool_folder(), fs::path("/the/home/.local/share/VE Doruvu"));
  if (home) ::setenv("HOME", kept_home.c_str(), 1); else ::unsetenv("HOME");
  if (data) ::setenv("XDG_DATA_HOME", kept.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace quellmoor_vantorel::live
