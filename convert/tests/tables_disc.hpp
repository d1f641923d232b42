#pragma once
// The game's tables of a consistent game data laid into a synthetic program
// file, with the release facts that place them, and the two files of a
// recorded demo.

#include <cstring>
#include <string>
#include <vector>

#include "convert/src/facts.hpp"
#include "convert/tests/disc_maker.hpp"
#include "convert/tests/tables_maker.hpp"
#include "game/src/data.hpp"
#include "game/src/records/demos.hpp"

namespace convert::tables_disc {

struct Laid {
  std::vector<std::uint8_t> bytes;  // from `base` of the program file on
  std::size_t base = 0;
  std::vector<facts::Table> tables;
};

// The tables, sound tables, 3D tables, item texts and credits of `d`, laid
// from byte `base` of a program file (the facts' offsets are the file's).
inline Laid lay(const game::data::GameData& d, std::size_t base) {
  Laid laid;
  laid.base = base;
  std::vector<std::uint8_t> all(base, 0);
  game::data::TablesRecord tables = d.tables;
  if (tables.sine.size() == game::data::SINE_ENTRIES) tables.sine.resize(game::data::TURN);
  tables_maker::lay(all, laid.tables, "tables", tables, {"tables.status_rows"});
  tables_maker::lay(all, laid.tables, "sounds", d.sounds);
  tables_maker::lay(all, laid.tables, "tables3d", d.tables3d, {"tables3d.weapon_anims"}, {"tables3d.camera.no_roads"});
  tables_maker::lay(all, laid.tables, "items", d.items);
  tables_maker::lay(all, laid.tables, "credits", d.credits);
  laid.bytes.assign(all.begin() + static_cast<std::ptrdiff_t>(base), all.end());
  return laid;
}

// A main program that holds the laid tables after the file table.
inline maker::MainProgram holding(const Laid& laid) {
  return maker::MainProgram{
      .size = laid.base + laid.bytes.size(),
      .fill = [bytes = laid.bytes, base = laid.base](std::vector<std::uint8_t>& main, const std::vector<std::uint32_t>&) {
        std::memcpy(main.data() + base, bytes.data(), bytes.size());
      }};
}

// Gives the made release the facts of the laid tables, in the main program.
inline void tell(maker::Made& made, const Laid& laid) {
  made.release.tables_file = std::string(maker::MAIN);
  made.release.tables.insert(made.release.tables.end(), laid.tables.begin(), laid.tables.end());
}

// A demo's two files, with the facts that read them (added to `tables`).
struct DemoFiles {
  std::vector<std::uint8_t> start, play;
};
inline DemoFiles lay_demo(const game::records::demos::DemoStart& start, const game::records::demos::DemoPlay& play,
                          std::vector<facts::Table>& tables) {
  DemoFiles files;
  tables_maker::lay(files.start, tables, "demo_start", start);
  tables_maker::lay(files.play, tables, "demo_play", play);
  // A play file holds as many frames as its bytes: no count, a stride.
  for (facts::Table& t : tables) {
    if (t.name == "demo_play.frames" && !play.frames.empty()) {
      t.stride = static_cast<std::uint32_t>(files.play.size() / play.frames.size());
      t.count = std::nullopt;
    }
  }
  return files;
}

}  // namespace convert::tables_disc
