#include "game/src/records/streams.hpp"

namespace game::records::streams {

// The records' fields, written and read by the same walk.
void StreamRecord::visit(engine::named::Visitor& v) {
  field(v, "rate", rate);
  field(v, "stereo", stereo);
  field(v, "pcm", pcm);
}

void VoiceLine::visit(engine::named::Visitor& v) {
  field(v, "stream", stream);
  field(v, "from", from);
  field(v, "length", length);
}

void VoiceLines::visit(engine::named::Visitor& v) {
  field(v, "lines", lines);
}

}  // namespace game::records::streams
