#include "engine/gpu/src/renderer/passes.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>

#include "engine/core/src/named.hpp"
#include "engine/gpu/src/camera.hpp"
#include "engine/gpu/src/lighting.hpp"
#include "engine/gpu/src/renderer.hpp"
#include "engine/gpu/src/renderer/output.hpp"
#include "engine/gpu/src/renderer/scene.hpp"
#include "engine/gpu/tests/built.hpp"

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
    if (f.corners.size() == 4) {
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

class Passes : public gpu::testing::BuiltRenderer {
 protected:
  template <typename T>
  void put(std::string_view name, T record) {
    ASSERT_TRUE(engine::named::write_record(folder_, name, record));
  }

  // Draws the frame until every mesh and picture it names is on the card.
  void settle(Renderer& r, const Frame& frame, std::uint32_t w, std::uint32_t h) {
    auto out = gpu::device::Offscreen::make(gpu().device, w, h, gpu_backend::TextureFormat::rgba8unorm);
    for (int i = 0; i < 4; ++i) {
      draw_as(r, frame, engine::draw2d::Canvas{}, {out.view, out.format, w, h}, 0, true);
      r.resources.wait(5s);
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
    Scene s{t.width, t.height, {}};
    for (std::size_t i = 0; i + 8 <= back.bytes.size(); i += 8) {
      std::array<float, 4> p{};
      for (int c = 0; c < 4; ++c) {
        std::uint16_t h;
        std::memcpy(&h, back.bytes.data() + i + 2 * c, 2);
        p[c] = gpu::testing::half_value(h);
      }
      s.pixels.push_back(p);
    }
    return s;
  }
};

std::array<int, 3> grey(int v) { return {v, v, v}; }

// The CPU reference of a plain or dithered write of texel × corner colour.
int written(int texel_byte, int level, bool dithered) {
  return static_cast<int>(laid(static_cast<float>(lit_texel(texel_5bit(texel_byte), level)), dithered));
}

// ---- texels times corner colours ---------------------------------------------

TEST_F(Passes, ATexelTimesItsCornerColourAsTheConsoleWroteIt) {
  struct Case {
    const char* name;
    std::uint8_t texel;
    std::uint8_t shade;
    float ambient;
    bool dither;
  };
  const Case cases[] = {
      {"unchanged", 255, 128, 1.0f, false},  // 31 steps × 128: the game's white
      {"dithered white", 255, 128, 1.0f, true},
      {"darker", 200, 200, 0.75f, false},
      {"dithered dark", 16, 128, 1.0f, true},  // 16 - 4
      {"past white", 255, 255, 1.0f, false},  // held at 255, written 248
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renderer r = build();
    put("pictures3d/stone", plain_picture(c.texel, c.texel, c.texel, 255));
    put("meshes/wall", mesh_of({wall(2.0f, c.shade)}, textured("pictures3d/stone", Blend::Opaque, false, c.dither)));
    Frame f = frame_with_camera();
    f.environment.ambient = c.ambient;
    f.rooms.push_back(room("meshes/wall"));
    settle(r, f, 8, 6);
    gpu::lighting::CornerIn in;
    in.shade = c.shade / 255.0f;
    in.depth = 2;
    in.normal = {0, 0, -1};
    const int level = gpu::lighting::game_corner(f.environment, nullptr, in).lit[0];
    const Scene s = scene(r);
    EXPECT_EQ(s.whole(4, 3), grey(written(c.texel, level, c.dither)));
    EXPECT_EQ(s.alpha(4, 3), 0.0f);
  }
}

}  // namespace
