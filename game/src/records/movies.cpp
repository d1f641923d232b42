#include "game/src/records/movies.hpp"

#include <fmt/format.h>

namespace game::records::movies {

std::string MoviePicture::name(std::string_view movie, std::uint32_t n) { return fmt::format("{}-{}", movie, n); }

}  // namespace game::records::movies

namespace game::records::movies {

// The records' fields, written and read by the same walk.
void MovieFrame::visit(engine::named::Visitor& v) {
  field(v, "number", number);
  field(v, "show", show);
  field(v, "width", width);
  field(v, "height", height);
}

void MovieRecord::visit(engine::named::Visitor& v) {
  field(v, "hold", hold);
  field(v, "frames", frames);
  field(v, "sound", sound);
}

void MoviePicture::visit(engine::named::Visitor& v) {
  field(v, "rgb", rgb);
}

}  // namespace game::records::movies
