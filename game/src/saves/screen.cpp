/*
 * Gives the save screen's task and outcome their readout names as views of string literals, which
 * stay valid for the whole run, and requests its background picture.
 */
#include "game/src/saves/screen.hpp"

namespace game::saves::screen {

std::string_view name(Task task) {
  switch (task) {
    case Task::None: return "None";
    case Task::Saving: return "Saving";
    case Task::Loading: return "Loading";
  }
  // Reached by a value outside the enumerators, which then reads as None.
  return "None";
}

std::string_view name(Outcome outcome) {
  switch (outcome) {
    case Outcome::Working: return "Working";
    case Outcome::Done: return "Done";
    case Outcome::Failed: return "Failed";
    case Outcome::NothingSaved: return "NothingSaved";
    case Outcome::Damaged: return "Damaged";
  }
  // An outcome outside the enumerators reads as Working.
  return "Working";
}

}  // namespace game::saves::screen

#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::saves::screen {

void load_picture(world::World& world, StepIo& io) {
  world.save_picture.ticket = world.files.request_picture(io.loads, world.data->record_name(1939));
  world.save_picture.requested = true;
}

}  // namespace game::saves::screen
