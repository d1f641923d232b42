#include "engine/gpu/src/renderer/looks_frame.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/src/named.hpp"
#include "engine/gpu/src/camera.hpp"
#include "engine/gpu/src/renderer.hpp"
#include "engine/gpu/src/renderer/frame.hpp"
#include "engine/gpu/src/timing.hpp"
#include "engine/gpu/tests/built.hpp"
#include "testing/src/hang.hpp"

namespace engine_gpu_renderer_looks_frame_test {
namespace {

using namespace gpu::renderer;
using engine::assets::Material;
using engine::assets::Mesh;
using gpu_backend::TextureFormat;

// A quad of four corners (top left, top right, bottom left, bottom right as
// the camera sees it) facing `normal`, every corner's shade 128.
void quad(Mesh& m, std::array<std::array<float, 3>, 4> corners, std::array<float, 3> normal) {
  const auto first = static_cast<std::uint32_t>(m.positions.size() / 3);
  for (std::size_t i = 0; i < 4; ++i) {
    m.positions.insert(m.positions.end(), corners[i].begin(), corners[i].end());
    m.normals.insert(m.normals.end(), normal.begin(), normal.end());
    m.places.insert(m.places.end(), {static_cast<float>(i & 1) * 15.0f, static_cast<float>(i >> 1) * 15.0f});
    m.colours.insert(m.colours.end(), {128, 128, 128, 128});
    m.bones.push_back(0);
  }
  m.indices.insert(m.indices.end(), {first, first + 1, first + 2, first + 2, first + 1, first + 3});
}

void finish(Mesh& m, std::vector<float> bounds) {
  m.parts = {{0, 0, static_cast<std::uint32_t>(m.indices.size()), 0, 0}};
  m.materials = {Material{"pictures3d/white", 0, 0, false, false, 0, false}};
  m.bounds = bounds;
}

// A wall 3 m ahead facing the camera, a point light 1.5 m before it, and
// (when asked) a small square between them; no fog.
engine::scene::Frame wall_place(const std::filesystem::path& folder, bool occluder) {
  Mesh wall;
  quad(wall, {{{-4, -3, 3}, {4, -3, 3}, {-4, 3, 3}, {4, 3, 3}}}, {0, 0, -1});
  finish(wall, {-4, -3, 3, 4, 3, 3});
  Mesh square;
  quad(square, {{{-0.2f, -0.2f, 0}, {0.2f, -0.2f, 0}, {-0.2f, 0.2f, 0}, {0.2f, 0.2f, 0}}}, {0, 0, -1});
  finish(square, {-0.2f, -0.2f, 0, 0.2f, 0.2f, 0});
  engine::assets::Picture white{16, 16, 1, std::vector<std::uint8_t>(16 * 16 * 4, 255)};
  EXPECT_TRUE(engine::named::write_record(folder, "meshes/wall", wall));
  EXPECT_TRUE(engine::named::write_record(folder, "meshes/square", square));
  EXPECT_TRUE(engine::named::write_record(folder, "pictures3d/white", white));
  engine::scene::Frame f;
  f.step = 1;
  f.camera.projection = 256;
  f.camera.screen_width = 320;
  f.camera.screen_height = 224;
  f.environment.ambient = 0.25f;
  f.environment.brightest = 1.5f;
  engine::scene::Light light;
  light.place = {0, 0, 1.5f};
  light.direction = {0, 0, 1};
  light.strength = 1;
  light.shadows = true;
  f.lights.push_back(light);
  engine::scene::Room room;
  room.mesh = engine::scene::Name("meshes/wall");
  room.shown_groups = {0};
  f.rooms.push_back(room);
  if (occluder) {
    engine::scene::Model m;
    m.mesh = engine::scene::Name("meshes/square");
    m.transform.move = {0.3f, 0.0f, 2.0f};
    f.models.push_back(m);
  }
  return f;
}

// The scene picture's values (red channel) of a frame drawn with `look` in force.
struct Drawn {
  std::vector<float> red;
  std::uint32_t width = 0, height = 0;
  std::vector<std::string> passes;
  std::string span_from;                         // the pass that began the scene's timed span
  std::optional<gpu::timing::Times> times;       // the last times read, when timed
  float at(std::uint32_t x, std::uint32_t y) const { return red[y * width + x]; }
  // The 4:3 picture's width and left edge in the target.
  float picture_width() const { return static_cast<float>(height) * 4.0f / 3.0f; }
  float left() const { return (static_cast<float>(width) - picture_width()) / 2.0f; }
};

class LooksOnCard : public gpu::testing::BuiltRenderer {
 protected:
  Drawn draw(const engine::scene::Frame& frame, const std::optional<engine::looks::Look>& look, bool timed = false) {
    Renderer r = build();
    r.picture_settings.jitter.on = false;
    r.picture_settings.smooth = false;
    if (look) r.looks.base = *look;
    if (timed) r.timer = gpu::timing::Timer::make(gpu());
    auto out = gpu::device::Offscreen::make(gpu().device, 320, 224, TextureFormat::rgba8unorm);
    const DrawingTarget target{out.view, out.format, 320, 224};
    // A frame's times are read two frames after it.
    for (int i = 0; i < (timed ? 6 : 3); ++i) {
      draw_as(r, frame, engine::draw2d::Canvas{}, target, 0, true);
      EXPECT_TRUE(r.resources.wait(::testing::hang::BOUND)) << "the loads never came";
      r.wait_up_front();
      if (timed) gpu().device.poll(gpu_backend::Maintain::wait);
    }
    r.frame_state.logging = true;
    draw_as(r, frame, engine::draw2d::Canvas{}, target, 0, true);
    gpu().device.poll(gpu_backend::Maintain::wait);
    if (look) { EXPECT_TRUE(r.frame_state.last_look.has_value()) << "the look is drawn"; }
    const Targets& t = *r.targets;
    const auto back = gpu::device::read_texture(gpu(), t.scene, TextureFormat::rgba16float, t.width, t.height);
    Drawn d;
    d.width = t.width;
    d.height = t.height;
    d.passes = r.frame_state.passes;
    d.span_from = std::string(r.frame_state.span_from);
    if (r.timer) d.times = r.timer->times;
    for (std::size_t i = 0; i < std::size_t{t.width} * t.height; ++i) {
      std::uint16_t h;
      std::memcpy(&h, back.bytes.data() + 8 * i, 2);
      d.red.push_back(gpu::testing::half_value(h));
    }
    return d;
  }
};

TEST_F(LooksOnCard, EveryLookThatTakesNothingDrawsTheOrdinaryPicture) {
  engine::scene::Frame frame = wall_place(folder_, false);
  const Drawn ordinary = draw(frame, std::nullopt);
  // Shadows asked, but the light casts none; grounding with no grounding laid.
  engine::looks::Look shadows;
  shadows.shadows = true;
  frame.lights[0].shadows = false;
  const Drawn a = draw(frame, shadows);
  EXPECT_TRUE(a.red == ordinary.red) << "shadows that cast nothing";
  engine::looks::Look grounding;
  grounding.grounding = true;
  const Drawn b = draw(frame, grounding);
  EXPECT_TRUE(b.red == ordinary.red) << "no grounding laid";
}

// The smooth point shade (128ths) of a place on the wall, as the looks work it.
float smooth_shade(const engine::scene::Frame& f, std::array<float, 3> place) {
  const auto& l = f.lights[0];
  const std::array<float, 3> o{place[0] - l.place[0], place[1] - l.place[1], place[2] - l.place[2]};
  const float d = std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2]);
  const float facing = d > 0 ? o[2] / d : 0;  // the wall faces -z
  const std::array<float, 3> p{o[0] * 256, o[1] * 256, o[2] * 256};
  const float r2 = std::max(p[0] * p[0] + p[1] * p[1] + p[2] * p[2], 1.0f);
  const float depth = std::min(r2 / 4096.0f, 65535.0f);
  const float reach = depth <= 8 ? 131071.0f / 65536.0f : 16.0f / depth;
  const float x = std::clamp(reach * l.strength * p[2], 0.0f, 2047.0f);
  const float y = std::clamp(reach * facing * std::sqrt(r2), 0.0f, 2047.0f);
  const float cue = std::clamp(16 * reach * std::floor(16 * l.strength), 0.0f, 4096.0f);
  const float term = std::max((x * y + y * cue / 16) / 32 - 16, 0.0f) + std::min(x / 2 + cue / 4, 48.0f);
  const float a = f.environment.ambient * 128, B = std::floor(f.environment.brightest * 128);
  return std::min(term + a, B);
}

TEST_F(LooksOnCard, LightingWorkedAtThePixelMatchesTheReference) {
  const engine::scene::Frame frame = wall_place(folder_, false);
  engine::looks::Look look;
  look.lighting = true;
  look.light_way = engine::looks::LightWay::Today;
  const Drawn d = draw(frame, look);
  const auto lens = gpu::camera::lens_of(frame.camera);
  ASSERT_TRUE(lens);
  std::size_t compared = 0, off = 0;
  for (std::uint32_t y = 4; y < d.height; y += 7) {
    for (std::uint32_t x = static_cast<std::uint32_t>(d.left()) + 2; x + 2 < d.width - d.left(); x += 7) {
      // The wall's place seen at this pixel.
      const float nx = (static_cast<float>(x) + 0.5f - d.left()) / d.picture_width() * 2 - 1;
      const float ny = 1 - (static_cast<float>(y) + 0.5f) / static_cast<float>(d.height) * 2;
      const std::array<float, 3> place{3 * nx / lens->fx, -3 * ny / lens->fy, 3};
      // The texel (white: 248) times the shade (base 128, so the shade itself), as a plain write.
      const float c = std::min(std::floor(248 * smooth_shade(frame, place) / 128), 255.0f);
      const float want = std::floor(c / 8) * 8 / 248;
      ++compared;
      if (std::abs(d.at(x, y) - want) > 8.0f / 248 + 1e-3f) {
        ++off;
      }
    }
  }
  EXPECT_GT(compared, 500u);
  EXPECT_EQ(off, 0u) << "pixels more than one step from the reference";
}

float mean_red(const Drawn& d, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
  float sum = 0;
  for (std::uint32_t y = y0; y < y1; ++y)
    for (std::uint32_t x = x0; x < x1; ++x) sum += d.at(x, y);
  return sum / static_cast<float>((x1 - x0) * (y1 - y0));
}

// The mean red of the 4 x 4 pixels around the wall's place `wx` metres across
// at the middle row (the wall is 3 m ahead).
float wall_red(const Drawn& d, const engine::scene::Frame& f, float wx) {
  const auto lens = *gpu::camera::lens_of(f.camera);
  const auto x = static_cast<std::uint32_t>(d.left() + (wx * lens.fx / 3 + 1) / 2 * d.picture_width());
  const std::uint32_t cy = d.height / 2;
  return mean_red(d, x - 2, cy - 2, x + 2, cy + 2);
}

TEST_F(LooksOnCard, AnOccluderDarkensTheShownShadowBehindIt) {
  const engine::scene::Frame frame = wall_place(folder_, true);
  for (const bool beam : {false, true}) {
    SCOPED_TRACE(beam ? "beam" : "cube");
    engine::scene::Frame f = frame;
    if (beam) {
      f.lights[0].bearer = 0;
      engine::scene::Character c;
      c.bones.push_back({});
      f.characters.push_back(c);
    }
    engine::looks::Look look;
    look.lighting = true;
    look.light_way = engine::looks::LightWay::Today;
    look.shadows = true;
    look.shadow_show = true;
    look.shadow_system = beam ? engine::looks::ShadowSystem::Beam : engine::looks::ShadowSystem::Cube;
    const Drawn d = draw(f, look);
    const std::string system = beam ? "beam" : "shadow";
    EXPECT_EQ(std::count(d.passes.begin(), d.passes.end(), system), beam ? 2 : 6);
    EXPECT_EQ(std::count(d.passes.begin(), d.passes.end(), std::string(beam ? "shadow" : "beam")), 0);
    // Each beam picture is followed by its blocks and ranges worked out.
    EXPECT_EQ(std::count(d.passes.begin(), d.passes.end(), std::string("beam blocks")), beam ? 2 : 0);
    EXPECT_EQ(std::count(d.passes.begin(), d.passes.end(), std::string("beam ranges")), beam ? 2 : 0);
    // The square (x 0.1 to 0.5 m, 2 m ahead) throws its shadow on the wall from x 0.3 to 1.5 m.
    const float behind = wall_red(d, f, 1.2f);
    const float beside = wall_red(d, f, -1.2f);
    EXPECT_NEAR(beside, 200.0f / 248, 0.01f) << "lit beside it";
    EXPECT_LT(behind, beside - 0.3f) << "in shadow behind it";
  }
}

// The bearer's parts cast by their bones: a part on the bone the lamp sits
// on casts nothing into the cube, whether the part's bone or its corners'
// own bones say so; a part on another bone casts.
TEST_F(LooksOnCard, APartOnTheLampsBoneCastsNoShadowInTheCube) {
  Mesh bent;
  quad(bent, {{{-0.2f, -0.2f, 0}, {0.2f, -0.2f, 0}, {-0.2f, 0.2f, 0}, {0.2f, 0.2f, 0}}}, {0, 0, -1});
  finish(bent, {-0.2f, -0.2f, 0, 0.2f, 0.2f, 0});
  bent.bones = {1, 1, 1, 1};
  EXPECT_TRUE(engine::named::write_record(folder_, "meshes/bent", bent));
  struct Case {
    const char* mesh;
    std::uint16_t bone;
    bool shadow;
  };
  for (const Case c :
       {Case{"meshes/square", 0, true}, Case{"meshes/square", 1, false}, Case{"meshes/bent", 0, false}}) {
    SCOPED_TRACE(std::string(c.mesh) + " on bone " + std::to_string(c.bone));
    engine::scene::Frame f = wall_place(folder_, false);
    // Both bones hold the mesh half a metre before the light, between it and the wall.
    engine::scene::Character bearer;
    bearer.bones.resize(2);
    for (auto& b : bearer.bones) b.move = {0.3f, 0.0f, 2.0f};
    bearer.parts.push_back({engine::scene::MeshName(c.mesh), c.bone});
    f.characters.push_back(bearer);
    f.lights[0].bearer = 1;
    engine::looks::Look look;
    look.lighting = true;
    look.light_way = engine::looks::LightWay::Today;
    look.shadows = true;
    look.shadow_show = true;
    look.shadow_system = engine::looks::ShadowSystem::Cube;
    const Drawn d = draw(f, look);
    EXPECT_EQ(std::count(d.passes.begin(), d.passes.end(), std::string("shadow")), 6);
    const float behind = wall_red(d, f, 1.2f);
    const float beside = wall_red(d, f, -1.2f);
    EXPECT_NEAR(beside, 200.0f / 248, 0.01f) << "lit beside it";
    if (c.shadow) {
      EXPECT_LT(behind, beside - 0.3f) << "in shadow behind it";
    } else {
      EXPECT_NEAR(behind, beside, 0.02f) << "no shadow behind it";
    }
  }
}

// A timed frame's scene span begins with the first looks pre-pass that
// runs, else with the scene pass, and is read back whole.
TEST_F(LooksOnCard, TheScenesTimedSpanBeginsWithTheFirstPrePass) {
  if (!gpu().timestamps) GTEST_SKIP() << "the card makes no timestamps";
  struct Case {
    const char* name;
    bool shadows, beam;
    const char* from;
  };
  for (const Case c : {Case{"cube", true, false, "shadow"}, Case{"beam", true, true, "beam"},
                       Case{"no shadows", false, false, "scene"}}) {
    SCOPED_TRACE(c.name);
    engine::scene::Frame f = wall_place(folder_, true);
    if (c.beam) {
      f.lights[0].bearer = 0;
      f.characters.push_back({}).bones.push_back({});
    }
    engine::looks::Look look;
    look.lighting = true;
    look.shadows = c.shadows;
    look.shadow_system = c.beam ? engine::looks::ShadowSystem::Beam : engine::looks::ShadowSystem::Cube;
    const Drawn d = draw(f, look, true);
    EXPECT_EQ(d.span_from, c.from);
    ASSERT_TRUE(d.times.has_value());
    EXPECT_GT((*d.times)[0], 0.0) << "the span's two ends written";
    EXPECT_GE((*d.times)[5], (*d.times)[0]);
  }
}

// A character standing just before the wall closes in the grounding shown
// beside it; the wall far from it stays open. With the reference look the
// character is traced with its posed mesh (its bone spheres are not read
// then): the square turned to stand out of the wall at x 0.8 m (z 2.6 to
// 3 m), stretched to 1.2 m high, so that the camera sees it edge on.
TEST_F(LooksOnCard, ACharacterDarkensTheShownGroundingBesideIt) {
  struct Case {
    bool reference;
    engine::scene::Transform bone;
    float beside;  // metres across the wall
  };
  const Case cases[] = {{false, {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0.8f, 0.0f, 2.9f}}, 1.15f},
                        {true, {{0, 0, 1, 0, 3, 0, -1, 0, 0}, {0.8f, 0.0f, 2.8f}}, 0.95f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.reference ? "traced" : "bone spheres");
    engine::scene::Frame frame = wall_place(folder_, false);
    engine::scene::Character c;
    c.bones.push_back(k.bone);
    c.parts.push_back({engine::scene::MeshName("meshes/square"), 0});
    frame.characters.push_back(c);
    engine::looks::Look look;
    look.grounding = true;
    look.reference = k.reference;
    look.ground_show = true;
    const Drawn d = draw(frame, look);
    const float beside = wall_red(d, frame, k.beside);
    const float far = wall_red(d, frame, -1.2f);
    EXPECT_NEAR(far, 200.0f / 248, 0.01f) << "open far from it";
    EXPECT_LT(beside, far - 0.1f) << "closed in beside it";
  }
}

TEST_F(LooksOnCard, TheReferenceLookDrawsItsPlacesAndTracesThemBeforeTheScene) {
  const engine::scene::Frame frame = wall_place(folder_, false);
  engine::looks::Look look;
  look.grounding = true;
  look.reference = true;
  const Drawn d = draw(frame, look);
  const auto at = [&](const char* label) {
    return std::find(d.passes.begin(), d.passes.end(), std::string(label)) - d.passes.begin();
  };
  EXPECT_LT(at("reference places"), at("reference"));
  EXPECT_LT(at("reference"), at("scene"));
  EXPECT_LT(at("scene"), static_cast<std::ptrdiff_t>(d.passes.size()));
}

// A character's triangles for the trace: corners moved by the part's bone,
// or by each corner's own bone in a bent mesh; a triangle with a corner on
// a bone the character lacks, a part on such a bone, or a mesh with no
// record gives nothing.
TEST(CharacterTriangles, MovedByTheirBonesAndLeftOutOffThem) {
  using gpu::ground::Triangle;
  Mesh plain;
  plain.positions = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  plain.bones = {0, 0, 0};
  plain.indices = {0, 1, 2};
  Mesh bent = plain;
  bent.positions.insert(bent.positions.end(), {0, 0, 0});
  bent.bones = {0, 1, 1, 2};
  bent.indices = {0, 1, 2, 3, 1, 2};
  const auto record_of = [&](const engine::scene::MeshName& name) -> const Mesh* {
    if (name.text() == "meshes/plain") return &plain;
    if (name.text() == "meshes/bent") return &bent;
    return nullptr;
  };
  engine::scene::Character c;
  c.bones.resize(2);
  c.bones[0].move = {0, 0, 5};
  c.bones[1].turn = {2, 0, 0, 0, 2, 0, 0, 0, 2};
  c.bones[1].move = {10, 0, 0};
  struct Case {
    const char* mesh;
    std::uint16_t bone;
    std::vector<Triangle> want;
  };
  const Case cases[] = {
      {"meshes/plain", 1, {Triangle{{{12, 0, 0}, {10, 2, 0}, {10, 0, 2}}}}},
      {"meshes/plain", 0, {Triangle{{{1, 0, 5}, {0, 1, 5}, {0, 0, 6}}}}},
      {"meshes/bent", 0, {Triangle{{{1, 0, 5}, {10, 2, 0}, {10, 0, 2}}}}},  // the second names bone 2
      {"meshes/plain", 2, {}},
      {"meshes/unread", 0, {}},
  };
  for (const Case& k : cases) {
    c.parts = {{engine::scene::MeshName(k.mesh), k.bone}};
    std::vector<Triangle> out;
    gpu::renderer::character_triangles(c, record_of, out);
    EXPECT_EQ(out, k.want) << k.mesh << " on bone " << k.bone;
  }
}

// The characters' occluder rows: a bone sphere around each bone's parts'
// boxes (placed, scaled), bones without parts left out, the bound sphere
// around them all, nearest character first, none for parts not on the card.
TEST(OccluderRows, BoneSpheresBoundAndNearestFirst) {
  using Row = std::array<float, 4>;
  const auto box_of = [](const engine::scene::Name& name) -> std::optional<std::array<float, 6>> {
    if (name.text() == "meshes/cube") return std::array<float, 6>{-1, -1, -1, 1, 1, 1};
    if (name.text() == "meshes/bar") return std::array<float, 6>{0, 0, 0, 4, 0, 3};
    return std::nullopt;
  };
  engine::scene::Character near;
  near.bones.resize(3);
  near.bones[0].move = {0, 0, 2};
  near.bones[1].move = {0, 0, 10};  // no part: no sphere
  near.bones[2].turn = {2, 0, 0, 0, 2, 0, 0, 0, 2};
  near.bones[2].move = {4, 0, 2};
  near.parts = {{engine::scene::MeshName("meshes/cube"), 0},
                {engine::scene::MeshName("meshes/cube"), 2},
                {engine::scene::MeshName("meshes/unseen"), 1}};
  engine::scene::Character far = near;
  for (auto& b : far.bones) b.move[2] += 20;
  engine::scene::Character bare;
  bare.bones.resize(1);
  bare.parts = {{engine::scene::MeshName("meshes/unseen"), 0}};
  engine::scene::Frame frame;
  frame.characters = {far, bare, near};
  const std::vector<Row> rows = gpu::renderer::occluder_rows(frame, box_of);
  ASSERT_EQ(rows.size(), 8u);
  const float root3 = std::sqrt(3.0f);
  // The nearest first: its bones (0 and 2), the bound's centre in the
  // middle of their spheres' box.
  const float middle = (4 + root3) / 2;
  EXPECT_FLOAT_EQ(rows[0][0], middle);
  EXPECT_EQ(rows[0][1], 0);
  EXPECT_EQ(rows[0][2], 2);
  EXPECT_EQ(rows[0][3], -2);
  EXPECT_FLOAT_EQ(rows[1][0], (4 + 3 * root3) / 2);
  EXPECT_EQ(rows[2][0], 0);
  EXPECT_EQ(rows[2][2], 2);
  EXPECT_FLOAT_EQ(rows[2][3], root3);
  EXPECT_EQ(rows[3][0], 4);
  EXPECT_FLOAT_EQ(rows[3][3], 2 * root3);
  EXPECT_FLOAT_EQ(rows[4][0], middle);
  EXPECT_EQ(rows[4][2], 22);
  EXPECT_EQ(rows[4][3], -2);
  // A bone's parts join into one box in its space, placed by the bone.
  engine::scene::Character joined;
  joined.bones.resize(1);
  joined.bones[0].move = {1, 1, 1};
  joined.parts = {{engine::scene::MeshName("meshes/cube"), 0}, {engine::scene::MeshName("meshes/bar"), 0}};
  frame.characters = {joined};
  const std::vector<Row> one = gpu::renderer::occluder_rows(frame, box_of);
  ASSERT_EQ(one.size(), 3u);
  EXPECT_EQ(one[2][0], 1 + 1.5f);
  EXPECT_EQ(one[2][1], 1);
  EXPECT_EQ(one[2][2], 1 + 1);
  EXPECT_FLOAT_EQ(one[2][3], 0.5f * std::sqrt(25.0f + 4.0f + 16.0f));
}

}  // namespace
}  // namespace engine_gpu_renderer_looks_frame_test
