#pragma once
// The road's disc as it is put together: the file table's rows (the rows
// the game asks for by number at their numbers, every other file after
// them), the game's tables laid into the main program, each place's map
// file with the facts that read it, the map kinds and the voice lines of
// the body program. The shared modules (tables, casts, sounds, screens)
// and one module per map (map0 … map7) each add their part.

#include <array>
#include <span>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/src/place_facts.hpp"
#include "convert/tests/disc_maker.hpp"
#include "convert/tests/file_bytes.hpp"
#include "game/src/data.hpp"
#include "testing/src/road/disc.hpp"
#include "testing/src/road/place_file.hpp"

namespace testing::road {

using convert::maker::DiscFile;

// Rows up to here are the game's own numbers (the place files at 1995 + map,
// the numbered movies up to 2072); what the game finds through its tables
// lies after them.
inline constexpr std::uint32_t NUMBERED_ROWS = 2073;

// One map kind of the body program's table.
struct Kind {
  std::string tag;                // the kind's chunk files' prefix, two letters
  std::uint8_t flags = 0;         // bit 2 one cell held
  std::int32_t chunk_models = -1; // the row of its chunk model library
};

struct Content {
  // Files at the game's numbers; the body program is row 0, made apart.
  std::map<std::uint32_t, DiscFile> numbered;
  // Files after the numbered rows, in order.
  std::vector<DiscFile> more;
  // The game's tables; `files` is filled from the rows at the end.
  game::data::GameData d;
  // The places in the release's order (a place is its map number), each
  // with its map file.
  std::vector<Place> places;
  std::array<Kind, 16> kinds{};
  std::vector<Line> lines;
  // The models of each model library and room chunk, by its disc name
  // ("CHARA/HERO.PLM"): the meshes the conversion makes of them.
  std::map<std::string, std::size_t> models;

  // A file at a row of the game's numbers; a row taken twice is a fault of
  // the generator.
  void at(std::uint32_t row, DiscFile file);
  // A file after the numbered rows; answers its row.
  std::uint32_t add(DiscFile file);
  // The row of a file added or numbered by its disc name ("CHARA/HERO.PLM").
  std::optional<std::uint32_t> row_of(std::string_view disc_name) const;
  // The place of a map name.
  Place& place(std::string_view name);
};

// Every module's part, in order: what the disc is laid from, and what the
// road expects back of its conversion and of play.
Content content();

// "TIM/OPTION.TIM" as a file of the table.
DiscFile file_of(std::string_view disc_name, std::vector<std::uint8_t> bytes = {});

// ---- small content ----------------------------------------------------------

// A picture file of one colour: 4-bit texels, `width` x `height` texels.
std::vector<std::uint8_t> picture(std::uint32_t width, std::uint32_t height, std::uint16_t colour);

// A figure of a person: a model library of `bones` parts, a box on each
// bone (its name begins with the bone's two digits), its material
// `material`: the feet on the floor at the character's place, the top of
// the head FIGURE_TOP grid units above it; bones past 18 carry a small tail.
std::vector<std::uint8_t> figure_library(std::uint32_t bones, std::string_view material);
// Its skeletal animation: the bones where the figure stands them, `keyframes`
// keyframes, the root turned by the game alone, every other bone swinging
// a little from keyframe to keyframe about its rest (the player's 17 turned
// bones for 18, as his own keyframes have them).
std::vector<std::uint8_t> figure_anim(std::uint32_t bones, std::uint32_t keyframes);
// A box as a mesh of a model library, from its least to its greatest
// corner: eight corners, six four-sided faces each turned outward (the
// face's normal, as the conversion works it out, away from the middle),
// material 0 on the whole of a 16 x 16 picture.
convert::bytes::MeshDesc box(const std::array<std::int16_t, 3>& low, const std::array<std::int16_t, 3>& high);
// The figure's height in grid units (1.74 m) and the shift its bone places
// are kept with in the animation.
inline constexpr std::int32_t FIGURE_TOP = 446;
inline constexpr std::uint8_t FIGURE_SCALE_LOG2 = 2;
// The player's keyframes of one place or weapon: `keyframes` keyframes of
// his 18 bones, without the skeleton's header.
std::vector<std::uint8_t> player_keyframes(std::uint32_t keyframes);

// A figure of a scene's track: its name, where it stands (track units, a
// sixteenth of the world's) and whether it walks along z.
struct Figure {
  std::string_view name;
  std::int32_t x = 0, z = 0;
  bool walks = true;
};
// Two figures walking side by side, a metre apart.
inline constexpr std::array<Figure, 2> PAIR = {Figure{"HERO", 0, 0}, Figure{"WYND", 256, 0}};
// A scene's track: `segments` segments of `frames` frames, the cast's
// figures and the camera, a key a frame, all of it from `origin` (track units).
std::vector<std::uint8_t> scene_track(std::uint32_t segments, std::uint32_t frames, std::span<const Figure> cast = PAIR,
                                      std::array<std::int32_t, 2> origin = {});
// The track a scene asks by name ("CAFE"), as the file "MISC/CAFE.DMS",
// played from `origin`.
void scene(Content& c, std::string_view name, std::span<const Figure> cast = PAIR, std::array<std::int32_t, 2> origin = {});

// Where a place's scenes play from: its entry point, in track units.
inline std::array<std::int32_t, 2> track_origin(const Place& p) { return {p.entry[0] / 16, p.entry[1] / 16}; }

// The chunk's file name: the tag and the cell in hexadecimal ("KA00FF").
std::string chunk_name(std::string_view tag, std::int8_t x, std::int8_t z);

// The name of the animation table a character routine asks for ("dimmet").
std::string_view table_name(std::uint8_t routine);

// A status row: an even status blends into the odd one after it, which
// loops over its eight keyframes from `first`.
game::records::maps::CharacterAnim status_row(std::uint8_t status, std::int16_t first);
// The same as a row of a place's table.
AnimRow anim_row(const game::records::maps::CharacterAnim& row);
// A plain animation table: statuses as `status_row` makes them.
AnimTable anim_table(std::string_view name);
// Whether the wirekin of a place stand watching, seeing and hearing nothing
// of the player (places.cpp).
bool wirekin_watch(std::string_view place);
// What every place holds before its map's module adds its own; `map` is its
// map number.
void common(Place& p, std::size_t map);

// ---- the modules --------------------------------------------------------------

// The game's tables at their true lengths.
void tables(Content& c);
// The character kinds: models, skeletons, animations and pictures.
void casts(Content& c);
// Sound banks, songs, the effect table's sounds and the voice lines.
void sounds(Content& c);
// The pictures the screens ask by number, fonts, paper maps, movies, the
// item models and pictures, effects' pictures and the credits.
void screens(Content& c);
// The map kinds' rooms: chunk files and chunk model libraries.
void rooms(Content& c);
// Each map's places.
void map0(Content& c);
void map1(Content& c);
void map2(Content& c);
void map3(Content& c);
void map4(Content& c);
void map5(Content& c);
void map6(Content& c);
void map7(Content& c);

}  // namespace testing::road
