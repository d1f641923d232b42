#include "engine/gpu/src/renderer/passes.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>

#include "engine/core/src/named.hpp"
#include "engine/gpu/src/camera.hpp"
#include "engine/gpu/src/lighting.hpp"
#include "engine/gpu/src/renderer.hpp"
#include "engine/gpu/src/renderer/hdr.hpp"
#include "engine/gpu/src/renderer/output.hpp"
#include "engine/gpu/src/renderer/scene.hpp"
#include "convert/tests/png_out.hpp"
#include "engine/gpu/tests/built.hpp"
#include "testing/src/hang.hpp"

#include <zlib.h>

#include <cstdlib>
#include <filesystem>

namespace engine_gpu_renderer_passes_test {
namespace {

using namespace gpu::renderer;
using namespace std::chrono_literals;
using engine::assets::Material;
using engine::assets::Mesh;
using engine::scene::Blend;
using engine::scene::Frame;
using engine::scene::Vec3;

// A picture of one colour: every texel (r, g, b, a).
engine::assets::Picture plain_picture(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a,
                                      std::uint32_t size = 4) {
  engine::assets::Picture p{size, size, 1, {}};
  for (std::uint32_t i = 0; i < size * size; ++i) p.texels.insert(p.texels.end(), {r, g, b, a});
  return p;
}

// One face of a mesh, in the view's own axes (x right, y down, z ahead):
// three corners, or four drawn as (a, b, c)(c, b, d).
struct Face {
  std::vector<Vec3> corners;
  std::uint8_t shade = 128;
  Vec3 normal{0, 0, -1};
  bool repeated = false;  // a triangle stored as a quad whose fourth corner repeats the second
};

// A mesh of faces, one part each, all with `material`.
Mesh mesh_of(const std::vector<Face>& faces, const Material& material) {
  Mesh m;
  std::array<float, 6> box{1e9f, 1e9f, 1e9f, -1e9f, -1e9f, -1e9f};
  for (const Face& f : faces) {
    const auto first = static_cast<std::uint32_t>(m.positions.size() / 3);
    for (const Vec3& c : f.corners) {
      m.positions.insert(m.positions.end(), c.begin(), c.end());
      m.normals.insert(m.normals.end(), f.normal.begin(), f.normal.end());
      m.places.insert(m.places.end(), {1.5f, 1.5f});
      m.colours.insert(m.colours.end(), {f.shade, f.shade, f.shade, 128});
      m.bones.push_back(0);
      for (int a = 0; a < 3; ++a) {
        box[a] = std::min(box[a], c[a]);
        box[3 + a] = std::max(box[3 + a], c[a]);
      }
    }
    const auto at = static_cast<std::uint32_t>(m.indices.size());
    if (f.repeated) {
      m.indices.insert(m.indices.end(), {first, first + 1, first + 2, first + 2, first + 1, first + 1});
    } else if (f.corners.size() == 4) {
      m.indices.insert(m.indices.end(), {first, first + 1, first + 2, first + 2, first + 1, first + 3});
    } else {
      m.indices.insert(m.indices.end(), {first, first + 1, first + 2});
    }
    m.parts.push_back({0, at, static_cast<std::uint32_t>(m.indices.size()) - at, 0, 0});
  }
  m.materials = {material};
  m.bounds.assign(box.begin(), box.end());
  return m;
}

// A wall square to the view at depth z, wider than the picture.
Face wall(float z, std::uint8_t shade = 128, float half = 5.0f) {
  return {{{-half, -half, z}, {half, -half, z}, {-half, half, z}, {half, half, z}}, shade};
}

Material textured(std::string picture, Blend blend = Blend::Opaque, bool see_through = false, bool dither = false) {
  return Material{std::move(picture), 0, static_cast<std::uint8_t>(blend), see_through, dither, 0, false};
}

// The game's camera at the origin looking ahead, 320 × 224.
Frame frame_with_camera() {
  Frame f;
  f.step = 1;
  f.camera.projection = 160;
  f.camera.screen_width = 320;
  f.camera.screen_height = 224;
  f.environment.ambient = 1;
  return f;
}

engine::scene::Room room(std::string mesh) {
  engine::scene::Room r;
  r.mesh = engine::scene::Name(mesh);
  r.shown_groups = {0};
  return r;
}

// The pixels of a read-back picture of four half floats each.
template <typename Bytes>
std::vector<std::array<float, 4>> half_pixels(const Bytes& bytes) {
  std::vector<std::array<float, 4>> out;
  for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
    std::array<float, 4> p{};
    for (std::size_t c = 0; c < 4; ++c) {
      std::uint16_t h;
      std::memcpy(&h, bytes.data() + i + 2 * c, 2);
      p[c] = gpu::testing::half_value(h);
    }
    out.push_back(p);
  }
  return out;
}

// One renderer serves every test of the program (making one takes seconds
// on the software card); each test names its own records.
class Passes : public gpu::testing::GpuTest {
 protected:
  static void TearDownTestSuite() {
    delete shared_;
    shared_ = nullptr;
    if (folder_) std::filesystem::remove_all(*folder_);
    delete folder_;
    folder_ = nullptr;
  }
  Renderer& build() {
    if (!shared_) {
      folder_ = new std::filesystem::path(gpu::testing::fresh_folder("passes"));
      auto [resources, sight] = Renderer::parts(gpu().device, gpu().queue, *folder_);
      shared_ = new Renderer(Renderer::with(gpu(), std::move(resources), std::move(sight), false));
      // Only the variants each frame draws with are asked: no settings record per case.
      shared_->up_front.mode = 0;
    }
    shared_->frame_state.logging = false;
    return *shared_;
  }
  template <typename T>
  void put(std::string_view name, T record) {
    ASSERT_TRUE(engine::named::write_record(*folder_, name, record));
  }
  static inline Renderer* shared_ = nullptr;
  static inline std::filesystem::path* folder_ = nullptr;

  Frame synthetic_place();

  // Draws the frame until every mesh and picture it names is on the card.
  void settle(Renderer& r, const Frame& frame, std::uint32_t w, std::uint32_t h) {
    auto out = gpu::device::Offscreen::make(gpu().device, w, h, gpu_backend::TextureFormat::rgba8unorm);
    for (int i = 0; i < 4; ++i) {
      draw_as(r, frame, engine::draw2d::Canvas{}, {out.view, out.format, w, h}, 0, true);
      EXPECT_TRUE(r.resources.wait(::testing::hang::BOUND)) << "the loads never came";
    }
    draw_as(r, frame, engine::draw2d::Canvas{}, {out.view, out.format, w, h}, 0, true);
  }

  // The scene picture in the game's whole values: round(value × 248), and its alpha.
  struct Scene {
    std::uint32_t width = 0, height = 0;
    std::vector<std::array<float, 4>> pixels;
    std::array<int, 3> whole(std::uint32_t x, std::uint32_t y) const {
      const auto& p = pixels[y * width + x];
      return {static_cast<int>(std::lround(p[0] * 248)), static_cast<int>(std::lround(p[1] * 248)),
              static_cast<int>(std::lround(p[2] * 248))};
    }
    float alpha(std::uint32_t x, std::uint32_t y) const { return pixels[y * width + x][3]; }
  };
  Scene scene(const Renderer& r) {
    const Targets& t = *r.targets;
    auto back = gpu::device::read_texture(gpu(), t.scene, gpu_backend::TextureFormat::rgba16float, t.width, t.height);
    EXPECT_TRUE(back.came_back);
    return Scene{t.width, t.height, half_pixels(back.bytes)};
  }
};

std::array<int, 3> grey(int v) { return {v, v, v}; }

// The CPU reference of a plain or dithered write of texel × corner colour.
int written(int texel_byte, int level, bool dithered) {
  return static_cast<int>(laid(static_cast<float>(lit_texel(texel_5bit(texel_byte), level)), dithered));
}

// Where a view place lands on a target of w × h (the frame's own picture).
std::pair<std::uint32_t, std::uint32_t> pixel_of(const Frame& f, const Vec3& v, std::uint32_t w, std::uint32_t h) {
  const auto lens = *gpu::camera::lens_of(f.camera);
  const float x = (lens.fx * v[0] / v[2] + 1.0f) * 0.5f * static_cast<float>(w);
  const float y = (lens.fy * v[1] / v[2] + 1.0f) * 0.5f * static_cast<float>(h);
  return {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
}

// A character of one part, carried by its one bone standing at `place`.
engine::scene::Character body_at(const std::string& mesh, const Vec3& place) {
  engine::scene::Character c;
  engine::scene::Transform bone;
  bone.move = place;
  c.bones = {bone};
  c.parts = {{engine::scene::Name(mesh), 0}};
  return c;
}

// The reference's character light on a body facing the camera, its middle
// at `place`, with no light but the environment's.
int facing_level(const engine::scene::Environment& e, const Vec3& place) {
  gpu::lighting::CornerIn in;
  in.lighting = gpu::lighting::Lighting::Character;
  in.middle = place;
  in.middle_depth = place[2];
  in.normal = {0, 0, -1};
  return gpu::lighting::game_corner(e, nullptr, in).lit[0];
}

// ---- texels times corner colours ---------------------------------------------

TEST_F(Passes, ATexelTimesItsCornerColourAsTheConsoleWroteIt) {
  struct Case {
    const char* name;
    std::uint8_t texel;
    std::uint8_t shade;
    float ambient;
    bool dither;
    std::optional<engine::scene::Light> light;
  };
  engine::scene::Light ahead;  // from one way, straight at the wall
  ahead.kind = 1;
  ahead.direction = {0, 0, 1};
  ahead.strength = 0.5f;
  engine::scene::Light faint = ahead;  // a shade under 8 with no fog: black
  faint.strength = 0.05f;
  const Case cases[] = {
      {"unchanged", 255, 128, 1.0f, false, std::nullopt},  // 31 steps × 128: the game's white
      {"dithered white", 255, 128, 1.0f, true, std::nullopt},
      {"darker", 200, 200, 0.75f, false, std::nullopt},
      {"dithered dark", 16, 128, 1.0f, true, std::nullopt},  // 16 - 4
      {"past white", 255, 255, 1.0f, false, std::nullopt},   // held at 255, written 248
      {"lit from one way", 160, 128, 0.25f, false, ahead},
      {"a shade under 8 is black", 255, 128, 0.0f, false, faint},
  };
  Renderer& r = build();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string picture = "pictures3d/p" + std::to_string(n), mesh = "meshes/m" + std::to_string(n);
    ++n;
    put(picture, plain_picture(c.texel, c.texel, c.texel, 255));
    put(mesh, mesh_of({wall(2.0f, c.shade)}, textured(picture, Blend::Opaque, false, c.dither)));
    Frame f = frame_with_camera();
    f.environment.ambient = c.ambient;
    if (c.light) f.lights.push_back(*c.light);
    f.rooms.push_back(room(mesh));
    settle(r, f, 8, 6);
    gpu::lighting::CornerIn in;
    in.shade = c.shade / 255.0f;
    in.depth = 2;
    in.normal = {0, 0, -1};
    const int level = gpu::lighting::game_corner(f.environment, c.light ? &*c.light : nullptr, in).lit[0];
    const Scene s = scene(r);
    EXPECT_EQ(s.whole(4, 3), grey(written(c.texel, level, c.dither)));
    EXPECT_EQ(s.alpha(4, 3), 0.0f);
  }
}

TEST_F(Passes, TheConsolesOwnDitherTakesTheDotOfEachGamePixel) {
  Renderer& r = build();
  r.picture_settings.original_dither = true;
  put("pictures3d/dotted", plain_picture(100, 60, 20, 255));
  put("meshes/dotted", mesh_of({wall(2.0f)}, textured("pictures3d/dotted", Blend::Opaque, false, true)));
  Frame f = frame_with_camera();
  f.rooms = {room("meshes/dotted")};
  constexpr std::uint32_t W = 64, H = 48;
  settle(r, f, W, H);
  r.picture_settings.original_dither = false;
  const Scene s = scene(r);
  // The game's 320 × 224 pixels over the whole target.
  const double across = 320.0 / W, down = 224.0 / H;
  int checked = 0;
  for (std::uint32_t y = 0; y < H; ++y) {
    for (std::uint32_t x = 0; x < W; ++x) {
      const double gx = (x + 0.5) * across, gy = (y + 0.5) * down;
      // Pixels whose middle lies on a game pixel's edge may fall either way.
      if (std::abs(gx - std::round(gx)) < 1e-3 || std::abs(gy - std::round(gy)) < 1e-3) continue;
      const auto px = static_cast<std::uint32_t>(gx), py = static_cast<std::uint32_t>(gy);
      const std::array<int, 3> expected{console_dither(texel_5bit(100), px, py), console_dither(texel_5bit(60), px, py),
                                        console_dither(texel_5bit(20), px, py)};
      ASSERT_EQ(s.whole(x, y), expected) << x << ", " << y;
      ++checked;
    }
  }
  EXPECT_GT(checked, 1000);
}

TEST_F(Passes, AnEffectsCornersTakeItsRecordAndColour) {
  Renderer& r = build();
  put("pictures3d/spark", plain_picture(255, 128, 64, 255));
  Frame f = frame_with_camera();
  engine::scene::Item item;
  engine::scene::Sprite sprite;
  sprite.centre = {0, 0, 2};
  sprite.width = sprite.height = 1;
  sprite.places = {{{0, 0}, {3, 0}, {0, 3}, {3, 3}}};
  item.shape = sprite;
  item.picture = engine::scene::Name("pictures3d/spark");
  item.colour = {0.5f, 1, 1, 0};
  f.items.push_back(item);
  settle(r, f, 16, 12);
  const Scene s = scene(r);
  // As handed: the draw's colour times the corner's 128.
  EXPECT_EQ(s.whole(8, 6), (std::array<int, 3>{written(255, 64, false), 128, 64}));
  EXPECT_EQ(s.whole(0, 0), grey(0));  // the sky without fog
}

TEST_F(Passes, ACharacterIsPlacedByItsBonesAndLitByTheCharacterLight) {
  Renderer& r = build();
  put("pictures3d/skin", plain_picture(255, 255, 255, 255));
  put("meshes/body", mesh_of({wall(0.0f, 128, 0.5f)}, textured("pictures3d/skin")));
  Frame f = frame_with_camera();
  f.environment.ambient = 0.5f;
  f.characters.push_back(body_at("meshes/body", {0.4f, 0, 2}));  // 2 m ahead, a little right
  settle(r, f, 64, 48);
  const int level = facing_level(f.environment, {0.4f, 0, 2});
  EXPECT_EQ(level, 64);
  const Scene s = scene(r);
  const auto [x, y] = pixel_of(f, {0.4f, 0, 2}, 64, 48);
  EXPECT_EQ(s.whole(x, y), grey(written(255, level, false)));
  const auto [left, top] = pixel_of(f, {-0.3f, 0, 2}, 64, 48);
  EXPECT_EQ(s.whole(left, top), grey(0));  // where it would stand without its bone
}

// The character light on the card as the reference works it: around is held
// at 40 (side on to the light, where only around counts) and the row toward
// the light at 1.4 (facing it); the point light's strength S comes from the
// brightest at S / 128, the light 1 m from the body's middle. Dithered, the
// write keeps every whole value (a plain one only the console's steps of 8).
TEST_F(Passes, TheCharacterLightsAroundAndRowAreHeldOnTheCard) {
  struct Case {
    int strength;
    bool facing;
    std::uint8_t shade;
  };
  const Case cases[] = {{159, false, 255}, {164, false, 255}, {200, false, 255}, {219, true, 32}, {230, true, 32}};
  Renderer& r = build();
  put("pictures3d/pale", plain_picture(255, 255, 255, 255));
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strength);
    const std::string mesh = "meshes/lit_body" + std::to_string(n++);
    put(mesh, mesh_of({wall(0.0f, c.shade, 0.5f)}, textured("pictures3d/pale", Blend::Opaque, false, true)));
    Frame f = frame_with_camera();
    f.environment.ambient = 0;
    f.environment.brightest = static_cast<float>(c.strength) / 128.0f;
    engine::scene::Character body;
    engine::scene::Transform bone;
    bone.move = {0.4f, 0, 2};
    body.bones = {bone};
    body.parts = {{engine::scene::Name(mesh), 0}};
    f.characters.push_back(body);
    engine::scene::Light light;  // a point light shining at the middle
    light.strength = 1;
    const Vec3 from = c.facing ? Vec3{0, 0, -1} : Vec3{1, 0, 0};
    light.place = {bone.move[0] + from[0], bone.move[1] + from[1], bone.move[2] + from[2]};
    light.direction = {-from[0], -from[1], -from[2]};
    f.lights.push_back(light);
    settle(r, f, 64, 48);
    gpu::lighting::CornerIn in;
    in.lighting = gpu::lighting::Lighting::Character;
    in.shade = c.shade / 255.0f;
    in.middle = bone.move;
    in.middle_depth = 2;
    in.normal = {0, 0, -1};
    const int level = gpu::lighting::game_corner(f.environment, &light, in).lit[0];
    EXPECT_LT(level, 255);
    const Scene s = scene(r);
    const auto [x, y] = pixel_of(f, bone.move, 64, 48);
    EXPECT_EQ(s.whole(x, y), grey(written(255, level, true)));
  }
}

// A point light's reach on the card: held nearer than 0.75 m (the depth of
// r^2 / 4096 at most 8), 16 / depth beyond; a small wall whose four corners
// lie alike 0.69 m (depth 7), 0.72 m (depth 8, where the held reach and
// 16 / 8 part: the wall's products on the light's axis are whole) and 0.76 m
// (depth 9) from the light.
TEST_F(Passes, APointLightsReachIsHeldNearerThanThreeQuartersOfAMetreOnTheCard) {
  Renderer& r = build();
  put("pictures3d/lamp_wall", plain_picture(255, 255, 255, 255));
  for (const float half : {0.2f, 0.25f, 0.3f}) {
    SCOPED_TRACE(half);
    const std::string mesh = "meshes/lamp_" + std::to_string(static_cast<int>(half * 100));
    put(mesh, mesh_of({wall(2.0f, 32, half)}, textured("pictures3d/lamp_wall", Blend::Opaque, false, true)));
    Frame f = frame_with_camera();
    f.environment.ambient = 0;
    f.environment.brightest = 8;
    engine::scene::Light light;
    light.strength = 0.125f;
    light.place = {0, 0, 2 - 0.625f};
    light.direction = {0, 0, 1};
    f.lights.push_back(light);
    f.rooms.push_back(room(mesh));
    settle(r, f, 64, 48);
    gpu::lighting::CornerIn in;
    in.shade = 32 / 255.0f;
    in.place = {half, half, 2};
    in.depth = 2;
    in.normal = {0, 0, -1};
    const int level = gpu::lighting::game_corner(f.environment, &light, in).lit[0];
    EXPECT_GT(level, 0);
    EXPECT_LT(level, 255);
    const Scene s = scene(r);
    EXPECT_EQ(s.whole(32, 24), grey(written(255, level, true)));
  }
}

// ---- fog ---------------------------------------------------------------------

TEST_F(Passes, FogFadesSolidTexelsAddsToSeeThroughOnesAndFillsTheSky) {
  Renderer& r = build();
  // Left half solid, right half see-through.
  engine::assets::Picture halves{2, 1, 1, {255, 255, 255, 255, 255, 255, 255, 128}};
  put("pictures3d/halves", halves);
  Mesh m = mesh_of({wall(15.0f, 128, 40.0f)}, textured("pictures3d/halves"));
  m.places = {0, 0, 2, 0, 0, 1, 2, 1};
  put("meshes/foggy", m);
  Frame f = frame_with_camera();
  auto& e = f.environment;
  e.fog = 1;
  e.metres_per_entry = 10;
  e.fog_ramp = {0.25f, 0.5f, 0.75f, 1.0f};
  e.fog_colour = {0.5f, 0.25f, 0.125f};
  e.fog_intensity = 0.1f;
  f.rooms.push_back(room("meshes/foggy"));
  settle(r, f, 16, 12);
  gpu::lighting::CornerIn in;
  in.depth = 15;
  in.normal = {0, 0, -1};
  const auto corner = gpu::lighting::game_corner(e, nullptr, in);
  const int c = written(255, corner.lit[0], false);
  const float A = std::round(corner.fog[1] * 4096.0f) / 4096.0f;
  std::array<int, 3> fogged{};
  for (int k = 0; k < 3; ++k) {
    const float F = std::round(e.fog_colour[static_cast<std::size_t>(k)] * 255.0f);
    fogged[static_cast<std::size_t>(k)] = std::min(c + static_cast<int>(laid(F * A, false)), 248);
  }
  const Scene s = scene(r);
  EXPECT_EQ(s.whole(3, 6), grey(c));
  EXPECT_EQ(s.alpha(3, 6), 0.0f);
  EXPECT_EQ(s.whole(12, 6), fogged);
  EXPECT_NEAR(s.alpha(12, 6), A, 1e-3);

  // Nothing drawn: the sky is the fog's colour as a dithered shape.
  f.rooms.clear();
  settle(r, f, 16, 12);
  const Scene sky = scene(r);
  EXPECT_EQ(sky.whole(5, 5), (std::array<int, 3>{128 - 4, 64 - 4, 32 - 4}));
  EXPECT_EQ(sky.alpha(5, 5), 1.0f);
}

// ---- blends and their holds ----------------------------------------------------

// A lit item's handed light is faded by the fog entry at its depth, not by
// the entry with the fog's intensity; its own colour is not faded. The fog's
// colour is black, so the fog lays nothing over the solid texels; a grey
// texel keeps the light's three levels apart.
TEST_F(Passes, ALitItemsLightIsFadedByTheFogOnTheCard) {
  Renderer& r = build();
  put("pictures3d/lit_spark", plain_picture(128, 128, 128, 255));
  Frame f = frame_with_camera();
  auto& e = f.environment;
  e.fog = 1;
  e.metres_per_entry = 1;
  e.fog_ramp = {0, 0, 0.25f, 0.25f};
  e.fog_colour = {0, 0, 0};
  e.fog_intensity = 0.25f;
  engine::scene::Light sun;
  sun.kind = 1;
  sun.direction = {0, 0, 1};
  sun.strength = 0.5f;
  sun.colour = {1, 0.5f, 0};
  f.lights.push_back(sun);
  engine::scene::Item item;
  engine::scene::Sprite sprite;
  sprite.centre = {0, 0, 2};
  sprite.width = sprite.height = 1;
  sprite.places = {{{0, 0}, {3, 0}, {0, 3}, {3, 3}}};
  item.shape = sprite;
  item.picture = engine::scene::Name("pictures3d/lit_spark");
  item.lit = 1;
  f.items.push_back(item);
  settle(r, f, 16, 12);
  gpu::lighting::CornerIn in;
  in.lighting = gpu::lighting::Lighting::LitItem;
  in.depth = 2;
  in.has_normal = false;
  const auto corner = gpu::lighting::game_corner(e, &sun, in);
  // 128 × (1 + 0.5 × 0.75), 128 × (1 + 0.25 × 0.75), 128.
  ASSERT_EQ(corner.lit, (std::array<int, 3>{176, 152, 128}));
  const Scene s = scene(r);
  EXPECT_EQ(s.whole(8, 6), (std::array<int, 3>{written(128, 176, false), written(128, 152, false),
                                                written(128, 128, false)}));
}

TEST_F(Passes, BlendsOverAnOpaqueWallWithTheirHolds) {
  struct Case {
    const char* name;
    Blend blend;
    std::uint8_t front;
    int expected;  // over a wall of 96
  };
  const Case cases[] = {
      {"add", Blend::Add, 64, 160},
      {"add held at white", Blend::Add, 200, 248},
      {"subtract", Blend::Subtract, 64, 32},
      {"subtract held at black", Blend::SubtractHeld, 200, 0},
      {"average", Blend::Average, 64, (96 + 60) / 2},
      {"add a quarter", Blend::AddQuarter, 200, 96 + (200 - 12) / 4},
  };
  Renderer& r = build();
  put("pictures3d/back", plain_picture(96, 96, 96, 255));
  put("meshes/back", mesh_of({wall(4.0f)}, textured("pictures3d/back")));
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string picture = "pictures3d/f" + std::to_string(n), mesh = "meshes/f" + std::to_string(n);
    ++n;
    put(picture, plain_picture(c.front, c.front, c.front, 128));
    put(mesh, mesh_of({wall(2.0f, 128, 0.5f)}, textured(picture, Blend::Opaque, true)));
    Frame f = frame_with_camera();
    f.rooms = {room("meshes/back")};
    // A model whose blend replaces its materials' own.
    engine::scene::Model front;
    front.mesh = engine::scene::Name(mesh);
    front.blend_override = static_cast<std::uint8_t>(c.blend);
    front.see_through = 2;
    f.models.push_back(front);
    settle(r, f, 16, 12);
    const Scene s = scene(r);
    EXPECT_EQ(s.whole(8, 6), grey(c.expected));
    EXPECT_EQ(s.whole(0, 0), grey(96));  // outside the front
  }
}

// A character's see-through mode and blend override work as a model's: a
// body part of see-through texels (a see-through material whose own blend
// is `Add`) over a wall of 96. Made wholly solid, its texels lose their
// marks (a black one is then clear and the wall shows); with each
// material's own way and no override it is one quad of texels drawn as they
// are (a see-through surface the console drew whole, black included); with
// an override its see-through texels blend over the wall.
TEST_F(Passes, ACharactersSeeThroughModeAndBlendOverrideWorkAsAModels) {
  enum class Seen { Solid, Whole, Added, TakenAway };
  struct Case {
    const char* name;
    std::uint8_t veil;  // the texels' grey, all marked see-through
    std::uint8_t see_through;
    Blend blend_override;  // Opaque: none
    Seen seen;
  };
  const Case cases[] = {
      {"wholly solid", 64, 0, Blend::Opaque, Seen::Solid},
      {"wholly solid, black", 0, 0, Blend::Opaque, Seen::Solid},
      {"each material's own", 64, 2, Blend::Opaque, Seen::Whole},
      {"each material's own, black", 0, 2, Blend::Opaque, Seen::Whole},
      {"each material's own, added", 64, 2, Blend::Add, Seen::Added},
      {"each material's own, subtracted", 64, 2, Blend::Subtract, Seen::TakenAway},
      {"wholly see-through, added", 64, 1, Blend::Add, Seen::Added},
  };
  Renderer& r = build();
  put("pictures3d/wall96", plain_picture(96, 96, 96, 255));
  put("meshes/wall96", mesh_of({wall(4.0f)}, textured("pictures3d/wall96")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string picture = "pictures3d/veil" + std::to_string(c.veil), mesh = "meshes/veil" + std::to_string(c.veil);
    put(picture, plain_picture(c.veil, c.veil, c.veil, 128));
    put(mesh, mesh_of({wall(0.0f, 128, 0.5f)}, textured(picture, Blend::Add, true)));
    Frame f = frame_with_camera();
    f.rooms = {room("meshes/wall96")};
    const Vec3 place{0.4f, 0, 2};
    engine::scene::Character body = body_at(mesh, place);
    body.see_through = c.see_through;
    body.blend_override = static_cast<std::uint8_t>(c.blend_override);
    f.characters.push_back(body);
    settle(r, f, 64, 48);
    const int level = facing_level(f.environment, place);
    ASSERT_EQ(level, 128);
    const int front = written(c.veil, level, false);
    int expected = front;
    if (c.seen == Seen::Solid && c.veil == 0) expected = 96;
    if (c.seen == Seen::Added) expected = 96 + front;
    if (c.seen == Seen::TakenAway) expected = 96 - front;
    const Scene s = scene(r);
    const auto [x, y] = pixel_of(f, place, 64, 48);
    EXPECT_EQ(s.whole(x, y), grey(expected));
    EXPECT_EQ(s.whole(1, 1), grey(96));  // the wall beside it
  }
}

// ---- placing and facing --------------------------------------------------------

TEST_F(Passes, ACornerByTheCameraIsDrawnWithoutMoving) {
  Renderer& r = build();
  put("pictures3d/white", plain_picture(255, 255, 255, 255));
  const Vec3 near{0.005f, 0, 0.01f};
  put("meshes/near", mesh_of({Face{{{-3, -2, 2}, near, {-3, 2, 2}}}}, textured("pictures3d/white")));
  Frame f = frame_with_camera();
  f.rooms = {room("meshes/near")};
  settle(r, f, 64, 48);
  const Scene s = scene(r);
  const auto [x, y] = pixel_of(f, near, 64, 48);
  EXPECT_EQ(s.whole(x - 3, 23), grey(248));
  EXPECT_EQ(s.whole(x + 3, 23), grey(0));
  EXPECT_EQ(s.whole(2, 23), grey(248));
}

TEST_F(Passes, TheFacingRuleJudgesQuadsWholeAndRepeatedCornersByTheirRealTriangle) {
  Renderer& r = build();
  put("pictures3d/white", plain_picture(255, 255, 255, 255));
  // a, b, c faces away; c, b, d faces the camera: the whole quad is drawn.
  const Vec3 a{1.8f, 1.8f, 2}, b{1, -1, 2}, c{-1, 1, 2}, d{0.2f, 0.2f, 2};
  const Vec3 inside_abc_only{0.9f, 0.9f, 2};
  struct Case {
    const char* name;
    Face face;
    bool drawn;
  };
  const Case cases[] = {
      {"second half faces", Face{{a, b, c, d}}, true},
      {"a lone triangle facing away", Face{{a, b, c}}, false},
      {"a repeated corner facing away", Face{{a, b, c}, 128, {0, 0, -1}, true}, false},
      {"a repeated corner facing the camera", Face{{c, b, a}, 128, {0, 0, -1}, true}, true},
  };
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string mesh = "meshes/q" + std::to_string(n++);
    put(mesh, mesh_of({k.face}, textured("pictures3d/white")));
    Frame f = frame_with_camera();
    f.rooms = {room(mesh)};
    settle(r, f, 64, 48);
    const auto [x, y] = pixel_of(f, inside_abc_only, 64, 48);
    EXPECT_EQ(scene(r).whole(x, y), grey(k.drawn ? 248 : 0));
  }
}

// ---- Steady 3D -------------------------------------------------------------------

// The view place at depth z that lands on the game's pixel place (px, py) of 320 × 224.
Vec3 at_game_pixel(const Frame& f, float px, float py, float z) {
  const auto lens = *gpu::camera::lens_of(f.camera);
  return {(px / 160.0f - 1.0f) * z / lens.fx, (py / 112.0f - 1.0f) * z / lens.fy, z};
}

// The column of a 320 × 224 scene a place across the view (−1 … 1) lies in:
// the game's 4:3 view is 298 pixels wide, 11 in.
std::uint32_t scene_column(float across) { return static_cast<std::uint32_t>(11.0f + (across + 1.0f) * 149.0f); }

// The picture drawn at the console's own pixels (320 × 224, scaled onto the target).
void console_pixels(Renderer& r, engine::picture::Steady steady, bool corners, bool textures) {
  r.picture_settings.resolution = engine::picture::Resolution::times(1);
  r.picture_settings.steady = steady;
  r.picture_settings.steady_corners = corners;
  r.picture_settings.steady_textures = textures;
}

TEST_F(Passes, SteadyThreeDLeavesTheConsolesJumpsOrTakesThemOut) {
  using engine::picture::Steady;
  Renderer& r = build();
  put("pictures3d/white", plain_picture(255, 255, 255, 255));
  // A tilted square: its left edge 2 m ahead, its right 6 m; a texel of 64
  // on its left half, one of 255 on its right.
  put("pictures3d/two", engine::assets::Picture{2, 1, 1, {64, 64, 64, 255, 255, 255, 255, 255}});
  Frame f = frame_with_camera();
  // A wall whose left edge lies 0.4 of a game pixel inside pixel 103 (at
  // 107.76 of the scene; snapped to its middle, at 107.38), its top 0.2
  // inside pixel 50.
  const Vec3 tl = at_game_pixel(f, 103.9f, 50.7f, 2), br = at_game_pixel(f, 200.3f, 150.3f, 2);
  put("meshes/steady", mesh_of({Face{{tl, {br[0], tl[1], 2}, {tl[0], br[1], 2}, br}}}, textured("pictures3d/white")));
  Mesh tilted = mesh_of({Face{{{-1, -1, 2}, {1, -1, 6}, {-1, 1, 2}, {1, 1, 6}}}}, textured("pictures3d/two"));
  tilted.places = {0, 0, 2, 0, 0, 1, 2, 1};
  put("meshes/tilted", tilted);
  const auto lens = *gpu::camera::lens_of(f.camera);
  // Spread flat on the screen the texels part halfway between the edges
  // (fx × −1/6), by depth under the world's middle (fx × 0): between them
  // the flat texture shows the right texel.
  const std::uint32_t between = scene_column(-lens.fx / 12.0f);
  struct Case {
    const char* name;
    bool console;  // drawn at the console's own pixels
    Steady steady;
    bool corners, textures;
    bool snapped, flat;
  };
  const Case cases[] = {
      {"the console's jumps", true, Steady::Off, true, true, true, true},
      {"steady everywhere", true, Steady::On, true, true, false, false},
      {"snapped corners only", true, Steady::On, false, true, true, false},
      {"flat textures only", true, Steady::On, true, false, false, true},
      {"moving: still things keep the jumps", true, Steady::Moving, true, true, true, true},
      {"a finer picture never snaps", false, Steady::Off, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.console) console_pixels(r, c.steady, c.corners, c.textures);
    f.rooms = {room("meshes/steady")};
    settle(r, f, c.console ? 640 : 320, c.console ? 480 : 224);
    ASSERT_EQ(r.targets->width, 320u);
    ASSERT_EQ(r.targets->height, 224u);
    Scene s = scene(r);
    // Snapped, the edges move to the middles of the game's pixels, taking in
    // the scene's column 107 and row 50.
    EXPECT_EQ(s.whole(107, 100), grey(c.snapped ? 248 : 0));
    EXPECT_EQ(s.whole(150, 50), grey(c.snapped ? 248 : 0));
    EXPECT_EQ(s.whole(108, 100), grey(248));
    EXPECT_EQ(s.whole(106, 100), grey(0));
    f.rooms = {room("meshes/tilted")};
    settle(r, f, c.console ? 640 : 320, c.console ? 480 : 224);
    s = scene(r);
    EXPECT_EQ(s.whole(between, 112), grey(c.flat ? 248 : 64));
    r.picture_settings = starting_picture();
  }
}

TEST_F(Passes, SteadyThreeDKeepsASnappedFaceInItsPlane) {
  Renderer& r = build();
  put("pictures3d/floor", plain_picture(64, 64, 64, 255));
  Frame f = frame_with_camera();
  const auto lens = *gpu::camera::lens_of(f.camera);
  // The place on the floor (1 m under the camera) that lands on the scene's
  // pixel place (column, row) of 320 × 224 (the game's view 298 wide, 11 in).
  const auto on_floor = [&](float column, float row) {
    const float z = lens.fy / (row / 112.0f - 1.0f);
    return Vec3{((column - 11.0f) / 149.0f - 1.0f) * z / lens.fx, 1.0f, z};
  };
  // The floor, and a square lying on it drawn a millimetre nearer, its
  // corners 0.2 to 0.3 of a pixel from the middles they snap to: kept in
  // its plane it stays in front of the floor wherever it is drawn.
  Mesh m = mesh_of({Face{{{-3, 1, 8}, {3, 1, 8}, {-3, 1, 1.5f}, {3, 1, 1.5f}}, 128, {0, -1, 0}},
                    Face{{on_floor(140.2f, 150.3f), on_floor(180.8f, 150.3f), on_floor(140.2f, 170.8f),
                          on_floor(180.8f, 170.8f)},
                         128,
                         {0, -1, 0}}},
                   textured("pictures3d/floor"));
  m.stacks = {0, 0, 0, 0, 1, 1, 1, 1};
  m.materials.push_back(textured("pictures3d/white"));
  m.parts[1].material = 1;
  put("pictures3d/white", plain_picture(255, 255, 255, 255));
  put("meshes/stacked", m);
  f.rooms = {room("meshes/stacked")};
  console_pixels(r, engine::picture::Steady::Off, true, true);
  settle(r, f, 640, 480);
  r.picture_settings = starting_picture();
  const Scene s = scene(r);
  // Snapped to the middles: columns 140 … 180, rows 150 … 170.
  int white = 0;
  for (std::uint32_t y = 151; y < 170; ++y) {
    for (std::uint32_t x = 141; x < 180; ++x) {
      ASSERT_EQ(s.whole(x, y), grey(248)) << x << ", " << y;
      ++white;
    }
  }
  EXPECT_EQ(white, 19 * 39);
  EXPECT_EQ(s.whole(160, 175), grey(64));
  EXPECT_EQ(s.whole(135, 160), grey(64));
}

// ---- The drawn checks' sets ----------------------------------------------------------

TEST_F(Passes, TheChecksSetsDrawShakenOrNamesInAPlainPass) {
  Renderer& r = build();
  put("pictures3d/white", plain_picture(255, 255, 255, 255));
  put("meshes/named", mesh_of({wall(2.0f, 128, 0.5f)}, textured("pictures3d/white")));
  Frame f = frame_with_camera();
  f.rooms = {room("meshes/named")};
  constexpr std::uint32_t W = 16, H = 12;
  settle(r, f, W, H);
  make_check_sets(r);
  ASSERT_TRUE(r.checks.has_value());
  auto out = gpu::device::Offscreen::make(gpu().device, W, H, gpu_backend::TextureFormat::rgba8unorm);
  const auto drawn_with = [&](std::uint8_t set) {
    draw_as(r, f, engine::draw2d::Canvas{}, {out.view, out.format, W, H}, set, true);
    return scene(r);
  };
  const Scene ordinary = drawn_with(0), shaken = drawn_with(1), names = drawn_with(2);
  // Shaken, a lone wall looks the same; off it the sky (no fog: alpha 0).
  EXPECT_EQ(shaken.whole(8, 6), grey(248));
  EXPECT_EQ(shaken.whole(8, 6), ordinary.whole(8, 6));
  EXPECT_EQ(shaken.alpha(0, 0), 0.0f);
  // Names: the wall's draw number; no sky, the clear colour around it.
  const auto& named = names.pixels[6 * W + 8];
  EXPECT_EQ(named[0], static_cast<float>(r.scratch.opaque.front().record % 1024));
  EXPECT_EQ(named[1], 0.0f);
  EXPECT_EQ(named[2], 1.0f);
  EXPECT_EQ(named[3], 1.0f);
  EXPECT_EQ(names.pixels[0], (std::array<float, 4>{0, 0, 0, 1}));
}

// ---- Values taken at a dot's or game pixel's middle ------------------------------------

// A picture one texel high of grey texels.
engine::assets::Picture stripes(const std::vector<std::uint8_t>& greys) {
  engine::assets::Picture p{static_cast<std::uint32_t>(greys.size()), 1, 1, {}};
  for (std::uint8_t g : greys) p.texels.insert(p.texels.end(), {g, g, g, 255});
  return p;
}

// The game's pixel place (across, down) a target pixel's middle lies at, the
// game's 320 × 224 over a target of w × h.
std::pair<double, double> game_place(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
  return {(x + 0.5) * 320.0 / w, (y + 0.5) * 224.0 / h};
}

TEST_F(Passes, LightLayersWrittenAGamePixelWholeTakeItsMiddleKeptInTheirQuad) {
  using engine::picture::Effects;
  Renderer& r = build();
  // Four white texels, then the twenty the decal shows.
  std::vector<std::uint8_t> greys{255, 255, 255, 255};
  for (int k = 0; k < 20; ++k) greys.push_back(static_cast<std::uint8_t>(20 + 11 * k));
  put("pictures3d/lamp", stripes(greys));
  Frame f = frame_with_camera();
  // A light's decal over the game's pixels 100.8 … 110.8 across (half a
  // game pixel a texel), 50.3 … 54.7 down: the middle of pixel 100 lies
  // outside it, a texel before its first.
  constexpr double L = 100.8, R = 110.8, T = 50.3, B = 54.7;
  const auto corner = [&](double x, double y) {
    return at_game_pixel(f, static_cast<float>(x), static_cast<float>(y), 2);
  };
  engine::scene::Decal decal;
  decal.corners = {corner(L, T), corner(R, T), corner(L, B), corner(R, B)};
  decal.places = {{{4, 0}, {24, 0}, {4, 1}, {24, 1}}};
  engine::scene::Item item;
  item.shape = decal;
  item.picture = engine::scene::Name("pictures3d/lamp");
  item.light = engine::scene::Name("lamp");
  item.colour = {1, 1, 1, 0};
  f.items.push_back(item);
  // The texel at a place across (an effect's places name texel middles).
  const auto texel_across = [&](double across) {
    const int column = 4 + static_cast<int>(std::floor((across - L) / 0.5 + 0.5));
    return texel_5bit(greys[static_cast<std::size_t>(std::clamp(column, 0, 23))]);
  };
  // Four target pixels a game pixel across.
  constexpr std::uint32_t W = 1280, H = 960;
  for (const Effects effects : {Effects::Full, Effects::Fine, Effects::Large}) {
    SCOPED_TRACE(static_cast<int>(effects));
    r.picture_settings.effects = effects;
    settle(r, f, W, H);
    const Scene s = scene(r);
    int checked = 0, moved = 0, kept_in = 0;
    for (std::uint32_t y = 0; y < H; ++y) {
      for (std::uint32_t x = 0; x < W; ++x) {
        const auto [gx, gy] = game_place(x, y, W, H);
        if (gx < L + 0.02 || gx > R - 0.02 || gy < T + 0.05 || gy > B - 0.05) continue;
        // Large: the game pixel's middle, moved no farther than the quad's edge.
        const double middle = std::floor(gx) + 0.5;
        const double at = effects == Effects::Large ? std::clamp(middle, L, R) : gx;
        moved += texel_across(at) != texel_across(gx);
        kept_in += effects == Effects::Large && texel_across(at) != texel_across(middle);
        ASSERT_EQ(s.whole(x, y), grey(texel_across(at))) << x << ", " << y;
        ++checked;
      }
    }
    EXPECT_GT(checked, 500);
    if (effects == Effects::Large) {
      EXPECT_GT(moved, 300);
      EXPECT_GT(kept_in, 10);
    }
  }
  r.picture_settings = starting_picture();
}

TEST_F(Passes, JitterDotsTakenWholeTakeTheValueAtTheirMiddle) {
  using engine::picture::Dots;
  Renderer& r = build();
  std::vector<std::uint8_t> greys;
  for (int k = 0; k < 18; ++k) greys.push_back(static_cast<std::uint8_t>(20 + 13 * k));
  put("pictures3d/ramp", stripes(greys));
  Frame f = frame_with_camera();
  // A dithered wall over the game's pixels 100 … 112 across, 18 texels (two
  // thirds of a game pixel each), 60 … 70 down.
  constexpr double L = 100, R = 112, T = 60, B = 70;
  const auto corner = [&](double x, double y) {
    return at_game_pixel(f, static_cast<float>(x), static_cast<float>(y), 2);
  };
  Mesh m = mesh_of({Face{{corner(L, T), corner(R, T), corner(L, B), corner(R, B)}}},
                   textured("pictures3d/ramp", Blend::Opaque, false, true));
  m.places = {0, 0, 18, 0, 0, 1, 18, 1};
  put("meshes/ramp", m);
  f.rooms = {room("meshes/ramp")};
  gpu::lighting::CornerIn in;
  in.shade = 128 / 255.0f;
  in.depth = 2;
  in.normal = {0, 0, -1};
  const int level = gpu::lighting::game_corner(f.environment, nullptr, in).lit[0];
  const auto value_at = [&](double across) {
    const int column = std::clamp(static_cast<int>(std::floor((across - L) * 1.5)), 0, 17);
    return lit_texel(texel_5bit(greys[static_cast<std::size_t>(column)]), level);
  };
  constexpr std::uint32_t W = 640, H = 480;
  for (const Dots dots : {Dots::Grid, Dots::Whole}) {
    SCOPED_TRACE(static_cast<int>(dots));
    r.picture_settings.jitter = {true, 100, 100, 100, dots, engine::picture::JitterKind::Jitter, 256};
    r.picture_settings.smooth = false;
    settle(r, f, W, H);
    const Scene s = scene(r);
    int checked = 0, moved = 0;
    for (std::uint32_t y = 0; y < H; ++y) {
      for (std::uint32_t x = 0; x < W; ++x) {
        const auto [gx, gy] = game_place(x, y, W, H);
        if (gx < L + 0.05 || gx > R - 0.05 || gy < T + 0.1 || gy > B - 0.1) continue;
        const auto px = static_cast<std::uint32_t>(gx), py = static_cast<std::uint32_t>(gy);
        // Whole: the dot (a game pixel here) is taken of the value at its middle.
        const int own = value_at(gx), at = dots == Dots::Whole ? value_at(std::floor(gx) + 0.5) : own;
        moved += at != own;
        const int shaded = std::clamp(own - 4, 0, 248), below = std::clamp(at - 4, 0, 248);
        const int console = std::clamp((at + console_dot(px, py)) >> 3, 0, 31) * 8;
        ASSERT_EQ(s.whole(x, y), grey(std::clamp(shaded + console - below, 0, 248))) << x << ", " << y;
        ++checked;
      }
    }
    EXPECT_GT(checked, 400);
    if (dots == Dots::Whole) { EXPECT_GT(moved, 100); }
  }
  r.picture_settings = starting_picture();
}

// ---- HDR's planes ------------------------------------------------------------------

TEST_F(Passes, HdrPlanesCarryTheWritesPastWhiteAndMarkWorldSurfaces) {
  using gpu_backend::TextureFormat;
  Renderer& r = build();
  make_hdr(r);
  put("pictures3d/white", plain_picture(255, 255, 255, 255));
  put("meshes/wall", mesh_of({wall(2.0f)}, textured("pictures3d/white")));
  // Twice the light: a corner colour of 255, a texel of 248 past white.
  Frame f = frame_with_camera();
  f.environment.ambient = 2;
  f.rooms = {room("meshes/wall")};
  engine::scene::Item item;
  engine::scene::Sprite sprite;
  sprite.centre = {0, 0, 1.5f};
  sprite.width = sprite.height = 0.5f;
  sprite.places = {{{0, 0}, {3, 0}, {0, 3}, {3, 3}}};
  item.shape = sprite;
  item.picture = engine::scene::Name("pictures3d/white");
  item.colour = {2, 2, 2, 0};
  f.items.push_back(item);
  constexpr std::uint32_t W = 16, H = 12;
  settle(r, f, W, H);

  // The settled lists drawn again by the scene pass into planes of the test's own.
  const auto target = [&](const char* label, TextureFormat format) {
    return gpu().device.create_texture({label, {W, H, 1}, 1, 1, gpu_backend::TextureDimension::d2, format,
                                        gpu_backend::TextureUsage::RENDER_ATTACHMENT |
                                            gpu_backend::TextureUsage::COPY_SRC});
  };
  const gpu_backend::Texture colour = target("colour", TextureFormat::rgba16float),
                             depth = target("depth", r.depth_format), over = target("over", TextureFormat::rgba16float),
                             layer = target("layer", TextureFormat::rgba16float),
                             lit = target("lit", TextureFormat::rgba16float);
  const gpu_backend::TextureView colour_view = colour.create_view(), depth_view = depth.create_view(),
                                 over_view = over.create_view(), layer_view = layer.create_view(),
                                 lit_view = lit.create_view();
  PassTargets targets;
  targets.colour = &colour_view;
  targets.depth = &depth_view;
  targets.width = W;
  targets.height = H;
  targets.hdr = std::array<const gpu_backend::TextureView*, 3>{&over_view, &layer_view, &lit_view};
  PassOptions options;
  options.sky = true;
  gpu_backend::CommandEncoder encoder = gpu().device.create_command_encoder("test");
  EXPECT_EQ(scene_pass(r, encoder, Lists{r.scratch.opaque, r.scratch.blended, false}, targets, {0, 0, W, H}, options),
            3u);
  gpu().queue.submit({encoder.finish()});
  const auto plane = [&](const gpu_backend::Texture& t) {
    auto back = gpu::device::read_texture(gpu(), t, TextureFormat::rgba16float, W, H);
    EXPECT_TRUE(back.came_back);
    return half_pixels(back.bytes);
  };
  const auto scene_plane = plane(colour), over_plane = plane(over), layer_plane = plane(layer), lit_plane = plane(lit);
  const auto whole = [](float v) { return static_cast<int>(std::lround(v * 248)); };
  // 248 × 255 / 128 = 494: the picture holds white, the over plane 5 bits of 494.
  const int past = static_cast<int>(std::floor(std::floor(248.0 * 255.0 / 128.0) / 8.0) * 8.0);
  EXPECT_EQ(past, 488);
  for (const auto& [x, y, surface] : {std::tuple{1u, 1u, true}, std::tuple{8u, 6u, false}}) {
    SCOPED_TRACE(surface ? "the wall" : "the effect");
    const std::size_t i = y * W + x;
    EXPECT_EQ(whole(scene_plane[i][0]), 248);
    EXPECT_EQ(whole(over_plane[i][0]), past);
    EXPECT_EQ(over_plane[i][3], surface ? 1.0f : 0.0f);
    // Not a light layer, and no lit area: nothing in the other planes.
    EXPECT_EQ(layer_plane[i], (std::array<float, 4>{0, 0, 0, 0}));
    EXPECT_EQ(lit_plane[i], (std::array<float, 4>{0, 0, 0, 0}));
  }
}

// ---- the passes ------------------------------------------------------------------

TEST_F(Passes, OneScenePassOrTheSceneThenTheBlendWithTheLaysFirst) {
  Renderer& r = build();
  r.frame_state.logging = true;
  put("pictures3d/white", plain_picture(255, 255, 255, 255));
  // A see-through added shape with a clear texel: its fog's second write
  // draws only where the pixel is unmarked.
  engine::assets::Picture holes{2, 1, 1, {255, 255, 255, 255, 0, 0, 0, 0}};
  put("pictures3d/holes", holes);
  put("meshes/plain", mesh_of({wall(4.0f)}, textured("pictures3d/white")));
  put("meshes/glow", mesh_of({wall(2.0f, 128, 0.5f)}, textured("pictures3d/holes", Blend::Add, true)));
  Frame f = frame_with_camera();
  f.rooms = {room("meshes/plain")};
  settle(r, f, 16, 12);
  EXPECT_EQ(r.frame_state.passes.front(), "scene");
  EXPECT_EQ(r.frame_state.passes[1], "shown");
  f.rooms.push_back(room("meshes/glow"));
  f.environment.fog = 1;
  f.environment.metres_per_entry = 10;
  f.environment.fog_ramp = {0.5f};
  settle(r, f, 16, 12);
  EXPECT_EQ(r.frame_state.passes, (std::vector<std::string>{"scene", "blend", "shown"}));
  // Sky, wall, the shape; the lay, the fog's second write and its hold; the shown picture.
  EXPECT_EQ(r.frame_state.counts.draws, 3u + 3u + 1u);
}

TEST_F(Passes, AMeshStillLoadingIsLeftOutAndTheOrderKept) {
  Renderer& r = build();
  put("pictures3d/white", plain_picture(255, 255, 255, 255));
  put("meshes/wall", mesh_of({wall(2.0f)}, textured("pictures3d/white")));
  Frame f = frame_with_camera();
  f.rooms = {room("meshes/wall")};
  settle(r, f, 16, 12);
  std::vector<Cmd> opaque;
  Cmd wall_cmd;
  wall_cmd.mesh = r.resources.mesh_ids.at("meshes/wall");
  wall_cmd.count = 6;
  wall_cmd.picture = r.resources.picture_ids.at("pictures3d/white");
  Cmd loading = wall_cmd;
  loading.mesh = r.resources.mesh_id("meshes/not yet", false);
  opaque = {wall_cmd, loading, wall_cmd};
  const Targets& t = *r.targets;
  PassTargets targets;
  targets.colour = &t.scene_view;
  targets.depth = &t.depth_view;
  targets.marks = &t.marks_view;
  targets.marks_group = &t.marks;
  gpu_backend::CommandEncoder encoder = gpu().device.create_command_encoder("test");
  const std::uint32_t drawn =
      scene_pass(r, encoder, Lists{opaque, {}, false}, targets, {0, 0, 16, 12}, PassOptions{});
  gpu().queue.submit({encoder.finish()});
  EXPECT_EQ(drawn, 2u);
  EXPECT_EQ(scene(r).whole(8, 6), grey(248));
  // An empty viewport draws nothing.
  gpu_backend::CommandEncoder again = gpu().device.create_command_encoder("test");
  EXPECT_EQ(scene_pass(r, again, Lists{opaque, {}, false}, targets, {0, 0, 0, 12}, PassOptions{}), 0u);
  gpu().queue.submit({again.finish()});
}

// ---- the whole frame's golden ---------------------------------------------------

// Reads back a PNG that `write_png` wrote (rows of filter 0, RGBA); empty on any fault.
std::vector<std::uint8_t> read_own_png(const std::string& bytes, std::uint32_t width, std::uint32_t height) {
  std::string packed;
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const auto u = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint32_t length = u(at) << 24 | u(at + 1) << 16 | u(at + 2) << 8 | u(at + 3);
    if (at + 12 + length > bytes.size()) return {};
    if (bytes.compare(at + 4, 4, "IDAT") == 0) packed += bytes.substr(at + 8, length);
    at += 12 + length;
  }
  std::vector<std::uint8_t> raw((std::size_t{width} * 4 + 1) * height);
  uLongf size = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(packed.data()), static_cast<uLong>(packed.size())) !=
          Z_OK ||
      size != raw.size())
    return {};
  std::vector<std::uint8_t> out;
  for (std::uint32_t y = 0; y < height; ++y) {
    const auto row = raw.begin() + static_cast<std::ptrdiff_t>(y * (std::size_t{width} * 4 + 1) + 1);
    out.insert(out.end(), row, row + static_cast<std::ptrdiff_t>(width) * 4);
  }
  return out;
}

// A synthetic place: a checked ground with see-through squares, a crate, a
// body and two effects, in fog whose ramp alone fades it, under a point light.
Frame Passes::synthetic_place() {
  engine::assets::Picture ground{8, 8, 1, {}};
  for (std::uint32_t i = 0; i < 64; ++i) {
    const bool dark = ((i % 8) / 2 + (i / 8) / 2) % 2 != 0;
    const std::uint8_t v = dark ? 72 : 200;
    ground.texels.insert(ground.texels.end(), {v, static_cast<std::uint8_t>(v - 30), 96, i % 9 == 0 ? std::uint8_t{128} : std::uint8_t{255}});
  }
  put("pictures3d/place-ground", ground);
  put("pictures3d/place-crate", plain_picture(180, 120, 60, 255));
  put("pictures3d/place-skin", plain_picture(230, 190, 160, 255));
  put("pictures3d/place-spark", plain_picture(255, 220, 120, 255));
  Mesh floor = mesh_of({Face{{{-6, 1, 12}, {6, 1, 12}, {-6, 1, 1}, {6, 1, 1}}, 128, {0, -1, 0}}}, textured("pictures3d/place-ground"));
  floor.places = {0, 0, 8, 0, 0, 8, 8, 8};
  put("meshes/place-ground", floor);
  put("meshes/place-crate", mesh_of({Face{{{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}}, 150},
                               Face{{{-0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, -0.5f}}, 100, {-1, 0, 0}}},
                              textured("pictures3d/place-crate")));
  put("meshes/place-body", mesh_of({wall(0.0f, 128, 0.3f)}, textured("pictures3d/place-skin")));
  Frame f = frame_with_camera();
  auto& e = f.environment;
  e.fog = 1;
  e.metres_per_entry = 5;
  e.fog_ramp = {0.0f, 0.25f, 0.5f, 0.75f};
  e.fog_colour = {0.2f, 0.2f, 0.3f};
  e.ambient = 0.5f;
  engine::scene::Light light;
  light.place = {0, -1, 3};
  light.strength = 1;
  light.direction = {0, 1, 0};
  f.lights.push_back(light);
  f.rooms = {room("meshes/place-ground")};
  engine::scene::Model crate;
  crate.mesh = engine::scene::Name("meshes/place-crate");
  crate.transform.turn = {0.8f, 0, 0.6f, 0, 1, 0, -0.6f, 0, 0.8f};
  crate.transform.move = {1.2f, 0.5f, 4};
  f.models.push_back(crate);
  engine::scene::Character body;
  engine::scene::Transform bone;
  bone.move = {-1, 0.4f, 3};
  body.bones = {bone};
  body.parts = {{engine::scene::Name("meshes/place-body"), 0}};
  f.characters.push_back(body);
  for (int k = 0; k < 2; ++k) {
    engine::scene::Item item;
    engine::scene::Sprite sprite;
    sprite.centre = {k == 0 ? -0.2f : 0.4f, -0.3f, k == 0 ? 5.0f : 2.5f};
    sprite.width = sprite.height = 0.5f;
    sprite.places = {{{0, 0}, {3, 0}, {0, 3}, {3, 3}}};
    item.shape = sprite;
    item.picture = engine::scene::Name("pictures3d/place-spark");
    if (k == 1) {
      item.blend = Blend::Add;  // an added light
      item.light = engine::scene::Name("lamp");
    }
    f.items.push_back(item);
  }
  return f;
}

TEST_F(Passes, ASyntheticPlaceMatchesItsGolden) {
  Renderer& r = build();
  constexpr std::uint32_t W = 160, H = 112;
  const Frame f = synthetic_place();
  auto out = gpu::device::Offscreen::make(gpu().device, W, H, gpu_backend::TextureFormat::rgba8unorm);
  for (int i = 0; i < 4; ++i) {
    draw_as(r, f, engine::draw2d::Canvas{}, {out.view, out.format, W, H}, 0, true);
    EXPECT_TRUE(r.resources.wait(::testing::hang::BOUND)) << "the loads never came";
  }
  draw_as(r, f, engine::draw2d::Canvas{}, {out.view, out.format, W, H}, 0, true);
  const auto back = gpu::device::read_texture(gpu(), out.texture, out.format, W, H);
  ASSERT_TRUE(back.came_back);
  const char* source = std::getenv("QM_SOURCE_DIR");
  ASSERT_TRUE(source);
  const std::filesystem::path golden = std::filesystem::path(source) / "engine/gpu/tests/renderer/golden/synthetic_place.png";
  if (std::getenv("QM_UPDATE_GOLDEN")) {
    convert::tests::write_png(golden, W, H, back.bytes);
    GTEST_SKIP() << "golden written";
  }
  ASSERT_TRUE(std::filesystem::is_regular_file(golden)) << "no golden at " << golden;
  const auto expected = read_own_png(gpu::testing::slurp(golden), W, H);
  ASSERT_EQ(expected.size(), back.bytes.size());
  // Exact where the whole-value rules fix a pixel; on triangle edges, where
  // the card's interpolation may land a rounding apart, within one step.
  std::size_t differ = 0;
  int worst = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const int d = std::abs(static_cast<int>(expected[i]) - static_cast<int>(back.bytes[i]));
    differ += d != 0;
    worst = std::max(worst, d);
  }
  EXPECT_LE(worst, 9) << "QM_UPDATE_GOLDEN=1 writes the golden again";
  EXPECT_LE(differ, expected.size() / 50);
}

// The fitted scene set draws the synthetic place byte for byte as the
// general set does, for a table of picture settings.
TEST_F(Passes, TheFittedSceneSetDrawsTheSyntheticPlaceAsTheGeneralOne) {
  using engine::picture::Picture;
  Renderer& r = build();
  constexpr std::uint32_t W = 160, H = 112;
  const Frame f = synthetic_place();
  struct Case {
    const char* name;
    std::function<void(Picture&)> set;
  };
  const Case cases[] = {
      {"the settings as they come", [](Picture&) {}},
      {"Original Dither", [](Picture& p) {
         p.original_dither = true;
         p.jitter.on = false;
       }},
      {"Steady 3D, Fine Jitter, the dots a pixel, no smooth base", [](Picture& p) {
         p.steady = engine::picture::Steady::On;
         p.jitter.kind = engine::picture::JitterKind::Fine;
         p.jitter.dots = engine::picture::Dots::Pixel;
         p.smooth = false;
       }},
  };
  const Picture before = r.picture_settings;
  auto out = gpu::device::Offscreen::make(gpu().device, W, H, gpu_backend::TextureFormat::rgba8unorm);
  const auto drawn = [&] {
    draw_as(r, f, engine::draw2d::Canvas{}, {out.view, out.format, W, H}, 0, true);
    gpu().device.poll(gpu_backend::Maintain::wait);
    const Targets& t = *r.targets;
    return std::pair{gpu::device::read_texture(gpu(), out.texture, out.format, W, H).bytes,
                     gpu::device::read_texture(gpu(), t.scene, gpu_backend::TextureFormat::rgba16float, t.width,
                                               t.height)
                         .bytes};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    r.picture_settings = before;
    c.set(r.picture_settings);
    r.scene_cache = {};
    settle(r, f, W, H);
    const auto fitted = drawn();
    ASSERT_TRUE(r.frame_state.counts.fitted_scene) << "the fitted set drew";
    // Every fitted scene set failed: the general set draws.
    for (auto& [key, set] : r.scene_cache.made) set.reset();
    const auto general = drawn();
    ASSERT_FALSE(r.frame_state.counts.fitted_scene);
    EXPECT_TRUE(fitted.first == general.first) << "the output";
    EXPECT_TRUE(fitted.second == general.second) << "the scene";
  }
  r.picture_settings = before;
  r.scene_cache = {};
}

TEST(PassKinds, TheKeyOfACommandsPipeline) {
  Cmd c;
  c.light_layer = 1;
  EXPECT_EQ(kind_of(c, true, true), (Kind{0, 0, false, true, true, false}));
  c.light_layer = 0;
  c.cuts = 1;
  EXPECT_EQ(kind_of(c, true, false), (Kind{0, 0, true, true, false, true}));
  c.blend = 5;  // subtract held draws as a subtract
  c.marks = 2;
  c.run = 1;
  EXPECT_EQ(kind_of(c, true, true), (Kind{2, 2, true, false, false, false}));
  EXPECT_EQ(kind_of(c, false, true), (Kind{2, 0, true, false, false, false}));
  c.program = 6;
  EXPECT_EQ(kind_of(c, true, false).shade, 6u);
}

}  // namespace
}  // namespace engine_gpu_renderer_passes_test
