// Every kind of record the game and its renderer read, damaged by one
// flipped byte, is said in words with its file's name when it is read; the
// reader goes on without it. A record the game needs then ends play as a
// damaged table, map or picture does (the loaders keep it for that); a
// grounding is left out and baked again at the next start.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/core/src/assets.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/loads.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/named.hpp"
#include "engine/gpu/src/ground/damaged.hpp"
#include "engine/gpu/src/ground/placement_file.hpp"
#include "engine/gpu/src/ground/room_file.hpp"
#include "engine/gpu/src/ground/worker.hpp"
#include "engine/gpu/src/resources/loader.hpp"
#include "game/src/sound/requests/tasks.hpp"
#include "game/src/text.hpp"
#include "testing/src/temp_folder.hpp"

namespace quellmoor_vantorel::damaged_records_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// The record's bytes as the conversion writes them.
template <typename T>
Bytes record_of(T value) {
  auto bytes = engine::named::encode(value);
  EXPECT_TRUE(bytes) << bytes.error();
  return bytes ? *bytes : Bytes{};
}

game::text::FontRecord a_font() {
  game::text::FontRecord font;
  font.atlas.width = 2, font.atlas.height = 2;
  font.atlas.texels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  font.widths = {12, 10, 8};
  return font;
}

game::sound::requests::tasks::SongFile a_song() {
  game::sound::requests::tasks::SongFile song;
  song.time_base = 480;
  song.tracks.resize(2);
  return song;
}

engine::assets::Mesh a_mesh() {
  engine::assets::Mesh mesh;
  mesh.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  return mesh;
}

gpu::ground::RoomGround a_room_ground() {
  gpu::ground::RoomGround g;
  g.width = 2, g.height = 2;
  g.texels.assign(8, 200);
  g.positions = {{0, 0}, {2, 0}, {0, 2}};
  return g;
}

constexpr std::string_view PLACED = "meshes/props/box";

gpu::ground::still::Job placed_job(const fs::path& data) {
  gpu::ground::still::Job job;
  job.name = std::string(PLACED);
  job.data = data;
  job.transform.move = {1, 0, 2};
  return job;
}

// A chart a face: the mesh above has none.
Bytes a_placement() {
  return gpu::ground::objects::placement_bytes(PLACED, placed_job({}).transform, {});
}

// One kind: its file in the data folder, its bytes whole, how the game
// reads it (answering whether it was taken), and the words said of it.
struct Kind {
  std::string what;
  std::string file;  // inside the data folder
  std::function<Bytes()> bytes;
  std::function<bool(const fs::path& data)> read;
  // The start of the line said, from the file's path.
  std::function<std::string(const fs::path& file)> said;
  // Whether a whole one is read here (the renderer's loader needs a card for that).
  bool whole_read = true;
};

// Read as the game's loader reads its records, settled; false when it took
// nothing, and then it holds the file and why for play to end on.
template <typename T>
std::function<bool(const fs::path&)> through_the_loads(std::string name) {
  return [name = std::move(name)](const fs::path& data) {
    engine::loads::Loads loads(data, 1);
    const engine::loads::LoadId id = loads.request<T>(name);
    loads.settle();
    const bool taken = loads.take<T>(id).has_value();
    const std::optional<std::string> unread = loads.unread();
    EXPECT_EQ(unread.has_value(), !taken) << name;
    if (unread) {
      EXPECT_EQ(unread->rfind(engine::named::file_of(data, name)->string() + ": ", 0), 0u) << *unread;
    }
    return taken;
  };
}

std::string loads_line(const std::string& name, const fs::path& file) {
  return fmt::format("[loads] {}: done with nothing: {}: ", name, file.string());
}

std::vector<Kind> kinds() {
  return {
      {"the font", "font/font.rec", [] { return record_of(a_font()); },
       through_the_loads<game::text::FontRecord>("font/font"),
       [](const fs::path& file) { return loads_line("font/font", file); }},
      {"the small font", "font/small.rec", [] { return record_of(a_font()); },
       through_the_loads<game::text::FontRecord>("font/small"),
       [](const fs::path& file) { return loads_line("font/small", file); }},
      {"a song", "songs/SONG0.rec", [] { return record_of(a_song()); },
       through_the_loads<game::sound::requests::tasks::SongFile>("songs/SONG0"),
       [](const fs::path& file) { return loads_line("songs/SONG0", file); }},
      {"a mesh the renderer loads", "meshes/KA0000.rec", [] { return record_of(a_mesh()); },
       [](const fs::path& data) {
         gpu::resources::Loader loader = gpu::resources::Loader::start(gpu::resources::Card{}, data, 1);
         loader.reader.ask("meshes/KA0000");
         loader.reader.settle(20s);
         const std::optional<std::string> unread = loader.reader.unread();
         EXPECT_TRUE(unread);
         if (unread) {
           EXPECT_EQ(unread->rfind((data / "meshes/KA0000.rec").string() + ": ", 0), 0u) << *unread;
         }
         return !unread;
       },
       [](const fs::path&) { return std::string("[gpu] meshes/KA0000: not read ("); },
       false},
      {"a still object's mesh the grounding reads", "meshes/props/box.rec", [] { return record_of(a_mesh()); },
       [](const fs::path& data) {
         gpu::ground::still::Kept kept;
         (void)gpu::ground::still::answer(placed_job(data), kept);
         return kept.shapes.at(std::string(PLACED)) != nullptr;
       },
       [](const fs::path& file) { return fmt::format("[grounding] {}: ", file.string()); }},
      {"a room's grounding", "grounding/KA0000.bin",
       [] { return gpu::ground::room_bytes(a_room_ground()); },
       [](const fs::path& data) { return gpu::ground::read_room(data / "grounding/KA0000.bin").has_value(); },
       [](const fs::path& file) {
         return fmt::format("[grounding] {}: damaged, so left out: baked again at the next start", file.string());
       }},
      {"a still object's grounding",
       gpu::ground::objects::placement_file({}, PLACED, placed_job({}).transform).relative_path().string(),
       a_placement,
       [](const fs::path& data) {
         gpu::ground::still::Kept kept;
         return gpu::ground::still::answer(placed_job(data), kept).ground.has_value();
       },
       [](const fs::path& file) {
         return fmt::format("[grounding] {}: damaged, so left out: baked again at the next start", file.string());
       }},
  };
}

TEST(DamagedRecords, EveryKindIsSaidWithItsFileWhenRead) {
  for (const Kind& kind : kinds()) {
    const Bytes whole = kind.bytes();
    ASSERT_GT(whole.size(), 16u) << kind.what;
    // Whole, each reads and nothing is said.
    if (kind.whole_read) {
      testing::temp_folder::Folder root;
      const fs::path data = root / "data";
      ASSERT_TRUE(engine::files::write_replacing(data / kind.file, whole));
      // The still object's grounding reads its mesh as well.
      if (kind.file.starts_with("grounding-objects")) {
        ASSERT_TRUE(engine::files::write_replacing(data / "meshes/props/box.rec", record_of(a_mesh())));
      }
      engine::log::Capture capture;
      EXPECT_TRUE(kind.read(data)) << kind.what;
      EXPECT_TRUE(capture.lines().empty()) << kind.what << ": " << capture.lines().front();
    }
    // One byte flipped: in the magic, just after it, in the middle and the last.
    for (const std::size_t at : {std::size_t{0}, std::size_t{8}, whole.size() / 2, whole.size() - 1}) {
      const std::string what = fmt::format("{}, byte {} of {} flipped", kind.what, at, whole.size());
      testing::temp_folder::Folder root;
      const fs::path data = root / "data", file = data / kind.file;
      Bytes damaged = whole;
      damaged[at] ^= 0x01;
      ASSERT_TRUE(engine::files::write_replacing(file, damaged));
      if (kind.file.starts_with("grounding-objects")) {
        ASSERT_TRUE(engine::files::write_replacing(data / "meshes/props/box.rec", record_of(a_mesh())));
      }
      engine::log::Capture capture;
      EXPECT_FALSE(kind.read(data)) << what;
      // Said once, even when read again.
      (void)kind.read(data);
      const std::string said = kind.said(file);
      std::size_t times = 0;
      for (const std::string& line : capture.lines()) times += line.rfind(said, 0) == 0 ? 1 : 0;
      EXPECT_GE(times, 1u) << what << ": " << testing::PrintToString(capture.lines());
      if (kind.file.starts_with("grounding")) {
        EXPECT_EQ(times, 1u) << what;
        EXPECT_TRUE(gpu::ground::marked_damaged(file.parent_path())) << what;
      }
    }
  }
}

}  // namespace
}  // namespace quellmoor_vantorel::damaged_records_test
