// The routine table: one row per routine number, in one list.
#include "game/src/chars/routines.hpp"

#include <array>

#include "game/src/chars/brinne.hpp"
#include "game/src/chars/cast.hpp"
#include "game/src/chars/drossler.hpp"
#include "game/src/chars/figures.hpp"
#include "game/src/chars/hollek.hpp"
#include "game/src/chars/larval_dimmet.hpp"
#include "game/src/chars/mirlet.hpp"
#include "game/src/chars/quarra.hpp"
#include "game/src/chars/teyl.hpp"
#include "game/src/chars/varrow.hpp"
#include "game/src/chars/vessa.hpp"
#include "game/src/chars/wirenan.hpp"
#include "game/src/chars/wyndra.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::chars {

namespace {

// Routines 9 and 10: the set-up on the first step differs by variant only.
template <std::int32_t Variant>
void wire(world::World& world, StepIo& io, std::size_t slot) {
  if (world.chars.slots[slot].control_state == 0) wirenan::init(world, slot, Variant);
  wirenan::frame(world, io.sound, slot);
}

template <void (*Update)(world::World&, engine::mixer::Mixer*, std::size_t)>
void creature(world::World& world, StepIo& io, std::size_t slot) {
  Update(world, io.sound, slot);
}

constexpr std::array<Routine, ROUTINE_COUNT> ROUTINES = {
    creature<air_skrell::update>,     // 0: Skrell
    creature<varrow::update>,         // 1: Varrow
    creature<larval_dimmet::update>,  // 2: larval Dimmet
    dimmet::update,                   // 3: Dimmet
    creature<hanged_noosel::update>,  // 4: Noosel
    creature<mirlet::update>,         // 5: Mirlet
    hollek::update,                   // 6: Hollek
    creature<gorvane::update>,        // 7: Gorvane
    hovrak::update,                   // 8: Hovrak
    wire<0>,                          // 9: Wirenan
    wire<1>,                          // 10: Wirelath
    tendrak::update,                  // 11: Tendrak
    sanguel::update,                  // 12: Sanguel
    vexarch::update,                  // 13: Vexarch
    monster_vessa::update,            // 14: possessed Vessa
    cast::routine<figures::locker_body>,  // 15: the locker body
    cast::routine<vessa::update>,     // 16: Vessa
    cast::routine<wyndra::update>,    // 17: Wyndra
    cast::routine<figures::cat>,      // 18: the cat
    cast::routine<quarra::update>,    // 19: Quarra
    cast::routine<teyl::update>,      // 20: Teyl
    cast::routine<teyl::update_bloody>,  // 21: bloody Teyl
    cast::routine<brinne::update>,    // 22: Brinne
    cast::routine<brinne::update_ghost_child>,  // 23: the ghost child
    broodel::update,                  // 24: Broodel
    broodel::update_bloody,           // 25: bloody Broodel
    cast::routine<drossler::update>,  // 26: Drossler
    cast::routine<figures::quorvex>,  // 27: the Quorvex
    vexarch::update_little,           // 28: little Vexarch
    cast::routine<figures::ghost_doctor>,  // 29: the ghost doctor
    cast::routine<figures::parasite>,  // 30: the parasite
};

}  // namespace

std::span<const Routine> routine_table() { return ROUTINES; }

void run_update(world::World& world, StepIo& io, std::size_t slot, std::uint8_t routine) {
  if (routine < world.routines.size()) world.routines[routine](world, io, slot);
}

}  // namespace game::chars

// Not built yet: each does nothing until its creature lands.
namespace game::chars::air_skrell {
void update(world::World&, engine::mixer::Mixer*, std::size_t) {}
std::int16_t start_keyframe(const world::World&, std::int32_t) { return 0; }
}
namespace game::chars::air_skrell::body {
std::optional<Info> info(const world::World&, std::size_t) { return std::nullopt; }
std::int32_t variable_speed(const world::World&, std::size_t) { return 0; }
}  // namespace game::chars::air_skrell::body
namespace game::chars::hanged_noosel {
void update(world::World&, engine::mixer::Mixer*, std::size_t) {}
}
namespace game::chars::gorvane {
void update(world::World&, engine::mixer::Mixer*, std::size_t) {}
}
namespace game::chars::dimmet { void update(world::World&, StepIo&, std::size_t) {} }
namespace game::chars::hovrak { void update(world::World&, StepIo&, std::size_t) {} }
namespace game::chars::tendrak { void update(world::World&, StepIo&, std::size_t) {} }
namespace game::chars::sanguel { void update(world::World&, StepIo&, std::size_t) {} }
namespace game::chars::monster_vessa { void update(world::World&, StepIo&, std::size_t) {} }
namespace game::chars::vexarch {
void update(world::World&, StepIo&, std::size_t) {}
void update_little(world::World&, StepIo&, std::size_t) {}
}  // namespace game::chars::vexarch
namespace game::chars::broodel {
void update(world::World&, StepIo&, std::size_t) {}
void update_bloody(world::World&, StepIo&, std::size_t) {}
}  // namespace game::chars::broodel
