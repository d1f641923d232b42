/*
 * Ties each option to a string key in one function, so a visitor reads or writes them all alike; a
 * renamed key no longer matches files already saved, and a field left out here still takes part in
 * equality but is never stored.
 */
#include "game/src/options.hpp"

namespace game {

// The records' fields, written and read by the same walk.
void Options::visit(engine::named::Visitor& v) {
  using engine::named::field;
  field(v, "controls", controls);
  field(v, "screen_x", screen_x);
  field(v, "screen_y", screen_y);
  field(v, "mono", mono);
  field(v, "music_volume", music_volume);
  field(v, "effects_volume", effects_volume);
  field(v, "vibration", vibration);
  field(v, "brightness", brightness);
  field(v, "weapon_control", weapon_control);
  field(v, "blood_colour", blood_colour);
  field(v, "auto_load", auto_load);
  field(v, "extras_unlocked", extras_unlocked);
  field(v, "view_reversed", view_reversed);
  field(v, "self_view", self_view);
  field(v, "retreat_turn", retreat_turn);
  field(v, "walk_run", walk_run);
  field(v, "auto_aim", auto_aim);
  field(v, "more_ammo", more_ammo);
  field(v, "tips_seen", tips_seen);
}

}  // namespace game
