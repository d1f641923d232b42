// The places thread over the synthetic data folder, the early returns of
// drawing, and the drawing and laying of injected places on the card.
#include "app/src/previews.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/log.hpp"
#include "engine/gpu/tests/built.hpp"
#include "testing/src/data_folder.hpp"
#include "testing/src/hang.hpp"
#include "testing/src/temp_folder.hpp"

namespace quellmoor_vantorel::previews {
namespace {

TEST(Previews, TheSixPlacesAreTriedAndCounted) {
  ::testing::temp_folder::Folder folder{"qm-previews"};
  auto written = ::testing::data_folder::stepping().write(folder.path() / "data");
  ASSERT_TRUE(written.ok()) << written.error();
  engine::log::Capture capture;
  const Places places = make_places(folder.path() / "data");
  ASSERT_EQ(places.size(), 6u);
  std::size_t made = 0;
  for (const auto& p : places) made += p ? 1 : 0;
  std::size_t said = 0;
  for (const std::string& line : capture.lines()) {
    said += line.starts_with("[previews] map ") && line.find(": not in play after its frames (in play ") != std::string::npos;
    if (line.starts_with("[previews] ") && line.find(" of 6 places made in ") != std::string::npos) {
      EXPECT_TRUE(line.starts_with(fmt::format("[previews] {} of 6 places made in ", made))) << line;
      EXPECT_TRUE(line.ends_with(" s")) << line;
    }
  }
  EXPECT_EQ(said, 6 - made);
  EXPECT_TRUE(capture.contains(" of 6 places made in "));
}

TEST(Previews, UnreadableTablesGiveNoPlaces) {
  engine::log::Capture capture;
  EXPECT_TRUE(make_places("/no/such/folder").empty());
  EXPECT_TRUE(capture.contains("[previews] the game's tables in /no/such/folder: "));
  EXPECT_TRUE(capture.contains(": no small pictures"));
}

class PreviewsOnTheCard : public gpu::testing::BuiltRenderer {};

TEST_F(PreviewsOnTheCard, ACanvasWithoutViewsStartsNothing) {
  gpu::renderer::Renderer window = build();
  Previews p;
  p.data_folder = "/no/such/folder";
  engine::draw2d::Canvas canvas;
  p.draw(window, canvas, {});
  EXPECT_FALSE(p.places);
  EXPECT_FALSE(p.renderer);
}

// The flare's questions of a preview world, over a sight of the card.
TEST_F(PreviewsOnTheCard, TheAnswersAreTheSightsOwn) {
  const gpu::sight::Sight sight = gpu::sight::Sight::make(gpu().device);
  Answers answers(sight);
  EXPECT_EQ(answers.now().answer, 2);  // nothing asked: none
  EXPECT_EQ(answers.wait().answer, 2);
  sight.answer_at_once(7);
  const auto now = answers.now();
  EXPECT_EQ(now.stamp, 7u);
  EXPECT_EQ(now.answer, 0);  // not seen
  EXPECT_EQ(answers.wait().stamp, 7u);
}

TEST(Previews, TheLiftOfALevel) {
  struct Row {
    std::uint8_t level;
    std::int16_t scale;
    std::uint8_t lift;
  };
  for (const Row& r : {Row{0, 4096, 4}, Row{7, 4096, 60}, Row{0, 0, 0}, Row{7, 8192, 120}, Row{3, 1024, 7},
                       Row{7, 17407, 254}, Row{7, 17408, 255}, Row{7, 17409, 255}, Row{0, 1023, 0}, Row{0, 1024, 1},
                       Row{7, -4096, 0}, Row{255, 4096, 255}}) {
    EXPECT_EQ(lift_of(r.level, r.scale), r.lift) << int(r.level) << " " << r.scale;
  }
}

// Places handed in as the places thread would leave them, drawn and laid
// over a window renderer's output on the card.
class PreviewsDrawn : public gpu::testing::BuiltRenderer {
 protected:
  static constexpr std::uint32_t W = 640, H = 480;

  void SetUp() override {
    BuiltRenderer::SetUp();
    output_ = gpu::device::Offscreen::make(gpu().device, W, H, gpu_backend::TextureFormat::rgba8unorm);
    previews_.wait = ::testing::hang::BOUND;
    previews_.data_folder = folder_;
    previews_.places = std::make_shared<Shared>();
    Places places(3);
    game::previews::Made lit;
    lit.frame.scene_flag = 1;
    places[0] = lit;
    game::previews::Made plain;
    places[2] = plain;
    previews_.places->places = std::move(places);
  }
  // The output cleared to blue, as the window's picture under the previews.
  void clear_output() {
    using namespace gpu_backend;
    CommandEncoder e = gpu().device.create_command_encoder("test clear");
    RenderPassDescriptor d;
    d.color_attachments.push_back({output_.view, LoadOp::clear, StoreOp::store, {0, 0, 1, 1}});
    e.begin_render_pass(d).end();
    gpu().queue.submit({e.finish()});
  }
  std::vector<std::uint8_t> read(const gpu::device::Offscreen& o) {
    auto back = gpu::device::read_texture(gpu(), o.texture, o.format, o.width, o.height);
    EXPECT_TRUE(back.came_back);
    return back.bytes;
  }
  gpu::renderer::DrawingTarget output() const { return {output_.view, output_.format, output_.width, output_.height}; }
  static engine::draw2d::View view(std::uint8_t place, std::int32_t crop_w, std::int32_t laid_x, std::uint8_t level) {
    engine::draw2d::View v;
    v.crop_x = 10, v.crop_y = 20, v.crop_width = crop_w, v.crop_height = crop_w;
    v.laid_x = laid_x, v.laid_y = 40, v.laid_width = 40, v.laid_height = 40;
    v.place = place;
    v.brightness = level;
    return v;
  }
  const Slot* slot_of(std::uint8_t place, std::int32_t crop_w) const {
    for (const Slot& s : previews_.slots)
      if (s.place == place && s.crop[2] == crop_w) return &s;
    return nullptr;
  }

  gpu::device::Offscreen output_;
  Previews previews_;
};

TEST_F(PreviewsDrawn, OneSlotForEachPlaceAndCropDrawnAtItsLiftAndLaidInOnePass) {
  gpu::renderer::Renderer window = build();
  engine::draw2d::Canvas canvas;
  canvas.views = {view(2, 40, 240, 0),                      // no scene: no grey
                  view(0, 0, 60, 0),                        // below a pixel: a 1-pixel target
                  view(1, 40, 120, 0),                      // not made: skipped
                  view(9, 40, 180, 0),                      // past the places: skipped
                  view(0, 40, 0, 0),  view(0, 40, 0, 0)};  // one slot, one drawing
  canvas.views[0].fade = 64;  // the first view's fade, towards white
  canvas.views[0].white = 1;
  clear_output();
  previews_.draw(window, canvas, output());
  ASSERT_EQ(previews_.slots.size(), 3u);
  EXPECT_EQ(previews_.drawings, 3u);
  EXPECT_EQ(previews_.lay_passes, 1u);
  ASSERT_TRUE(previews_.renderer.has_value());
  EXPECT_TRUE(previews_.renderer->frame_state.fixed_on);
  // Level 0 at scale 4096 still lifts by 4: the game's grey over the place
  // drawn last (too dark for the console's five bits to show).
  ASSERT_TRUE(previews_.renderer->painting.grey.has_value());
  EXPECT_EQ(previews_.renderer->painting.grey->colour, (std::array<std::uint8_t, 3>{4, 4, 4}));

  // Where the game's screen lies on the output: the window's own geometry.
  const gpu::renderer::Geometry g = gpu::renderer::geometry_of(window, canvas, W, H, 0);
  ASSERT_TRUE(g.own_pixels);
  const float scale = static_cast<float>(g.area.width) / 320.0f;
  const float fy = static_cast<float>(g.area.height) / 224.0f;
  const Slot* lit = slot_of(0, 40);
  const Slot* tiny = slot_of(0, 0);
  const Slot* plain = slot_of(2, 40);
  ASSERT_TRUE(lit && tiny && plain);
  const auto size = static_cast<std::uint32_t>(std::lround(40 * scale));
  EXPECT_EQ(lit->target->width, size);
  EXPECT_EQ(lit->target->height, size);
  EXPECT_EQ(tiny->target->width, 1u);
  EXPECT_EQ(tiny->target->height, 1u);
  EXPECT_TRUE(lit->complete);
  const std::vector<std::uint8_t> lit_pixels = read(*lit->target);
  const std::size_t middle = (size / 2 * size + size / 2) * 4;

  // Laid nearest where the view says, faded towards white by 64; the
  // output's own pixels elsewhere.
  const std::vector<std::uint8_t> out = read(output_);
  const auto at = [&](float x, float y) { return &out[(static_cast<std::size_t>(y) * W + static_cast<std::size_t>(x)) * 4]; };
  const float left = static_cast<float>(g.area.x), top = static_cast<float>(g.area.y) + 40 * fy;
  const std::uint8_t* laid_lit = at(left + 20 * scale, top + 20 * fy);
  EXPECT_NEAR(laid_lit[0], std::min(lit_pixels[middle] + 64, 255), 1);
  EXPECT_NEAR(laid_lit[2], std::min(lit_pixels[middle + 2] + 64, 255), 1);
  const std::uint8_t* laid_plain = at(left + 260 * scale, top + 20 * fy);
  EXPECT_NEAR(laid_plain[0], 64, 1);
  const std::uint8_t* skipped = at(left + 140 * scale, top + 20 * fy);
  EXPECT_EQ(skipped[0], 0);
  EXPECT_EQ(skipped[2], 255);
  const std::uint8_t* above = at(left + 20 * scale, top - 2);
  EXPECT_EQ(above[2], 255);
  EXPECT_EQ(above[0], 0);

  // Nothing changed: nothing drawn again, laid again.
  previews_.draw(window, canvas, output());
  EXPECT_EQ(previews_.drawings, 3u);
  EXPECT_EQ(previews_.lay_passes, 2u);
  // A level that changed draws its slots again: at 7 the grey shows; the
  // place without its scene has none.
  for (auto& v : canvas.views)
    if (v.place == 0 && v.crop_width == 40) v.brightness = 7;
  previews_.draw(window, canvas, output());
  EXPECT_EQ(previews_.drawings, 4u);
  EXPECT_EQ(previews_.renderer->painting.grey->colour, (std::array<std::uint8_t, 3>{60, 60, 60}));
  const std::vector<std::uint8_t> lit_at_7 = read(*lit->target);
  const std::vector<std::uint8_t> plain_pixels = read(*plain->target);
  EXPECT_GT(lit_at_7[middle], 32);
  EXPECT_LT(lit_at_7[middle], 80);
  EXPECT_EQ(lit_at_7[middle], lit_at_7[middle + 1]);
  EXPECT_EQ(plain_pixels[middle], 0);
  // A display look of the window changed: every preview is drawn again.
  window.frame_state.black_level.on = !window.frame_state.black_level.on;
  previews_.draw(window, canvas, output());
  EXPECT_EQ(previews_.drawings, 7u);
  EXPECT_EQ(previews_.renderer->frame_state.black_level, window.frame_state.black_level);
}

TEST_F(PreviewsDrawn, AThreadEndedWithoutItsRendererIsSaidAndOneIsMadeHere) {
  gpu::renderer::Renderer window = build();
  auto [sender, receiver] = engine::channel::make<Made>();
  previews_.coming = std::move(receiver);
  engine::draw2d::Canvas canvas;
  canvas.views = {view(0, 40, 0, 0)};
  // Still on its way: nothing drawn yet.
  previews_.draw(window, canvas, output());
  EXPECT_FALSE(previews_.renderer.has_value());
  EXPECT_TRUE(previews_.slots.empty());
  sender = {};
  engine::log::Capture capture;
  previews_.draw(window, canvas, output());
  EXPECT_TRUE(capture.contains("[previews] their drawing's thread ended without it: made here"));
  EXPECT_TRUE(previews_.renderer.has_value());
  EXPECT_FALSE(previews_.coming.has_value());
  EXPECT_EQ(previews_.drawings, 1u);
}

}  // namespace
}  // namespace quellmoor_vantorel::previews
