#pragma once
// The inventory screen: the carried items on a turning ring, the equipped
// weapon, the health panel and the way out to the options, the paper map or
// play; the commands that use, equip, reload, switch or show an item. After
// an ending the same screen shows the results page (its steps 21 to 25).

#include <array>
#include <cstdint>

namespace engine::loads { class Loads; }
namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::screens::inventory {

// One place of the ring (seven visible places, then the equipped weapon's).
struct RingPlace {
  std::int32_t slot = -1;     // the list index shown there, -1 none
  std::int32_t scale = 4096;  // 4.12, 4096 full
  std::int32_t x = 0, height = 0, z = 0;
  std::int16_t angle = 0;  // 4096 to a turn
  friend bool operator==(const RingPlace&, const RingPlace&) = default;
};

// A picture asked through the file queue.
struct AskedPicture {
  bool asked = false;
  std::uint32_t ticket = 0;
  std::uint32_t file = 0;
  friend bool operator==(const AskedPicture&, const AskedPicture&) = default;
};

// The highlight's box: left, top, width, height.
using Box = std::array<std::int32_t, 4>;

// The screen's state, kept in the World across openings.
struct Screen {
  std::int32_t selection = 0;  // 0 ring, 1 weapon, 2 exit, 3 options, 4 map, 5/6 commands, 7 health, 8 picture
  std::int32_t command = 0;
  std::array<std::int32_t, 2> frame{};  // steps since the selection changed (held at 8), the one before
  std::int32_t shown = 0;   // the ring position shown now; the chosen one is the World's
  std::int32_t scroll = 0;  // the turn in progress (±1 … ±8), also the item animations' counter
  std::array<RingPlace, 8> ring{};
  std::int32_t opening = 0;  // the look picture's opening counter
  std::array<std::int32_t, 3> text{};  // the item panel's mode, name and description glyphs typed
  std::array<std::int16_t, 5> health{};  // write, sweep, height, blip phase, blip height
  std::uint8_t map_message = 2;  // 0 too dark, 1 no map, 2 none
  std::uint8_t turn = 0;         // a held direction turns the ring again at once
  std::uint8_t item_used = 0;    // the item a place script waits for
  std::int32_t acting = -1;      // the slot the running command works on
  std::int32_t ammo_slot = -1;   // the ammunition slot a reload took from, -1 none
  std::int8_t weapon_at_open = -1;
  std::array<std::uint8_t, 2> panel_item{255, 255};  // the item the panel shows: class − 1, low bits
  std::array<Box, 4> trail{};  // the highlight's boxes of the last four steps, newest first
  AskedPicture look;        // the look picture
  AskedPicture background;  // the screen's background picture
  friend bool operator==(const Screen&, const Screen&) = default;
};

// One slot as the screen reads it: outside the list, item 255, count 0, set 11.
struct SlotView {
  std::uint8_t item = 255, count = 0, set = 11;
};

}  // namespace game::screens::inventory

namespace game::screens::inventory::flow {

// The menu sounds.
inline constexpr std::uint32_t REFUSE = 1304, MOVE = 1305, BACK = 1306, CHOOSE = 1307, HEAL = 1325;

// The command set of an item, by the equipped item and the map.
std::uint8_t command_set(std::uint32_t item, std::uint32_t equipped, std::int32_t map);
// The commands a set offers (indices into the item texts' commands), -1 unused.
std::array<std::int32_t, 2> commands_of(std::uint32_t set);
// A slot as the screen reads it.
SlotView slot(const world::World& world, std::int32_t index);

// The inventory and results flow for one step.
void update(world::World& world, StepIo& io);
// Prepares an opening: the held gun's shots written back, the background asked.
void prepare(world::World& world, StepIo& io);
// Refreshes the command set of every slot.
void set_commands(world::World& world);
// Carries out the highlighted command on a slot; outside the list nothing.
void run_command(world::World& world, engine::loads::Loads& loads, std::int32_t index);
// The use command: the place's item uses are searched for the slot's item.
void use_item(world::World& world, std::int32_t index);
// A menu sound at attenuation 64.
void sound(world::World& world, std::uint32_t n, std::int32_t balance);
// Whether the place is too dark to read a map or look at a picture.
bool too_dark(const world::World& world);
// Lays the ring's places around the chosen position, the equipped weapon's last.
void lay_ring(world::World& world);

}  // namespace game::screens::inventory::flow
