#pragma once
// The park's world objects: three moving rides (the merry-go-round with its
// ten bobbing horses, the big wheel whose gondolas step along the rim and
// swing, the tilting wheel), the pad near the entrance and the artefact.
// Each ride moves only in frames that show it; the merry-go-round carries
// the possessed Vessa while she fights on it, and the fight camera and the
// glow pass run at the end of every frame.

#include <array>
#include <cstdint>
#include <string_view>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::maps::places::map6_s04 { struct State; }

namespace game::maps::places::map6_s04::rides {

// The meshes, in the order of the State's `objects`.
enum Mesh : std::size_t {
  INNER_HORSE, OUTER_HORSE, HUT, STRUCTURE, FIRST_RAILING, RAILING, POLE, DRUM, DRUM_PIECE, CHAIR,
  ARM_1, ARM_2, ARM_WIRES, GONDOLA_EVEN, GONDOLA_ODD, SEAT, PAD,
};
inline constexpr std::array<std::string_view, 17> MESHES = {
    "UMA1_HID", "UMA2_HID", "MGR_KOYA", "MGR_STR_", "SAKU2_BA", "SAK_POL_", "ROT_POL2", "MGR_DRL_", "DRL2_ILI",
    "CHAIR_HI", "FW1_BACK", "FW2_BACK", "FW3WIR_H", "FWBOX1_B", "FWBOX2_B", "WHEEL_BA", "PAD_NEAR"};

// The merry-go-round's centre and the area code of its cell.
inline constexpr std::int32_t RIDE_X = 0x14000, RIDE_Z = 0x64000;
inline constexpr std::uint32_t RIDE_AREA = 0x1311, PAD_AREA = 0x0F0F;

// Its speed limits: pushed by Vessa, and while her fight mode drives it.
inline constexpr std::int32_t PUSHED_SPEED = -227, FIGHT_SPEED = -455, SPEED_STEP = 50;

// The big wheel's step: its clock's length and how fast it runs.
inline constexpr std::uint32_t WHEEL_STEP = 1258291, WHEEL_RATE = 186413;

// The sounds.
inline constexpr std::uint32_t RIDE_SOUND = 1617, WHEEL_SOUND = 1616, TILT_SOUND = 1615, STUMBLE_SOUND = 1317;

// Story flags.
inline constexpr std::int32_t FIGHT_BEGUN = 443, WHEEL_GONE = 452, TILT_GONE = 453, ARTEFACT_SHOWN = 454,
                              RIDE_RUNNING = 455, ENTERED = 466, RIDE_IN_FIGHT = 467;

// The place table's two world-object slots.
void init_world_objects(world::World& world, StepIo& io);
void update_world_objects(world::World& world, StepIo& io);

// The merry-go-round's speed for a frame from its old speed and the first
// character slot (the stumble and the ride's sound included).
void drive(world::World& world, State& s);
// The big wheel's clock and the swings of its gondolas for a frame.
void turn_wheel(world::World& world, State& s);
// The big wheel sound's attenuation for the player at a level.
std::int32_t wheel_attenuation(const world::World& world, std::int32_t level);

}  // namespace game::maps::places::map6_s04::rides
