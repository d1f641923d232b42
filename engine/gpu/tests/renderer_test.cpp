/*
 * Builds whole renderers against a real device and checks the parts they come with: pipeline sets,
 * buffers, formats, labels and optional pieces that depend on the card or on HDR. Fixture tests go
 * through one build step that makes the parts in a fresh folder and then joins them with the
 * device's facts. The Child tests do nothing in an ordinary run; the RoundTrip tests start them in
 * a process of their own with QM_PROGRAMS set, so that stage counts and dumped files belong to
 * that process alone. A dump run has to come before packing, and packing before the run that reads
 * the pack.
 */
#include "engine/gpu/src/renderer.hpp"
#include "engine/gpu/src/renderer/states.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/log.hpp"
#include "engine/gpu/src/again.hpp"
#include "engine/gpu/src/lay.hpp"
#include "engine/gpu/src/programs.hpp"
#include "engine/gpu/tests/child.hpp"
#include "engine/gpu/tests/scratch.hpp"
#include "engine/gpu/tests/support.hpp"

namespace engine_gpu_renderer_test {
namespace {

using namespace gpu::renderer;
using gpu_backend::TextureFormat;

// Gives each test a device from the base fixture and a folder of its own, which the renderer's
// parts are built with.
class RendererTest : public gpu::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    folder_ = gpu::testing::fresh_folder("renderer");
  }
  void TearDown() override {
    // The base fixture is torn down first and the folder removed after it, the reverse of the
    // order in SetUp.
    GpuTest::TearDown();
    std::filesystem::remove_all(folder_);
  }
  // Construction takes two steps: parts needs only the device, queue and folder, while with takes
  // the whole Gpu, whose feature flags a test may have changed. Both parts are moved in, so they
  // are spent after this call.
  Renderer build(const gpu::device::Gpu& gpu, bool hdr) {
    auto [resources, sight] = Renderer::parts(gpu.device, gpu.queue, folder_);
    return Renderer::with(gpu, std::move(resources), std::move(sight), hdr);
  }
  std::filesystem::path folder_;
};

// Every kind the general scene set holds, as its builder makes them.
void expect_complete_general(const ScenePipelines& set) {
  // The loops below look up 3 stencil values × 2 mesh values × 7 shades = 42 of the 62 kinds. The
  // size check is what covers the other 20, so a new kind has to change this number.
  EXPECT_EQ(set.pipelines.size(), 62u);
  for (std::uint8_t stencil = 0; stencil < 3; ++stencil)
    for (bool mesh : {false, true})
      for (std::uint32_t shade : {0u, 1u, 2u, 3u, 4u, 5u, 6u})
        EXPECT_TRUE(set.pipelines.at(Kind{shade, stencil, true, mesh, false, false}));
  EXPECT_TRUE(set.sky_marked && set.sky_unmarked);
}

TEST_F(RendererTest, PartsThenWithBuildARenderer) {
  // The capture has to exist before the build, because the loop further down looks through
  // everything logged during construction for lines that begin with [pipelines].
  engine::log::Capture capture;
  Renderer r = build(gpu(), false);
  EXPECT_TRUE(r.changed);
  EXPECT_FALSE(r.makes_behind);
  EXPECT_FALSE(r.grounds_waited) << "drawings never wait for the grounding unless told to";
  EXPECT_FALSE(r.marking);
  EXPECT_EQ(r.depth_format, TextureFormat::depth32float_stencil8);
  expect_complete_general(r.general);
  EXPECT_FALSE(r.general_hdr.has_value());
  EXPECT_EQ(r.area_marks.pipelines.size(), 28u);
  EXPECT_TRUE(r.canvas_marks_stencil.has_value());
  EXPECT_TRUE(r.blur.pipelines_hdr.has_value());
  for (const auto& p : r.canvas) EXPECT_EQ(p.label(), "canvas");
  EXPECT_EQ(r.grade.label(), "grade");
  EXPECT_EQ(r.draws.buffer.size(), 256u);
  EXPECT_EQ(r.shapes.label, "canvas");
  EXPECT_EQ(r.view.size(), 272u);
  EXPECT_EQ(r.picture.size(), 144u);
  // A new renderer starts from the same settings that starting_picture gives, with jitter off.
  EXPECT_EQ(r.picture_settings, starting_picture());
  EXPECT_FALSE(r.picture_settings.jitter.on);
  EXPECT_EQ(r.effects_area.kept_out.label(), "effects' area: kept out");
  // Final and overlay pipelines depend on the output format, which is not known at construction,
  // so both maps start empty and are filled on demand below.
  EXPECT_TRUE(r.finals.empty());
  EXPECT_TRUE(r.overlays.over.empty());
  // Nothing is said while it is built.
  for (const auto& line : capture.lines()) EXPECT_EQ(line.rfind("[pipelines]", 0), std::string::npos) << line;

  make_final_pipeline(r, TextureFormat::bgra8unorm);
  // The raw pointer is kept to tell a reused pipeline from a rebuilt one: a second call for the
  // same format must leave this very object in the map, which the size check alone would not show.
  const auto* first = r.finals.at(TextureFormat::bgra8unorm).inner.get();
  make_final_pipeline(r, TextureFormat::bgra8unorm);
  EXPECT_EQ(r.finals.size(), 1u);
  EXPECT_EQ(r.finals.at(TextureFormat::bgra8unorm).inner.get(), first);
  r.overlays.make(gpu(), TextureFormat::bgra8unorm_srgb);
  r.overlays.make_beside(gpu(), TextureFormat::bgra8unorm_srgb);
  r.overlays.make_beside(gpu(), TextureFormat::bgra8unorm_srgb);
  EXPECT_EQ(r.overlays.beside.size(), 1u);
  // Pipelines made beside are keyed by a pair of formats, the output's and rgba16float, so the
  // repeated call above finds its entry and the map stays at one.
  EXPECT_TRUE(r.overlays.beside.contains({TextureFormat::bgra8unorm_srgb, TextureFormat::rgba16float}));

  // A readout strip other than the one held marks the renderer changed.
  const std::vector<std::uint8_t> pixels(4 * 4 * 2, 1);
  auto strip = gpu::overlay::Strip::make(gpu().device, 3, 4, 2, pixels);
  ASSERT_TRUE(strip);
  struct Step {
    std::optional<gpu::overlay::Strip> strip;
    bool changes;
  };
  // The steps run in order on one renderer, each starting from what the last one left. Setting the
  // strip already held changes nothing, but a newly made strip with equal sizes and pixels does,
  // so strips are told apart by identity and not by content. Setting none counts as a change even
  // when none is held, as the last step shows.
  const Step steps[] = {{strip, true},
                        {strip, false},
                        {gpu::overlay::Strip::make(gpu().device, 3, 4, 2, pixels), true},
                        {std::nullopt, true},
                        {std::nullopt, true}};
  for (const Step& s : steps) {
    // The flag is cleared before each step, since the renderer starts out changed and an earlier
    // step's true would otherwise hide a step that sets nothing.
    r.changed = false;
    set_readout(r, s.strip);
    EXPECT_EQ(r.changed, s.changes);
  }

  // The mixes' sets read the renderer's own facts.
  const Facts facts = r.facts();
  EXPECT_FALSE(facts.hdr_allowed);
  EXPECT_EQ(facts.depth_format, TextureFormat::depth32float_stencil8);
  Mix mix;
  EXPECT_EQ(r.prepared_of(mix, 640, 480, TextureFormat::bgra8unorm),
            prepared_of(mix, facts, 640, 480, TextureFormat::bgra8unorm));
  EXPECT_EQ(r.sets_of(mix, 640, 480, TextureFormat::bgra8unorm),
            sets_of(mix, facts, 640, 480, TextureFormat::bgra8unorm));
}

TEST_F(RendererTest, TheAreaReadsTheScenesStencilAndTheGradeBindsBeforeAnyAreaPicture) {
  using namespace gpu_backend;
  auto area = gpu::area::EffectsArea::make(gpu().device, TextureFormat::depth32float_stencil8);
  const Texture depth = gpu().device.create_texture({"scene depth", {4, 4, 1}, 1, 1, TextureDimension::d2,
                                                     TextureFormat::depth32float_stencil8,
                                                     TextureUsage::RENDER_ATTACHMENT | TextureUsage::TEXTURE_BINDING});
  // The texture holds both depth and stencil, and a view bound for reading may cover just one
  // aspect, so the view is narrowed to the stencil before it goes into the group.
  TextureViewDescriptor stencil_only;
  stencil_only.aspect = TextureAspect::stencil_only;
  // Making the group with the area's own layout is the check: bindings 1 and 3 must fit the buffer
  // and the stencil view given here.
  const BindGroup group = gpu().device.create_bind_group(
      {"effects' area: the scene's stencil", area.stencil_layout,
       {{1, BufferBinding{area.numbers}}, {3, depth.create_view(stencil_only)}}});
  EXPECT_TRUE(group);
  // The grade's bind group must exist while the area has no pictures yet, so that grading can bind
  // something from the first frame on.
  EXPECT_TRUE(area.grade_bind);
  EXPECT_FALSE(area.pictures.has_value());
}

TEST_F(RendererTest, ALesserCardGivesDepthWithoutStencilAndNoHdrBlur) {
  // A copy of the Gpu with its flags cleared stands for a weaker card. The device behind it is
  // still the same one, so what is tested is that the renderer goes by the flags.
  gpu::device::Gpu lesser = gpu();
  lesser.depth32_stencil8 = false;
  lesser.wide_attachments = false;
  Renderer r = build(lesser, false);
  // Without stencil in the depth format there is nothing for the canvas marks' stencil variant to
  // test against, so that optional stays empty. The general set must still hold all its kinds.
  EXPECT_EQ(r.depth_format, TextureFormat::depth32float);
  EXPECT_FALSE(r.canvas_marks_stencil.has_value());
  EXPECT_FALSE(r.blur.pipelines_hdr.has_value());
  expect_complete_general(r.general);
}

TEST_F(RendererTest, HdrAddsTheHdrGeneralSet) {
  Renderer r = build(gpu(), true);
  ASSERT_TRUE(r.general_hdr.has_value());
  expect_complete_general(*r.general_hdr);
  // The flag given at construction must also reach the facts, from which the mixes' sets are
  // worked out.
  EXPECT_TRUE(r.facts().hdr_allowed);
}

TEST_F(RendererTest, ThreadsThatCannotStartCostOnlyTime) {
  engine::log::Capture capture;
  // Makes the next three thread starts fail. The counter reaching 0 below shows that three starts
  // were really tried and refused; it also leaves nothing refused for later tests.
  REFUSED_STARTS = 3;
  Renderer r = build(gpu(), true);
  EXPECT_EQ(REFUSED_STARTS, 0);
  // Work whose thread was refused must still be done by the time the build returns, so these sets
  // are as full as in an ordinary build.
  expect_complete_general(r.general);
  EXPECT_EQ(r.area_marks.pipelines.size(), 28u);
  EXPECT_FALSE(r.general_hdr.has_value());
  for (const auto& line : capture.lines()) EXPECT_EQ(line.find("general"), std::string::npos) << line;
}

TEST(RendererParts, GrowSizes) {
  // Sizes round up to the next power of two, and exact powers stay as they are: 256 gives 256
  // while 257 gives 512. Zero gives 1, so a buffer is never sized at nothing.
  const std::pair<std::uint64_t, std::uint64_t> table[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {256, 256}, {257, 512}};
  for (const auto& [n, size] : table) EXPECT_EQ(grown_size(n), size) << n;
}

TEST(RendererParts, TheOutputRule) {
  // IN_LIGHT is set to 0 for the plain 8-bit formats, which store values as written. The sRGB
  // format encodes on write and the float formats hold light directly, so they get no constant and
  // the shader's default stands.
  EXPECT_EQ(states::output_constants(TextureFormat::bgra8unorm), (gpu_backend::Constants{{"IN_LIGHT", 0.0}}));
  EXPECT_EQ(states::output_constants(TextureFormat::rgba8unorm), (gpu_backend::Constants{{"IN_LIGHT", 0.0}}));
  EXPECT_TRUE(states::output_constants(TextureFormat::bgra8unorm_srgb).empty());
  EXPECT_TRUE(states::output_constants(TextureFormat::rgba16float).empty());
  EXPECT_TRUE(states::output_constants(TextureFormat::rgba32float).empty());
}

TEST_F(RendererTest, GrowWritesAndGrowsKeepingLabelAndUsage) {
  // COPY_DST lets the buffer be written through the encoder, and COPY_SRC is there so that this
  // test can read it back.
  Grow g = Grow::make(gpu().device, "draws", gpu_backend::BufferUsage::STORAGE | gpu_backend::BufferUsage::COPY_DST |
                                                 gpu_backend::BufferUsage::COPY_SRC);
  Belt belt;
  std::vector<std::byte> bytes(300, std::byte{7});
  gpu_backend::CommandEncoder encoder = gpu().device.create_command_encoder("grow");
  // The return value tells whether the buffer was replaced, which a caller needs to know because
  // bind groups made with the old one no longer point at the live data. Here 300 bytes round up to
  // 512.
  EXPECT_TRUE(g.write(gpu().device, belt, encoder, bytes));
  EXPECT_EQ(g.buffer.size(), 512u);
  EXPECT_EQ(g.buffer.label(), "draws");
  EXPECT_EQ(g.buffer.usage(), g.usage);
  // Ten bytes fit into 512, so the buffer stays and the answer is false: it does not shrink to a
  // smaller write.
  EXPECT_FALSE(g.write(gpu().device, belt, encoder, std::span(bytes).first(10)));
  // The belt is finished before the submit, since its staging memory must not be mapped while the
  // card reads it, and recalled after the submit to be used again.
  belt.finish();
  gpu().queue.submit({encoder.finish()});
  belt.recall();
  const auto back = gpu::testing::read_buffer(gpu(), g.buffer, 512);
  ASSERT_EQ(back.size(), 512u);
  // Byte 299 is the last of the first write. It lies past the later ten-byte write, so it shows
  // that the first write arrived whole in the new buffer.
  EXPECT_EQ(back[299], std::byte{7});
}

// The whole construction with one output format's parts, then the
// process's stage counts on standard output.
TEST(Child, BuildTheRenderer) {
  if (!gpu::testing::in_child()) GTEST_SKIP() << "run by the round trip";
  auto& g = gpu::testing::shared_gpu();
  // Taken before anything is built, so the comparison at the end counts only messages raised by
  // this construction.
  const std::uint64_t messages = gpu_backend::validation_messages();
  const auto folder = gpu::testing::fresh_folder("renderer-child");
  make_counted(g);
  {
    auto [resources, sight] = Renderer::parts(g.device, g.queue, folder);
    Renderer r = Renderer::with(g, std::move(resources), std::move(sight), true);
    make_final_pipeline(r, TextureFormat::bgra8unorm);
    r.overlays.make(g, TextureFormat::bgra8unorm);
    r.overlays.make_beside(g, TextureFormat::bgra8unorm);
    auto lay = gpu::lay::Lay::make_parts(g.device);
    lay.make(g, TextureFormat::bgra8unorm);
    auto again = gpu::again::Again::make(g.device, TextureFormat::bgra8unorm);
    EXPECT_TRUE(r.general_hdr.has_value());
  }
  // Waits for the card to finish before the messages are compared and the process reports its
  // counts.
  g.device.poll(gpu_backend::Maintain::wait);
  std::filesystem::remove_all(folder);
  EXPECT_EQ(gpu_backend::validation_messages(), messages);
  using gpu_backend::programs::PROGRAM_COUNTS;
  // The round trip parses this line with sscanf, so the words and their order must match the
  // pattern there.
  fmt::print("counts: from_file {} not_held {} not_loaded {}\n", PROGRAM_COUNTS.from_file.load(),
             PROGRAM_COUNTS.not_held.load(), PROGRAM_COUNTS.not_loaded.load());
  std::fflush(stdout);
}

// While a thread counts in dump mode, a builder makes nothing on the card
// and still dumps every stage it would use.
TEST(Child, CountTheGeneralSet) {
  if (!gpu::testing::in_child()) GTEST_SKIP() << "run by the round trip";
  auto& g = gpu::testing::shared_gpu();
  const auto folder = gpu::testing::fresh_folder("count-child");
  make_counted(g);
  {
    auto [resources, sight] = Renderer::parts(g.device, g.queue, folder);
    const auto module = g.device.create_shader_module({"scene", module_text({"scene", "facing"})});
    // Empty pipeline layouts are enough, because no scene pipeline is made from them while
    // counting.
    const SceneLayouts layouts{g.device.create_pipeline_layout({"scene", {}}), g.device.create_pipeline_layout({"m", {}}),
                               g.device.create_pipeline_layout({"l", {}}), g.device.create_pipeline_layout({"lm", {}})};
    // Holding a value is what turns counting on; the builder then adds to it. It has to be set
    // before the call and reset after, or later builders on this thread would count as well.
    COUNTING = 0u;
    const ScenePipelines set = scene_pipelines(g.device, module, layouts, TextureFormat::depth32float_stencil8, 0, false,
                                               Paths{Paths::GENERAL}, 2, std::nullopt);
    // The total fits the 62 kinds of a general set plus its two sky pipelines.
    EXPECT_EQ(*COUNTING, 64u);
    COUNTING.reset();
    // Each entry shares the one counted pipeline's inner object, which is how the test knows that
    // none was made for its kind.
    for (const auto& [kind, p] : set.pipelines) EXPECT_EQ(p.inner, counted().inner);
  }
  std::filesystem::remove_all(folder);
}

TEST(RoundTrip, CountingInDumpModeStillDumpsTheStages) {
  // The child runs this same test binary, so the parent's tests step aside there and a child never
  // starts another.
  if (gpu::testing::in_child()) GTEST_SKIP();
  const auto folder = gpu::testing::fresh_folder("count-round");
  const auto dumped = folder / "dumped";
  auto ran = gpu::testing::run_child("CountTheGeneralSet", {"QM_PROGRAMS=dump:" + dumped.string()}, folder);
  ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
  // One .spv file is one stage, and the filter leaves out whatever else the dump folder holds.
  std::size_t programs = 0;
  for (const auto& e : std::filesystem::directory_iterator(dumped)) programs += e.path().extension() == ".spv";
  // The counted pipeline's two stages, then vs_scene, vs_mesh, vs_whole and
  // the scene's fragment entries the general set uses.
  EXPECT_EQ(programs, 2u + 3u + 9u);
  std::filesystem::remove_all(folder);
}

TEST(RoundTrip, TheWholeConstructionComesFromTheProgramsFile) {
  if (gpu::testing::in_child()) GTEST_SKIP();
  const auto folder = gpu::testing::fresh_folder("renderer-round");
  const auto dumped = folder / "dumped", pack = folder / "programs.pack";
  // The first run writes out its stages, pack turns them into one file, and the second run builds
  // the same renderer from that file.
  auto dump = gpu::testing::run_child("BuildTheRenderer", {"QM_PROGRAMS=dump:" + dumped.string()}, folder);
  ASSERT_EQ(dump.status, 0) << dump.out << dump.err;
  auto packed = gpu::programs::pack(dumped, pack);
  ASSERT_TRUE(packed) << packed.error();
  auto read = gpu::testing::run_child("BuildTheRenderer", {"QM_PROGRAMS=read:" + pack.string()}, folder);
  ASSERT_EQ(read.status, 0) << read.out << read.err;
  const std::string counts = gpu::testing::counts_line(read.out);
  // The starting values are ones the checks below would refuse, so counts that were never filled
  // in cannot pass for good ones.
  unsigned from_file = 0, not_held = 1, not_loaded = 1;
  ASSERT_EQ(std::sscanf(counts.c_str(), "counts: from_file %u not_held %u not_loaded %u", &from_file, &not_held,
                        &not_loaded),
            3)
      << read.out;
  EXPECT_GT(from_file, 40u);
  // A stage missing from the pack and one that is there but would not load are counted apart, and
  // both must be zero: the dump run covers everything the read run asks for.
  EXPECT_EQ(not_held, 0u) << read.err;
  EXPECT_EQ(not_loaded, 0u) << read.err;
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace engine_gpu_renderer_test
