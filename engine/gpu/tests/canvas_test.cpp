/*
 * Checks two halves of the canvas code without opening a card: the pipelines it asks for, and how
 * a list of draws becomes corners and runs. The pipeline tests point the global RECORDING at a
 * local vector, call the maker with empty handles and compare the recorded descriptors. The
 * painting tests fill a Canvas through small draw builders and hand it to Painted, which paints on
 * construction. They then read the runs, lights and grey directly, and the corners as raw bytes at
 * 44 bytes each.
 */
#include "engine/gpu/src/canvas.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/gpu/src/renderer/pipelines.hpp"

namespace engine_gpu_canvas_test {
namespace {

using namespace gpu_backend;
using gpu::renderer::Recorded;

// The canvas set's targets by mode, recorded rather than made.
TEST(Canvas, ThePlainAndTheHdrFormsTargets) {
  for (const bool hdr : {false, true}) {
    std::vector<Recorded> made;
    // RECORDING is global and made lives for one turn of the loop, so the pointer is set back to
    // null before anything can leave the scope. Otherwise a later pipeline would be recorded into
    // a dead vector.
    gpu::renderer::RECORDING = &made;
    const auto set = gpu::canvas::canvas_pipelines(Device{}, ShaderModule{}, PipelineLayout{}, hdr);
    gpu::renderer::RECORDING = nullptr;
    // A wrong count has to end the test here, because the checks below index made by mode up to 7.
    ASSERT_EQ(made.size(), 8u);
    const char* plain[8] = {"fs_canvas", "fs_canvas", "fs_canvas", "fs_canvas", "fs_canvas", "fs_view", "fs_black", "fs_white"};
    const char* in_hdr[8] = {"fs_canvas_hdr", "fs_canvas_hdr", "fs_canvas_hdr", "fs_canvas_hdr",
                             "fs_canvas_hdr", "fs_view_hdr",   "fs_black",      "fs_white"};
    for (std::size_t mode = 0; mode < 8; ++mode) {
      const auto& d = made[mode].descriptor;
      // Matching handles show that pipelines are recorded in mode order, which is what lets
      // made[mode] stand for set[mode] in the rest of the test.
      EXPECT_EQ(set[mode].inner, made[mode].handle.inner);
      EXPECT_EQ(d.label, "canvas");
      EXPECT_EQ(d.vertex.entry_point, "vs_canvas");
      ASSERT_EQ(d.vertex.buffers.size(), 1u);
      EXPECT_EQ(d.vertex.buffers[0].array_stride, 44u);
      EXPECT_FALSE(d.depth_stencil.has_value());
      EXPECT_EQ(d.fragment->entry_point, hdr ? in_hdr[mode] : plain[mode]);
      ASSERT_EQ(d.fragment->targets.size(), hdr ? 2u : 1u);
      EXPECT_EQ(d.fragment->targets[0].format, TextureFormat::rgba16float);
      EXPECT_EQ(d.fragment->targets[0].write_mask, ColorWrite::ALL);
    }
    // The average reads what lies under it: no fixed blend on the first target.
    EXPECT_FALSE(made[3].descriptor.fragment->targets[0].blend.has_value());
    // Reverse subtract takes the drawn colour from what is already in the target, not the other
    // way round.
    EXPECT_EQ(made[2].descriptor.fragment->targets[0].blend->color.operation, BlendOperation::reverse_subtract);
    EXPECT_EQ(made[6].descriptor.fragment->targets[0].blend->color.operation, BlendOperation::max);
    EXPECT_EQ(made[7].descriptor.fragment->targets[0].blend->color.operation, BlendOperation::min);
    if (hdr) {
      // Black and white never write the second target; added runs write its coverage.
      EXPECT_EQ(made[6].descriptor.fragment->targets[1].write_mask, 0u);
      EXPECT_EQ(made[7].descriptor.fragment->targets[1].write_mask, 0u);
      // Only red is left out of the mask, so an added run leaves the second target's red as it
      // was.
      EXPECT_EQ(made[1].descriptor.fragment->targets[1].write_mask,
                static_cast<std::uint32_t>(ColorWrite::GREEN | ColorWrite::BLUE | ColorWrite::ALPHA));
      EXPECT_EQ(made[3].descriptor.fragment->targets[1].blend->color.dst_factor, BlendFactor::constant);
      EXPECT_EQ(made[1].descriptor.fragment->targets[1].format, TextureFormat::rgba8unorm);
    }
  }
}

TEST(Canvas, TheLightsMarksHaveAStencilFormOnlyWithStencil) {
  std::vector<Recorded> made;
  gpu::renderer::RECORDING = &made;
  // The format without stencil records one pipeline and the one with stencil records two, which
  // gives the three counted below. The stencil form is the last of them, made[2].
  const auto plain = gpu::canvas::light_marks(Device{}, ShaderModule{}, PipelineLayout{}, TextureFormat::depth32float);
  const auto both = gpu::canvas::light_marks(Device{}, ShaderModule{}, PipelineLayout{}, TextureFormat::depth32float_stencil8);
  gpu::renderer::RECORDING = nullptr;
  EXPECT_FALSE(plain.second.has_value());
  ASSERT_TRUE(both.second.has_value());
  ASSERT_EQ(made.size(), 3u);
  const auto& stencil = made[2].descriptor;
  EXPECT_EQ(stencil.label, "effects' area: the 2D lights' marks");
  EXPECT_EQ(stencil.fragment->entry_point, "fs_canvas_mark_stencil");
  EXPECT_TRUE(stencil.fragment->targets.empty());
  // Only the top bit of the stencil takes part in the comparison. With no colour targets and depth
  // writes off, the stencil is all this pipeline can change.
  EXPECT_EQ(stencil.depth_stencil->stencil_read_mask, 0x80u);
  EXPECT_EQ(stencil.depth_stencil->stencil_front.pass_op, StencilOperation::replace);
  EXPECT_FALSE(stencil.depth_stencil->depth_write_enabled);
  EXPECT_EQ(made[0].descriptor.fragment->targets[0].format, TextureFormat::r8unorm);
}

// ---- painting ---------------------------------------------------------------------

using engine::draw2d::Blend;
using engine::draw2d::Canvas;
using engine::draw2d::Draw;
using engine::draw2d::Kind;
using gpu::canvas::Painting;

// x serves as both the left edge and the red value, so a test can recognise a draw in the output
// by either. Red is one byte, so x has to stay within 0 to 255 for the two to agree.
Draw rect_draw(int x, std::uint16_t order, Blend blend = Blend::Opaque) {
  Draw d;
  d.kind = Kind::Rectangle;
  d.rect = {x, 0, 4, 4};
  d.colour = {static_cast<std::uint8_t>(x), 0, 0};
  d.order = order;
  d.blend = blend;
  return d;
}

// The texture id also sets the scale, since Painted's scale_of answers {id, id}: 1 keeps the
// source size, 2 doubles it, and 0 counts as a picture that is not there.
Draw picture_draw(engine::draw2d::TexId tex, Blend blend) {
  Draw d;
  d.kind = Kind::Picture;
  d.texture = tex;
  d.rect = {10, 10, 20, 20};
  d.source = {0, 0, 8, 8};
  d.blend = blend;
  return d;
}

struct Painted {
  Painting painting;
  Painted(const Canvas& canvas, std::optional<std::uint16_t> item_view = std::nullopt,
          std::vector<engine::scene::Name> hdr_only = {}) {
    painting.clear(320, 224);
    gpu::canvas::PaintingInputs in;
    // The area equals the cleared size, so one unit is one pixel and a rect at 10, 10 can be
    // compared directly with a run's box at 10, 10.
    in.area = {0, 0, 320, 224};
    in.scale_of = [](engine::draw2d::TexId id) -> std::optional<std::array<std::uint32_t, 2>> {
      if (id == 0) return std::nullopt;
      return std::array<std::uint32_t, 2>{id, id};
    };
    in.hdr_only = hdr_only;
    in.item_view = item_view;
    gpu::canvas::paint(painting, canvas, in);
  }
  // The first corner's clip x of each run.
  float clip_x(std::uint32_t corner) const {
    float x;
    std::memcpy(&x, painting.corners.data() + corner * 44, 4);
    return x;
  }
  // The info words are the last eight bytes of a corner: word 0 at byte 36 and word 1 at byte 40,
  // so word may only be 0 or 1.
  std::uint32_t info(std::uint32_t corner, int word) const {
    std::uint32_t v;
    std::memcpy(&v, painting.corners.data() + corner * 44 + 36 + 4 * word, 4);
    return v;
  }
};

TEST(Painting, OrderValuesGreaterFirstAndEqualOnesInTheCanvasOrder) {
  Canvas c;
  c.draws = {rect_draw(8, 1), rect_draw(16, 5), rect_draw(24, 1), rect_draw(32, 5)};
  Painted p(c);
  ASSERT_EQ(p.painting.pushed, 24u);
  // Maps 0 to 320 units onto clip -1 to 1: 16 units give 2 * 16 / 320 - 1 = -0.9. Each rectangle
  // takes six corners, so the draws start at corners 0, 6, 12 and 18.
  const auto x_of = [](int units) { return 2.0f * units / 320.0f - 1.0f; };
  EXPECT_FLOAT_EQ(p.clip_x(0), x_of(16));
  EXPECT_FLOAT_EQ(p.clip_x(6), x_of(32));
  EXPECT_FLOAT_EQ(p.clip_x(12), x_of(8));
  EXPECT_FLOAT_EQ(p.clip_x(18), x_of(24));
  // One colour a draw, all opaque white-picture draws: one run.
  EXPECT_EQ(p.painting.runs.size(), 1u);
  // The first draw painted is the one at x 16, and its red of 16 sits in the second byte of the
  // word.
  EXPECT_EQ(p.info(0, 1), 0u | 16u << 8);
  EXPECT_EQ(p.info(0, 0), gpu::canvas::OWN_COLOUR);
}

TEST(Painting, TheItemViewsPictureGoesBeforeTheFirstDrawBelowIt) {
  Canvas c;
  c.draws = {rect_draw(8, 3), rect_draw(16, 9)};
  // Both orders, 3 and 9, are above 1, so the two rectangles share one run of 12 corners and the
  // view follows at corner 12. With 5 the view falls between them and splits that run, giving
  // three.
  Painted last(c, std::uint16_t{1});
  ASSERT_EQ(last.painting.runs.size(), 2u);
  EXPECT_EQ(last.painting.runs.back().source, gpu::canvas::FROM_ITEM_VIEW);
  EXPECT_EQ(last.painting.runs.back().first, 12u);
  Painted between(c, std::uint16_t{5});
  ASSERT_EQ(between.painting.runs.size(), 3u);
  EXPECT_EQ(between.painting.runs[1].source, gpu::canvas::FROM_ITEM_VIEW);
  EXPECT_EQ(between.painting.runs[1].first, 6u);
  // With nothing to paint the item view is still laid.
  Painted alone(Canvas{}, std::uint16_t{0});
  ASSERT_EQ(alone.painting.runs.size(), 1u);
  EXPECT_EQ(alone.painting.runs[0].count, 6u);
}

TEST(Painting, BlendedPicturesMakeTwoRunsAndAveragedOnesABoxEach) {
  Canvas c;
  c.draws = {picture_draw(1, Blend::Add), picture_draw(1, Blend::Add)};
  Painted two(c);
  // Each picture is laid twice, first its solid texels with blend 0 and then its see-through ones
  // with blend 1. The two pictures' runs are not joined across each other, hence four.
  ASSERT_EQ(two.painting.runs.size(), 4u);
  EXPECT_EQ(two.painting.runs[0].blend, 0);
  EXPECT_EQ(two.painting.runs[1].blend, 1);
  EXPECT_EQ(two.info(0, 0), 1u);  // solid texels
  EXPECT_EQ(two.info(6, 0), 2u);  // see-through texels
  // Places are the source's times the picture's scale.
  float place[2];
  // Reads the place, at byte 12, of the second corner, which is on the right edge: source 8 times
  // scale 1 is 8.
  std::memcpy(place, two.painting.corners.data() + 1 * 44 + 12, 8);
  EXPECT_EQ(place[0], 8.0f);
  c.draws = {picture_draw(2, Blend::Average), picture_draw(2, Blend::Average)};
  Painted averaged(c);
  ASSERT_EQ(averaged.painting.runs.size(), 4u);
  // Runs 1 and 3 are the see-through halves. Each carries its own box even though both pictures
  // cover the same area, so neither is joined to the other.
  const gpu::canvas::Run& a = averaged.painting.runs[1];
  const gpu::canvas::Run& b = averaged.painting.runs[3];
  EXPECT_EQ(a.box, 1u);
  EXPECT_EQ(b.box, 1u);
  EXPECT_EQ(a.blend, 3);
  EXPECT_EQ((std::array<std::uint32_t, 4>{a.left, a.top, a.width, a.height}), (std::array<std::uint32_t, 4>{10, 10, 20, 20}));
  // A picture not on the card is left out; so is an empty canvas.
  c.draws = {picture_draw(0, Blend::Opaque)};
  EXPECT_TRUE(Painted(c).painting.runs.empty());
}

TEST(Painting, TheGreyIsLaidByTheGradeOnlyAsTheFirstCleanRectangle) {
  Canvas c;
  c.grey = {1, 7};
  // This draw meets every condition for the grade: it is alone, covers the whole area on whole
  // pixels, and its tag 7 matches the canvas's grey. Each later case breaks one of them.
  Draw grey = rect_draw(0, 0, Blend::Add);
  grey.rect = {0, 0, 320, 224};
  grey.colour = {20, 20, 20};
  grey.tag = 7;
  c.draws = {grey};
  {
    Painted p(c);
    ASSERT_TRUE(p.painting.grey);
    EXPECT_TRUE(p.painting.runs.empty());
    EXPECT_EQ(p.painting.grey->how, 1);
    EXPECT_EQ(p.painting.grey->box, (std::array<float, 4>{0, 0, 320, 224}));
  }
  // Edges on pixel middles: painted. Painting 320 units on 640 pixels puts
  // a unit edge on whole pixels; an area offset of half a pixel on middles.
  {
    Painting painting;
    painting.clear(320, 224);
    gpu::canvas::PaintingInputs in;
    in.area = {0.5f, 0, 320, 224};
    gpu::canvas::paint(painting, c, in);
    EXPECT_FALSE(painting.grey);
    EXPECT_EQ(painting.runs.size(), 1u);
  }
  // After any other draw: painted.
  c.draws = {rect_draw(4, 9), grey};
  {
    // Order 9 is painted ahead of the grey's 0, so the grey is no longer the first draw.
    Painted p(c);
    EXPECT_FALSE(p.painting.grey);
  }
  // Not tagged: painted.
  c.draws = {grey};
  c.grey = {0, 7};
  EXPECT_FALSE(Painted(c).painting.grey);
}

TEST(Painting, OnlyNamedAddedDrawsAreLights) {
  Canvas c;
  c.draws = {rect_draw(0, 0, Blend::Subtract), rect_draw(8, 0, Blend::Add), rect_draw(16, 0, Blend::Add),
             rect_draw(24, 0, Blend::AddQuarter)};
  // The numbers are indexes into c.draws. All four draws have order 0 and keep their places, so
  // draw 1 starts at corner 6 and draw 3 at corner 18.
  c.lights = {{0, engine::scene::Name("fire")}, {1, engine::scene::Name("fire")}};
  c.kinds = {{2, engine::scene::Name("lock")}, {3, engine::scene::Name("smoke")}};
  Painted p(c, std::nullopt, {engine::scene::Name("smoke")});
  // The subtract is no light; the first list's add is a 2D light and an area
  // light; the second list's add only an area light; the HDR-only kind neither.
  ASSERT_EQ(p.painting.lights.size(), 1u);
  EXPECT_EQ(p.painting.lights[0].name, "fire");
  EXPECT_EQ(p.painting.lights[0].first, 6u);
  ASSERT_EQ(p.painting.area_lights.size(), 2u);
  EXPECT_EQ(p.painting.area_lights[1].name, "lock");
  ASSERT_TRUE(p.painting.area_box);
  // A Box holds edges, not a size: draw 1 spans 8 to 12 and draw 2 spans 16 to 20, so together
  // they reach from 8 to 20.
  EXPECT_EQ(*p.painting.area_box, (gpu::canvas::Box{8, 0, 20, 4}));
  EXPECT_EQ(p.info(0, 0) & (gpu::canvas::LIGHT | gpu::canvas::AREA_LIGHT), 0u);
  EXPECT_EQ(p.info(18, 0) & (gpu::canvas::LIGHT | gpu::canvas::AREA_LIGHT), 0u);
}

TEST(Painting, ALineOfNoLengthIsOneUnitSquare) {
  Canvas c;
  Draw line;
  line.kind = Kind::Line;
  line.corners[0] = {10, 20};
  line.corners[1] = {10, 20};
  c.draws = {line};
  Painted p(c);
  ASSERT_EQ(p.painting.pushed, 6u);
  const Painting& q = p.painting;
  gpu::canvas::Corner corners[6];
  // Only the two clip floats are copied, which is enough for box_of to turn them back into units.
  for (int i = 0; i < 6; ++i) std::memcpy(corners[i].clip.data(), q.corners.data() + i * 44, 8);
  EXPECT_EQ(q.box_of(corners, 6), (gpu::canvas::Box{10, 20, 11, 21}));
}

TEST(Painting, ShapesSplitAsTheConsoleSplitsThem) {
  const std::array<float, 2> four[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  gpu::canvas::Corner out[6];
  EXPECT_EQ(gpu::canvas::shape_corners(std::span(four, 4), {}, out), 6u);
  // The second triangle starts from corner 1 and shares the diagonal 1 to 2 with the first.
  // Another split would cover the same square but shade differently across it when the corners'
  // colours differ.
  const int order[6] = {0, 1, 2, 1, 3, 2};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i].clip, four[order[i]]) << i;
  EXPECT_EQ(gpu::canvas::shape_corners(std::span(four, 3), {}, out), 3u);
}

TEST(Painting, TheGreyOnceAFrame) {
  using gpu::canvas::once_a_frame;
  EXPECT_EQ(once_a_frame({1, 2, 3}, false), 0x030201u);
  // Taking 4 from each channel gives 8, 16 and 0, all multiples of 8, packed with red in the
  // lowest byte. In the next case 21 - 4 = 17 is off the step, so the colour is kept whole as 0C,
  // 15, 04 and bit 24 is set.
  EXPECT_EQ(once_a_frame({12, 20, 4}, true), 0x001008u);  // each 4 above a step: flat
  EXPECT_EQ(once_a_frame({12, 21, 4}, true), 0x01041500u | 0x0C);
  EXPECT_EQ(gpu::canvas::blend_code(Blend::SubtractHeld), 2);
  EXPECT_EQ(gpu::canvas::blend_code(Blend::HoldWhite), 5);
  EXPECT_EQ(gpu::canvas::blend_code(Blend::HoldBlack), 6);
}

}  // namespace
}  // namespace engine_gpu_canvas_test
