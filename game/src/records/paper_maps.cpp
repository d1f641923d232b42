/*
 * Lists the fields of the paper-map records for a visitor, which sees each value under a fixed
 * name. One walk serves both directions, so changing a name string here changes what is written
 * and what is looked for alike.
 */
#include "game/src/records/paper_maps.hpp"

namespace game::records::paper_maps {

// The records' fields, written and read by the same walk.
void MarkingPicture::visit(engine::named::Visitor& w) {
  // The visitor is w here because v is a field; a parameter named v would hide it.
  field(w, "u", u);
  field(w, "v", v);
  field(w, "width", width);
  field(w, "height", height);
}

void Mark::visit(engine::named::Visitor& v) {
  field(v, "x", x);
  field(v, "y", y);
  field(v, "pictures", pictures);
}

void MarkingSet::visit(engine::named::Visitor& v) {
  field(v, "pictures", pictures);
  field(v, "marks", marks);
  field(v, "first_flag", first_flag);
  field(v, "last_flag", last_flag);
}

void PaperMaps::visit(engine::named::Visitor& v) {
  field(v, "files", files);
  field(v, "marking_files", marking_files);
  field(v, "floors", floors);
  field(v, "chunk_places", chunk_places);
  field(v, "marking_sets", marking_sets);
}

}  // namespace game::records::paper_maps
