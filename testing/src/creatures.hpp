#pragma once
// Test support: the creature bench, on which every roaming creature's tests
// and benchmark step its routine. A World in play over the synthetic data
// folder with its chunks, entered by the new-game road: the centre chunk as
// the ground tests know it (a wall, a one-sided edge, posts, a tilted cell,
// a hole of ground 12), a cell of ground 7 in the chunk east of it and a
// ceiling box. Its map record holds, made in code: the creatures' animation
// tables (the Varrow's with its real chains, the others plain), the
// Varrow's tables, the Skrell's tables and the kinds' tables, every shape
// row telling its list and row (`list_of`, `row_of`). Every creature kind
// shares one figure model of six bones and 640 keyframes.
//
// The bench runs the World's own place table (one entry: the map with every
// creature kind and its routine number) and routine table (the game's),
// and its step is the characters' step of the game. Creatures are spawned
// by kind, start step, place and facing; the player is moved along a path
// a step at a time; a hit is left in a slot as the combat code leaves it;
// the generator's next draws can be forced and a step's draws are counted;
// the step's sounds are read from the World's sound log.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/src/data.hpp"
#include "game/src/maps/places.hpp"
#include "game/src/records/anims.hpp"
#include "game/src/records/maps.hpp"
#include "game/src/records/models.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; }
namespace testing::map_entry { struct Host; }

namespace testing::creatures {

// ---- the ground, world units --------------------------------------------------------

// The centre chunk spans 0 … 163840 on both axes; floors lie at height 0.
inline constexpr std::int32_t WALL_Z = 80000;  // a wall along x from 32000 to 128000, solid both sides
inline constexpr std::int32_t WALL_X0 = 32000, WALL_X1 = 128000;
// Ground 12 (no floor) under x 0 … 40960, z 122880 … 163840.
inline constexpr std::int32_t HOLE_X1 = 40960, HOLE_Z0 = 122880;
// Ground 7 under x 163840 … 204800, z 0 … 40960 (the chunk east of the centre's).
inline constexpr std::int32_t SOFT_X0 = 163840, SOFT_X1 = 204800, SOFT_Z1 = 40960;
// The ceiling box, the map's one solid box: x 81920 … 98304, z 16384 … 32768, level 2.
inline constexpr std::int32_t BOX_X = 20, BOX_Z = 4, BOX_SIZE = 4, BOX_LEVEL = 2;  // units of 4096

// ---- the records made in code -------------------------------------------------------

// A collision shape row that tells its list and row: radius 600 + list,
// extent 600 + row, the cylinder's z offset the list and the box's the row.
game::records::maps::ShapeKeyframe shape_row(std::int32_t list, std::int32_t row);
std::int32_t list_of(const game::records::maps::ShapeKeyframe& row);
std::int32_t row_of(const game::records::maps::ShapeKeyframe& row);
// `count` rows of list `list`.
game::records::maps::Shapes shape_list(std::int32_t list, std::int32_t count);

// The Varrow's eighteen shape lists, list n the n-th of the record's order
// ("leap" 0 … "death_left" 17), each as long as its statuses read.
game::records::maps::VarrowShapes varrow_shapes();
// The Varrow's tables: sight by light mode, its shape lists, a noticing
// factor of 8192 and no pace cuts.
game::records::maps::VarrowTables varrow_tables();
// The "varrow" animation table: every status 0 … 47 with the keyframes its
// shape rules read, each even status a blend into the odd one after it, the
// chains of the Varrow's statuses (a recoil into the idle, a leap into the
// run, a death into its lying status).
std::vector<game::records::maps::CharacterAnim> varrow_rows();
// `count` statuses of eight keyframes each, every one a loop.
std::vector<game::records::maps::CharacterAnim> plain_rows(std::size_t count);
// Small Skrell tables with a row in every list.
game::records::maps::AirSkrellTables air_skrell_tables();

// A figure of `parts` box parts, each on its own bone hung from the one
// before, and its animation over `keyframes` keyframes that turns every bone
// a little more each keyframe.
game::records::models::Models figure_model(std::uint8_t parts);
game::records::anims::Anim figure_anim(std::uint8_t bones, std::size_t keyframes);

// Makes a map record the bench's: named `name`, of the nine-cell kind, its
// events and spawns gone, the creatures' tables above, the creature kinds as
// its groups (so that their models are asked on entry) and the ceiling box.
// A creature that needs more of the map adds it here.
void fill_map(game::records::maps::Map& record, std::string name);

// ---- the bench ---------------------------------------------------------------------

// A place and facing.
struct Place {
  std::int32_t x = 0, y = 0, z = 0;
  std::int16_t facing = 0;
};

struct Setup {
  std::string map = "map0_s00";  // the running map's name
  std::int32_t difficulty = 0;  // -1 easy, 0 normal, 1 hard
  std::uint32_t seed = 0x2545F491;  // the generator's state once in play
  Place corve{96000, 0, 120000, 2048};  // the player, facing -z
  // Changes the game data before the bench writes it (the map record is
  // `maps.maps[0]`).
  std::function<void(game::data::GameData&)> data;
};

class Bench {
 public:
  explicit Bench(Setup setup = {});
  ~Bench();
  Bench(const Bench&) = delete;
  Bench& operator=(const Bench&) = delete;

  // Empty when the bench is ready, else why it is not.
  const std::string& failed() const { return failed_; }

  game::world::World& world();
  game::StepIo& io();

  // Spawns a creature of `kind` with start step `step` at (x, z) on the
  // floor, facing `facing`, as a place script spawns one; spawn numbers are
  // given in order from 0. Answers its slot.
  std::size_t spawn(std::int32_t kind, std::uint8_t step, Place at);
  // The place `radius` from the player at 12-bit heading `angle` (0 along
  // +z), facing him: where the speed benches set their packs.
  Place round_corve(std::int32_t angle, std::int32_t radius);

  // Empties the character list; spawn numbers start again from 0.
  void clear();

  // The player's places, one taken at the start of each later step; the
  // last is kept.
  void walk(std::vector<Place> path);
  // Puts the player at a place now.
  void put_corve(Place at);

  // A blow on slot `slot` as the combat code leaves it: the damage and push
  // added, the attack kind received.
  void hit(std::size_t slot, std::int32_t damage, std::array<std::int32_t, 3> push = {}, std::int32_t kind = 0);

  // The light byte (its low two bits are the creatures' light mode).
  void light(std::uint8_t byte);

  // One characters' step of `ticks` frames (0: a paused step, no time
  // passes): the player's next place, the clock, the loads taken, the solid
  // boxes near him, every character's routine, drawing and defeat count,
  // then the chunks about him held. Answers how long the characters took.
  std::chrono::nanoseconds step(std::int32_t ticks = 2);

  // Sets the generator so that its next draw is `value` (0xFEE058C5 is the
  // inverse of 1664525 mod 2^32).
  void force_next(std::uint32_t value);
  // Sets the generator to the first state from which each coming draw
  // meets its test in turn, the first draw the first test.
  void force(std::initializer_list<std::function<bool(std::uint32_t)>> draws);
  // How many draws lead from generator state `from` to `to`; nothing when
  // none of the first 2^20 do.
  static std::optional<std::uint32_t> draws_between(std::uint32_t from, std::uint32_t to);
  // The draws the last step made (nothing when too many to count).
  std::optional<std::uint32_t> draws() const { return draws_; }

  // The sound effects the last step played (numbers, in order).
  const std::vector<std::uint16_t>& sounds() const { return sounds_; }

 private:
  // Loads the chunks about the player until those near him are held.
  void hold_chunks();

  std::unique_ptr<map_entry::Host> host_;
  std::string map_;  // the bench's place table: the map with every creature kind
  std::array<game::maps::places::PlaceEntry, 1> places_{};
  std::string failed_;
  std::vector<Place> path_;
  std::size_t next_place_ = 0;
  std::int32_t next_spawn_ = 0;
  std::optional<std::uint32_t> draws_;
  std::vector<std::uint16_t> sounds_;
};

}  // namespace testing::creatures
