#pragma once
// Converted movies: the movie record (folder "movies") with its frame list
// and sound, and one record per picture (folder "movie_pictures").

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/src/named.hpp"
#include "game/src/records/streams.hpp"

namespace game::records::movies {

using engine::named::field;

// The movies a script names by number, by that number (list index j): the
// conversion finds movie j at file-table row 2072 - j.
inline constexpr std::array<std::string_view, 18> NUMBERED = {
    "movie_0",  "movie_1",  "movie_2",  "movie_3",  "movie_4",  "movie_5",        "movie_6", "movie_7", "movie_8",
    "movie_9",  "movie_10", "movie_11", "movie_12", "movie_13", "movie_14",       "movie_15", "wyndra_spotted",
    "opening"};

struct MovieFrame {
  static constexpr std::string_view type_name = "game::records::movies::MovieFrame";
  std::uint32_t number = 0;
  std::uint32_t show = 0;
  std::uint16_t width = 0, height = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const MovieFrame&, const MovieFrame&) = default;
};

struct MovieRecord {
  static constexpr std::string_view type_name = "game::records::movies::MovieRecord";
  std::uint32_t hold = 0;
  std::vector<MovieFrame> frames;
  streams::StreamRecord sound;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const MovieRecord&, const MovieRecord&) = default;
};

// One picture: a zstd frame (level 3, no dictionary) of width x height x 3 RGB bytes.
struct MoviePicture {
  static constexpr std::string_view type_name = "game::records::movies::MoviePicture";
  std::vector<std::uint8_t> rgb;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const MoviePicture&, const MoviePicture&) = default;

  // The record name of picture n of a movie: "{movie}-{n}".
  static std::string name(std::string_view movie, std::uint32_t n);
};

}  // namespace game::records::movies
