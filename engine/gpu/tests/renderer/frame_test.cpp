#include "engine/gpu/src/renderer/frame.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/gpu/src/renderer.hpp"
#include "engine/gpu/src/resources/meshes.hpp"
#include "engine/gpu/tests/built.hpp"

namespace engine_gpu_renderer_frame_test {
namespace {

using namespace gpu::renderer;
using engine::draw2d::Blend;
using engine::draw2d::Canvas;
using engine::draw2d::Draw;
using engine::draw2d::Kind;
using engine::scene::Frame;
using engine::scene::Frames;
using gpu_backend::TextureFormat;

// Two game steps handed over with the same frame.
Frames frames_of(const Frame& frame) {
  Frames frames;
  for (int i = 0; i < 2; ++i) {
    Frame spare = frame;
    frames.hand_over(spare);
  }
  return frames;
}

Draw rect(int x, int y, int w, int h, engine::scene::Rgb colour, Blend blend = Blend::Opaque) {
  Draw d;
  d.kind = Kind::Rectangle;
  d.rect = {x, y, w, h};
  d.colour = colour;
  d.blend = blend;
  return d;
}

class FrameTest : public gpu::testing::BuiltRenderer {
 protected:
  DrawingTarget target_of(const gpu::device::Offscreen& o) { return {o.view, o.format, o.width, o.height}; }
  gpu::device::Offscreen offscreen(std::uint32_t w, std::uint32_t h, TextureFormat f = TextureFormat::rgba8unorm) {
    return gpu::device::Offscreen::make(gpu().device, w, h, f);
  }
  std::vector<std::uint8_t> read(const gpu::device::Offscreen& o) {
    auto back = gpu::device::read_texture(gpu(), o.texture, o.format, o.width, o.height);
    EXPECT_TRUE(back.came_back);
    return back.bytes;
  }
};

// ---- repeats --------------------------------------------------------------------

TEST_F(FrameTest, RepeatsFollowsWhatCanChangeThePicture) {
  Renderer r = build();
  auto out = offscreen(64, 48);
  Canvas canvas;
  canvas.draws.push_back(rect(1, 1, 8, 8, {200, 100, 50}));
  Frame frame;
  frame.step = 5;
  const Frames frames = frames_of(frame);
  const auto rep = [&](const Frames& f, const Canvas& c, std::uint32_t w = 64, std::uint32_t h = 48,
                       TextureFormat format = TextureFormat::rgba8unorm) {
    return repeats(r, f, c, w, h, format, 1.0f);
  };
  // The first refresh draws: nothing recorded, no kept canvas.
  EXPECT_FALSE(rep(frames, canvas));
  draw_coming(r, canvas, target_of(out));
  EXPECT_TRUE(rep(frames, canvas));
  // Size and format.
  EXPECT_FALSE(rep(frames, canvas, 65, 48));
  EXPECT_FALSE(rep(frames, canvas, 64, 48, TextureFormat::bgra8unorm));
  // A 2D-only step moved on is a repeat; with a 3D view it is not.
  Frame later = frame;
  later.step = 9;
  EXPECT_TRUE(rep(frames_of(later), canvas));
  // Shown again, then drawn: the frame becomes the drawn one.
  const auto settle = [&](const Frame& f, const Canvas& c) {
    rep(frames_of(f), c);
    draw_coming(r, c, target_of(out));
  };
  Frame viewed = frame;
  viewed.camera.screen_width = 320;
  viewed.camera.screen_height = 224;
  EXPECT_FALSE(rep(frames_of(viewed), canvas));
  draw_coming(r, canvas, target_of(out));
  EXPECT_TRUE(rep(frames_of(viewed), canvas));
  Frame viewed_later = viewed;
  viewed_later.step = 9;
  EXPECT_FALSE(rep(frames_of(viewed_later), canvas));
  // Each of the held-picture asks and the item view never repeats across steps.
  const std::vector<std::function<void(Frame&)>> asks = {
      [](Frame& f) { f.blur = true; },        [](Frame& f) { f.relit = true; },
      [](Frame& f) { f.feedback = engine::scene::Feedback{}; }, [](Frame& f) { f.kept = engine::scene::Kept{}; },
      [](Frame& f) { f.softened = true; },    [](Frame& f) { f.has_item_view = true; }};
  for (std::size_t i = 0; i < asks.size(); ++i) {
    Frame a = frame;
    asks[i](a);
    EXPECT_FALSE(rep(frames_of(a), canvas)) << i;
    draw_coming(r, canvas, target_of(out));
    EXPECT_TRUE(rep(frames_of(a), canvas)) << i;
    Frame b = a;
    b.step = a.step + 1;
    EXPECT_FALSE(rep(frames_of(b), canvas)) << i;
  }
  settle(frame, canvas);
  ASSERT_TRUE(rep(frames_of(frame), canvas));
  // A new resource from the loader, a texture change, a changed canvas, a view.
  ++r.resources.arrivals;
  EXPECT_FALSE(rep(frames_of(frame), canvas));
  settle(frame, canvas);
  engine::draw2d::Textures textures;
  textures.add(std::vector<std::uint8_t>(16, 255), 2, 2);
  sync_textures(r, textures);
  EXPECT_FALSE(rep(frames_of(frame), canvas));
  settle(frame, canvas);
  ASSERT_TRUE(rep(frames_of(frame), canvas));
  Canvas other = canvas;
  other.draws[0].colour = {1, 2, 3};
  EXPECT_FALSE(rep(frames_of(frame), other));
  Canvas with_view = canvas;
  with_view.views.push_back({});
  settle(frame, with_view);
  EXPECT_FALSE(rep(frames_of(frame), with_view));
  // The looks changing, and after a headless drawing.
  settle(frame, canvas);
  ASSERT_TRUE(rep(frames_of(frame), canvas));
  r.frame_state.looks_changing = true;
  EXPECT_FALSE(rep(frames_of(frame), canvas));
  r.frame_state.looks_changing = false;
  draw_frames_checked(r, frames_of(frame), canvas, target_of(out), 2, 1.0f);
  EXPECT_FALSE(rep(frames_of(frame), canvas));
}

// While the grounding settles every refresh draws: a mesh came since it ran,
// or (with the looks' parts on the card) rooms are still out.
TEST_F(FrameTest, RepeatsDrawWhileTheGroundingSettles) {
  Renderer r = build();
  auto out = offscreen(32, 24);
  Canvas canvas;
  canvas.draws.push_back(rect(1, 1, 4, 4, {20, 40, 60}));
  const Frames frames = frames_of(Frame{});
  const auto shown_again = [&] { return repeats(r, frames, canvas, 32, 24, TextureFormat::rgba8unorm, 1.0f); };
  repeats(r, frames, canvas, 32, 24, TextureFormat::rgba8unorm, 1.0f);
  draw_coming(r, canvas, target_of(out));
  ASSERT_TRUE(shown_again());
  FrameState& s = r.frame_state;
  const std::uint64_t meshes = r.resources.meshes.size();
  struct Row {
    bool ran;
    std::uint64_t meshes;
    bool looks;
    bool rooms_out;
    bool again;
  };
  const Row rows[] = {
      {true, meshes, false, false, true},     // settled
      {true, meshes + 1, false, false, false},  // the resources know another number of meshes
      {false, meshes + 1, false, false, true},  // the grounding did not run
      {true, meshes, false, true, true},      // rooms out, but no looks' parts
      {true, meshes, true, true, false},      // rooms out with the looks' parts
      {true, meshes, true, false, true},      // every room laid
      {false, meshes, true, true, true},      // the mark says it did not run
  };
  for (const Row& row : rows) {
    s.grounding = std::pair{row.ran, row.meshes};
    s.rooms_out = row.rooms_out;
    if (row.looks && !r.looks_gpu)
      r.looks_gpu = gpu::looks::LooksGpu::make(
          gpu().device, {r.scene_group, r.resources.picture_layout, r.resources.faces_layout, r.marks_group});
    EXPECT_EQ(shown_again(), row.again) << row.ran << " " << row.meshes - meshes << " " << row.looks << " " << row.rooms_out;
  }
}

// The making ahead: the ordinary set's frames ask their settings record; a
// frame showing 3D waits for every variant asked while the record asked last
// was not waited for, never while the window holds play itself; the ordinary
// set's first 3D frame writes the line of play's start.
TEST_F(FrameTest, PlayWaitsOnceForTheMakingAhead) {
  Renderer r = build();
  r.up_front.mode = 2;
  auto out = offscreen(32, 24);
  const Canvas canvas;
  const Frame flat;
  Frame viewed;
  viewed.camera.projection = 256;
  viewed.camera.screen_width = 320;
  viewed.camera.screen_height = 224;
  engine::log::Capture lines;
  const auto waits = [&] { return gpu::testing::starting(lines, "[up-front] every program made: "); };
  const auto starts = [&] { return gpu::testing::starting(lines, "[up-front] play from at="); };
  const auto records = [&] {
    std::size_t n = 0;
    for (const auto& line : lines.lines()) n += line.find(" sets asked for Prepared {") != std::string::npos;
    return n;
  };
  UpFront& u = r.up_front;
  struct Row {
    const char* what;
    const Frame* frame;
    std::uint8_t set;
    bool held;
    bool new_settings;
    std::size_t records_after, waits_after, starts_after;
  };
  const Row rows[] = {
      {"a 2D frame asks its record, waits for nothing", &flat, 0, false, false, 1, 0, 0},
      {"a 3D frame of a headless check asks nothing", &viewed, 2, true, false, 1, 0, 0},
      {"the window holds play itself: play starts", &viewed, 0, true, false, 1, 0, 1},
      {"the first 3D frame not held waits", &viewed, 0, false, false, 1, 1, 1},
      {"later frames never wait", &viewed, 0, false, false, 1, 1, 1},
      {"nor does a headless check", &viewed, 2, false, false, 1, 1, 1},
      {"new settings in play: asked and waited for", &viewed, 0, false, true, 2, 2, 1},
      {"a headless check with new settings asks nothing more", &viewed, 1, false, true, 2, 2, 1},
  };
  bool smooth = r.picture_settings.smooth;
  for (const Row& row : rows) {
    u.held = row.held;
    if (row.new_settings) r.picture_settings.smooth = smooth = !smooth;
    draw_as(r, *row.frame, canvas, target_of(out), row.set, true);
    EXPECT_EQ(records(), row.records_after) << row.what;
    EXPECT_EQ(waits(), row.waits_after) << row.what;
    EXPECT_EQ(starts(), row.starts_after) << row.what;
    EXPECT_EQ(u.in_play, row.waits_after > 0) << row.what;
  }
  EXPECT_EQ(u.drawn.size(), 2u);
  EXPECT_EQ(u.besides.size(), 2u);
  EXPECT_EQ(u.misses, 0u) << "every key the frames took was asked before play";
}

TEST(ShadowEase, ComesInOverEightStepsAndDropsAtOnce) {
  Frame f;
  f.lights.add().shadows = true;  // a point light that casts
  struct Row {
    std::uint64_t last, step;
    float ease, want;
  };
  const Row rows[] = {{0, 1, 0.0f, 0.125f}, {0, 8, 0.0f, 1.0f}, {0, 9, 0.0f, 1.0f}, {4, 6, 0.5f, 0.75f},
                      {9, 3, 0.5f, 0.5f}};
  for (const Row& row : rows) {
    f.step = row.step;
    const auto [step, ease] = shadow_ease(row.last, f, row.ease);
    EXPECT_EQ(step, row.step);
    EXPECT_FLOAT_EQ(ease, row.want) << row.last << " " << row.step;
  }
  f.lights[0].shadows = false;
  EXPECT_EQ(shadow_ease(0, f, 0.75f).second, 0.0f);
  f.lights[0].shadows = true;
  f.lights[0].kind = 1;  // a light from one way
  EXPECT_EQ(shadow_ease(0, f, 0.75f).second, 0.0f);
  Frame none;
  EXPECT_EQ(shadow_ease(0, none, 0.5f).second, 0.0f);
}

TEST(SteadyNumbers, ActOnlyAtTheConsolesPixelsWithTheJobsOfEachChoice) {
  using engine::picture::Steady;
  engine::scene::Camera camera;
  camera.screen_width = 320;
  camera.screen_height = 224;
  Geometry console;
  console.own_pixels = false;
  Geometry own;
  own.own_pixels = true;
  struct Case {
    const char* name;
    bool times_one;
    const Geometry* g;
    Steady steady;
    bool corners, textures;
    std::array<float, 4> want;
  };
  const Case cases[] = {
      {"the console's jumps", true, &console, Steady::Off, true, true, {160, 112, 3, 3}},
      {"off keeps them whatever the switches", true, &console, Steady::Off, false, false, {160, 112, 3, 3}},
      {"on, both exact", true, &console, Steady::On, true, true, {160, 112, 0, 0}},
      {"on, corners snapped", true, &console, Steady::On, false, true, {160, 112, 1, 1}},
      {"on, textures flat", true, &console, Steady::On, true, false, {160, 112, 2, 2}},
      {"moving: characters only", true, &console, Steady::Moving, true, true, {160, 112, 3, 0}},
      {"twice the console's pixels", false, &console, Steady::Off, true, true, {0, 0, 0, 0}},
      {"the target's own pixels", true, &own, Steady::Off, true, true, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    engine::picture::Picture p;
    p.resolution = c.times_one ? engine::picture::Resolution::times(1) : engine::picture::Resolution::times(2);
    p.steady = c.steady;
    p.steady_corners = c.corners;
    p.steady_textures = c.textures;
    EXPECT_EQ(steady_numbers(p, *c.g, camera), c.want) << c.name;
  }
}

TEST(SameAtAnyStep, OnlyAFrameWithoutThreeDOrHeldPictures) {
  Frame f;
  EXPECT_TRUE(same_at_any_step(f));
  f.camera.screen_width = 320;
  EXPECT_TRUE(same_at_any_step(f));  // a width alone gives no view
  f.camera.screen_height = 224;
  EXPECT_FALSE(same_at_any_step(f));
}

// ---- textures and further making -----------------------------------------------------

TEST_F(FrameTest, SyncTexturesAddsRemovesAndSkipsWhatWentBefore) {
  Renderer r = build();
  r.changed = false;
  engine::draw2d::Textures textures;
  const auto gone = textures.add(std::vector<std::uint8_t>(16, 9), 2, 2);
  textures.remove(gone);
  const std::uint64_t before = r.resources.arrivals;
  sync_textures(r, textures);
  EXPECT_TRUE(r.resources.canvas.empty());
  EXPECT_TRUE(r.changed);
  EXPECT_EQ(r.resources.arrivals, before);
  EXPECT_TRUE(textures.changes.empty());
  const auto kept = textures.add(std::vector<std::uint8_t>(4 * 6 * 2, 9), 6, 2);
  textures.set_factors(kept, {2, 3});
  r.changed = false;
  sync_textures(r, textures);
  ASSERT_TRUE(r.resources.canvas.contains(kept));
  EXPECT_EQ(r.resources.canvas.at(kept).width, 6u);
  EXPECT_EQ(r.resources.canvas.at(kept).detail, (std::array<std::uint32_t, 2>{2, 3}));
  EXPECT_EQ(r.resources.arrivals, before + 1);
  EXPECT_TRUE(r.changed);
  // Nothing to do raises nothing.
  r.changed = false;
  sync_textures(r, textures);
  EXPECT_FALSE(r.changed);
  textures.remove(kept);
  sync_textures(r, textures);
  EXPECT_TRUE(r.resources.canvas.empty());
}

TEST_F(FrameTest, FurtherMakingEndsOnceWithItsReason) {
  Renderer r = build();
  r.up_front.behind.push_back({"near", {}, false, false});
  r.up_front.behind.push_back({"far", {}, false, true});
  r.up_front.behind.push_back({"near too", {}, false, false});
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(further_behind(r));  // the tests read no programs file
  EXPECT_FALSE(further_behind(r));
  r.end_further({"again"});
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said,
            "[up-front] behind: no programs file is read: the mixes further than one switch away are not made behind "
            "the title and the Options this run (1 waiting let go); the settings in force and those one switch away "
            "as before\n");
  ASSERT_EQ(r.up_front.behind.size(), 2u);
  EXPECT_EQ(r.up_front.behind[0].label, "near");
  EXPECT_EQ(r.up_front.behind[1].label, "near too");
}

// ---- geometry ----------------------------------------------------------------

TEST_F(FrameTest, GeometryOfTheCanvasAndThePictureWidth) {
  Renderer r = build();
  Canvas canvas;
  canvas.width = 0;
  Geometry g = geometry_of(r, canvas, 640, 480, 0);
  EXPECT_EQ(g.canvas_width, 320u);
  EXPECT_EQ(g.canvas_height, 224u);
  EXPECT_EQ(g.area, (engine::picture::Area{0, 0, 640, 480}));
  EXPECT_EQ(g.scene_width, 640u);
  // A window narrowed by the picture width: the 4:3 area within it, centred.
  r.frame_state.picture_widths.push_back({{1000, 480}, 800});
  g = geometry_of(r, canvas, 1000, 480, 0);
  EXPECT_EQ(g.picture_width, 800u);
  EXPECT_EQ(g.area, (engine::picture::Area{180, 0, 640, 480}));
  EXPECT_EQ(g.scene_width, 1000u);
  // Told for another size, the width is not used.
  g = geometry_of(r, canvas, 1001, 480, 0);
  EXPECT_EQ(g.picture_width, 1001u);
  // Sides never reach zero.
  g = geometry_of(r, canvas, 0, 0, 0);
  EXPECT_EQ(g.scene_width, 1u);
  EXPECT_EQ(g.scene_height, 1u);
}

TEST_F(FrameTest, AFinerPictureDrawsTheSceneAtTheLaidRectangle) {
  Renderer r = build();
  r.picture_settings.resolution = engine::picture::Resolution::times(1);
  Canvas canvas;
  const Geometry plain = geometry_of(r, canvas, 1280, 960, 0);
  ASSERT_TRUE(plain.placing.placed);
  EXPECT_FALSE(plain.own_pixels);
  EXPECT_EQ(plain.scene_width, plain.placing.target_width);
  engine::draw2d::Textures textures;
  Draw picture;
  picture.kind = Kind::Picture;
  picture.texture = textures.add(std::vector<std::uint8_t>(16, 255), 2, 2);
  textures.set_factors(picture.texture, {2, 2});
  sync_textures(r, textures);
  canvas.draws.push_back(picture);
  const Geometry finer = geometry_of(r, canvas, 1280, 960, 0);
  EXPECT_EQ(finer.largest_factor, 2u);
  EXPECT_EQ(finer.scene_width, finer.placing.width);
  EXPECT_EQ(finer.scene_height, finer.placing.height);
  // The previews' fixed rectangle draws at the target's size.
  r.frame_state.fixed_on = true;
  r.frame_state.fixed_rect = std::array<float, 4>{0, 0, 100, 100};
  EXPECT_EQ(geometry_of(r, canvas, 1280, 960, 0).scene_width, 1280u);
  EXPECT_EQ(geometry_of(r, canvas, 1280, 960, 1).scene_width, finer.scene_width);
}

// ---- the order of passes -------------------------------------------------------

TEST_F(FrameTest, PassesInOrderSegmentsAndTheEmptyScene) {
  Renderer r = build();
  r.frame_state.logging = true;
  auto out = offscreen(64, 48);
  Canvas canvas;
  canvas.draws.push_back(rect(0, 0, 20, 20, {80, 80, 80}));
  canvas.draws.push_back(rect(2, 2, 8, 8, {160, 40, 40}, Blend::Average));
  canvas.draws.push_back(rect(4, 4, 8, 8, {40, 160, 40}, Blend::Average));
  Frame frame;
  draw_as(r, frame, canvas, target_of(out), 0, true);
  EXPECT_EQ(r.frame_state.passes,
            (std::vector<std::string>{"scene", "grade", "under", "grade", "under", "grade", "final"}));
  EXPECT_EQ(r.frame_state.counts.copies, 2u);
  // Nothing in 3D twice: the scene is not drawn again; the 2D alone: "shown".
  draw_as(r, frame, Canvas{}, target_of(out), 0, true);
  EXPECT_EQ(r.frame_state.passes, (std::vector<std::string>{"shown"}));
  // New targets forget that the scene was left empty.
  auto bigger = offscreen(80, 60);
  draw_as(r, frame, Canvas{}, target_of(bigger), 0, true);
  EXPECT_EQ(r.frame_state.passes, (std::vector<std::string>{"scene", "shown"}));
  // A note is laid last.
  r.frame_state.note = NoteIn{std::vector<std::uint8_t>(4 * 4 * 4, 255), 4, 4, {1, 1, 4, 4}};
  draw_as(r, frame, canvas, target_of(bigger), 0, true);
  EXPECT_EQ(r.frame_state.passes.back(), "overlay");
  EXPECT_EQ(r.frame_state.passes.front(), "grade");
}

// The targets and the lights' order pictures are kept while the scene size
// holds and made again, each frame, while it changes.
TEST_F(FrameTest, TargetsAreMadeAgainOnlyWhenTheSceneSizeChanges) {
  Renderer r = build();
  const Frame frame;
  const Canvas canvas;
  auto small = offscreen(32, 24);
  auto wide = offscreen(40, 24);
  draw_as(r, frame, canvas, target_of(small), 0, true);
  ASSERT_TRUE(r.targets && r.order_pictures);
  const gpu_backend::Texture scene = r.targets->scene;
  const gpu_backend::Texture order = r.order_pictures->order;
  draw_as(r, frame, canvas, target_of(small), 0, true);
  EXPECT_TRUE(r.targets->scene == scene);
  EXPECT_TRUE(r.order_pictures->order == order);
  gpu_backend::Texture last = scene, last_order = order;
  for (int i = 0; i < 3; ++i) {
    draw_as(r, frame, canvas, target_of(i % 2 ? small : wide), 0, true);
    EXPECT_FALSE(r.targets->scene == last) << i;
    EXPECT_FALSE(r.order_pictures->order == last_order) << i;
    EXPECT_EQ(r.targets->width, i % 2 ? 32u : 40u);
    EXPECT_EQ(r.order_pictures->width, i % 2 ? 32u : 40u);
    last = r.targets->scene;
    last_order = r.order_pictures->order;
  }
}

TEST_F(FrameTest, TheReadoutIsLaidOverTheFinalAndTheShownPicture) {
  Renderer r = build();
  auto out = offscreen(32, 24);
  set_readout(r, gpu::overlay::Strip::make(gpu().device, 1, 2, 2, std::vector<std::uint8_t>(16, 255)));
  Canvas canvas;
  canvas.draws.push_back(rect(0, 0, 320, 224, {0, 0, 0}));
  for (const Canvas& c : {canvas, Canvas{}}) {
    draw_as(r, Frame{}, c, target_of(out), 0, true);
    const auto bytes = read(out);
    const auto at = [&](int x, int y) { return bytes[static_cast<std::size_t>((y * 32 + x) * 4)]; };
    EXPECT_EQ(at(0, 0), 255);
    EXPECT_EQ(at(1, 1), 255);
    EXPECT_EQ(at(2, 1), 0);
    EXPECT_EQ(at(1, 2), 0);
  }
  set_readout(r, std::nullopt);
  draw_as(r, Frame{}, canvas, target_of(out), 0, true);
  EXPECT_EQ(read(out)[0], 0);
}

}  // namespace

namespace {

// The held looks' steps in the frame: where they run, once a step, and none
// of kept, relit and softened with the second looks set.
TEST_F(FrameTest, TheHeldLooksRunInTheirPlacesOnceAStep) {
  Renderer r = build();
  r.frame_state.logging = true;
  auto out = offscreen(64, 48);
  Frame frame;
  frame.step = 1;
  frame.relit = true;
  frame.blur = true;
  frame.blur_level = 100;
  frame.softened = true;
  frame.kept = engine::scene::Kept{0, 128};
  draw_as(r, frame, Canvas{}, target_of(out), 0, true);
  EXPECT_EQ(r.frame_state.passes,
            (std::vector<std::string>{"relit: the held picture", "relit marks", "blur: the held picture", "scene",
                                      "relit", "softened", "shown", "relit: the held copy"}));
  // Another frame of the step: nothing copied again; the blur's and the
  // kept picture's lays keep the scene drawn.
  frame.kept = engine::scene::Kept{1, 64};
  draw_as(r, frame, Canvas{}, target_of(out), 0, true);
  EXPECT_EQ(r.frame_state.passes, (std::vector<std::string>{"scene", "kept", "relit", "softened", "shown"}));
  // The next step flips to the held copy instead of copying.
  frame.step = 2;
  draw_as(r, frame, Canvas{}, target_of(out), 0, true);
  EXPECT_EQ(r.frame_state.passes, (std::vector<std::string>{"relit marks", "blur: the held picture", "scene", "kept",
                                                             "relit", "softened", "shown", "relit: the held copy"}));
  // The second looks set lays none of kept, relit and softened; its plain
  // scene is empty, drawn once since the last one was not.
  draw_as(r, frame, Canvas{}, target_of(out), 2, true);
  EXPECT_EQ(r.frame_state.passes, (std::vector<std::string>{"scene", "shown"}));
  draw_as(r, frame, Canvas{}, target_of(out), 2, true);
  EXPECT_EQ(r.frame_state.passes, (std::vector<std::string>{"shown"}));
}

}  // namespace

namespace {

// The item view is drawn after the held looks and before the grade, and the
// canvas lays its picture as a run; without a lens nothing of it is drawn.
TEST_F(FrameTest, TheItemViewIsDrawnBeforeTheGradeAndLaidByTheCanvas) {
  Renderer r = build();
  r.frame_state.logging = true;
  auto out = offscreen(64, 48);
  Frame frame;
  frame.step = 1;
  frame.softened = true;
  frame.has_item_view = true;
  frame.item_view.projection = 300;
  frame.item_view.screen_width = 320;
  frame.item_view.screen_height = 240;
  engine::scene::Thing thing;
  thing.mesh = engine::scene::MeshName("meshes/not-there");
  thing.id = 9;
  frame.item_view.things.push_back(thing);
  draw_as(r, frame, Canvas{}, target_of(out), 0, true);
  EXPECT_EQ(r.frame_state.passes, (std::vector<std::string>{"scene", "softened", "item view", "grade", "final"}));
  EXPECT_EQ(r.frame_state.counts.runs, 1u);
  EXPECT_TRUE(r.item_views.drawn);
  ASSERT_EQ(r.item_views.left_out.size(), 1u);
  EXPECT_EQ(r.item_views.left_out[0].id, 9u);
  // A projection distance of 0 gives no lens: no item view this frame.
  frame.item_view.projection = 0;
  draw_as(r, frame, Canvas{}, target_of(out), 0, true);
  EXPECT_EQ(r.frame_state.passes, (std::vector<std::string>{"softened", "shown"}));
  EXPECT_EQ(r.frame_state.counts.runs, 0u);
  EXPECT_FALSE(r.item_views.drawn);
}

// The item view's picture reaches the target through the canvas: a white
// square before its camera shows white in the middle, black around it.
TEST_F(FrameTest, TheItemViewsPictureIsLaidOnTheTarget) {
  Renderer r = build();
  auto& resources = r.resources;
  engine::assets::Mesh m;
  const float xs[4] = {-0.5f, 0.5f, -0.5f, 0.5f}, ys[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
  for (int k = 0; k < 4; ++k) {
    m.positions.insert(m.positions.end(), {xs[k], ys[k], 0});
    m.normals.insert(m.normals.end(), {0, 0, -1});
    m.places.insert(m.places.end(), {0.5f, 0.5f});
    m.colours.insert(m.colours.end(), {128, 128, 128, 255});
    m.bones.push_back(0);
  }
  m.indices = {0, 1, 2, 2, 1, 3};
  m.parts.push_back({});
  m.parts[0].count = 6;
  m.materials.push_back({});
  const auto id = resources.mesh_id("meshes/square", false);
  resources.meshes[id].item = gpu::resources::mesh_on_card(gpu().device, resources.faces_layout, m);
  resources.meshes[id].item->materials = {gpu::resources::MaterialDraw{}};
  resources.meshes[id].state = gpu::resources::Slot<gpu::resources::GpuMesh>::State::Ready;
  auto out = offscreen(64, 48);
  Frame frame;
  frame.has_item_view = true;
  frame.item_view.projection = 240;
  frame.item_view.screen_width = 320;
  frame.item_view.screen_height = 240;
  frame.item_view.ambient = 2;  // the untextured corner 128 × 2: the game's white
  engine::scene::Thing thing;
  thing.mesh = engine::scene::MeshName("meshes/square");
  thing.placement.move = {0, 0, 3};
  frame.item_view.things.push_back(thing);
  draw_as(r, frame, Canvas{}, target_of(out), 0, true);
  const auto bytes = read(out);
  const auto at = [&](int x, int y) { return bytes[static_cast<std::size_t>((y * 64 + x) * 4)]; };
  EXPECT_GT(at(32, 24), 200);
  EXPECT_EQ(at(2, 2), 0);
}

}  // namespace
}  // namespace engine_gpu_renderer_frame_test
