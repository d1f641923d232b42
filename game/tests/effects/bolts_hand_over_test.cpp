// The lightning's and the endings' items as the frame gets them, against a
// golden file: a halo with bolt ribbons and pieces, ending sprites in both
// modes, bone glows and screen bands.
#include <gtest/gtest.h>

#include "engine/core/src/scene.hpp"
#include "game/src/camera/follow.hpp"
#include "game/src/effects/bolts.hpp"
#include "game/src/effects/ending.hpp"
#include "game/tests/effects/effects_fixture.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/turned_cameras.hpp"
#include "testing/src/frame_items.hpp"

namespace game_effects_bolts_hand_over_test {
namespace {

namespace bolts = game::effects::bolts;
namespace ending = game::effects::ending;
using game::testing::EffectsWorld;

// The item kind that the halo's quads carry in their ids. The tests pick the halo out of the frame
// by it.
constexpr std::uint16_t HALO = 76;

// The last place's record with the Broodel's heat colours (`colours` of
// them; none at all when 0), a camera looking down +z.
struct Scene : EffectsWorld {
  engine::scene::Frame frame;
  // The default of 256 colours covers each heat a byte can hold. A smaller number leaves the upper
  // heats without a colour.
  explicit Scene(std::size_t colours = 256) {
    game::records::maps::Map m;
    m.name = "map7_s03";
    if (colours > 0) {
      game::records::maps::KindTables t;
      t.character = "broodel";
      game::records::maps::KindNumbers heat{"heat_colours", {}};
      for (std::size_t i = 0; i < colours; ++i) {
        const auto v = static_cast<std::int32_t>(i);
        // Three channels packed from the lowest byte up: the heat, its half and its quarter. Heat
        // 200 becomes 200, 100 and 50, that is 0x3264C8.
        heat.values.push_back(v | ((v / 2) << 8) | ((v / 4) << 16));
      }
      t.numbers.push_back(heat);
      m.kind_tables.push_back(t);
    }
    data->maps.maps.push_back(m);
    // The world's map must have the name of the record added above, since the heat colours belong
    // to that record.
    world.map.name = "map7_s03";
    world.projection_distance = 256;
    ::game::camera::follow::publish(world.view, {{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}, world.view.eye}, true);
    world.view.eye = {0, -300, -2000};
    // The bolts draw random numbers, so a fixed state is needed for the golden lines to come out
    // the same in each run.
    world.random.state = 2026;
  }
  // A burst whose grid holds three hot cells.
  void hot_grid(std::uint8_t heat) {
    auto& b = world.effects.bolts;
    // The set-up comes first, because the lines below fill in the state it prepares.
    bolts::start_bolts(world);
    // A burst time of 1 is a request that clears the grid when the burst is updated. 2 stands for
    // a burst already running, so the cells set here count.
    b.burst_time = 2;
    b.burst_origin = {0, -300, 0};
    b.heat.assign(bolts::HEAT_COLUMNS * bolts::HEAT_ROWS, 0);
    // The grid is stored row by row with 41 columns, so row 10, column 20 is cell 430. The cell
    // below it gets half the heat.
    b.heat[10 * 41 + 20] = heat;
    b.heat[11 * 41 + 20] = heat / 2;
    b.heat[20 * 41 + 5] = heat;
    // The hand-over gives nothing unless the bolts were updated in the same step.
    bolts::update_bolts(world);
  }
  // An empty list of kinds gives a line for every item in the frame, which endings() relies on.
  std::vector<std::string> items(std::vector<std::uint16_t> kinds = {}) {
    return ::testing::frame_items::lines(frame, kinds);
  }
};

std::vector<std::string> lightning(Scene& s) {
  auto& b = s.world.effects.bolts;
  s.hot_grid(200);
  // Without this flag the ribbons and pieces are held back and only the halo is handed over, as
  // the last test shows.
  b.pictures_ready = 1;
  b.owner = 1;
  s.world.chars.slots.resize(3);
  s.world.chars.slots[2].kind = 22;
  // A named variable is needed, because short_bolt moves the start along to the end of the path.
  bolts::Point start{0, -4096, 0};
  bolts::short_bolt(s.world, start, {8192, -4096, 4096});
  b.list[0].time_left = 1800;
  bolts::burst(s.world, {4096, -4096, 8192}, true);
  bolts::update_boss(s.world);
  bolts::update_boss(s.world);
  s.frame.clear();
  bolts::hand_over(s.world, s.frame);
  return s.items();
}

std::vector<std::string> endings(Scene& s) {
  auto& e = s.world.effects.ending;
  ending::start_particles(s.world);
  ending::clear_sparks(s.world);
  e.spark_base = {16384, -300, -16384};
  // The sparks' grid also has 41 columns: this is row 5, column 7.
  e.spark_heat[5 * 41 + 7] = 180;
  s.world.view.eye = {35840, -300, -24000};
  for (std::uint8_t mode = 1; mode <= 2; ++mode) {
    auto& p = e.particles[mode];
    p.active = 1;
    p.kind = 3;
    p.mode = mode;
    p.anim = mode == 1 ? 36 : 27;
    p.angle = 300;
    p.size = 4096;
    p.brightness = 200;
    p.serial = mode;
    // Particle positions are sixteenths of a scene unit, counted from the corner at 262144,
    // -262144. Scene x 35840 becomes 573440 - 262144 = 311296, and z -14080 becomes 36864, which
    // puts the particles ahead of the eye set above.
    p.x = 35840 * 16 - 262144;
    p.y = -4096 * mode;
    p.z = -14080 * 16 + 262144;
  }
  auto& model = s.world.chars.models.emplace_back();
  model.kind = 31;
  // Three bones have to exist before their rotations and places can be set. Bones 1 and 2 then get
  // places in front of the camera.
  model.bones.grow(3);
  for (auto& bone : model.bones.list) bone.rotation = game::anim::bones::IDENTITY;
  model.bones.list[1].translation = {35840, -400, -14080};
  model.bones.list[2].translation = {35900, -500, -14080};
  ending::start_bone_glows(s.world);
  ending::draw_bone_glows(s.world);
  ending::frame(s.world, {.effects_on = true, .held = false, .flash = true});
  s.frame.clear();
  ending::hand_over(s.world, s.frame);
  std::vector<std::string> lines;
  const auto all = s.items();
  // Every item but the flash's corona past its first wedge.
  for (std::size_t i = 0; i < all.size(); ++i) {
    // The lines and the frame's items run in step, one line per item, so the same index reads the
    // id behind a line.
    const auto& item = s.frame.items[i];
    // Items of kind 340 are kept up to index 39 and left out from 40 on.
    if (engine::scene::kind_of(item.id) == 340 && engine::scene::index_of(item.id) >= 32 + 8) continue;
    lines.push_back(all[i]);
  }
  return lines;
}

TEST(hand_over, the_lightning_and_the_endings_items_match_their_golden) {
  Scene lit;
  auto lines = lightning(lit);
  lines.push_back("-- the endings");
  // The endings get a scene of their own, so they start again from random state 2026 and do not
  // depend on how many numbers the lightning drew.
  Scene end;
  const auto more = endings(end);
  lines.insert(lines.end(), more.begin(), more.end());
  game::testing::golden("boss_ending_items.txt", lines);
}

TEST(hand_over, nothing_unless_the_bolts_were_updated_in_this_step) {
  Scene s;
  s.hot_grid(200);
  s.frame.clear();
  bolts::hand_over(s.world, s.frame);
  EXPECT_FALSE(s.items().empty());
  // Only the clock moves on. The bolts keep the stamp of the step before, so the same burst is no
  // longer handed over.
  s.world.clock.ticks += 1;
  s.frame.clear();
  bolts::hand_over(s.world, s.frame);
  EXPECT_TRUE(s.items().empty());
}

TEST(hand_over, no_heat_colours_means_no_halo_and_a_heat_past_them_draws_black) {
  {
    Scene s(0);
    s.hot_grid(200);
    s.frame.clear();
    bolts::hand_over(s.world, s.frame);
    EXPECT_TRUE(s.items({HALO}).empty());
  }
  {
    Scene s(100);  // heats 100 and up draw black
    s.hot_grid(200);
    s.frame.clear();
    bolts::hand_over(s.world, s.frame);
    EXPECT_TRUE(s.items({HALO}).empty()) << "a cell whose corners are all black is skipped";
    // Heat 80 and the half of it, 40, both have colours in a table of 100, so the halo is drawn
    // again.
    s.hot_grid(80);
    s.frame.clear();
    bolts::hand_over(s.world, s.frame);
    EXPECT_FALSE(s.items({HALO}).empty());
  }
  {
    Scene s;
    s.hot_grid(200);
    s.world.view.eye = {0, -300, 10};  // the burst behind the camera
    s.frame.clear();
    bolts::hand_over(s.world, s.frame);
    EXPECT_TRUE(s.items({HALO}).empty());
  }
}

TEST(hand_over, the_halo_stands_at_the_bursts_depth_ahead_of_a_turned_camera) {
  for (const auto& cam : game::testing::TURNED_CAMERAS) {
    Scene s;
    // The eye is put 2000 behind the burst along the camera's own axis, so whichever way it is
    // turned the burst stays in the middle of the view.
    const game::camera::Point eye = game::testing::along(cam.turn, {0, -300, 0}, 0, 0, -2000);
    game::testing::look(s.world, cam.turn, eye);
    s.hot_grid(200);
    s.frame.clear();
    bolts::hand_over(s.world, s.frame);
    // The burst's depth as the view gives it (2000 for a camera that does not pitch).
    const double depth = game::testing::view_of(cam.turn, eye, {0, -300, 0})[2];
    std::size_t halos = 0;
    for (const auto& it : s.frame.items) {
      if (engine::scene::kind_of(it.id) != HALO) continue;
      ++halos;
      const auto& q = std::get<engine::scene::Shaded>(it.shape);
      std::array<double, 3> v{};  // the quad's middle on the camera's axes
      for (const auto& c : q.corners) {
        for (std::size_t a = 0; a < 3; ++a) {
          // Corners are in units of 256 scene units and the turn is scaled by 4096. Dividing by 4
          // as well makes the sum over the corners their average.
          for (std::size_t k = 0; k < 3; ++k) v[a] += (c[k] * 256.0 - eye[k]) * cam.turn[k][a] / 4096.0 / 4;
        }
      }
      // Item numbers start at 1, so one is taken off before the number is split into a row and a
      // column of the 41-wide grid.
      const auto n = static_cast<std::int32_t>(engine::scene::index_of(it.id)) - 1;
      const std::int32_t row = n / 41, column = n % 41;
      EXPECT_NEAR(v[2], depth, 3) << cam.name;
      // Grid columns are 8 pixels apart. The middle of column 20 is 8 * 20 - 156 = 4 pixels right
      // of the centre, which at depth 2000 and projection 256 is 31.25 scene units.
      EXPECT_NEAR(v[0], depth * (8 * column - 156) / 256, 4) << cam.name << " column " << column;
      // The view squashes y by 3822/4096, so the inverse factor is needed to get back to scene
      // units.
      EXPECT_NEAR(v[1], depth * (8 * row - 116) * 4096 / 3822 / 256, 4) << cam.name << " row " << row;
    }
    // Without this the checks in the loop would also pass on a frame with no halo.
    EXPECT_GT(halos, 0u) << cam.name;
  }
}

TEST(hand_over, bolts_and_pieces_wait_for_their_pictures) {
  Scene s;
  auto lines = lightning(s);
  const auto drawn = s.items({70, 71}).size();
  EXPECT_GT(drawn, 0u);
  // The step is unchanged, so the halo stays and only the items that need pictures drop out.
  s.world.effects.bolts.pictures_ready = 0;
  s.frame.clear();
  bolts::hand_over(s.world, s.frame);
  EXPECT_TRUE(s.items({70, 71}).empty());
  EXPECT_FALSE(s.items({HALO}).empty());
}

}  // namespace
}  // namespace game_effects_bolts_hand_over_test
