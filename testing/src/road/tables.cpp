// The game's tables as the main program holds them, at the lengths the game
// indexes them.
#include "testing/src/road/content.hpp"
#include "testing/src/data_folder.hpp"

namespace testing::road {

void tables(Content& c) {
  c.d = ::testing::data_folder::game_data();
  c.d.sources.clear();
  // A sort key for every item from 32 on, up to the empty slot's 255: the
  // inventory keys each slot it packs by its item.
  auto& keys = c.d.tables.item_sort_keys;
  keys.resize(256 - 32);
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<std::uint8_t>(i);
  // The recorded demo's two files.
  const std::uint32_t start = c.add(file_of("MISC/DEMO0000.DAT"));
  const std::uint32_t play = c.add(file_of("MISC/DEMO0001.DAT"));
  c.d.tables.demos = {{start, play}};
  // The player's statuses 0 to 75: an even status blends into the odd one
  // after it, which loops over its own eight keyframes.
  auto& rows = c.d.tables.status_rows;
  rows.clear();
  for (std::uint8_t s = 0; s < 76; ++s) {
    rows.push_back(status_row(s, 8 * (s | 1)));
    // The main program's rows name no playback the conversion reads: they
    // come out played once.
    rows.back().playback = 0;
  }
  // The light presets the places choose, in pairs: a plain grey light and
  // fog far off, every fourth one dim; and pairs of them.
  auto& light = c.d.tables3d.light;
  light.presets.clear();
  for (std::size_t i = 0; i < 128; ++i) {
    game::records::tables3d::LightPreset p;
    const std::int16_t level = i % 4 == 3 ? 1024 : 3072;
    p.fog_distance = 65536;
    p.spotlight = 2048;
    p.world_light = level;
    p.world_tint = {level, level, level};
    p.particle_colours = {{{160, 160, 160}, {96, 96, 96}}};
    p.light_kind = 1;
    p.fog_colour = {16, 16, 24};
    p.light_tint = {200, 200, 190};
    p.tint = {128, 128, 128};
    light.presets.push_back(p);
  }
  // The camera follows behind the player where a place has no roads of its
  // own, moving and turning at a walking pace.
  auto& camera = c.d.tables3d.camera;
  const game::records::maps::RoadArea everywhere{-32000, 32000, -32000, 32000};
  camera.no_roads.switch_area = everywhere;
  camera.no_roads.area = everywhere;
  camera.no_roads.size = 1;
  camera.no_roads.max_y = -4;
  camera.no_roads.min_y = -16;
  camera.no_roads.look_height = 2;
  camera.no_near_road.area = everywhere;
  camera.no_near_road.switch_area = everywhere;
  camera.auto_move = {65536, 65536, 40960, 40960};
  camera.auto_turn = {16384, 16384, 4096, 4096};
  camera.self_view_turn = {16384, 16384, 4096, 4096};
  camera.settle_pitches = {128, 256, 384, 512, 640};
  light.preset_pairs.clear();
  for (std::uint8_t i = 0; i < 64; ++i) light.preset_pairs.push_back({static_cast<std::uint8_t>(2 * i), static_cast<std::uint8_t>(2 * i + 1)});
}

}  // namespace testing::road
