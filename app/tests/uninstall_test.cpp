#include "app/src/uninstall.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "app/src/places.hpp"
#include "app/tests/child.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "testing/src/temp_folder.hpp"
#include "testing/src/whole_file.hpp"

namespace quellmoor_vantorel::uninstall {
namespace {

namespace fs = std::filesystem;
using testing::temp_folder::Folder;

constexpr std::string_view TOP = "not removed: it holds the home folder or is a top folder";
// A picture's first bytes, as the companion tool's picture.png begins.
constexpr std::string_view PNG = "\x89PNG\r\n\x1a\n the picture";

bool has_line(const engine::log::Capture& capture, const std::string& line) {
  const std::vector<std::string> lines = capture.lines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(uninstall, top_folders_and_the_home_folder_are_refused_and_the_rest_removed) {
  Folder root;
  const fs::path home = root / "home/player";
  const fs::path app = home / ".local/share/app";
  fs::create_directories(app / "saves");
  ASSERT_TRUE(engine::files::write_replacing(app / "saves/save-1.save", std::string_view("1")));
  // A link inside the folder leads out of it: the link goes, what it leads to stays.
  fs::create_directories(root / "outside");
  ASSERT_TRUE(engine::files::write_replacing(root / "outside/keep.txt", std::string_view("keep")));
  fs::create_directory_symlink(root / "outside", app / "link");
  engine::log::Capture capture;
  const auto kept = remove_places({"/", "/tmp", home, home / "..", home / "x/../", root / "absent", app}, home);
  const std::vector<std::string> expected = {
      fmt::format("/: {}", TOP),
      fmt::format("/tmp: {}", TOP),
      fmt::format("{}: {}", home.string(), TOP),
      fmt::format("{}: {}", (root / "home").string(), TOP),
      fmt::format("{}: {}", home.string(), TOP),
  };
  EXPECT_EQ(kept, expected);
  EXPECT_FALSE(fs::exists(app));
  EXPECT_TRUE(fs::exists(root / "outside/keep.txt"));
  EXPECT_TRUE(fs::exists(home));
  EXPECT_FALSE(capture.contains("absent"));
  EXPECT_TRUE(capture.contains(fmt::format("[uninstall] removed {}", app.string())));
}

TEST(uninstall, the_players_reasons) {
  EXPECT_EQ(reason_for(std::make_error_code(std::errc::permission_denied)),
            "this computer's user may not remove it (drag it to the Trash and give your password)");
  EXPECT_EQ(reason_for(std::make_error_code(std::errc::operation_not_permitted)),
            "this computer's user may not remove it (drag it to the Trash and give your password)");
  EXPECT_EQ(reason_for(std::make_error_code(std::errc::read_only_file_system)),
            "it is on a disk image or a disk that cannot be changed (eject the disk image, then move its downloaded "
            "file to the Trash)");
  EXPECT_EQ(reason_for(std::make_error_code(std::errc::device_or_resource_busy)),
            std::make_error_code(std::errc::device_or_resource_busy).message());
}

TEST(uninstall, remove_and_quit_removes_the_application_folder_and_ends) {
  Folder root;
  const fs::path app = root / "a/b/app";
  ASSERT_TRUE(engine::files::write_replacing(app / "settings.txt", std::string_view("x=1\n")));
  ASSERT_TRUE(engine::files::write_replacing(app / "running.lock", std::string_view("4242")));
  engine::log::Capture capture;
  int ended = -1;
  EXPECT_THROW(remove_and_quit(app,
                               [&](int status) {
                                 ended = status;
                                 throw std::runtime_error("ended");
                               }),
               std::runtime_error);
  EXPECT_EQ(ended, 0);
  EXPECT_FALSE(fs::exists(app));
  EXPECT_TRUE(capture.contains("[uninstall] done: the app quits"));
}

// The application folder loses what the program keeps there: its named
// files and folders, their write temporaries and its work folders; the
// player's files beside them stay, with the folder, and the player is told
// which they are. A folder of the program's alone goes with them.
TEST(uninstall, the_players_own_files_in_the_application_folder_stay) {
  const std::vector<std::string> programs = {
      "settings.txt", "saves/save-1.save", "data/converted.txt", "on-corve/lamp/picture.png",
      "on-corve/lamp/item.txt", "running.lock",
      "saves-asked.txt", "saves-skipped.txt", ".settings.txt.4242-0.tmp", ".saves-asked.txt.7-12.tmp",
      "data.part-4242/x", "data.old-4294967295/x", "saves.bringing-4242/save-2.save", "saves-chosen-9/save-3.save"};
  // Each as the program writes it: what the lock, the stamp and a save hold tells them the program's.
  const auto written = [](const std::string& own) -> std::string_view {
    if (own == "running.lock") return "4242";
    if (own == "data/converted.txt") return "disc=1234 0000abcd\nconverter=1\n";
    if (own == "saves/save-1.save") return "NAMEDREC\2\0\0\0 the program's";
    if (own.ends_with(".png")) return PNG;
    return "the program's";
  };
  struct Case {
    std::vector<std::string> players;
    std::string named;  // what the player is told is left, "" when the folder goes
  };
  const std::vector<Case> cases = {
      {{}, ""},
      {{"letters.txt", "mine/notes.txt"}, "letters.txt, mine"},
      // Names like the program's that are not its own.
      {{".letters.txt.99999-0.tmp", "settings.txt.old", "Saves/x", "data.part-", "data.part-4294967296",
        "saves-chosen-9x", "datas", ".settings.txt.tmp"},
       ".letters.txt.99999-0.tmp, .settings.txt.tmp, Saves, data.part-, data.part-4294967296, datas, "
       "saves-chosen-9x, settings.txt.old"},
      // Ten are named, then a count.
      {{"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9"}, "f0, f1, f2, f3, f4, f5, f6, f7, f8, f9"},
      {{"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "g0"},
       "f0, f1, f2, f3, f4, f5, f6, f7, f8, f9 and 1 more"},
  };
  for (const Case& c : cases) {
    Folder root;
    const fs::path home = root / "home", app = home / "Games";
    for (const std::string& own : programs) ASSERT_TRUE(engine::files::write_replacing(app / own, written(own)));
    for (const std::string& theirs : c.players) {
      ASSERT_TRUE(engine::files::write_replacing(app / theirs, std::string_view("the player's")));
    }
    engine::log::Capture capture;
    const auto kept = empty_app_folder(app, home);
    for (const std::string& own : programs) {
      EXPECT_FALSE(fs::exists(app / fs::path(own).begin()->string())) << own;
    }
    for (const std::string& theirs : c.players) EXPECT_EQ(testing::whole_file::read(app / theirs), "the player's");
    if (c.named.empty()) {
      EXPECT_FALSE(fs::exists(app));
      EXPECT_TRUE(kept.empty());
      EXPECT_TRUE(has_line(capture, fmt::format("[uninstall] removed {}", app.string())));
    } else {
      EXPECT_TRUE(fs::is_directory(app));
      EXPECT_EQ(kept, std::vector<std::string>{fmt::format(
                          "{}: it also holds what the app did not put there, which is left as it is: {}",
                          app.string(), c.named)});
      EXPECT_TRUE(has_line(capture, fmt::format("[uninstall] not removed {}: it holds what the app did not put there: {}",
                                                app.string(), c.named)));
    }
    EXPECT_TRUE(fs::is_directory(home));
  }
}

// An application folder reached through a link loses the program's files
// behind it; the link and the folder it leads to stay, as the player made
// them. A folder too wide for the program's own loses nothing.
TEST(uninstall, a_linked_or_too_wide_application_folder_keeps_the_players_things) {
  Folder root;
  const fs::path home = root / "home", real = root / "elsewhere" / "games", app = home / "Games";
  ASSERT_TRUE(engine::files::write_replacing(real / "settings.txt", std::string_view("x=1\n")));
  ASSERT_TRUE(engine::files::write_replacing(real / "saves/save-1.save", std::string_view("NAMEDREC\2\0\0\0")));
  fs::create_directories(home);
  fs::create_directory_symlink(real, app);
  engine::log::Capture capture;
  EXPECT_EQ(empty_app_folder(app, home),
            std::vector<std::string>{app.string() + ": a link, left as it is with the folder it leads to"});
  EXPECT_TRUE(fs::is_symlink(app));
  EXPECT_TRUE(fs::is_directory(real));
  EXPECT_TRUE(fs::is_empty(real));
  // The home folder as the application folder: refused whole.
  ASSERT_TRUE(engine::files::write_replacing(home / "settings.txt", std::string_view("x=1\n")));
  EXPECT_EQ(empty_app_folder(home / "Games" / "..", home), std::vector<std::string>{fmt::format("{}: {}", home.string(), TOP)});
  EXPECT_TRUE(fs::exists(home / "settings.txt"));
}

// "h/link/../App" with the link leading to h/deep/inner is h/deep/App to
// the system: the start keeps the program's files there, and Uninstall
// empties that folder, never the h/App the text would name, which holds
// the player's own saves and settings.
TEST(uninstall, through_a_link_and_dot_dot_the_folder_the_program_used_is_emptied) {
  Folder root;
  const fs::path h = root / "h";
  fs::create_directories(h / "deep" / "inner");
  fs::create_directory_symlink(h / "deep" / "inner", h / "link");
  const fs::path given = h / "link" / ".." / "App", used = h / "deep" / "App";
  EXPECT_EQ(*app_folder(given.string()), used);
  ASSERT_TRUE(engine::files::write_replacing(used / "running.lock", std::string_view("4242")));
  ASSERT_TRUE(engine::files::write_replacing(used / "settings.txt", std::string_view("looks = warm\n")));
  ASSERT_TRUE(engine::files::write_replacing(used / "saves/save-1.save", std::string_view("NAMEDREC\2\0\0\0")));
  ASSERT_TRUE(engine::files::write_replacing(h / "App/saves/photo.jpg", std::string_view("the player's photo")));
  ASSERT_TRUE(engine::files::write_replacing(h / "App/settings.txt", std::string_view("fullscreen = maybe\n")));
  engine::log::Capture capture;
  EXPECT_TRUE(empty_app_folder(given, root / "home").empty());
  EXPECT_FALSE(fs::exists(used));
  EXPECT_TRUE(fs::is_directory(h / "deep" / "inner"));
  EXPECT_EQ(testing::whole_file::read(h / "App/saves/photo.jpg"), "the player's photo");
  EXPECT_EQ(testing::whole_file::read(h / "App/settings.txt"), "fullscreen = maybe\n");
  for (const fs::path& gone : {used / "running.lock", used / "saves", used / "settings.txt", used}) {
    EXPECT_TRUE(has_line(capture, fmt::format("[uninstall] removed {}", gone.string()))) << gone;
  }
  EXPECT_FALSE(capture.contains((h / "App").string() + "/")) << testing::PrintToString(capture.lines());
}

// A folder of the player's that holds a data and a saves folder, a
// settings file and a lock file of their own keeps every one of them whole;
// where the program's files lie beside the player's in its data and saves
// folders, only the program's go. Each place that stays is named, in the
// log and for the player; the same through a link to the folder.
TEST(uninstall, the_players_files_under_the_apps_names_stay) {
  const std::vector<std::pair<std::string, std::string>> players = {
      {"data/notes.txt", "their notes"},     {"data/meshes/photo.jpg", "their photo"},
      {"saves/photo.jpg", "their photo"},    {"saves/save-9.save", "another game's save"},
      {"settings.txt", "fullscreen = maybe\n"}, {"running.lock", "my own lock\n"}};
  const std::vector<std::pair<std::string, std::string>> programs = {
      {"data/converted.txt", "disc=1234 0000abcd\nconverter=1\n"},
      {"data/meshes/a.rec", "NAMEDREC\2\0\0\0"},
      {"data/grounding/KA0000.bin", "GROUND01"},
      {"data/grounding/baked", "grounding 5"},
      {"data/grounding-objects/BG@0123", "GOBJ0001"},
      {"data/grounding-objects/damaged", "BG@0123 did not read whole\n"},
      {"data/tables/.items.rec.4242-0.tmp", "half"},
      {"saves/save-1.save", "NAMEDREC\2\0\0\0"},
      {"saves/.save-2.save.4242-0.tmp", "half"},
      {"saves/.bringing-4242/save-3.save", "half a save"}};
  struct Case {
    std::string what;
    bool programs;  // the program's files beside the player's
    bool linked;    // the folder reached through a link
    std::vector<std::string> gone;  // besides the program's files
    std::vector<std::string> lines;  // after the folder's path
  };
  const std::vector<Case> cases = {
      {"the player's alone", false, false, {},
       {"/data: it also holds what the app did not put there, which is left as it is: meshes/photo.jpg, notes.txt",
        "/running.lock: not the app's own, so left as it is",
        "/saves: it also holds what the app did not put there, which is left as it is: photo.jpg, save-9.save",
        "/settings.txt: not the app's own, so left as it is",
        ": it also holds what the app did not put there, which is left as it is: data, running.lock, saves, "
        "settings.txt"}},
      {"the program's beside them", true, false, {"data/grounding", "data/grounding-objects", "data/tables"},
       {"/data: it also holds what the app did not put there, which is left as it is: meshes/photo.jpg, notes.txt",
        "/running.lock: not the app's own, so left as it is",
        "/saves: it also holds what the app did not put there, which is left as it is: photo.jpg, save-9.save",
        ": it also holds what the app did not put there, which is left as it is: data, running.lock, saves"}},
      {"through a link", true, true, {"data/grounding", "data/grounding-objects", "data/tables"},
       {"/data: it also holds what the app did not put there, which is left as it is: meshes/photo.jpg, notes.txt",
        "/running.lock: not the app's own, so left as it is",
        "/saves: it also holds what the app did not put there, which is left as it is: photo.jpg, save-9.save",
        ": a link, left as it is with the folder it leads to"}},
  };
  for (const Case& c : cases) {
    Folder root;
    const fs::path mine = root / "home" / "Documents";
    const fs::path app = c.linked ? root / "home" / "Games" : mine;
    for (const auto& [name, bytes] : players) ASSERT_TRUE(engine::files::write_replacing(mine / name, bytes));
    // The lock is the player's here: the program's settings are known by another mark, one of its saves.
    if (c.programs) {
      for (const auto& [name, bytes] : programs) ASSERT_TRUE(engine::files::write_replacing(mine / name, bytes));
      ASSERT_TRUE(engine::files::write_replacing(mine / "settings.txt", std::string_view("looks = warm\n")));
    }
    if (c.linked) fs::create_directory_symlink(mine, app);
    std::vector<std::string> expected;
    for (const std::string& line : c.lines) expected.push_back(app.string() + line);
    {
      engine::log::Capture capture;
      const std::vector<std::string> kept = empty_app_folder(app, root / "home");
      EXPECT_EQ(kept, expected) << c.what;
      for (const auto& [name, bytes] : players) {
        if (name == "settings.txt" && c.programs) continue;
        EXPECT_EQ(testing::whole_file::read(mine / name), bytes) << c.what << ": " << name;
      }
      if (c.programs) {
        for (const auto& [name, bytes] : programs) EXPECT_FALSE(fs::exists(mine / name)) << c.what << ": " << name;
        EXPECT_FALSE(fs::exists(mine / "settings.txt")) << c.what;
      }
      for (const std::string& name : c.gone) EXPECT_FALSE(fs::exists(mine / name)) << c.what << ": " << name;
      for (const std::string& line : expected) {
        const std::size_t colon = line.find(": ", app.string().size());
        EXPECT_TRUE(capture.contains(fmt::format("[uninstall] not removed {}: ", line.substr(0, colon)))) << c.what;
      }
    }
    // What the player is shown: the same lines in the alert (no display here: its text on standard error).
    const auto ended = testing_child::in_child(root / "scratch", [&] {
      ::unsetenv("DISPLAY");
      ::unsetenv("WAYLAND_DISPLAY");
      ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
      remove_and_quit(app, [](int status) {
        std::fflush(stderr);
        ::_exit(status);
      });
      return 3;
    });
    EXPECT_EQ(ended.status, 0) << c.what;
    std::string lines;
    for (const std::string& line : expected) lines += (lines.empty() ? "" : "\n") + line;
    EXPECT_NE(ended.err.find(fmt::format("[alert] Quellmoor Tavik Vantorel is almost uninstalled: Everything else is "
                                         "removed. These could not be:\n\n{} (Quit)\n",
                                         lines)),
              std::string::npos)
        << c.what << ": " << ended.err;
  }
}

// The designs' folder loses the companion tool's designs (a design's four
// files in a folder of its own, the picture a PNG by its first bytes) and
// keeps everything else: the player's files beside them or in them, a
// folder of the player's in a design, a hidden folder, a picture that is no
// PNG; it goes only when that leaves it empty. A link in its place stays,
// with what it leads to. The question and the alert say so. Before, the
// folder went whole, the player's files in it and a link in its place.
TEST(uninstall, the_designs_folder_loses_the_companion_tools_designs_alone) {
  const std::vector<std::pair<std::string, std::string>> tools = {
      {"on-corve/lamp/item.txt", "name = Lamp\n"},    {"on-corve/lamp/mesh.obj", "v 0 0 0\n"},
      {"on-corve/lamp/placements.txt", "[belt]\n"},    {"on-corve/lamp/picture.png", std::string(PNG)},
      {"on-corve/tin/item.txt", "name = Tin\n"}};
  struct Case {
    std::string what;
    std::vector<std::pair<std::string, std::string>> players;
    std::vector<std::string> lines;  // after the application folder's path; none: it goes
  };
  const std::vector<Case> cases = {
      {"the tool's alone", {}, {}},
      {"the player's beside them",
       {{"on-corve/design.txt", "my own design"},
        {"on-corve/lamp/notes.txt", "my notes"},
        {"on-corve/lamp/old/item.txt", "an older try"},
        {"on-corve/.hidden/item.txt", "hidden"},
        {"on-corve/tin/picture.png", "no picture's bytes"}},
       {"/on-corve: it also holds what the app did not put there, which is left as it is: .hidden/item.txt, "
        "design.txt, lamp/notes.txt, lamp/old/item.txt, tin/picture.png",
        ": it also holds what the app did not put there, which is left as it is: on-corve"}},
  };
  for (const Case& c : cases) {
    Folder root;
    const fs::path home = root / "home", app = home / "Games";
    ASSERT_TRUE(engine::files::write_replacing(app / "running.lock", std::string_view("4242")));
    for (const auto& [name, bytes] : tools) ASSERT_TRUE(engine::files::write_replacing(app / name, bytes));
    for (const auto& [name, bytes] : c.players) ASSERT_TRUE(engine::files::write_replacing(app / name, bytes));
    std::vector<std::string> expected;
    for (const std::string& line : c.lines) expected.push_back(app.string() + line);
    engine::log::Capture capture;
    EXPECT_EQ(empty_app_folder(app, home), expected) << c.what;
    for (const auto& [name, bytes] : c.players) EXPECT_EQ(testing::whole_file::read(app / name), bytes) << c.what;
    for (const auto& [name, bytes] : tools) EXPECT_FALSE(fs::exists(app / name)) << c.what << ": " << name;
    EXPECT_EQ(fs::exists(app), !c.players.empty()) << c.what;
  }
  // A link in the designs' folder's place stays, and what it leads to is whole.
  Folder root;
  const fs::path home = root / "home", app = home / "Games", elsewhere = root / "designs";
  for (const auto& [name, bytes] : tools) {
    ASSERT_TRUE(engine::files::write_replacing(elsewhere / fs::path(name).lexically_relative("on-corve"), bytes));
  }
  ASSERT_TRUE(engine::files::write_replacing(app / "running.lock", std::string_view("4242")));
  fs::create_directory_symlink(elsewhere, app / "on-corve");
  engine::log::Capture capture;
  EXPECT_EQ(empty_app_folder(app, home),
            (std::vector<std::string>{
                (app / "on-corve").string() + ": a link, left as it is with what it leads to",
                app.string() + ": it also holds what the app did not put there, which is left as it is: on-corve"}));
  EXPECT_TRUE(fs::is_symlink(app / "on-corve"));
  for (const auto& [name, bytes] : tools) {
    EXPECT_EQ(testing::whole_file::read(elsewhere / fs::path(name).lexically_relative("on-corve")), bytes) << name;
  }
  // What the question promises.
  EXPECT_NE(QUESTION.find("files of your own that you put beside its files or in its folders are not touched"),
            std::string_view::npos);
}

// The working folder given as the application folder (`--app-dir .`): the
// same, named by its whole path.
TEST(uninstall, the_working_folder_as_the_application_folder_keeps_the_players_files) {
  Folder root;
  const fs::path app = root / "home" / "work";
  ASSERT_TRUE(engine::files::write_replacing(app / "settings.txt", std::string_view("x=1\n")));
  ASSERT_TRUE(engine::files::write_replacing(app / "running.lock", std::string_view("4242\n")));
  ASSERT_TRUE(engine::files::write_replacing(app / "letters.txt", std::string_view("the player's")));
  const auto ended = testing_child::in_child(root / "scratch", [&] {
    if (::chdir(app.c_str()) != 0) return 2;
    const std::vector<std::string> expected{
        app.string() + ": it also holds what the app did not put there, which is left as it is: letters.txt"};
    return empty_app_folder(".", root / "home") == expected ? 0 : 1;
  });
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_FALSE(fs::exists(app / "settings.txt"));
  EXPECT_EQ(testing::whole_file::read(app / "letters.txt"), "the player's");
}

// The store of made GPU programs in the user's cache: what this program
// wrote there goes; a store that holds only that goes with it; files other
// programs put there stay, and the player is told the store stayed for them.
TEST(uninstall, the_store_of_made_programs_loses_what_this_program_wrote) {
  struct Case {
    std::vector<std::string> others;  // files of other programs in the store
    bool store_left;
  };
  const std::vector<Case> cases = {{{}, false}, {{"other.bin"}, true}, {{"other/deep.bin", "x.tmp"}, true}};
  for (const Case& c : cases) {
    Folder root;
    const fs::path store = root / "home/.cache/quellmoor-vantorel";
    for (const char* own : {"prepared.txt", "programs.txt", "made programs/1/libraries.data",
                            ".prepared.txt.4242-1.tmp"}) {
      ASSERT_TRUE(engine::files::write_replacing(store / own, std::string_view("x")));
    }
    for (const std::string& other : c.others) {
      ASSERT_TRUE(engine::files::write_replacing(store / other, std::string_view("theirs")));
    }
    EXPECT_EQ(store_files(store).size(), 4u);
    engine::log::Capture capture;
    const auto kept = empty_store(store, root / "home");
    for (const char* own : {"prepared.txt", "programs.txt", "made programs", ".prepared.txt.4242-1.tmp"}) {
      EXPECT_FALSE(fs::exists(store / own)) << own;
    }
    for (const std::string& other : c.others) EXPECT_TRUE(fs::exists(store / other)) << other;
    EXPECT_EQ(fs::exists(store), c.store_left);
    if (c.store_left) {
      EXPECT_EQ(kept, std::vector<std::string>{store.string() +
                                               ": it also holds files other programs put there, which are left as "
                                               "they are"});
    } else {
      EXPECT_TRUE(kept.empty());
      EXPECT_TRUE(capture.contains(fmt::format("[uninstall] removed {}", store.string())));
    }
  }
  // No store: nothing to say.
  Folder root;
  EXPECT_TRUE(empty_store(root / "none", std::nullopt).empty());
}

TEST(uninstall, remove_and_quit_empties_the_store_of_made_programs_too) {
  Folder root;
  const fs::path app = root / "a/b/app", cache = root / "cache";
  ASSERT_TRUE(engine::files::write_replacing(app / "settings.txt", std::string_view("x=1\n")));
  ASSERT_TRUE(engine::files::write_replacing(app / "running.lock", std::string_view("")));
  ASSERT_TRUE(engine::files::write_replacing(cache / "quellmoor-vantorel/prepared.txt", std::string_view("made\n")));
  const char* before = std::getenv("XDG_CACHE_HOME");
  const std::optional<std::string> kept_value = before ? std::optional<std::string>(before) : std::nullopt;
  ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  EXPECT_THROW(remove_and_quit(app, [](int) { throw std::runtime_error("ended"); }), std::runtime_error);
  if (kept_value) {
    ::setenv("XDG_CACHE_HOME", kept_value->c_str(), 1);
  } else {
    ::unsetenv("XDG_CACHE_HOME");
  }
  EXPECT_FALSE(fs::exists(app));
  EXPECT_FALSE(fs::exists(cache / "quellmoor-vantorel"));
  EXPECT_TRUE(fs::exists(cache));
}

TEST(uninstall, the_question_is_word_for_word) {
  EXPECT_EQ(item_title(), "Uninstall Quellmoor Tavik Vantorel\u2026");
  EXPECT_TRUE(QUESTION.starts_with("This removes the app and everything it keeps for you on this computer: "));
  EXPECT_TRUE(QUESTION.ends_with("are not touched."));
}

}  // namespace
}  // namespace quellmoor_vantorel::uninstall
