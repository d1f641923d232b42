/*
 * Checks the area that the effects touch, first as plain arithmetic and then on the card. The
 * arithmetic turns picture settings into a mode, lays a grid of game pixels over the picture, and
 * finds the box of that grid which needs work. On the card, marked picture pixels become marked
 * game pixels, these grow into blocks of 7 by 7, and the grown grid decides where a separate
 * picture replaces the scene. The numbers must be written and the pictures made before anything is
 * marked, and the marks must be submitted ahead of the work that reads them.
 */
#include "engine/gpu/src/area.hpp"

#include <gtest/gtest.h>

#include "engine/gpu/src/renderer/states.hpp"
#include "engine/gpu/tests/support.hpp"

namespace engine_gpu_area_test {
namespace {

using namespace gpu::area;
using namespace gpu_backend;
using engine::picture::Effects;

// ---- The mode, numbers and box -------------------------------------------------

TEST(Area, TheModeOfTheSettings) {
  struct Case {
    Effects effects;
    bool original_dither;
    bool jitter;
    std::uint8_t strength;
    Mode mode;
    bool dots;
  };
  // In the Full rows a jitter that is on decides by its strength, even over the console dither;
  // with the jitter off, original_dither decides. Fine and Large give marks_only when the jitter
  // is on with a strength, and the dots go with that mode.
  const Case cases[] = {
      {Effects::Full, false, true, 36, Mode::own_picture, false},
      {Effects::Full, false, true, 0, Mode::none, false},   // a jitter of no strength
      {Effects::Full, false, false, 36, Mode::none, false},
      {Effects::Full, true, false, 0, Mode::own_picture, false},  // the plain console dither
      {Effects::Full, true, true, 0, Mode::none, false},
      {Effects::Dither, false, false, 0, Mode::own_picture, false},
      {Effects::Dither, true, true, 36, Mode::own_picture, false},
      {Effects::Dither, true, false, 36, Mode::none, false},
      {Effects::Fine, false, true, 36, Mode::marks_only, true},
      {Effects::Large, true, true, 36, Mode::marks_only, true},
      {Effects::Large, true, false, 36, Mode::none, false},
      {Effects::Fine, true, false, 36, Mode::none, false},
  };
  for (const Case& c : cases) {
    engine::picture::Picture p;
    p.effects = c.effects;
    p.original_dither = c.original_dither;
    p.jitter.on = c.jitter;
    p.jitter.strength = c.strength;
    EXPECT_EQ(mode_of(p), c.mode) << int(c.effects) << c.original_dither << c.jitter << int(c.strength);
    EXPECT_EQ(dots_of(p), c.dots) << int(c.effects) << c.original_dither << c.jitter;
  }
  engine::picture::Picture p;
  p.effects = Effects::Full;
  EXPECT_EQ(write_of(p), 1.0f);
  p.effects = Effects::Dither;
  EXPECT_EQ(write_of(p), 2.0f);
}

TEST(Area, TheGridAndTheGamePixelOfAPicturePixel) {
  // A game screen of 320 × 224 laid at three times over 960 × 672, from (100, 20).
  const Numbers n = numbers_of({100, 20}, {960, 672}, 1.0f / 3.0f, 0);
  // The width factor was given as 0 and is taken as 1. At three picture pixels to a game pixel the
  // reach is 3.
  EXPECT_EQ(n.wide, 1.0f);
  EXPECT_EQ(n.reach, 3.0f);
  EXPECT_EQ(grid_of(n), (std::array<std::uint32_t, 2>{320, 224}));
  // Positions are pixel centres, counted from the screen's corner at (100, 20): 102.5 gives 2.5 /
  // 3, still game pixel 0, and 103.5 gives 3.5 / 3, game pixel 1.
  EXPECT_EQ(game_pixel(n, {100.5f, 20.5f}), (std::array<std::int32_t, 2>{0, 0}));
  EXPECT_EQ(game_pixel(n, {102.5f, 22.5f}), (std::array<std::int32_t, 2>{0, 0}));
  EXPECT_EQ(game_pixel(n, {103.5f, 23.5f}), (std::array<std::int32_t, 2>{1, 1}));
  // Left of and above the corner the result is rounded down, not towards zero: -0.5 / 3 gives -1,
  // so a pixel outside the screen is not mistaken for game pixel 0.
  EXPECT_EQ(game_pixel(n, {99.5f, 19.5f}), (std::array<std::int32_t, 2>{-1, -1}));
  // Twice as many game pixels across: 640 across the same width.
  const Numbers w = numbers_of({0, 0}, {960, 672}, 1.0f / 3.0f, 2.0f);
  EXPECT_EQ(grid_of(w), (std::array<std::uint32_t, 2>{640, 224}));
  // Across, 4.5 * 2 / 3 = 3; down, the factor does not apply and 4.5 / 3 = 1.5 gives 1.
  EXPECT_EQ(game_pixel(w, {4.5f, 4.5f}), (std::array<std::int32_t, 2>{3, 1}));
  // Never below one game pixel.
  EXPECT_EQ(grid_of(numbers_of({0, 0}, {0, 0}, 0, 1)), (std::array<std::uint32_t, 2>{1, 1}));
}

// A PixelBox holds its two corners in picture pixels, the far one exclusive, while a GridBox holds
// a corner and a size in game pixels. The canvas box is widened before it is put on the grid; the
// reach is taken as it is.
TEST(Area, TheBoxIsWidenedHeldInsideThePictureAndJoinedToTheReach) {
  // Two picture pixels to a game pixel: s = 2, the box widened by 12.
  const Numbers n = numbers_of({0, 0}, {640, 448}, 0.5f, 1);
  const std::array<std::uint32_t, 2> picture{640, 448};
  struct Case {
    const char* name;
    std::optional<PixelBox> canvas;
    Reach reach;
    GridBox want;
  };
  // The lights' box 100..110 by 100..104 widens to 88..122 by 88..116, which halves to 44..61 by
  // 44..58, so 17 by 14. The reach 10..21 rounds its far edge up to 11, giving 6 across. Joining
  // the two runs from 5 to 61 and from 5 to 58, so 56 by 53. A reach off the grid is held to its
  // far corner and ends with no size.
  const Case cases[] = {
      {"nothing", std::nullopt, {}, {0, 0, 0, 0}},
      {"the 2D lights' box", PixelBox{100, 100, 110, 104}, {}, {44, 44, 17, 14}},
      {"held inside the picture", PixelBox{2, 440, 8, 448}, {}, {0, 214, 10, 10}},
      {"the reach alone", std::nullopt, {false, PixelBox{10, 10, 21, 20}}, {5, 5, 6, 5}},
      {"joined", PixelBox{100, 100, 110, 104}, {false, PixelBox{10, 10, 21, 20}}, {5, 5, 56, 53}},
      {"reach everywhere", PixelBox{100, 100, 110, 104}, {true, std::nullopt}, {0, 0, 320, 224}},
      {"off the grid", std::nullopt, {false, PixelBox{700, 500, 800, 600}}, {320, 224, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(box_of(c.canvas, c.reach, n, picture), c.want) << c.name;
  // Wider game pixels across widen by the larger side: s = 4 → 22.
  const Numbers w = numbers_of({0, 0}, {640, 448}, 0.5f, 0.5f);
  // Across there are four picture pixels to a game pixel: (100 - 22) / 4 rounds down to 19 and
  // (110 + 22) / 4 = 33, so 14 wide. Down there are two: 78 / 2 = 39 and 126 / 2 = 63, so 24 high.
  EXPECT_EQ(box_of(PixelBox{100, 100, 110, 104}, {}, w, picture), (GridBox{19, 39, 14, 24}));
}

// ---- On the card -----------------------------------------------------------

class AreaOnCard : public gpu::testing::GpuTest {
 protected:
  static constexpr std::uint32_t W = 64, H = 48;  // two picture pixels to a game pixel: a 32 × 24 grid

  // Builds the small pipelines the tests use to put marks into a target and to read a picture
  // back. The base SetUp has to run first, since it provides the device used here.
  void SetUp() override {
    GpuTest::SetUp();
    const Device& d = gpu().device;
    marks_layout = d.create_bind_group_layout({"marks", {gpu::renderer::states::texture(7)}});
    // The fragment entries stand under macros of their own names because fs_one and fs_copy both
    // declare an output at location 0 and could not be compiled together.
    const ShaderModule module = d.create_shader_module({"test marks", R"(#version 450
#extension GL_EXT_samplerless_texture_functions : require
#ifdef VERTEX
void vs_whole() {
  const vec2 corners[3] = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
  gl_Position = vec4(corners[gl_VertexIndex], 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
#ifdef fs_one
layout(location = 0) out vec4 colour;
void fs_one() { colour = vec4(1.0, 0.25, 0.5, 0.75); }
#endif
#ifdef fs_stencil
void fs_stencil() {}
#endif
#ifdef fs_copy
layout(set = 0, binding = 0) uniform texture2D source;
layout(location = 0) out vec4 colour;
void fs_copy() { colour = texelFetch(source, ivec2(gl_FragCoord.xy), 0); }
#endif
#endif
)"});
    const PipelineLayout empty = d.create_pipeline_layout({"test marks", {}});
    copy_layout = d.create_bind_group_layout({"test copy", {gpu::renderer::states::texture(0)}});
    copy = gpu::renderer::states::whole(d, "test", d.create_pipeline_layout({"test copy", {copy_layout}}), module,
                                        "vs_whole", "fs_copy", {gpu::renderer::states::written(TextureFormat::r8unorm)});
    // On the one-channel target just the red 1.0 of fs_one is kept, which reads back as 255.
    one_r8 = gpu::renderer::states::whole(d, "test", empty, module, "vs_whole", "fs_one",
                                          {gpu::renderer::states::written(TextureFormat::r8unorm)});
    one_picture = gpu::renderer::states::whole(d, "test", empty, module, "vs_whole", "fs_one",
                                               {gpu::renderer::states::written(TextureFormat::rgba16float)});
    // The stencil pipeline needs a format that not every device offers, so it stays empty without
    // it. Tests must ask for depth32_stencil8 before they use stencil_mark.
    if (gpu().depth32_stencil8) {
      DepthStencilState s = gpu::renderer::states::depth_state(TextureFormat::depth32float_stencil8, false,
                                                               CompareFunction::always);
      s.stencil_front = s.stencil_back = gpu::renderer::states::stencil_face(CompareFunction::always,
                                                                             StencilOperation::replace);
      // Both masks cover the bit 0x80 alone, so the draw leaves the other stencil bits as they
      // are. The reference set in mark_pixels has to contain this bit, or nothing would be marked.
      s.stencil_read_mask = s.stencil_write_mask = 0x80;
      stencil_mark = gpu::renderer::states::whole(d, "test", empty, module, "vs_whole", "fs_stencil", {}, s);
    }
  }

  // Draws `pipeline` into the given pixels of a target (colour, or the stencil of a depth).
  void mark_pixels(const TextureView& view, const RenderPipeline& pipeline,
                   const std::vector<std::array<std::uint32_t, 2>>& pixels, bool stencil, bool first) {
    // The call submits its own commands, so the marks are on the queue ahead of whatever the test
    // submits later. With an empty pixel list nothing is drawn and the load operation is all that
    // happens, which is how tests clear a target to 0.
    CommandEncoder e = gpu().device.create_command_encoder("test");
    RenderPassDescriptor d;
    if (stencil) {
      RenderPassDepthStencilAttachment a;
      a.view = view;
      a.depth_load_op = LoadOp::clear;
      a.depth_store_op = StoreOp::store;
      a.stencil_load_op = first ? LoadOp::clear : LoadOp::load;
      d.depth_stencil_attachment = a;
    } else {
      d.color_attachments.push_back({view, first ? LoadOp::clear : LoadOp::load, StoreOp::store, {0, 0, 0, 0}});
    }
    RenderPass pass = e.begin_render_pass(d);
    pass.set_pipeline(pipeline);
    if (stencil) pass.set_stencil_reference(0x80);
    for (const auto& [x, y] : pixels) {
      // The triangle covers the whole target, and the scissor of one by one cuts it down to
      // exactly the wanted pixel.
      pass.set_scissor_rect(x, y, 1, 1);
      pass.draw(3);
    }
    pass.end();
    gpu().queue.submit({e.finish()});
  }

  // An R8 picture read back through a copy of its own, a byte a pixel.
  std::vector<std::uint8_t> read_r8(const Texture& source) {
    // The source is sampled by a draw into a texture made here, so it needs to allow texture
    // binding but not copying. Its width must be at most 256, as the rows below are 256 bytes
    // long.
    const std::uint32_t w = source.width(), h = source.height();
    const Device& d = gpu().device;
    const Texture t = d.create_texture({"test copy", {w, h, 1}, 1, 1, TextureDimension::d2, TextureFormat::r8unorm,
                                        TextureUsage::COPY_SRC | TextureUsage::RENDER_ATTACHMENT});
    const BindGroup group = d.create_bind_group({"test copy", copy_layout, {{0, source.create_view()}}});
    Buffer back = gpu().device.create_buffer({"test", 256ull * h, BufferUsage::COPY_SRC | BufferUsage::COPY_DST});
    CommandEncoder e = gpu().device.create_command_encoder("test");
    {
      RenderPassDescriptor rp;
      rp.color_attachments.push_back({t.create_view(), LoadOp::clear, StoreOp::store, {0, 0, 0, 0}});
      RenderPass pass = e.begin_render_pass(rp);
      pass.set_pipeline(copy);
      pass.set_bind_group(0, group);
      pass.draw(3);
      pass.end();
    }
    // A copy from a texture to a buffer wants rows in multiples of 256 bytes, so a grid row of 32
    // bytes is followed by 224 bytes of padding.
    e.copy_texture_to_buffer({t, 0, {}, TextureAspect::all}, {back, {0, 256, h}}, {w, h, 1});
    gpu().queue.submit({e.finish()});
    const auto bytes = gpu::testing::read_buffer(gpu(), back, 256ull * h);
    // Drops the padding, so that the result is indexed as y * w + x.
    std::vector<std::uint8_t> out(w * h);
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) out[y * w + x] = std::to_integer<std::uint8_t>(bytes[y * 256 + x]);
    return out;
  }

  BindGroupLayout marks_layout, copy_layout;
  RenderPipeline one_r8, one_picture, copy;
  std::optional<RenderPipeline> stencil_mark;
};

// The grown grid a marked game pixel g gives: the 7 × 7 block cut at the grid's edges.
std::vector<std::uint8_t> block_around(std::vector<std::array<int, 2>> marked, int gw, int gh) {
  // Blocks that overlap simply merge, as a cell is set to 255 and never added to. On a 32 by 24
  // grid (5, 4) fills x 2..8 and y 1..7, all 49 cells, while (0, 23) keeps x 0..3 and y 20..23,
  // just 16.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(gw * gh), 0);
  for (const auto& g : marked)
    for (int y = std::max(g[1] - 3, 0); y <= std::min(g[1] + 3, gh - 1); ++y)
      for (int x = std::max(g[0] - 3, 0); x <= std::min(g[0] + 3, gw - 1); ++x) out[y * gw + x] = 255;
  return out;
}

TEST_F(AreaOnCard, OnePicturePixelMarksItsGamePixelAndASevenBlockCutAtTheEdge) {
  const Device& d = gpu().device;
  EffectsArea area = EffectsArea::make(d, TextureFormat::depth32float);
  const Numbers n = numbers_of({0, 0}, {W, H}, 0.5f, 1);
  area.write(gpu().queue, n);
  area.make_pictures(d, W, H, Mode::marks_only, TextureFormat::depth32float, marks_layout);
  ASSERT_EQ(area.pictures->grown.width(), 32u);
  ASSERT_EQ(area.pictures->grown.height(), 24u);
  // Picture pixel (11, 9) lies in game pixel (5, 4); (1, 46) in (0, 23), at the grid's corner.
  mark_pixels(area.pictures->light_marks_view, one_r8, {{11, 9}, {1, 46}}, false, true);
  CommandEncoder e = d.create_command_encoder("test");
  // A reach of everywhere makes the box the whole grid of 32 by 24, so both marks lie within it.
  // The null group selects the light marks as the source instead of a stencil.
  EXPECT_EQ(area.mark(gpu().queue, e, n, box_of(std::nullopt, {true, std::nullopt}, n, {W, H}), nullptr), 2u);
  gpu().queue.submit({e.finish()});
  EXPECT_TRUE(area.drawn);
  const auto pixels = read_r8(area.pictures->pixels);
  for (std::uint32_t y = 0; y < 24; ++y)
    for (std::uint32_t x = 0; x < 32; ++x)
      EXPECT_EQ(pixels[y * 32 + x], (x == 5 && y == 4) || (x == 0 && y == 23) ? 255 : 0) << x << "," << y;
  EXPECT_EQ(read_r8(area.pictures->grown), block_around({{5, 4}, {0, 23}}, 32, 24));
}

TEST_F(AreaOnCard, AnEmptyBoxClearsTheGridAndMarksNothing) {
  const Device& d = gpu().device;
  EffectsArea area = EffectsArea::make(d, TextureFormat::depth32float);
  const Numbers n = numbers_of({0, 0}, {W, H}, 0.5f, 1);
  area.write(gpu().queue, n);
  area.make_pictures(d, W, H, Mode::marks_only, TextureFormat::depth32float, marks_layout);
  // This pixel lies in game pixel (5, 4). Without a real mark in the source, an empty grid at the
  // end would prove nothing.
  mark_pixels(area.pictures->light_marks_view, one_r8, {{11, 9}}, false, true);
  CommandEncoder e = d.create_command_encoder("test");
  // A box that lies elsewhere: the marked pixel is outside its scissor.
  area.mark(gpu().queue, e, n, GridBox{20, 10, 4, 4}, nullptr);
  // An empty box must still clear: the grid is read after both calls, and anything left from
  // earlier would appear in it.
  area.mark(gpu().queue, e, n, GridBox{0, 0, 0, 0}, nullptr);
  gpu().queue.submit({e.finish()});
  EXPECT_EQ(read_r8(area.pictures->grown), std::vector<std::uint8_t>(32 * 24, 0));
}

TEST_F(AreaOnCard, TheStencilRouteAndThePictureRouteGiveTheSameGrownGrid) {
  if (!gpu().depth32_stencil8) GTEST_SKIP() << "no depth format with a stencil";
  const Device& d = gpu().device;
  constexpr TextureFormat DEPTH = TextureFormat::depth32float_stencil8;
  const Numbers n = numbers_of({4, 2}, {56, 42}, 24.0f / 42.0f, 1.0f);  // 32 × 24 game pixels on 56 × 42
  // A game pixel is 1.75 picture pixels wide here, so edges fall inside picture pixels and the
  // centre decides. For (30, 20) the offsets 26.5 and 18.5 from the corner divide to 15.14 and
  // 10.57, game pixel (15, 10).
  const std::vector<std::array<std::uint32_t, 2>> marked{{4, 2}, {30, 20}, {59, 43}, {33, 21}};
  std::vector<std::uint8_t> grown[2];
  for (const bool stencil : {false, true}) {
    // Both routes start from a new area, so the second cannot pass on the strength of a grid left
    // by the first.
    EffectsArea area = EffectsArea::make(d, DEPTH);
    area.write(gpu().queue, n);
    area.make_pictures(d, W, H, Mode::marks_only, DEPTH, marks_layout);
    const Texture depth = d.create_texture({"depth", {W, H, 1}, 1, 1, TextureDimension::d2, DEPTH,
                                            TextureUsage::TEXTURE_BINDING | TextureUsage::RENDER_ATTACHMENT});
    std::optional<BindGroup> group;
    if (stencil) {
      mark_pixels(depth.create_view(), *stencil_mark, marked, true, true);
      // A shader can read just one aspect of a combined depth and stencil texture, so the view has
      // to name the stencil.
      const TextureView only = depth.create_view(
          {"depth: stencil", TextureFormat::undefined, TextureViewDimension::d2, TextureAspect::stencil_only});
      group = d.create_bind_group({"effects' area: the scene's stencil", area.stencil_layout,
                                   {{1, BufferBinding{area.numbers}}, {3, only}}});
    } else {
      mark_pixels(area.pictures->light_marks_view, one_r8, marked, false, true);
    }
    CommandEncoder e = d.create_command_encoder("test");
    area.mark(gpu().queue, e, n, box_of(std::nullopt, {true, std::nullopt}, n, {W, H}), group ? &*group : nullptr);
    gpu().queue.submit({e.finish()});
    grown[stencil] = read_r8(area.pictures->grown);
  }
  // Agreement alone could hide an error common to both routes, so the first grid is also held
  // against blocks worked out on the CPU.
  EXPECT_EQ(grown[0], grown[1]);
  // (4, 2) starts the game's screen; (30, 20) and (33, 21) lie in neighbouring game pixels; (59, 43) in the last.
  const auto want = block_around({{0, 0}, {15, 10}, {16, 11}, {31, 23}}, 32, 24);
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(grown[0][i], want[i]) << i % 32 << "," << i / 32;
}

TEST_F(AreaOnCard, TheLayReplacesTheSceneOnlyInsideTheGrownArea) {
  const Device& d = gpu().device;
  EffectsArea area = EffectsArea::make(d, TextureFormat::depth32float);
  const Numbers n = numbers_of({0, 0}, {W, H}, 0.5f, 1);
  area.write(gpu().queue, n);
  area.make_pictures(d, W, H, Mode::own_picture, TextureFormat::depth32float, marks_layout);
  // The group for laying over has to exist in the own_picture mode, since lay_over is called
  // below.
  ASSERT_TRUE(area.pictures->lay_group);
  // The area's picture holds (1, 0.25, 0.5, 0.75) everywhere; the scene 0.
  mark_pixels(*area.pictures->picture_view, one_picture, {}, false, true);
  {
    CommandEncoder e = d.create_command_encoder("test");
    RenderPassDescriptor rp;
    rp.color_attachments.push_back({*area.pictures->picture_view, LoadOp::load, StoreOp::store, {}});
    RenderPass pass = e.begin_render_pass(rp);
    pass.set_pipeline(one_picture);
    pass.draw(3);
    pass.end();
    gpu().queue.submit({e.finish()});
  }
  const Texture scene = d.create_texture({"scene", {W, H, 1}, 1, 1, TextureDimension::d2, TextureFormat::rgba16float,
                                          TextureUsage::COPY_SRC | TextureUsage::RENDER_ATTACHMENT});
  mark_pixels(scene.create_view(), one_picture, {}, false, true);  // cleared to 0
  mark_pixels(area.pictures->light_marks_view, one_r8, {{11, 9}}, false, true);
  CommandEncoder e = d.create_command_encoder("test");
  // The three calls share one encoder and run in this order: the grown grid has to be ready before
  // the lay reads it.
  area.grid_and_grow(e, box_of(std::nullopt, {true, std::nullopt}, n, {W, H}));
  area.keep_out(e, {0, 0, W, H});
  area.lay_over(e, scene.create_view(), {0, 0, W, H});
  gpu().queue.submit({e.finish()});
  // Read the scene back: 8 bytes a pixel.
  Buffer back = d.create_buffer({"test", 512ull * H, BufferUsage::COPY_SRC | BufferUsage::COPY_DST});
  CommandEncoder c = d.create_command_encoder("test");
  c.copy_texture_to_buffer({scene, 0, {}, TextureAspect::all}, {back, {0, 512, H}}, {W, H, 1});
  gpu().queue.submit({c.finish()});
  const auto bytes = gpu::testing::read_buffer(gpu(), back, 512ull * H);
  const auto half_at = [&](std::uint32_t x, std::uint32_t y, int channel) {
    // A channel is a half float of two bytes, low byte first. They are compared as bit patterns,
    // which works because 1, 0.25 and 2.75 are exact in that format.
    const std::size_t at = y * 512 + x * 8 + static_cast<std::size_t>(channel) * 2;
    return static_cast<std::uint16_t>(std::to_integer<std::uint16_t>(bytes[at]) |
                                      std::to_integer<std::uint16_t>(bytes[at + 1]) << 8);
  };
  for (std::uint32_t y = 0; y < H; ++y) {
    for (std::uint32_t x = 0; x < W; ++x) {
      const int gx = static_cast<int>(x / 2), gy = static_cast<int>(y / 2);
      // The mark at (11, 9) is game pixel (5, 4), so the block covers game pixels 2..8 by 1..7,
      // which is picture pixels 4..17 by 2..15.
      const bool inside = std::abs(gx - 5) <= 3 && std::abs(gy - 4) <= 3;
      SCOPED_TRACE(testing::Message() << x << "," << y);
      EXPECT_EQ(half_at(x, y, 0), inside ? gpu::testing::half(1.0f) : 0);
      EXPECT_EQ(half_at(x, y, 1), inside ? gpu::testing::half(0.25f) : 0);
      // The picture's fourth value 0.75 arrives as 2.75; outside the block the scene keeps its 0.
      EXPECT_EQ(half_at(x, y, 3), inside ? gpu::testing::half(2.75f) : 0) << "the fourth value 2 higher";
    }
  }
}

}  // namespace
}  // namespace engine_gpu_area_test
