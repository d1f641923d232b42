/*
 * Keeps the ground atlas, a layered texture of charts, and the places buffer that goes with it.
 * Texels reach the atlas in two ways: trace runs compute jobs that write them on the card, and
 * flush_texels copies up those waiting in the uploads list. place_chart finds room for a chart,
 * and when that grows the atlas or takes space back, it flushes the waiting texels first and then
 * lets the former owners go. Shapes and texel sizes are cached per mesh and position. Baker puts a
 * device, the resources and a Ground together without a window.
 */
#include "engine/gpu/src/ground.hpp"

#include <algorithm>
#include <cstring>

#include "engine/gpu/src/ground/rooms.hpp"
#include "engine/gpu/src/renderer/shader_texts.hpp"

namespace gpu::ground {

using namespace gpu_backend;

// Each word is mixed in by xor and then multiplied, so the order of the words counts and swapping
// x and y normally changes the hash. Negative coordinates turn into large unsigned words, -1 into
// 4294967295, and the product wraps at 64 bits; both are well defined.
std::size_t KeyHash::operator()(const Key& k) const {
  std::uint64_t h = 1469598103934665603ull;
  for (const std::uint32_t w : {k.mesh, static_cast<std::uint32_t>(k.x), static_cast<std::uint32_t>(k.y),
                                static_cast<std::uint32_t>(k.z)})
    h = (h ^ w) * 1099511628211ull;
  return static_cast<std::size_t>(h);
}

// Packs a face into records of four floats that the shader reads by position, so a change of order
// here needs the same change there. Records 0 to 3 are the corners, 4 the facing and the quad
// flag, 5 the rectangle, 6 the layer and the fading flag, and 7 to 10 the facings at the corners.
Chart chart_of(const Face& face, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
               std::uint32_t layer, bool fading, bool spread) {
  Chart c{};
  // Writes one record: three coordinates and a fourth float used for a flag or left 0. Record 4
  // starts at float 16.
  auto put = [&](int record, const Point& p, float w4) {
    for (int k = 0; k < 3; ++k) c[record * 4 + k] = p[k];
    c[record * 4 + 3] = w4;
  };
  put(0, face.a, 0), put(1, face.b, 0), put(2, face.c, 0), put(3, face.d, 0);
  put(4, face.facing, face.quad ? 1.0f : 0.0f);
  c[20] = static_cast<float>(x), c[21] = static_cast<float>(y), c[22] = static_cast<float>(w), c[23] = static_cast<float>(h);
  c[24] = static_cast<float>(layer), c[25] = fading ? 1.0f : 0.0f;
  // The spread flag travels in the fourth float of the first corner facing, which is c[31].
  for (int k = 0; k < 4; ++k) put(7 + k, face.corner_facings[k], k == 0 && spread ? 1.0f : 0.0f);
  return c;
}

// Makes one job per texel of the chart with two extra columns and rows: a chart of 4 by 2 gives 6
// times 4, so 24 jobs. The coordinates start at 0 in that larger rectangle.
void add_jobs(Baked& baked, std::uint32_t chart, std::uint32_t w, std::uint32_t h) {
  for (std::uint32_t y = 0; y < h + 2; ++y)
    for (std::uint32_t x = 0; x < w + 2; ++x) baked.jobs.push_back({chart, x | y << 16});
}

// Cuts the jobs into pairs of first and count. With B for BATCH_JOBS, 2B + 5 jobs give (0, B), (B,
// B) and (2B, 5). No jobs give no batches.
std::vector<std::pair<std::uint32_t, std::uint32_t>> batches(std::uint64_t jobs) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  for (std::uint64_t first = 0; first < jobs; first += BATCH_JOBS)
    out.emplace_back(static_cast<std::uint32_t>(first),
                     static_cast<std::uint32_t>(std::min<std::uint64_t>(BATCH_JOBS, jobs - first)));
  return out;
}

namespace {

BindGroupLayoutEntry storage(std::uint32_t binding) {
  return {binding, ShaderStage::COMPUTE, BufferBindingLayout{BufferBindingType::read_only_storage}};
}

// The entry name serves three times: as the shader's entry point and as the label of both the
// layout and the pipeline.
ComputePipeline pipeline(const Device& device, const ShaderModule& module, const BindGroupLayout& layout,
                         const std::string& entry) {
  PipelineLayout pl = device.create_pipeline_layout({entry, {layout}});
  return device.create_compute_pipeline({entry, pl, module, entry, {}});
}

// An empty list still yields a buffer, of 16 zero bytes, since a buffer of size 0 can be neither
// made nor bound.
Buffer filled(const Device& device, const std::string& label, const void* data, std::size_t size) {
  static const std::uint8_t zeros[16] = {};
  if (size == 0) data = zeros, size = 16;
  return device.create_buffer_init(label, BufferUsage::STORAGE,
                                   std::span<const std::byte>(static_cast<const std::byte*>(data), size));
}

}  // namespace

// The usages follow from the work: growing copies out of one atlas and into another, flush_texels
// copies in, the bake writes it as a storage texture, and texture binding lets shaders read it.
Atlas Ground::make_atlas(const Device& device, std::uint32_t layers) {
  Atlas a;
  a.texture = device.create_texture({"ground atlas", {ATLAS_SIDE, ATLAS_SIDE, layers}, 1, 1, TextureDimension::d2,
                                     TextureFormat::rgba8unorm,
                                     TextureUsage::COPY_SRC | TextureUsage::COPY_DST |
                                         TextureUsage::TEXTURE_BINDING | TextureUsage::STORAGE_BINDING});
  TextureViewDescriptor view;
  // Asked for outright, because the bake layout declares an array view and the shader picks the
  // layer itself.
  view.dimension = TextureViewDimension::d2_array;
  a.view = a.texture.create_view(view);
  return a;
}

Ground Ground::make(const Device& device) {
  Ground g;
  g.atlas = make_atlas(device, ATLAS_LAYERS);
  g.places = device.create_buffer({"ground places", PLACES_BYTES, BufferUsage::STORAGE | BufferUsage::COPY_DST});
  g.places_capacity = PLACES_BYTES;
  g.module = device.create_shader_module({"trace", std::string(gpu::renderer::shader_text("trace"))});
  // 32 bytes are the four floats and four unsigned integers that trace writes for each batch.
  g.numbers = device.create_buffer({"trace numbers", 32, BufferUsage::UNIFORM | BufferUsage::COPY_DST});
  // The chart bookkeeping has to start with the same number of layers as the texture made above,
  // or charts would be placed on layers that do not exist.
  g.charts = Charts::of(ATLAS_LAYERS, ATLAS_LAYERS_MOST);
  g.bake_layout = device.create_bind_group_layout(
      {"bake",
       {storage(0), storage(1), {2, ShaderStage::COMPUTE, BufferBindingLayout{BufferBindingType::uniform}},
        storage(3), storage(4),
        {5, ShaderStage::COMPUTE,
         StorageTextureBindingLayout{StorageTextureAccess::write_only, TextureFormat::rgba8unorm,
                                     TextureViewDimension::d2_array}}}});
  // Bindings 0 to 2 match the bake layout because both entry points live in the same shader
  // module; the reference run then uses 6 to 8 in place of 3 to 5.
  g.reference_layout = device.create_bind_group_layout(
      {"reference",
       {storage(0), storage(1), {2, ShaderStage::COMPUTE, BufferBindingLayout{BufferBindingType::uniform}},
        {6, ShaderStage::COMPUTE, TextureBindingLayout{TextureSampleType::unfilterable_float}},
        {7, ShaderStage::COMPUTE, TextureBindingLayout{TextureSampleType::unfilterable_float}},
        {8, ShaderStage::COMPUTE,
         StorageTextureBindingLayout{StorageTextureAccess::write_only, TextureFormat::rgba16float,
                                     TextureViewDimension::d2}}}});
  g.bake = pipeline(device, g.module, g.bake_layout, "cs_bake");
  g.reference = pipeline(device, g.module, g.reference_layout, "cs_reference");
  return g;
}

// Forgets what lies where but keeps the texture and the places buffer themselves. Waiting uploads
// are dropped too: their rectangles belong to charts that no longer exist and could land on new
// ones.
void Ground::fresh() {
  bakes.clear();
  charts.empty();
  places_mirror.clear();
  blocks = {};
  uploads.clear();
}

// Rounds a row of four-byte texels up to a multiple of 256, the row alignment used for copies
// between buffer and texture. A width of 100 is 400 bytes and gives 512; 64 gives exactly 256. The
// sum is done in 64 bits so that a large width does not wrap first.
std::uint32_t row_pitch(std::uint32_t w) {
  const std::uint64_t bytes = std::uint64_t{w} * 4;
  return static_cast<std::uint32_t>((bytes + 255) / 256 * 256);
}

// Returns where the chart went, with the layer as the third number, or nothing when there is no
// room. It may replace the atlas texture on the way, so a view or bind group made earlier can
// point at the old one.
std::optional<std::array<std::uint32_t, 3>> Ground::place_chart(const Device& device, const Queue& queue,
                                                                std::uint32_t w, std::uint32_t h, const Owner& owner) {
  auto placed = charts.place(w, h, owner, frame);
  if (!placed) return std::nullopt;
  // Waiting texels are aimed at the atlas as it was. Written now, they are carried along by the
  // copy below when it grows, and they cannot land later on top of a chart that takes over freed
  // space.
  if (placed->grown_from || placed->took_back) flush_texels(device, queue);
  if (placed->grown_from) {
    // The new texture holds every old layer where it was.
    Atlas grown = make_atlas(device, charts.layers);
    // With no old layers there is nothing to bring over, and an empty copy is not recorded.
    if (*placed->grown_from > 0) {
      CommandEncoder encoder = device.create_command_encoder("ground grows");
      encoder.copy_texture_to_texture({atlas.texture, 0, {0, 0, 0}}, {grown.texture, 0, {0, 0, 0}},
                                      {ATLAS_SIDE, ATLAS_SIDE, *placed->grown_from});
      queue.submit({encoder.finish()});
    }
    atlas = std::move(grown);
  }
  for (const Owner& gone : placed->let_go) let_go(gone);
  // Letting the taken-back owners go forgets them in every layer, which could
  // take this chart's owner with them; it keeps its record on its layer.
  std::vector<Owner>& held = charts.owners[placed->at[2]];
  if (std::find(held.begin(), held.end(), owner) == held.end()) held.push_back(owner);
  return placed->at;
}

// Drops whatever is kept for an owner whose space was taken back. A room is the widest case: its
// block of places, its record, its charts and each of its faces charted again all go.
void Ground::let_go(const Owner& owner) {
  // A bake's charts live until the next fresh start.
  if (std::holds_alternative<Owner::Bake>(owner.is)) return;
  if (const auto* placement = std::get_if<Owner::Placement>(&owner.is)) return placement_let_go(placement->key);
  if (const auto* face = std::get_if<Owner::Face>(&owner.is)) {
    if (face->room) face_let_go(*face->room, face->face);
    return;
  }
  // Bake, placement and face have been dealt with above, so what is left must be a room; std::get
  // would throw otherwise.
  const std::string& name = std::get<Owner::Room>(owner.is).name;
  if (const auto found = rooms.find(name); found != rooms.end()) {
    // Only a room that has places gives a block back; any other state holds none.
    if (const auto* in = std::get_if<RoomAt::In>(&found->second.is)) blocks.give(in->first, in->count);
    rooms.erase(found);
  }
  atlas::forget(charts.owners, owner);
  // The face numbers are gathered first, so the loop does not walk recharted while face_let_go may
  // be changing it.
  std::vector<std::uint32_t> faces;
  // The map is ordered by name and then by face, so starting at face 0 the room's entries stand
  // side by side and the loop can stop at the first other name.
  for (auto it = recharted.lower_bound({name, 0}); it != recharted.end() && it->first.first == name; ++it)
    faces.push_back(it->first.second);
  for (const std::uint32_t face : faces) face_let_go(name, face);
}

// Sends all waiting texels in one staging buffer and one submission. Uploads of 100 by 10 and 64
// by 4 texels take 512 times 10 and 256 times 4 bytes, so they start at 0 and 5120 and the total
// is 6144.
void Ground::flush_texels(const Device& device, const Queue& queue) {
  if (uploads.empty()) return;
  const std::vector<Upload> taken = std::move(uploads);
  // A vector that was moved from is valid but of unspecified content, so it is cleared outright.
  uploads.clear();
  std::vector<std::uint64_t> offsets;
  std::uint64_t total = 0;
  for (const Upload& u : taken) {
    offsets.push_back(total);
    total += std::uint64_t{row_pitch(u.w)} * u.h;
  }
  if (total == 0) return;
  const Buffer staging = device.create_buffer({"ground texels", total, BufferUsage::COPY_SRC, true});
  const auto range = staging.get_mapped_range();
  for (std::size_t k = 0; k < taken.size(); ++k) {
    const Upload& u = taken[k];
    const std::uint64_t row = std::uint64_t{u.w} * 4;
    // Only whole rows that texels really holds are copied, so a short vector is not read past its
    // end. The test for 0 keeps a chart without width from dividing by zero.
    const std::uint64_t rows = row == 0 ? 0 : std::min<std::uint64_t>(u.h, u.texels.size() / row);
    for (std::uint64_t r = 0; r < rows; ++r)
      std::memcpy(range.data() + offsets[k] + r * row_pitch(u.w), u.texels.data() + r * row, row);
  }
  // The card may not use a buffer that is still mapped, so this comes before the submission.
  staging.unmap();
  CommandEncoder encoder = device.create_command_encoder("ground texels");
  for (std::size_t k = 0; k < taken.size(); ++k) {
    const Upload& u = taken[k];
    if (u.w == 0 || u.h == 0) continue;
    encoder.copy_buffer_to_texture({staging, {offsets[k], row_pitch(u.w), u.h}}, {atlas.texture, 0, {u.x, u.y, u.layer}},
                                   {u.w, u.h, 1});
  }
  queue.submit({encoder.finish()});
}

// Writes records of 16 bytes starting at record number first. The mirror in memory holds the whole
// content, so the buffer can be made anew without reading it back. Three records from number 10
// end at byte 208; any gap before them is filled with zeros.
void Ground::put_places(const Device& device, const Queue& queue, std::uint32_t first, const std::vector<std::array<float, 4>>& records) {
  const std::uint64_t end = (std::uint64_t{first} + records.size()) * 16;
  if (places_mirror.size() < end) places_mirror.resize(end, 0);
  if (!records.empty()) std::memcpy(places_mirror.data() + std::uint64_t{first} * 16, records.data(), records.size() * 16);
  // The new size is the next power of two, so 5000 bytes give 8192 and later growth is rare. The
  // new buffer knows none of the old records, hence the whole mirror is written, which already
  // includes the new ones. Bind groups made with the old buffer must be made again.
  if (places_capacity < places_mirror.size()) {
    std::uint64_t size = 1;
    while (size < places_mirror.size()) size *= 2;
    places = device.create_buffer({"ground places", size, BufferUsage::STORAGE | BufferUsage::COPY_DST});
    places_capacity = size;
    queue.write_buffer(places, 0, std::as_bytes(std::span(places_mirror)));
    return;
  }
  if (!records.empty())
    queue.write_buffer(places, std::uint64_t{first} * 16,
                       std::as_bytes(std::span(places_mirror)).subspan(std::uint64_t{first} * 16, records.size() * 16));
}

// Gives one surface per material draw, or nothing while the answer could still change: the mesh is
// not ready or one of its pictures is still loading. An index outside the store also gives
// nothing.
std::optional<std::vector<Surface>> surfaces(resources::MeshId mesh, const resources::Resources& store) {
  if (mesh >= store.meshes.size()) return std::nullopt;
  const resources::GpuMesh* m = store.meshes[mesh].ready();
  if (!m) return std::nullopt;
  std::vector<Surface> out;
  for (const resources::MaterialDraw& draw : m->materials) {
    Surface s;
    s.flat = draw.flat;
    s.layer = draw.layer;
    s.blended_see_through = draw.blend != 0 && draw.see_through;
    if (draw.picture) {
      if (*draw.picture >= store.pictures.size()) return std::nullopt;
      const auto& slot = store.pictures[*draw.picture];
      // Waiting stops the whole answer, but a picture that has failed does not: its surface goes
      // out without marks or size, since no later call would know more.
      if (slot.state == resources::Slot<resources::GpuPicture>::State::Waiting) return std::nullopt;
      if (const resources::GpuPicture* p = slot.ready()) {
        if (p->marks && !p->marks->empty()) s.marks = p->marks;
        s.width = p->width, s.height = p->height, s.layers = p->layers;
      }
    }
    out.push_back(std::move(s));
  }
  return out;
}

// A null answer has two meanings. Stored in the cache it is final, for a mesh that is missing or
// has no record; not stored, it means not yet, and the next call looks again.
std::shared_ptr<const Shapes> Ground::shapes_of(resources::MeshId mesh, const resources::Resources& store) {
  if (const auto it = shapes.find(mesh); it != shapes.end()) return it->second;
  if (mesh >= store.meshes.size()) return nullptr;
  const auto& slot = store.meshes[mesh];
  if (slot.state == resources::Slot<resources::GpuMesh>::State::Missing) return shapes[mesh] = nullptr;
  if (slot.state != resources::Slot<resources::GpuMesh>::State::Ready) return nullptr;
  const auto found = surfaces(mesh, store);
  if (!found) return nullptr;
  const auto record = store.mesh_record(mesh);
  if (!record) return shapes[mesh] = nullptr;
  return shapes[mesh] = std::make_shared<const Shapes>(Shapes::of(*record, *found));
}

// Hands out the texel sizes of a mesh at a spot, worked out once per key. The key takes elements 9
// to 11 of the transform in thousandths, so 1.5 becomes 1500. Widening to double first keeps the
// multiplication from adding float rounding.
std::pair<Key, std::shared_ptr<const std::vector<float>>> Ground::room_texels(std::uint32_t mesh,
                                                                              const Transform& transform,
                                                                              const std::vector<Face>& faces) {
  const Key key{mesh, rooms::whole(double{transform[9]} * 1000), rooms::whole(double{transform[10]} * 1000),
                rooms::whole(double{transform[11]} * 1000)};
  auto& cached = texel_sizes[key];
  if (!cached) cached = std::make_shared<const std::vector<float>>(rooms::texel_sizes(transform, faces));
  return {key, cached};
}

// Bakes the charts stored under key, which must already be in bakes, because at() throws
// otherwise. The batches run one after another, each waited for, so a single submission stays
// short. On an error the batches finished before it remain in the atlas.
engine::Status Ground::trace(const Device& device, const Queue& queue, const gpu::device::Watch& card, const Key& key,
                             const Tree& tree, std::uint32_t way_out) const {
  const Baked& baked = bakes.at(key);
  const Tree::Bytes bytes = tree.bytes();
  const Buffer nodes = filled(device, "tree nodes", bytes.nodes.data(), bytes.nodes.size());
  const Buffer triangles = filled(device, "tree triangles", bytes.triangles.data(), bytes.triangles.size());
  const Buffer charts = filled(device, "charts", baked.charts.data(), baked.charts.size() * sizeof(Chart));
  const Buffer jobs = filled(device, "jobs", baked.jobs.data(), baked.jobs.size() * sizeof(Job));
  TextureViewDescriptor view_descriptor;
  view_descriptor.dimension = TextureViewDimension::d2_array;
  const TextureView view = atlas.texture.create_view(view_descriptor);
  const BindGroup group = device.create_bind_group(
      {"bake",
       bake_layout,
       {{0, BufferBinding{nodes}}, {1, BufferBinding{triangles}}, {2, BufferBinding{numbers}},
        {3, BufferBinding{charts}}, {4, BufferBinding{jobs}}, {5, view}}});
  for (const auto& [first, count] : batches(baked.jobs.size())) {
    // Laid out to match the shader's uniform block, two records of 16 bytes. The first job and the
    // count travel as floats, which hold whole numbers exactly up to 16777216.
    struct {
      float reach[4];
      std::uint32_t size[4];
    } words{{CONTACT_REACH, SKY_REACH, static_cast<float>(first), static_cast<float>(count)},
            {0, 0, RAYS, way_out}};
    queue.write_buffer(numbers, 0, std::as_bytes(std::span(&words, 1)));
    CommandEncoder encoder = device.create_command_encoder("bake");
    {
      ComputePassDescriptor described;
      described.label = "bake";
      ComputePass pass = encoder.begin_compute_pass(described);
      pass.set_pipeline(bake);
      pass.set_bind_group(0, group);
      // Rounds up to groups of 64: 64 jobs take one group, 65 take two. The last group may have
      // invocations to spare, and the count in numbers tells the shader where the jobs end.
      pass.dispatch_workgroups((count + 63) / 64);
      pass.end();
    }
    queue.submit({encoder.finish()});
    if (auto finished = gpu::device::finished_within(card, gpu::device::HANG_LIMIT); !finished) return finished;
  }
  return {};
}

// Copies the top left corner of one atlas layer back to memory, waiting for the card. The result
// is packed without the row padding the copy needed: at width 100, 400 of each 512 bytes are kept.
engine::Result<std::vector<std::uint8_t>> Ground::read_back(const Device& device, const Queue& queue,
                                                            const gpu::device::Watch& card, const Texture& atlas,
                                                            std::uint32_t layer, std::uint32_t width,
                                                            std::uint32_t height) {
  const std::uint32_t pitch = row_pitch(width);
  const Buffer buffer =
      device.create_buffer({"ground read", std::uint64_t{pitch} * height, BufferUsage::MAP_READ | BufferUsage::COPY_DST});
  CommandEncoder encoder = device.create_command_encoder("ground read");
  encoder.copy_texture_to_buffer({atlas, 0, {0, 0, layer}}, {buffer, {0, pitch, height}}, {width, height, 1});
  queue.submit({encoder.finish()});
  bool mapped = false;
  buffer.map_async(MapMode::read, 0, 0, [&](MapStatus s) { mapped = s == MapStatus::success; });
  if (auto finished = gpu::device::finished_within(card, gpu::device::HANG_LIMIT); !finished)
    return std::move(finished).take_error();
  // The mapping's callback runs from a poll, so the device is polled once the work is finished;
  // only then does mapped tell the outcome.
  device.poll(Maintain::poll);
  if (!mapped) return engine::fail("the card did not hand the grounding's picture back");
  const auto range = buffer.get_mapped_range();
  std::vector<std::uint8_t> out(std::uint64_t{width} * height * 4);
  for (std::uint32_t row = 0; row < height; ++row)
    std::memcpy(out.data() + std::uint64_t{row} * width * 4, range.data() + std::uint64_t{row} * pitch, width * 4);
  buffer.unmap();
  return out;
}

// Takes the way of opening the card as a function, so the same set-up serves different openings. A
// failure to find an adapter is reported apart from a card that was found but would not open.
engine::Result<Baker> Baker::make_through(const std::filesystem::path& data,
                                          const std::function<gpu::device::Opened()>& open) {
  auto opened = open();
  if (auto* failure = std::get_if<gpu::device::GpuFailure>(&opened)) {
    if (failure->step == gpu::device::Step::adapter)
      return engine::fail("no graphics card available ({})", failure->text);
    return engine::fail("the graphics card would not open ({})", failure->text);
  }
  auto gpu = std::get<gpu::device::Gpu>(std::move(opened));
  auto store = resources::Resources::make(gpu.device, gpu.queue, data);
  Ground ground = Ground::make(gpu.device);
  // Made, like the store and the ground, while gpu is still whole; the return below moves it into
  // the Baker.
  gpu::device::Watch card = gpu::device::Watch::of(gpu.device);
  return Baker{std::move(gpu), std::move(store), std::move(ground), {}, std::move(card)};
}

engine::Result<Baker> Baker::make(const std::filesystem::path& data) {
  return make_through(data, [] { return gpu::device::Gpu::headless(gpu::device::HANG_LIMIT); });
}

}  // namespace gpu::ground
