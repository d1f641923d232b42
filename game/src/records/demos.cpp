/*
 * Lists the members a visitor walks for a recorded demo: its start state, and the pad frames that
 * DemoPlay holds as a list.
 */
#include "game/src/records/demos.hpp"

namespace game::records::demos {

// The records' fields, written and read by the same walk.
void DemoStart::visit(engine::named::Visitor& v) {
  // options and save are whole records of their own, handed on as single members.
  field(v, "options", options);
  field(v, "save", save);
  field(v, "length", length);
  field(v, "random_seed", random_seed);
}

void DemoFrame::visit(engine::named::Visitor& v) {
  field(v, "connected", connected);
  field(v, "buttons", buttons);
  field(v, "analog", analog);
  field(v, "left_x", left_x);
  field(v, "left_y", left_y);
  field(v, "right_x", right_x);
  field(v, "right_y", right_y);
  field(v, "game_state", game_state);
  field(v, "frames", frames);
  field(v, "random_seed", random_seed);
}

void DemoPlay::visit(engine::named::Visitor& v) {
  field(v, "frames", frames);
}

}  // namespace game::records::demos
