/*
 * Checks how a Vulkan pipeline cache is kept in a file, and how pipelines, compiled stages and
 * devices are used again within the process. A file's data reaches the card only if its header
 * fits that card; own_device() opens a device on a chosen file, save() writes the cache back, and
 * the tests watch the file, the pipeline handles and the counters. The counters and the switch for
 * holding devices belong to the whole process, so tests compare counts with values taken
 * beforehand and put the switch back.
 */
#include "engine/gpu/src/gpu_backend/pipeline_cache.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <thread>

#include "engine/core/src/files.hpp"
#include "engine/gpu/src/device.hpp"
#include "engine/gpu/src/gpu_backend/inner.hpp"
#include "engine/gpu/tests/quad.hpp"
#include "engine/gpu/tests/scratch.hpp"
#include "engine/gpu/tests/support.hpp"

namespace gpu_backend::pipeline_cache {
namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

// A test's own folder, removed when it goes: declared before the devices,
// which write their caches into it when they end.
struct Scratch {
  fs::path path;
  explicit Scratch(const std::string& name) : path(gpu::testing::fresh_folder(name)) {}
  ~Scratch() { fs::remove_all(path); }
};

// Sets just what the cache header is compared with and leaves the rest zero; `uuid` is one byte
// repeated over the whole UUID.
VkPhysicalDeviceProperties card_of(std::uint32_t vendor, std::uint32_t device, std::uint8_t uuid) {
  VkPhysicalDeviceProperties card{};
  card.vendorID = vendor;
  card.deviceID = device;
  std::memset(card.pipelineCacheUUID, uuid, VK_UUID_SIZE);
  return card;
}

// A cache's data as Vulkan lays it out: the first version's header, then `more` bytes.
Bytes data_of(std::uint32_t length, std::uint32_t version, const VkPhysicalDeviceProperties& card,
              std::size_t more = 0) {
  // The header is four 32-bit words and a 16-byte UUID, 32 bytes in all, with 0xAB as filler
  // behind it. `length` only goes into the first word and does not change the real size, so a case
  // can claim more or less than it supplies.
  Bytes out(16 + VK_UUID_SIZE + more, 0xAB);
  for (std::uint32_t at : {0u, 4u, 8u, 12u}) {
    // The words at 0, 4, 8 and 12 are header length, header version, vendor and device; memcpy
    // stores them in the machine's own byte order.
    const std::uint32_t v = at == 0 ? length : at == 4 ? version : at == 8 ? card.vendorID : card.deviceID;
    std::memcpy(out.data() + at, &v, 4);
  }
  std::memcpy(out.data() + 16, card.pipelineCacheUUID, VK_UUID_SIZE);
  return out;
}

void write(const fs::path& path, const Bytes& bytes) {
  // The stream is a temporary, so the file is flushed and closed when this statement ends, before
  // a test reads it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

TEST(CacheHeader, OnlyAWholeHeaderOfThisCardIsHandedOver) {
  const auto card = card_of(0x10005, 7, 0x5A);
  const auto one = VK_PIPELINE_CACHE_HEADER_VERSION_ONE;
  Bytes short_one = data_of(32, one, card);
  // Its length word still says 32, but only 31 bytes are there.
  short_one.pop_back();
  Bytes other_uuid = data_of(32, one, card);
  // Only the last byte of the UUID differs, so a comparison that stops early would take it for the
  // card's own.
  other_uuid[16 + VK_UUID_SIZE - 1] ^= 1;
  struct Case {
    const char* what;
    Bytes data;
    bool fits;
  };
  // The length word may exceed 32 as long as the data holds it: 32 + 8 = 40 bytes satisfy a length
  // of 40 but not one of 41. A length of 31 fails although all 32 bytes are there.
  const Case cases[] = {
      {"the card's header", data_of(32, one, card), true},
      {"with the card's data after it", data_of(32, one, card, 100), true},
      {"a longer header within the data", data_of(40, one, card, 8), true},
      {"nothing", {}, false},
      {"a byte short of a header", short_one, false},
      {"a header length below the first version's", data_of(31, one, card), false},
      {"a header length past the data", data_of(41, one, card, 8), false},
      {"another header version", data_of(32, 2, card), false},
      {"another vendor", data_of(32, one, card_of(0x10de, 7, 0x5A)), false},
      {"another device", data_of(32, one, card_of(0x10005, 8, 0x5A)), false},
      {"another cache UUID", other_uuid, false},
  };
  for (const Case& c : cases) EXPECT_EQ(fits(c.data, card), c.fits) << c.what;
}

TEST(CacheFile, WhatIsMissingForeignDamagedOrTooLargeReadsAsNothing) {
  const Scratch scratch("cache-file");
  const fs::path& folder = scratch.path;
  const auto card = card_of(0x10005, 7, 0x5A);
  const Bytes good = data_of(32, VK_PIPELINE_CACHE_HEADER_VERSION_ONE, card, 64);
  write(folder / "good", good);
  write(folder / "foreign", data_of(32, VK_PIPELINE_CACHE_HEADER_VERSION_ONE, card_of(1, 2, 3), 64));
  // Twenty bytes end inside the UUID, which starts at byte 16.
  write(folder / "cut", Bytes(good.begin(), good.begin() + 20));
  fs::create_directories(folder / "a folder");
  {
    std::ofstream(folder / "huge").put('x');
    // One byte over the limit MOST. The stream above is already closed here, so its one byte
    // cannot be written after the resize.
    fs::resize_file(folder / "huge", MOST + 1);  // sparse: nothing of it is read
  }
  EXPECT_EQ(read(folder / "good", card), good);
  for (const char* name : {"missing", "foreign", "cut", "a folder", "huge"})
    EXPECT_TRUE(read(folder / name, card).empty()) << name;
}

// A device of its own, opened on the card with its cache read from `file`
// (none: it keeps nothing), whatever the tests' environment names.
gpu::device::Gpu own_device(const std::optional<fs::path>& file) {
  // With holding on, the opening could give a device that others already share, and changing its
  // cache would reach them too. The former setting is put back straight after the opening.
  const bool was = holds_devices();
  hold_devices(false);
  auto opened = gpu::device::Gpu::headless();
  hold_devices(was);
  if (!std::holds_alternative<gpu::device::Gpu>(opened)) {
    ADD_FAILURE() << "no card: " << std::get<gpu::device::GpuFailure>(opened).text;
    // ADD_FAILURE does not leave the function, and there is no device to return, so the process
    // ends here.
    std::abort();
  }
  gpu::device::Gpu gpu = std::get<gpu::device::Gpu>(std::move(opened));
  DeviceShared& shared = *gpu.device.shared;
  // The opening has set up a cache of its own accord; it is closed before open() sets up the one
  // for `file`. The card's properties are fetched in between because open() needs them to judge
  // the file's header.
  close(shared);
  VkPhysicalDeviceProperties card;
  vkGetPhysicalDeviceProperties(shared.physical, &card);
  open(shared, card, file);
  return gpu;
}

// A file that is replaced by renaming another over it gets a new inode, so an equal number shows
// that nothing was written. A file that is not there gives 0, and two missing files would look
// alike; the caller therefore asserts first that the file has content.
ino_t inode_of(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(CacheOnTheCard, TheFileTakesTheCardsCacheAndIsWrittenOnlyWhenTheCardAddsToIt) {
  const Scratch scratch("cache-card");
  const fs::path& folder = scratch.path;
  const fs::path file = folder / "cache" / "pipelines.bin";
  {
    // A foreign file is not handed to the card, and the card's own replaces it.
    fs::create_directories(file.parent_path());
    write(file, data_of(32, VK_PIPELINE_CACHE_HEADER_VERSION_ONE, card_of(1, 2, 3), 8));
    gpu::device::Gpu gpu = own_device(file);
    // Zero says that nothing was handed to the card, so the save below has something to write.
    EXPECT_EQ(gpu.device.shared->cache_size, 0u);
    ASSERT_TRUE(save(*gpu.device.shared));
  }
  VkPhysicalDeviceProperties card;
  {
    // The first device has ended with its block, so this one meets the file as a later run of the
    // program would.
    gpu::device::Gpu gpu = own_device(file);
    vkGetPhysicalDeviceProperties(gpu.device.shared->physical, &card);
    const Bytes written = read(file, card);
    ASSERT_FALSE(written.empty()) << "the card's own cache, header first";
    EXPECT_EQ(gpu.device.shared->cache_size, written.size()) << "handed over whole";
    // Nothing added since: the file stays as it is.
    const ino_t before = inode_of(file);
    ASSERT_TRUE(save(*gpu.device.shared));
    EXPECT_EQ(inode_of(file), before);
  }
  {
    // No file named: nothing kept, nothing written.
    gpu::device::Gpu gpu = own_device(std::nullopt);
    EXPECT_FALSE(gpu.device.shared->keeping);
    EXPECT_EQ(gpu.device.shared->pipeline_cache, VK_NULL_HANDLE);
    // With nothing to keep, save() reports success, not failure.
    EXPECT_TRUE(save(*gpu.device.shared));
  }
  // Only the file is left in its folder: no temporary stays.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

// Processes write the one file at once: a reader meets no file yet, or a
// whole one of the card.
TEST(CacheOnTheCard, WritersAtOnceLeaveTheFileWholeAtEveryMoment) {
  const Scratch scratch("cache-writers");
  const fs::path& folder = scratch.path;
  const fs::path file = folder / "pipelines.bin";
  std::vector<gpu::device::Gpu> devices;
  // Four devices in one process stand in for four processes that share a path.
  for (int i = 0; i < 4; ++i) devices.push_back(own_device(file));
  VkPhysicalDeviceProperties card;
  vkGetPhysicalDeviceProperties(devices[0].device.shared->physical, &card);
  std::atomic<bool> done{false};
  std::atomic<int> broken{0}, whole{0};
  std::thread reader([&] {
    while (!done.load()) {
      // A read that gives nothing, as before the first save, counts as neither. One that gives
      // bytes must have a header that fits the card, whichever writer's file it caught.
      if (auto bytes = engine::files::read_whole(file, MOST)) (fits(*bytes, card) ? whole : broken).fetch_add(1);
    }
  });
  std::vector<std::thread> writers;
  for (auto& d : devices) {
    writers.emplace_back([&d] {
      for (int round = 0; round < 20; ++round) {
        // Without this, a save after the first would find nothing new and leave the file alone,
        // and the writers would hardly ever meet.
        d.device.shared->cache_size = 0;  // as if the card had added to it
        EXPECT_TRUE(save(*d.device.shared));
      }
    });
  }
  // The writers are joined before `done` is set, so the reader watches for as long as anything is
  // written. Each thread has to be joined before it is destroyed, or the program is terminated.
  for (auto& w : writers) w.join();
  done = true;
  reader.join();
  EXPECT_EQ(broken.load(), 0);
  EXPECT_FALSE(read(file, card).empty());
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "no temporary left";
}

// The quad's text made unique to a test, so that no other test of the
// process compiled it before.
std::string text_of(const char* test) { return std::string(gpu::testing::QUAD) + "// " + test + "\n"; }

// The quad's layouts and a module of `text`, all its own.
gpu::testing::Quad quad_of(const gpu::device::Gpu& gpu, const std::string& text) {
  // make_quad() makes new layouts, buffers and a group at each call; only its module is replaced
  // by one of `text`.
  gpu::testing::Quad q = gpu::testing::make_quad(gpu.device, gpu.queue);
  q.module = gpu.device.create_shader_module({"quad", text});
  return q;
}

TEST(Kept, AnIdenticalAskTakesThePipelineMadeThoughItsModuleAndLayoutAreOthers) {
  const Scratch scratch("kept");
  const fs::path& folder = scratch.path;
  gpu::device::Gpu gpu = own_device(folder / "pipelines.bin");
  const std::string text = text_of("kept");
  const std::uint64_t messages = validation_messages();
  // The counters run on through the whole process, so the checks below use only the differences
  // from these values.
  const std::uint64_t compiled = COUNTS.compiled.load(), stages = COUNTS.stages.load();
  const std::uint64_t made_before = COUNTS.made.load(), taken = COUNTS.taken.load();
  // Declared outside the block so that it outlives the quads and the first pipeline made inside.
  RenderPipeline second;
  {
    gpu::testing::Quad first = quad_of(gpu, text);
    RenderPipeline made = gpu::testing::quad_pipeline(gpu.device, first, 0.0);
    gpu::testing::Quad other = quad_of(gpu, text);
    second = gpu::testing::quad_pipeline(gpu.device, other, 0.0);
    // Equal Vulkan handles mean one pipeline behind both asks. The modules and layouts are
    // separate objects, so the match is made by what they contain and not by which objects they
    // are.
    EXPECT_EQ(second.inner->pipeline, made.inner->pipeline) << "the one made, for layouts defined alike";
    EXPECT_EQ(COUNTS.made.load() - made_before, 1u) << "made once";
    EXPECT_EQ(COUNTS.taken.load() - taken, 1u);
    // The two entries are vs_quad and fs_quad: the first module compiles both, and the second
    // takes both as they are.
    EXPECT_EQ(COUNTS.compiled.load() - compiled, 2u) << "each entry compiled once";
    EXPECT_EQ(COUNTS.stages.load() - stages, 2u) << "and taken by the second module";
    // Another constant, another state: other pipelines.
    EXPECT_NE(gpu::testing::quad_pipeline(gpu.device, other, 1.0).inner->pipeline, made.inner->pipeline);
    // The pipeline is described by hand here, with the constant 0.0 as in `made`, so that its
    // state is what sets it apart. The stride of 8 is the two 32-bit floats of the one vertex
    // attribute.
    RenderPipelineDescriptor d;
    d.label = "quad";
    d.layout = other.pipeline_layout;
    d.vertex = {other.module, "vs_quad", {}, {{8, VertexStepMode::vertex, {{VertexFormat::float32x2, 0, 0}}}}};
    d.fragment = FragmentState{
        other.module, "fs_quad", {{"NAMES", 0.0}}, {{TextureFormat::rgba8unorm, std::nullopt, ColorWrite::ALL}}};
    EXPECT_NE(gpu.device.create_render_pipeline(d).inner->pipeline, made.inner->pipeline) << "no culling";
  }
  // The first module, its layouts and its pipeline are gone; the kept one
  // draws with the groups of the layout it was asked with.
  gpu::testing::Quad q = quad_of(gpu, text);
  RenderPipeline again = gpu::testing::quad_pipeline(gpu.device, q, 0.0);
  // `again` comes from a third quad, whose group belongs to a third layout. Vulkan accepts that
  // group with the kept pipeline because the layouts are defined identically.
  EXPECT_EQ(again.inner->pipeline, second.inner->pipeline);
  auto target = gpu::device::Offscreen::make(gpu.device, 4, 4, TextureFormat::rgba8unorm);
  CommandEncoder e = gpu.device.create_command_encoder("kept");
  {
    // Cleared to opaque black, which is what the last texel must still show after the draw, as the
    // quad does not reach it.
    RenderPass pass =
        e.begin_render_pass({"kept", {{target.view, LoadOp::clear, StoreOp::store, {0, 0, 0, 1}}}, std::nullopt, std::nullopt});
    pass.set_pipeline(again);
    pass.set_bind_group(0, q.group);
    pass.set_vertex_buffer(0, q.corners);
    pass.draw(6);
    pass.end();
  }
  gpu.queue.submit({e.finish()});
  const auto back = gpu::device::read_texture(gpu, target.texture, target.format, 4, 4);
  ASSERT_TRUE(back.came_back);
  EXPECT_EQ(std::vector<std::uint8_t>(back.bytes.begin(), back.bytes.begin() + 4),
            (std::vector<std::uint8_t>{255, 0, 255, 255}))
      << "the top-left quarter drawn";
  EXPECT_EQ(std::vector<std::uint8_t>(back.bytes.end() - 4, back.bytes.end()), (std::vector<std::uint8_t>{0, 0, 0, 255}));
  // Waits for the submitted work, so that messages it causes are in the count compared next.
  gpu.device.poll(Maintain::wait);
  EXPECT_EQ(validation_messages(), messages) << "the validation layer spoke";

  // A device that keeps nothing makes each ask anew.
  gpu::device::Gpu plain = own_device(std::nullopt);
  // Both quads use the same text and live at the same time, so different handles here can only
  // mean that two pipelines were made.
  gpu::testing::Quad a = quad_of(plain, text), b = quad_of(plain, text);
  EXPECT_NE(gpu::testing::quad_pipeline(plain.device, a, 0.0).inner->pipeline,
            gpu::testing::quad_pipeline(plain.device, b, 0.0).inner->pipeline);
}

TEST(Kept, ATextThatDoesNotCompileIsTriedForEachModuleAndNamesIt) {
  const Scratch scratch("kept-failed");
  const fs::path& folder = scratch.path;
  gpu::device::Gpu gpu = own_device(folder / "pipelines.bin");
  gpu::testing::Quad q = gpu::testing::make_quad(gpu.device, gpu.queue);
  // The broken line stands in the vertex part of the text only.
  const std::string text = text_of("failed") + "#ifdef VERTEX\nnot glsl\n#endif\n";
  const std::uint64_t compiled = COUNTS.compiled.load();
  for (const char* label : {"first", "second"}) {
    q.module = gpu.device.create_shader_module({label, text});
    // The module is made before the scope opens, so the error caught comes from making the
    // pipeline, and that is where the text is compiled.
    gpu.device.push_error_scope();
    (void)gpu::testing::quad_pipeline(gpu.device, q, 0.0);
    const auto error = gpu.device.pop_error_scope();
    ASSERT_TRUE(error.has_value()) << label;
    EXPECT_NE(error->find(std::string("\"") + label + "\""), std::string::npos) << *error;
  }
  // One attempt for each module. If the failure were kept like a success, the count would rise by
  // 1 and the second error would name "first".
  EXPECT_EQ(COUNTS.compiled.load() - compiled, 2u);
}

TEST(Held, AWindowlessDeviceAskedForAgainIsTheOneOpenedBefore) {
  // Turns holding on for this test and puts the former setting back however the test is left.
  // `was` is initialised before the constructor's body runs, so it holds the value from before the
  // change.
  struct Held {
    bool was = holds_devices();
    Held() { hold_devices(true); }
    ~Held() { hold_devices(was); }
  } held;
  enum Asked { plain, fewer_groups, no_depth_clip };
  auto device_of = [](Asked asked) {
    auto instance = Instance::make();
    EXPECT_TRUE(instance) << instance.error();
    auto adapter = instance->request_adapter({});
    EXPECT_TRUE(adapter) << adapter.error();
    DeviceDescriptor d = gpu::device::device_request(*adapter);
    if (asked == fewer_groups) d.required_limits.max_bind_groups = 2;
    // Flipped, not set, so that the ask differs from the plain one whatever device_request()
    // chose.
    if (asked == no_depth_clip) d.required_features.depth_clip_control = !d.required_features.depth_clip_control;
    auto opened = adapter->request_device(d);
    EXPECT_TRUE(opened) << opened.error();
    // What the device shares is returned for comparison: equal values mean that both asks got the
    // same device.
    return opened->first.shared;
  };
  const auto first = device_of(plain);
  EXPECT_EQ(device_of(plain), first) << "from another instance too";
  const auto fewer = device_of(fewer_groups);
  EXPECT_NE(fewer, first) << "asked with other limits";
  // A device with other limits is held under its own description, beside the plain one, and found
  // again by it.
  EXPECT_EQ(device_of(fewer_groups), fewer);
  EXPECT_NE(device_of(no_depth_clip), first) << "asked with other features";
  hold_devices(false);
  EXPECT_NE(device_of(plain), first) << "not held";
}

}  // namespace
}  // namespace gpu_backend::pipeline_cache
