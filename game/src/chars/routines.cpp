// The routine table: one row per routine number, in one list.
#include "game/src/chars/routines.hpp"

#include <array>

#include "game/src/chars/air_skrell/mod.hpp"
#include "game/src/chars/brinne.hpp"
#include "game/src/chars/broodel.hpp"
#include "game/src/chars/cast.hpp"
#include "game/src/chars/dimmet.hpp"
#include "game/src/chars/drossler.hpp"
#include "game/src/chars/figures.hpp"
#include "game/src/chars/gorvane.hpp"
#include "game/src/chars/hanged_noosel.hpp"
#include "game/src/chars/hollek.hpp"
#include "game/src/chars/hovrak.hpp"
#include "game/src/chars/larval_dimmet.hpp"
#include "game/src/chars/mirlet.hpp"
#include "game/src/chars/monster_vessa.hpp"
#include "game/src/chars/quarra.hpp"
#include "game/src/chars/sanguel.hpp"
#include "game/src/chars/tendrak/mod.hpp"
#include "game/src/chars/teyl.hpp"
#include "game/src/chars/varrow.hpp"
#include "game/src/chars/vessa.hpp"
#include "game/src/chars/vexarch.hpp"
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
