// Things drawn where the game puts them: the game's steps, in play over a
// data folder whose models the conversion made from the road's figure of a
// person and a box, put a thing at a world place the test chooses, seen by
// a camera the test fixes; the frame they hand over is drawn on the
// software card, and the thing's pixels stand around the pixel the test's
// own projection of that place gives, at the size its mesh has there: a
// character's feet on the floor, its head its height above them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "convert/src/anims.hpp"
#include "convert/src/meshes.hpp"
#include "convert/src/models.hpp"
#include "engine/gpu/src/device.hpp"
#include "engine/gpu/src/renderer.hpp"
#include "engine/gpu/src/renderer/frame.hpp"
#include "engine/gpu/tests/support.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/chars.hpp"
#include "game/src/frame/logos.hpp"
#include "game/src/items/picked_up.hpp"
#include "game/src/items/view.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/world.hpp"
#include "testing/src/chunk_fixtures.hpp"
#include "testing/src/map_entry.hpp"
#include "testing/src/road/content.hpp"

namespace quellmoor_vantorel::handed_places {
namespace {

namespace df = testing::data_folder;
namespace road = testing::road;
using P3 = std::array<std::int32_t, 3>;

constexpr std::uint32_t W = 320, H = 240;
// The figure's height in world units, its head's top above its feet.
constexpr std::int32_t TALL = road::FIGURE_TOP * 16;
// Disc files of the test's models: the player's animation and library (the
// synthetic table's rows), the held box's.
constexpr std::uint32_t FIGURE_ANIM = 10, FIGURE_MODELS = 11, HELD_FILE = 30;
// A kind the first place runs with a routine of the cast: it is drawn with the figure too.
constexpr std::int32_t CAST_KIND = 28;
// The item an item view holds up.
constexpr std::uint8_t SHOWN_ITEM = 193;
// Half the held box's side, the crate's and the room's pillar's sizes, the
// shown item's half side (grid units; the item's in its scenes' units).
constexpr std::int16_t HELD_HALF = 26, CRATE_HALF = 64, CRATE_TALL = 256, PILLAR_HALF = 128, PILLAR_TALL = 512,
                       SHOWN_HALF = 1600;
// Where the room's pillar stands in the chunk east of the centre one (grid
// units, the chunk's own); that chunk's corner in the world (world units).
constexpr std::int32_t PILLAR_X = 2000, PILLAR_Z = 3000, EAST_CHUNK_X = 163840;

// A library's models read by the conversion, each made the mesh the
// conversion makes of it ("meshes/{name}.{k}", bones from the models' names
// in a character's library) and added to the folder with the library.
void add_library(df::DataFolder& f, const std::string& name, const std::vector<std::uint8_t>& bytes, bool character) {
  auto library = convert::models::library(bytes);
  EXPECT_TRUE(library) << (library ? "" : library.error());
  if (!library) return;
  const auto owners = convert::meshes::owners(*library);
  const auto look = convert::meshes::Look::of(library->materials, {}, 1, character);
  for (std::size_t k = 0; k < library->models.size(); ++k) {
    EXPECT_TRUE(f.add(fmt::format("meshes/{}.{}", name, k), convert::meshes::model_mesh(*library, owners, look, k, 0).mesh));
  }
  EXPECT_TRUE(f.add("models/" + name, *library));
}

// A library of one model, `model`, a box from `low` to `high` (grid units).
std::vector<std::uint8_t> box_library(const std::string& model, std::array<std::int16_t, 3> low,
                                      std::array<std::int16_t, 3> high) {
  convert::bytes::LibraryDesc d;
  d.materials = {"BOX"};
  convert::bytes::ModelDesc m;
  m.name = model;
  m.meshes = {road::box(low, high)};
  d.models = {m};
  return convert::bytes::lay_library(d).bytes.b;
}

// A lit place: every light preset a plain light at full, no fog, no tint.
void lit(game::data::GameData& d) {
  game::records::tables3d::LightPreset p;
  p.world_light = 4096;
  p.world_tint = {4096, 4096, 4096};
  d.tables3d.light.presets.assign(16, p);
}

// The synthetic folder with the figure as the player's and the cast's
// model, the box held in the hand and standing as the first place's crate,
// the place's own events gone and its cast's animation table.
df::DataFolder folder() {
  df::DataFolder f;
  df::add_chunks(f);
  auto& d = f.data;
  lit(d);
  d.files[FIGURE_ANIM] = {"CHARA", "HERO", "ANM", "file", 0};
  d.files[FIGURE_MODELS] = {"CHARA", "HERO", "PLM", "file", 0};
  d.files[HELD_FILE] = {"ITEM", "HAND", "TMD", "file", 0};
  // The figure's walk, and the first place's keyframes of the player, as the road's disc has them.
  auto anim = convert::anims::anim("CHARA/HERO.ANM", road::figure_anim(18, 720));
  EXPECT_TRUE(anim) << (anim ? "" : anim.error());
  if (anim) {
    EXPECT_TRUE(f.add("anims/HERO", *anim));
  }
  game::records::anims::CorveKeyframes place;
  place.first = 676;
  place.keyframes = convert::anims::keyframes(road::player_keyframes(300), 0, 1, 17);
  EXPECT_TRUE(f.add("corve_keyframes/" + d.files[60].name, place));
  add_library(f, "CHARA-HERO", road::figure_library(18, "HERO"), true);
  // A held box of 20 cm, and the crate the first place's rooms and objects
  // name: a metre high, 50 cm wide, standing on the floor.
  add_library(f, "ITEM-HAND", box_library("HAND", {-HELD_HALF, -HELD_HALF, -HELD_HALF}, {HELD_HALF, HELD_HALF, HELD_HALF}),
              false);
  add_library(f, "ITEM-MODELS", box_library("CRATE", {-CRATE_HALF, -CRATE_TALL, -CRATE_HALF}, {CRATE_HALF, 0, CRATE_HALF}),
              false);
  // The item an item view shows: a box in the item scenes' units.
  const std::string shown(game::items::view::model_of_file(d.files, game::items::picked_up::model_file(SHOWN_ITEM)).text());
  add_library(f, shown.substr(std::string_view("meshes/").size(), shown.rfind('.') - 7),
              box_library("SHOWN", {-SHOWN_HALF, -SHOWN_HALF, -SHOWN_HALF}, {SHOWN_HALF, SHOWN_HALF, SHOWN_HALF}), false);
  // The east chunk's own rock: a pillar two metres high, one instance of it
  // standing in the chunk's whole group; the room's mesh as the conversion
  // places it.
  {
    const auto& row = d.files[df::TOWN_CHUNKS + 5];  // cell (1, 0)
    game::records::chunks::Chunk chunk = df::town_chunk(1, 0);
    auto rock = convert::models::library(
        box_library("ROCK", {-PILLAR_HALF, -PILLAR_TALL, -PILLAR_HALF}, {PILLAR_HALF, 0, PILLAR_HALF}));
    EXPECT_TRUE(rock);
    if (rock) chunk.library = *rock;
    game::records::chunks::Instance pillar;
    pillar.model = 0;  // the chunk's model use "ROCK", its own
    pillar.rotation = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
    pillar.position = {PILLAR_X, 0, PILLAR_Z};
    chunk.groups[0].instances = {pillar};
    const auto owners = convert::meshes::owners(chunk.library);
    const auto look = convert::meshes::Look::of(chunk.library.materials, {}, 1, false);
    const convert::meshes::LibraryRef own{&chunk.library, &owners, &look};
    EXPECT_TRUE(f.add("meshes/" + row.name, convert::meshes::room_mesh(chunk, own, nullptr).mesh));
    EXPECT_TRUE(f.add("chunks/" + row.name, chunk));
  }
  auto& characters = d.tables3d.characters;
  characters.resize(45);
  characters[CAST_KIND].model_file = static_cast<std::int16_t>(FIGURE_MODELS);
  characters[CAST_KIND].animation_file = static_cast<std::int16_t>(FIGURE_ANIM);
  // The player's statuses as the road's disc has them: 0 to 75 over his own
  // keyframes, played once; 76 and up the place's, over its keyframes.
  d.tables.status_rows.clear();
  for (std::uint8_t s = 0; s < 76; ++s) {
    d.tables.status_rows.push_back(road::status_row(s, static_cast<std::int16_t>(8 * (s | 1))));
    d.tables.status_rows.back().playback = 0;
  }
  auto& map = d.maps.maps[0];
  map.corve_anims.clear();
  for (std::uint8_t s = 0; s < 34; ++s) {
    map.corve_anims.push_back(road::status_row(static_cast<std::uint8_t>(76 + s), static_cast<std::int16_t>(676 + 8 * (s | 1))));
  }
  map.events.clear();
  map.spawns.clear();
  map.spawn_sets.clear();
  map.anim_characters = {"wyndra"};
  std::vector<game::records::maps::CharacterAnim> rows;
  for (std::uint8_t s = 0; s < 16; ++s) rows.push_back(road::status_row(s, static_cast<std::int16_t>(4 * s)));
  map.anim_tables = {rows};
  return f;
}

// Where the test's own projection puts a world place, in the picture's
// pixels: the camera at `eye` looks level along +z (its turn the identity);
// the game's screen of w × h pixels, its projection distance p, fills the
// picture; a view place (x, y, z) shows at (w/2 + p·x/z, h/2 + p·b·y/z),
// b = ((h · 16384) / w) / 3 / 4096 the console's pixel aspect.
struct Pixel {
  double x = 0, y = 0;
};
Pixel seen(const game::world::World& w, const P3& eye, const P3& place) {
  const double sw = w.screen_width, sh = w.screen_height, p = w.projection_distance;
  const double b = static_cast<double>((static_cast<std::int64_t>(sh) * 16384 / static_cast<std::int64_t>(sw)) / 3) / 4096;
  const double x = place[0] - eye[0], y = place[1] - eye[1], z = place[2] - eye[2];
  return {(sw / 2 + p * x / z) * W / sw, (sh / 2 + p * b * y / z) * H / sh};
}

// The box the test's projection gives the corners of a box standing on
// `base` (world units), `half` wide each way and `tall` high (grid units).
struct Box {
  double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
};
Box seen_box(const game::world::World& w, const P3& eye, const P3& base, std::int32_t half, std::int32_t low,
             std::int32_t high) {
  Box b;
  for (int k = 0; k < 8; ++k) {
    const P3 corner{base[0] + 16 * ((k & 1) ? half : -half), base[1] + 16 * ((k & 2) ? high : low),
                    base[2] + 16 * ((k & 4) ? half : -half)};
    const Pixel p = seen(w, eye, corner);
    b.left = std::min(b.left, p.x);
    b.right = std::max(b.right, p.x);
    b.top = std::min(b.top, p.y);
    b.bottom = std::max(b.bottom, p.y);
  }
  return b;
}

// The pixels drawn (not black) of a picture, and the box around them.
struct Drawn {
  std::size_t count = 0;
  double left = W, right = 0, top = H, bottom = 0;
  double middle() const { return (left + right) / 2; }
};
// Only the columns from `from` to `to` are looked at; with `without`, the
// pixels that differ from it.
Drawn drawn_of(const std::vector<std::uint8_t>& rgba, const std::vector<std::uint8_t>* without = nullptr,
               std::uint32_t from = 0, std::uint32_t to = W) {
  Drawn d;
  for (std::uint32_t y = 0; y < H; ++y) {
    for (std::uint32_t x = from; x < to; ++x) {
      const std::size_t i = (std::size_t{y} * W + x) * 4;
      bool lit = false;
      for (std::size_t k = 0; k < 3; ++k) {
        lit = lit || (without ? rgba[i + k] != (*without)[i + k] : rgba[i + k] > 8);
      }
      if (!lit) continue;
      ++d.count;
      d.left = std::min<double>(d.left, x);
      d.right = std::max<double>(d.right, x + 1);
      d.top = std::min<double>(d.top, y);
      d.bottom = std::max<double>(d.bottom, y + 1);
    }
  }
  return d;
}

// The pixels drawn lie in the box the projection gives, filling it to
// within two pixels on each side.
void expect_filled(const Drawn& d, const Box& b) {
  ASSERT_GT(d.count, 0u) << "nothing drawn";
  EXPECT_NEAR(d.left, b.left, 2);
  EXPECT_NEAR(d.right, b.right, 2);
  EXPECT_NEAR(d.top, b.top, 2);
  EXPECT_NEAR(d.bottom, b.bottom, 2);
}

class HandedPlaces : public gpu::testing::GpuTest {
 protected:
  static void SetUpTestSuite() {
    host_ = new testing::map_entry::Host("qm-handed-places", folder());
    // The game's screen, as its start set it before the title.
    game::frame::logos::set_screen(*host_->world, host_->canvas, 320, 224);
    ASSERT_TRUE(host_->enter(0)) << host_->failed;
  }
  static void TearDownTestSuite() {
    delete renderer_;
    renderer_ = nullptr;
    delete host_;
    host_ = nullptr;
  }
  // Each case starts from the place as entered: nothing held, no cast, no item shown.
  void SetUp() override {
    GpuTest::SetUp();
    auto& w = world();
    w.held.held = -1;
    w.held.held_file = -1;
    w.events.item_view.shown = false;
    for (std::size_t j = 0; j < w.chars.slots.size(); ++j) game::chars::spawn::despawn(w, j);
  }
  testing::map_entry::Host& host() { return *host_; }
  game::world::World& world() { return *host_->world; }
  gpu::renderer::Renderer& renderer() {
    if (!renderer_) {
      auto [resources, sight] = gpu::renderer::Renderer::parts(gpu().device, gpu().queue, host_->root.path() / "data");
      renderer_ = new gpu::renderer::Renderer(gpu::renderer::Renderer::with(gpu(), std::move(resources), std::move(sight), false));
      renderer_->up_front.mode = 0;
      renderer_->frame_state.black_level.on = false;
    }
    return *renderer_;
  }

  // Steps with no pad until `frames` frames were handed over, the camera
  // held at `eye` looking along +z before every step (`also` before it).
  void play(const P3& eye, int frames, const std::function<void()>& also = {}) {
    const game::input::PadReading pad{};
    for (int handed = 0, steps = 0; handed < frames && steps < 400; ++steps) {
      game::maps::fix_camera(world(), eye, {eye[0], eye[1], eye[2] + 65536});
      if (also) also();
      host().step(std::span(&pad, 1));
      if (host().frame.step == static_cast<std::uint64_t>(static_cast<std::uint32_t>(world().clock.ticks))) ++handed;
    }
  }

  // The player held at `at`, facing `facing` (12-bit, 0 along +z).
  void stand(const P3& at, std::int16_t facing = 0) {
    auto& c = world().corve;
    c.x = at[0];
    c.y = at[1];
    c.z = at[2];
    c.angles = {0, facing, 0};
  }

  // The last frame handed over, drawn until every record it names is on the card.
  std::vector<std::uint8_t> picture() {
    auto& r = renderer();
    auto out = gpu::device::Offscreen::make(gpu().device, W, H, gpu_backend::TextureFormat::rgba8unorm);
    const gpu::renderer::DrawingTarget target{out.view, out.format, W, H};
    for (int i = 0; i < 4; ++i) {
      gpu::renderer::draw_as(r, host().frame, host().canvas, target, 0, true);
      r.resources.wait(std::chrono::seconds(30));
    }
    gpu::renderer::draw_as(r, host().frame, host().canvas, target, 0, true);
    auto back = gpu::device::read_texture(gpu(), out.texture, out.format, W, H);
    EXPECT_TRUE(back.came_back);
    return back.bytes;
  }

  static inline testing::map_entry::Host* host_ = nullptr;
  static inline gpu::renderer::Renderer* renderer_ = nullptr;
};

// The player, standing at places across the first place, is drawn where he
// stands: his lowest pixels at the projection of his feet, his highest at
// that of his head, his middle over his place; a step nearer, he is taller.
TEST_F(HandedPlaces, ThePlayerStandsWhereTheGamePutsHim) {
  struct Case {
    P3 at;
    std::int32_t back;  // the camera's distance behind him
  };
  const Case cases[] = {{{100000, 0, 110000}, 16384}, {{70000, 0, 130000}, 12288}, {{110000, 0, 100000}, 24576}};
  auto& w = world();
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {} {}", c.at[0], c.at[2], c.back));
    const P3 eye{c.at[0] + 2048, -6144, c.at[2] - c.back};
    play(eye, 3, [&] { stand(c.at); });
    ASSERT_FALSE(host().frame.characters.empty()) << "the player is handed";
    const Drawn d = drawn_of(picture());
    const Pixel feet = seen(w, eye, {c.at[0], c.at[1], c.at[2]});
    const Pixel head = seen(w, eye, {c.at[0], c.at[1] - TALL, c.at[2]});
    ASSERT_GT(d.count, 0u);
    // The feet reach 14 cm nearer the camera than his place: they show a little lower.
    const Pixel toes = seen(w, eye, {c.at[0], c.at[1], c.at[2] - 576});
    EXPECT_GE(d.bottom, feet.y - 2);
    EXPECT_LE(d.bottom, toes.y + 2);
    EXPECT_NEAR(d.top, head.y, 3);
    EXPECT_NEAR(d.middle(), feet.x, 4);
  }
}

// Two members of the place's cast, in slots of the characters, stand where
// the place put them, each on its own though they share their kind's
// bones: the feet on the floor at each one's place, the head its height
// above them.
TEST_F(HandedPlaces, CastMembersStandWhereThePlacePutsThem) {
  auto& w = world();
  const std::array<P3, 2> at{P3{76000, 0, 120000}, P3{84000, 0, 124000}};
  const P3 eye{80000, -5120, 100000};
  game::chars::models::ask_model(w, *host().io, CAST_KIND);
  for (std::size_t j = 0; j < at.size(); ++j) {
    auto& slot = game::chars::spawn::fresh(w.chars, j);
    slot.used = 1;
    slot.kind = CAST_KIND;
    slot.health = 4096;
    slot.position = at[j];
    slot.anim.visible = 1;  // shown, as the place's script shows them
  }
  // Their model asked, the place's steps take it once it came.
  play(eye, 30, [&] { stand({eye[0], 0, eye[2] - 8192}); });  // the player behind the camera
  ASSERT_EQ(host().frame.characters.size(), 3u) << "they are handed beside the player";
  const auto shot = picture();
  for (std::size_t j = 0; j < at.size(); ++j) {
    SCOPED_TRACE(j);
    const P3 place = w.chars.slots[j].position;
    const Pixel feet = seen(w, eye, place);
    const Pixel head = seen(w, eye, {place[0], place[1] - TALL, place[2]});
    // Each one's columns: the picture's half on its side.
    const Drawn d = drawn_of(shot, nullptr, j == 0 ? 0 : W / 2, j == 0 ? W / 2 : W);
    ASSERT_GT(d.count, 0u);
    EXPECT_NEAR(d.bottom, feet.y, 3);
    EXPECT_NEAR(d.top, head.y, 3);
    EXPECT_NEAR(d.middle(), feet.x, 4);
  }
}

// The weapon in the player's hand hangs on his hand bone: its pixels (the
// step's picture less the same frame drawn without it) lie around the
// projection of his left hand's place at rest, beside his hip, at the
// box's size there.
TEST_F(HandedPlaces, TheHeldItemIsInTheHand) {
  auto& w = world();
  const P3 at{100000, 0, 110000};
  const P3 eye{at[0], -6144, at[2] - 12288};
  play(eye, 3, [&] {
    stand(at);
    w.held.held = 130;
    w.held.held_file = static_cast<std::int32_t>(HELD_FILE);
    w.held.hidden = 0;
  });
  ASSERT_EQ(host().frame.models.size(), 1u);
  const auto with = picture();
  host().frame.models[0].mesh = engine::scene::MeshName("meshes/nothing held");  // no such record: not drawn
  const auto without = picture();
  const Drawn d = drawn_of(with, &without);
  // The hand: its bone's place at rest, the figure's shoulder, elbow and
  // wrist below the chest (grid units from the feet).
  const Pixel hand = seen(w, eye, {at[0] - 16 * 44, at[1] - 16 * 248, at[2]});
  const double across = seen(w, eye, {at[0] + 16 * HELD_HALF, 0, at[2]}).x - seen(w, eye, {at[0] - 16 * HELD_HALF, 0, at[2]}).x;
  ASSERT_GT(d.count, 0u);
  EXPECT_NEAR(d.middle(), hand.x, 4);
  EXPECT_NEAR((d.top + d.bottom) / 2, hand.y, 5);
  EXPECT_NEAR(d.right - d.left, across, 4) << "the box's size at its distance";
}

// A world object the place registers stands where it put it: the crate's
// pixels fill the box its corners' projections give.
TEST_F(HandedPlaces, AWorldObjectStandsWhereThePlacePutsIt) {
  auto& w = world();
  const P3 at{90000, 0, 125000};
  const P3 eye{at[0] + 4096, -6144, at[2] - 16384};
  const std::uint64_t crate = game::map::objects::set_model_name(w, "CRATE");
  play(eye, 3, [&] {
    stand({eye[0], 0, eye[2] - 8192});
    game::map::objects::add(w, crate, std::nullopt, std::source_location::current(), at, 0);
  });
  ASSERT_EQ(host().frame.models.size(), 1u);
  expect_filled(drawn_of(picture()), seen_box(w, eye, at, CRATE_HALF, -CRATE_TALL, 0));
}

// A room's model stands where its chunk places it: the east chunk's pillar
// fills the box its corners' projections give.
TEST_F(HandedPlaces, ARoomsModelStandsWhereTheChunkPlacesIt) {
  auto& w = world();
  const P3 at{EAST_CHUNK_X + 16 * PILLAR_X, 0, 16 * PILLAR_Z};
  const P3 eye{at[0] - 4096, -6144, at[2] - 16384};
  play(eye, 3, [&] { stand({eye[0], 0, eye[2] - 8192}); });
  ASSERT_FALSE(host().frame.rooms.empty());
  expect_filled(drawn_of(picture()), seen_box(w, eye, at, PILLAR_HALF, -PILLAR_TALL, 0));
}

// The item view's thing, the item a pick-up holds up, turns at the view's
// middle before the view's own eye: its pixels fill the box its corners
// give at that eye's distance.
TEST_F(HandedPlaces, TheItemViewsThingIsAtTheViewsMiddle) {
  auto& w = world();
  const P3 eye{100000, -6144, 90000};
  play(eye, 3, [&] { stand({eye[0], 0, eye[2] - 8192}); });
  game::maps::pickups::set_up_view(w, SHOWN_ITEM);
  // Held up to its whole size, then shown in the step's frame.
  for (int i = 0; i < 40; ++i) game::maps::pickups::turn_view(w);
  host().frame.item_view.clear();
  game::items::view::hand_over(w, host().frame);
  ASSERT_TRUE(host().frame.has_item_view);
  // The view's eye EYE_BACK behind its middle, along +z, in the view's own
  // units; the box at the middle turned about y by the scene's spin (a
  // 4096th of a turn a unit; either way round, the box shows alike).
  const P3 view_eye{0, 0, -game::items::view::EYE_BACK};
  const double a = w.events.item_view.spin * 2 * 3.14159265358979323846 / 4096;
  Box b;
  for (int k = 0; k < 8; ++k) {
    const double x = (k & 1) ? SHOWN_HALF : -SHOWN_HALF, y = (k & 2) ? SHOWN_HALF : -SHOWN_HALF,
                 z = (k & 4) ? SHOWN_HALF : -SHOWN_HALF;
    const P3 corner{static_cast<std::int32_t>(std::lround(x * std::cos(a) + z * std::sin(a))),
                    static_cast<std::int32_t>(y),
                    static_cast<std::int32_t>(std::lround(-x * std::sin(a) + z * std::cos(a)))};
    const Pixel p = seen(w, view_eye, corner);
    b.left = std::min(b.left, p.x);
    b.right = std::max(b.right, p.x);
    b.top = std::min(b.top, p.y);
    b.bottom = std::max(b.bottom, p.y);
  }
  expect_filled(drawn_of(picture()), b);
}

}  // namespace
}  // namespace quellmoor_vantorel::handed_places
