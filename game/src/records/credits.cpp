/*
 * Lists the members a visitor walks for the credits rolls and the results page, with Results
 * handed on as a nested record of Credits.
 */
#include "game/src/records/credits.hpp"

namespace game::records::credits {

// The records' fields, written and read by the same walk.
void Roll::visit(engine::named::Visitor& v) {
  field(v, "song", song);
  field(v, "start_time", start_time);
  field(v, "length", length);
}

void Results::visit(engine::named::Visitor& v) {
  field(v, "labels", labels);
  field(v, "open", open);
  field(v, "close", close);
  field(v, "save_question", save_question);
  field(v, "yes_no", yes_no);
  field(v, "next_game_mode", next_game_mode);
}

// The glyph tables are found by position, so their entries must keep their order.
void Credits::visit(engine::named::Visitor& v) {
  field(v, "rolls", rolls);
  field(v, "lines", lines);
  field(v, "bryl_line", bryl_line);
  field(v, "widths", widths);
  field(v, "letters", letters);
  field(v, "marks", marks);
  field(v, "results", results);
}

}  // namespace game::records::credits
