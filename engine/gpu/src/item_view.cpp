/*
 * Draws a set of things, with their own camera and lights, into an offscreen colour target.
 * set_up() works out the lens and camera rows, makes the targets when the size changes, has
 * prepare() turn the things into draws and byte records, and uploads those; draw() then replays
 * the draws in one render pass. The two share the draw list, the bind group and the targets, so
 * set_up() must come first in a frame. Draws hold meshes and pictures by id, and draw() looks them
 * up again, skipping what is not ready.
 */
#include "engine/gpu/src/item_view.hpp"

#include <cmath>
#include <cstring>

#include "engine/gpu/src/renderer/pipelines.hpp"
#include "engine/gpu/src/renderer/states.hpp"
#include "engine/gpu/src/resources/meshes.hpp"

namespace gpu::item_view {

using namespace gpu_backend;
using namespace gpu::renderer::states;
using gpu::resources::GpuMesh;
using gpu::resources::GpuPicture;
using gpu::resources::Slot;

std::optional<std::array<float, 4>> lens(float d, float width, float height, float screen_width,
                                         float screen_height) {
  // Written as a negated test so that a NaN, which fails each comparison, is refused as well.
  if (!(d > 0 && width > 0 && height > 0 && screen_width > 0 && screen_height > 0)) return std::nullopt;
  // A width of 0.5 is positive but floors to 0, which would divide by zero in the ratio below.
  if (!(std::floor(width) >= 1 && std::floor(height) >= 1)) return std::nullopt;
  // The console's whole-number ratio of the screen's sides.
  const std::uint64_t r = (static_cast<std::uint64_t>(std::floor(height)) << 14) / static_cast<std::uint64_t>(std::floor(width));
  // For d = 320 on 320 x 240, r is 12288 and r / 3 is 4096, so the factor is 1 and y is 640 / 240
  // = 2.667. In x, screen_width and screen_height cancel out, leaving 0.75 * y = 2.
  const float y = 2 * d * (static_cast<float>(r / 3) / 4096.0f) / height;
  const float x = (3 * screen_width) / (4 * screen_height) * (screen_height * y / screen_width);
  return std::array<float, 4>{x, y, 0.05f, 0};
}

// The result lies in 0 .. 4 and so is a valid index into the five pipelines; 5 and values past the
// table share code 2.
std::uint32_t blend_code(std::uint8_t blend) {
  constexpr std::uint32_t CODES[6] = {0, 1, 2, 3, 4, 2};
  return blend < 6 ? CODES[blend] : 2;
}

// A see-through part with blend 0 would otherwise get the pipeline without blending; 3 is the one
// that covers by alpha.
std::uint32_t see_through_code(std::uint8_t blend) { return blend == 0 ? 3 : blend_code(blend); }

std::array<float, 4> steady_numbers(const engine::picture::Picture& picture, float width, float height) {
  using engine::picture::Steady;
  // The console's jumps: corners on whole game pixels, textures flat.
  std::uint32_t jobs = 1 | 2;
  // The 1 in jobs stands for snapped corners and the 2 for flat textures. Each kind of steadying
  // clears its own bit, so steady corners alone leave 2.
  if (picture.steady == Steady::On)
    jobs = (picture.steady_corners ? 0u : 1u) | (picture.steady_textures ? 0u : 2u);
  return {std::floor(width) / 2, std::floor(height) / 2, static_cast<float>(jobs), 0};
}

namespace {

template <typename T>
void put(std::byte* at, const T& value) {
  std::memcpy(at, &value, sizeof(T));
}

void put_row(std::vector<std::byte>& out, const std::array<float, 4>& row) {
  const std::size_t at = out.size();
  out.resize(at + 16);
  put(out.data() + at, row);
}

void put_words(std::vector<std::byte>& out, const std::array<std::uint32_t, 4>& words) {
  const std::size_t at = out.size();
  out.resize(at + 16);
  put(out.data() + at, words);
}

}  // namespace

std::array<std::byte, VIEW_BYTES> view_bytes(const camera::ViewRows& rows, const std::array<float, 4>& lens,
                                              float ambient, const Numbers& n) {
  std::array<std::byte, VIEW_BYTES> out{};
  for (std::size_t r = 0; r < 3; ++r) put(out.data() + 16 * r, rows[r]);
  put(out.data() + 48, lens);
  const auto& j = n.jitter;
  put(out.data() + 64, std::array<float, 4>{ambient, j[0], j[1], j[2]});
  // j[3] rides at the end of this row and j[6] is not passed on; the byte offsets here must agree
  // with what the shader reads.
  put(out.data() + 80, std::array<float, 4>{j[4], j[5], j[7], j[3]});
  put(out.data() + 96, std::array<float, 4>{j[8], j[9], j[10], j[11]});
  put(out.data() + 112, n.steady);
  return out;
}

Draw add_part(std::vector<std::byte>& records, const engine::scene::Thing& thing,
              const resources::MaterialDraw* material, const engine::assets::MeshPart& part,
              std::optional<std::uint32_t> picture, std::uint32_t mesh, std::uint32_t first_light,
              std::uint32_t which, std::uint32_t blend) {
  Draw d;
  // The record's index is taken before its bytes are added. The five 16-byte rows below make 80
  // bytes, which RECORD_BYTES must match, or later indices would point into the wrong record.
  d.record = static_cast<std::uint32_t>(records.size() / RECORD_BYTES);
  const auto& t = thing.placement;
  for (std::size_t r = 0; r < 3; ++r) put_row(records, {t.turn[3 * r], t.turn[3 * r + 1], t.turn[3 * r + 2], t.move[r]});
  const bool dithered = material && material->dither;
  // The last word is a set of flags, 1 for a picture and 2 for dithering, so 3 means both.
  put_words(records, {material ? material->layer : 0, which, blend,
                      (picture ? 1u : 0u) | (dithered ? 2u : 0u)});
  put_words(records, {first_light, static_cast<std::uint32_t>(thing.lights.size()), 0, 0});
  d.has_picture = picture ? 1 : 0;
  d.picture = picture.value_or(0);
  d.mesh = mesh;
  d.first = part.first;
  d.count = part.count;
  d.pipeline = blend;
  return d;
}

ItemViews ItemViews::make(const Device& device, const BindGroupLayout& picture, const BindGroupLayout& faces) {
  ItemViews v;
  const ShaderModule module = device.create_shader_module({"item view", gpu::renderer::module_text({"item"})});
  v.layout = device.create_bind_group_layout({"item view", {uniform(0, BOTH), read_only(1, BOTH), read_only(2, BOTH)}});
  // This fixes the group numbers: 0 for the view's own data, 1 for the picture, 2 for the mesh's
  // faces. draw() binds by the same numbers.
  const PipelineLayout layout = device.create_pipeline_layout({"item view", {v.layout, picture, faces}});
  // Premultiplied: what is drawn covers what is there by its alpha.
  const BlendState add{part(ONE, ONE, ADD), part(ZERO, ONE, ADD)};
  // Indexed by blend code: 0 replaces, 1 and 4 add, 2 subtracts what is drawn from what is there,
  // 3 covers by alpha. Adding and subtracting leave the target's alpha as it was; among the
  // blended modes only 3 changes it.
  const std::optional<BlendState> blends[5] = {
      std::nullopt, add, BlendState{part(ONE, ONE, BlendOperation::reverse_subtract), part(ZERO, ONE, ADD)},
      BlendState{part(ONE, BlendFactor::one_minus_src_alpha, ADD), part(ONE, BlendFactor::one_minus_src_alpha, ADD)},
      add};
  for (std::size_t mode = 0; mode < 5; ++mode) {
    RenderPipelineDescriptor d;
    d.layout = layout;
    d.vertex = {module, "vs_item", {}, {gpu::resources::Corner::layout()}};
    // Its own depth target, whatever the scene's depth format; nearer is greater.
    d.depth_stencil = depth_state(TextureFormat::depth32float, true, CompareFunction::greater);
    d.fragment = FragmentState{module, "fs_item", {}, {written(TextureFormat::rgba16float, blends[mode])}};
    v.pipelines[mode] = gpu::renderer::pipeline(device, "item view", std::move(d));
  }
  v.numbers = uniform_buffer(device, "item view", VIEW_BYTES);
  const std::uint32_t usage = BufferUsage::STORAGE | BufferUsage::COPY_DST;
  v.records = gpu::renderer::Grow::make(device, "item view's records", usage);
  v.lights = gpu::renderer::Grow::make(device, "item view's lights", usage);
  return v;
}

void ItemViews::prepare(resources::Resources& resources, const engine::scene::ItemView& item,
                        const camera::ViewRows& rows, const std::array<float, 4>& lens, const Numbers& numbers) {
  view = view_bytes(rows, lens, item.ambient, numbers);
  draws.clear();
  later.clear();
  record_bytes.clear();
  light_bytes.clear();
  left_out.clear();
  missing = 0;
  // The swaps, resolved to slots once a frame: a material whose picture is
  // the first of a pair draws the second.
  thread_local std::vector<std::pair<std::uint32_t, std::uint32_t>> swaps;
  // Being thread_local, the list keeps its memory between calls but also its old entries, so it
  // must be emptied first.
  swaps.clear();
  for (const auto& swap : item.swaps)
    swaps.emplace_back(resources.picture_id(swap.picture.text(), false), resources.picture_id(swap.drawn_as.text(), true));
  const auto left = [&](const engine::scene::Thing& thing, std::uint32_t mesh, std::optional<std::uint32_t> part,
                        std::uint8_t reason) {
    left_out.push_back({THING_KIND, thing.id, mesh, part, reason});
    ++missing;
  };
  std::uint32_t next_light = 0;
  for (const auto& thing : item.things) {
    const std::uint32_t mesh_id = resources.mesh_id(thing.mesh.text(), true);
    const Slot<GpuMesh>* slot = mesh_id < resources.meshes.size() ? &resources.meshes[mesh_id] : nullptr;
    const GpuMesh* mesh = slot ? slot->ready() : nullptr;
    if (!mesh) {
      const bool failed = slot && slot->state == Slot<GpuMesh>::State::Missing;
      left(thing, mesh_id, std::nullopt, failed ? MESH_FAILED : MESH_NOT_IN);
      continue;
    }
    // Lights are appended once per thing and shared by its parts: if the first thing has 2 lights,
    // the next one's start at 2. A thing whose mesh is not ready never gets here and takes up no
    // lights.
    const std::uint32_t first_light = next_light;
    for (const auto& light : thing.lights) {
      const std::size_t at = light_bytes.size();
      light_bytes.resize(at + LIGHT_BYTES);
      put(light_bytes.data() + at, std::array<float, 4>{light.way[0], light.way[1], light.way[2], 0});
      put(light_bytes.data() + at + 16, std::array<float, 4>{light.colour[0], light.colour[1], light.colour[2], 0});
    }
    next_light += static_cast<std::uint32_t>(thing.lights.size());
    for (std::uint32_t p = 0; p < mesh->parts.size(); ++p) {
      const auto& part = mesh->parts[p];
      const resources::MaterialDraw* material =
          part.material < mesh->materials.size() ? &mesh->materials[part.material] : nullptr;
      std::optional<std::uint32_t> picture;
      if (material && material->picture) {
        std::uint32_t id = *material->picture;
        for (const auto& [from, to] : swaps)
          if (from == id) {
            id = to;
            // The first match ends the search, so swaps do not chain: with a to b and b to c, a
            // part showing a is drawn with b.
            break;
          }
        const Slot<GpuPicture>* ps = id < resources.pictures.size() ? &resources.pictures[id] : nullptr;
        if (!ps || !ps->ready()) {
          const bool failed = ps && ps->state == Slot<GpuPicture>::State::Missing;
          left(thing, mesh_id, p, failed ? PICTURE_FAILED : PICTURE_NOT_IN);
          // Only this part is dropped. A material with no picture at all is still drawn, using
          // resources.untextured in draw().
          continue;
        }
        picture = id;
      }
      const bool see_through = (thing.see_through & 1) || (material && material->see_through);
      if (see_through) {
        // A see-through part is drawn twice, once here for its solid share without blending and
        // once in the later list with blending. Each pass needs its own record because which and
        // blend differ.
        draws.push_back(add_part(record_bytes, thing, material, part, picture, mesh_id, first_light, SOLID_ONLY, 0));
        later.push_back(add_part(record_bytes, thing, material, part, picture, mesh_id, first_light, SEE_THROUGH_ONLY,
                                 see_through_code(material ? material->blend : 0)));
      } else {
        draws.push_back(add_part(record_bytes, thing, material, part, picture, mesh_id, first_light, EVERY, 0));
      }
    }
  }
  // Blended draws go after the solid ones of all things, so that they blend over colour and depth
  // already laid down.
  draws.insert(draws.end(), later.begin(), later.end());
}

bool ItemViews::set_up(const Device& device, gpu::renderer::Belt& belt, CommandEncoder& encoder,
                       resources::Resources& resources, const engine::scene::ItemView& item,
                       const std::array<float, 4>& area, std::uint32_t width, std::uint32_t height,
                       const Numbers& numbers, const BindGroupLayout& picture_layout) {
  drawn = false;
  const auto l = lens(item.projection, item.screen_width, item.screen_height, area[2], area[3]);
  engine::scene::Camera camera;
  camera.turn = item.turn;
  camera.place = item.place;
  camera.projection = item.projection;
  camera.screen_width = item.screen_width;
  camera.screen_height = item.screen_height;
  const auto rows = camera::world_to_view(camera);
  // Refused before any target or buffer is touched, with drawn left false. draw() itself checks
  // only targets and bind, so this result is what tells whether the draw list belongs to the
  // present frame.
  if (!l || !rows || width == 0 || height == 0) return false;
  if (!targets || targets->width != width || targets->height != height) {
    Targets t;
    t.width = width;
    t.height = height;
    t.colour = device.create_texture({"item view", {width, height, 1}, 1, 1, TextureDimension::d2,
                                      TextureFormat::rgba16float,
                                      TextureUsage::TEXTURE_BINDING | TextureUsage::RENDER_ATTACHMENT | extra_usage});
    const Texture depth = device.create_texture({"item view's depth", {width, height, 1}, 1, 1, TextureDimension::d2,
                                                 TextureFormat::depth32float, TextureUsage::RENDER_ATTACHMENT});
    t.colour_view = t.colour.create_view();
    t.depth_view = depth.create_view();
    // Viewed as a layered array, the finished colour can be bound where picture_layout is
    // expected.
    TextureViewDescriptor array;
    array.label = "item view's picture";
    array.dimension = TextureViewDimension::d2_array;
    t.picture = device.create_bind_group(
        {"item view's picture", picture_layout, {{0, t.colour.create_view(array)}}});
    targets = std::move(t);
  }
  viewport = area;
  // Must run before the writes, as it fills the three byte arrays they upload.
  prepare(resources, item, *rows, *l, numbers);
  belt.write(encoder, device, this->numbers, view);
  bool grew = records.write(device, belt, encoder, record_bytes);
  // The |= runs this write even when the records grew; a short-circuiting || would skip the
  // lights.
  grew |= lights.write(device, belt, encoder, light_bytes);
  // The bind group refers to particular buffers, so it has to be made again once either of them
  // has been replaced by a larger one.
  if (grew || !bind) {
    bind = device.create_bind_group({"item view",
                                     layout,
                                     {{0, BufferBinding{this->numbers}},
                                      {1, BufferBinding{records.buffer}},
                                      {2, BufferBinding{lights.buffer}}}});
  }
  drawn = true;
  return true;
}

std::uint32_t ItemViews::draw(CommandEncoder& encoder, const resources::Resources& resources) const {
  if (!targets || !bind) return 0;
  RenderPassDescriptor d;
  d.label = "item view";
  d.color_attachments.push_back({targets->colour_view, LoadOp::clear, StoreOp::store, {0, 0, 0, 0}});
  RenderPassDepthStencilAttachment depth;
  depth.view = targets->depth_view;
  depth.depth_load_op = LoadOp::clear;
  depth.depth_store_op = StoreOp::discard;
  // The greater test passes only fragments above the stored depth, so clearing starts from 0, the
  // farthest value.
  depth.depth_clear_value = 0.0f;
  d.depth_stencil_attachment = depth;
  RenderPass pass = encoder.begin_render_pass(d);
  pass.set_viewport(viewport[0], viewport[1], viewport[2], viewport[3], 0, 1);
  pass.set_bind_group(0, *bind);
  std::uint32_t drawn_count = 0;
  for (const Draw& draw : draws) {
    const GpuMesh* mesh = draw.mesh < resources.meshes.size() ? resources.meshes[draw.mesh].ready() : nullptr;
    if (!mesh) continue;
    const GpuPicture* picture = &resources.untextured;
    if (draw.has_picture) {
      picture = draw.picture < resources.pictures.size() ? resources.pictures[draw.picture].ready() : nullptr;
      if (!picture) continue;
    }
    // An index outside the five pipelines falls back to the unblended one, so the array is not
    // read past its end.
    pass.set_pipeline(pipelines[draw.pipeline < 5 ? draw.pipeline : 0]);
    pass.set_bind_group(1, picture->bind_group);
    pass.set_vertex_buffer(0, mesh->vertices);
    pass.set_index_buffer(mesh->indices, IndexFormat::uint32);
    pass.set_bind_group(2, mesh->bind_group);
    // The record index travels as the first instance of a one-instance draw, so no binding has to
    // change from one record to the next.
    pass.draw_indexed(draw.count, 1, draw.first, 0, draw.record);
    ++drawn_count;
  }
  pass.end();
  return drawn_count;
}

}  // namespace gpu::item_view
