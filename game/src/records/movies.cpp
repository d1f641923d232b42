#include "game/src/records/movies.hpp"

#include <fmt/format.h>

namespace game::records::movies {

std::string MoviePicture::name(std::string_view movie, std::uint32_t n) { return fmt::format("{}-{}", movie, n); }

}  // namespace game::records::movies
