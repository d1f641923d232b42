// Command encoding (passes, copies, queries) and the queue.

// Vulkan's structures are made as `VkX x{VK_STRUCTURE_TYPE_X}` with the
// rest zero, which is what this warning is about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/core/src/log.hpp"
#include "engine/gpu/src/gpu_backend/inner.hpp"
#include "engine/gpu/src/gpu_backend/vulkan.hpp"

namespace gpu_backend {

// ---- Command encoding -------------------------------------------------------

EncoderState::~EncoderState() {
  // An encoder dropped without being submitted gives its pool back at once.
  if (!pool || !device) return;
  // The command buffer is freed before its pool is handed back, so whoever takes the pool next
  // does not find this buffer still allocated in it. After a submit the same steps run later, when
  // the entry that Queue::submit queued clears its states.
  if (cmd) vkFreeCommandBuffers(device->device, pool, 1, &cmd);
  device->give_pool(pool);
}

// Each encoder records into one primary command buffer from a pool of its own. All recording state
// sits in the shared EncoderState: passes borrow it by raw pointer, finish() hands it to the
// command buffer, and submit() takes it from there.
CommandEncoder Device::create_command_encoder(const std::string& label) const {
  auto state = std::make_shared<EncoderState>();
  state->device = shared;
  state->label = label;
  state->pool = shared->take_pool();
  VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  alloc.commandPool = state->pool;
  alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  alloc.commandBufferCount = 1;
  vkAllocateCommandBuffers(shared->device, &alloc, &state->cmd);
  VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  // One-time use matches Queue::submit, which moves the state out of the command buffer, so a
  // second submit of it finds nothing to run.
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  vkBeginCommandBuffer(state->cmd, &begin);
  shared->name(VK_OBJECT_TYPE_COMMAND_BUFFER, handle_bits(state->cmd), label);
  state->keep.reserve(32);
  return CommandEncoder{state};
}

namespace {

// With the all-commands stage the stamp is taken once the commands recorded before it have
// completed, not when the card first reaches this point.
void write_timestamp(EncoderState& s, const std::shared_ptr<QuerySetInner>& set, std::uint32_t index) {
  vkCmdWriteTimestamp2(s.cmd, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, set->pool, index);
}

// Runs before the pass opens, because Vulkan forbids resetting a query pool inside rendering. So
// the end query is reset here too, although it is written only in close_pass.
void begin_timestamps(EncoderState& s, const std::optional<PassTimestampWrites>& writes) {
  // Cleared before the early return, so a pass without timestamps never writes an end stamp meant
  // for another pass.
  s.end_query.reset();
  if (!writes || !writes->query_set.inner || !writes->query_set.inner->pool) return;
  auto set = writes->query_set.inner;
  s.keep.push_back(set);
  // Vulkan writes a query only after a reset; the standard needs none.
  if (writes->beginning_of_pass_write_index)
    vkCmdResetQueryPool(s.cmd, set->pool, *writes->beginning_of_pass_write_index, 1);
  if (writes->end_of_pass_write_index)
    vkCmdResetQueryPool(s.cmd, set->pool, *writes->end_of_pass_write_index, 1);
  if (writes->beginning_of_pass_write_index)
    write_timestamp(s, set, *writes->beginning_of_pass_write_index);
  if (writes->end_of_pass_write_index) {
    // Only noted here: close_pass writes this query when the pass ends, and the shared pointer
    // also tells it that there is one to write.
    s.end_query = set;
    s.end_index = *writes->end_of_pass_write_index;
  }
}

// A pass starts with no pipeline and no groups, so nothing set in an earlier pass of the same
// encoder carries over. The old dynamic offsets may stay: they are read only for a group whose set
// is not null, and set_group fills both together.
void open_pass(EncoderState& s, bool compute) {
  s.in_pass = true;
  s.compute = compute;
  s.bound_layout = VK_NULL_HANDLE;
  s.pipeline_layout = VK_NULL_HANDLE;
  s.pipeline_groups = 0;
  s.sets.fill(VK_NULL_HANDLE);
  s.dirty = 0;
  s.last_pipeline = nullptr;
  std::fill(std::begin(s.last_group), std::end(s.last_group), nullptr);
}

// Only notes the group; flush_groups binds it at the next draw or dispatch. Setting the same index
// twice before a draw therefore costs one bind, and the later group wins.
void set_group(EncoderState& s, std::uint32_t index, const BindGroup& group,
               std::span<const std::uint32_t> offsets) {
  // The range check comes first because index is used below both as an array position and as a
  // shift count. A refused group leaves the one set before it in place.
  if (index >= MAX_GROUPS || !group.inner->set) {
    s.device->raise(fmt::format("bind group {} is not valid", index));
    return;
  }
  // This test only spares a second entry in the keep list. The set, its offsets and the dirty bit
  // are updated even for the same group, since a caller may set it again just to change its
  // dynamic offsets.
  if (s.last_group[index] != group.inner.get()) {
    s.keep.push_back(group.inner);
    s.last_group[index] = group.inner.get();
  }
  s.sets[index] = group.inner->set;
  s.offsets[index].assign(offsets.begin(), offsets.end());
  // One bit for each group: setting groups 0 and 2 makes dirty 0b101.
  s.dirty |= 1u << index;
}

// An attachment in the general layout; a read-only one is loaded and left
// as it was.
VkRenderingAttachmentInfo attachment(VkImageView view, bool read_only, LoadOp load, StoreOp store) {
  // The clear value stays zero here; begin_render_pass fills it in, as its type depends on whether
  // the attachment is colour, depth or stencil.
  VkRenderingAttachmentInfo a{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  a.imageView = view;
  // Passes and copies alike name the general layout, so an image needs no layout change between
  // them, only the memory barriers.
  a.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
  if (read_only) {
    a.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
    a.storeOp = VK_ATTACHMENT_STORE_OP_NONE;
  } else {
    // Without a clear the old contents are loaded. With a store other than LoadOp's counterpart
    // StoreOp::store, the contents are undefined after the pass.
    a.loadOp = load == LoadOp::clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
    a.storeOp = store == StoreOp::store ? VK_ATTACHMENT_STORE_OP_STORE : VK_ATTACHMENT_STORE_OP_DONT_CARE;
  }
  return a;
}

// Binds a render or a compute pipeline at its bind point.
template <typename Inner>
void bind_pipeline(EncoderState& s, const std::shared_ptr<Inner>& pipeline, VkPipelineBindPoint point) {
  // Comparing raw addresses is sound because the keep list holds each bound pipeline alive, so its
  // address cannot pass to a new one. open_pass clears the pointer, so the first pipeline of a
  // pass is always bound.
  if (s.last_pipeline == pipeline.get()) return;
  if (!pipeline->pipeline) {
    s.device->raise(fmt::format("the pipeline \"{}\" is not valid", pipeline->label));
    return;
  }
  s.last_pipeline = pipeline.get();
  s.keep.push_back(pipeline);
  vkCmdBindPipeline(s.cmd, point, pipeline->pipeline);
  VkPipelineLayout layout = pipeline->layout ? pipeline->layout->layout : VK_NULL_HANDLE;
  // The comparison is with the layout of the last flush, not of the last pipeline, since several
  // pipelines may be set without a draw between them. Example: groups 0 and 1 were bound under one
  // layout; a pipeline with another layout sets dirty to 0b11, and the next draw binds both again.
  if (layout != s.bound_layout) {
    // Groups bound under another layout are bound again under this one.
    for (std::uint32_t i = 0; i < MAX_GROUPS; ++i) {
      if (s.sets[i]) s.dirty |= 1u << i;
    }
  }
  s.pipeline_layout = layout;
  // A pipeline without a layout has no groups; flush_groups then returns early and leaves the
  // dirty bits for a later pipeline.
  s.pipeline_groups = pipeline->layout ? static_cast<std::uint32_t>(pipeline->layout->groups.size()) : 0;
}

// A draw or a dispatch is recorded only once a pipeline is set, and then
// after the groups set since the last one.
bool ready_to_record(EncoderState& s) {
  if (!s.last_pipeline) return false;
  // Binding waits until here because vkCmdBindDescriptorSets needs a pipeline layout, while
  // callers may set their groups before the pipeline.
  s.flush_groups();
  return true;
}

// Ends the open pass (a render pass ends its rendering too) and lets go of it.
void close_pass(EncoderState*& state, bool rendering) {
  // A pass already ended or moved from has a null state, which makes end() harmless to repeat; the
  // destructors rely on this.
  if (!state) return;
  EncoderState& s = *state;
  if (rendering) vkCmdEndRendering(s.cmd);
  // Written after the rendering has ended, so the stamp covers the whole pass.
  if (s.end_query) write_timestamp(s, s.end_query, s.end_index);
  s.end_query.reset();
  s.in_pass = false;
  // The parameter is a reference to the pass's own pointer, so this is what marks the pass as
  // ended.
  state = nullptr;
}

// A pass moved onto another ends the other first.
template <typename Pass>
void move_pass(Pass& to, Pass& from) {
  // Without this test, moving a pass onto itself would end it.
  if (&to == &from) return;
  to.end();
  to.state = std::exchange(from.state, nullptr);
}

// Every copy waits for the work before it and keeps what it reads and
// writes alive until the card is done.
template <typename... Kept>
EncoderState& copying(EncoderState& s, const Kept&... kept) {
  // Vulkan allows transfer commands only outside rendering, so an open render pass must be ended
  // before a copy is recorded.
  full_barrier(s.cmd);
  (s.keep.push_back(kept), ...);
  return s;
}

}  // namespace

// Binds the groups that changed since the last draw or dispatch. Example: dirty is 0b101 and the
// pipeline has two groups; group 0 is bound, group 2 goes into left, and dirty ends as 0b100.
void EncoderState::flush_groups() {
  if (!dirty || !pipeline_layout) return;
  VkPipelineBindPoint point = compute ? VK_PIPELINE_BIND_POINT_COMPUTE : VK_PIPELINE_BIND_POINT_GRAPHICS;
  // Groups past the pipeline's layout stay set, as the standard keeps them,
  // and are bound for a later pipeline that has them.
  std::uint32_t left = 0;
  for (std::uint32_t i = 0; i < MAX_GROUPS; ++i) {
    if (!(dirty & (1u << i)) || !sets[i]) continue;
    if (i >= pipeline_groups) {
      left |= 1u << i;
      continue;
    }
    // Groups are bound one at a time, each with its own offsets, because the dirty ones need not
    // be neighbours.
    vkCmdBindDescriptorSets(cmd, point, pipeline_layout, i, 1, &sets[i],
                            static_cast<std::uint32_t>(offsets[i].size()), offsets[i].data());
  }
  // Recorded only after a flush, so bind_pipeline can tell whether the groups now bound belong to
  // the new pipeline's layout.
  bound_layout = pipeline_layout;
  dirty = left;
}

// Order matters: the barrier and the query resets are recorded before rendering begins, and the
// default viewport and the rest follow once the target size is known. That size is the smallest
// width and height among the attachments.
RenderPass CommandEncoder::begin_render_pass(const RenderPassDescriptor& descriptor) {
  EncoderState& s = *state;
  full_barrier(s.cmd);
  begin_timestamps(s, descriptor.timestamp_writes);
  // The largest value stands for "no attachment seen yet", so the first std::min takes the real
  // size.
  std::uint32_t width = ~0u, height = ~0u;
  auto extent_of = [&](const TextureViewInner& v) {
    const Extent3d& e = v.texture->descriptor.size;
    // The size is that of the view's first mip level, never below 1: a texture 1024 wide seen from
    // mip 3 gives 128, and one 4 wide seen from mip 3 gives 0, raised to 1.
    width = std::min(width, std::max(1u, e.width >> v.base_mip));
    height = std::min(height, std::max(1u, e.height >> v.base_mip));
  };
  std::vector<VkRenderingAttachmentInfo> colors;
  colors.reserve(descriptor.color_attachments.size());
  for (const auto& a : descriptor.color_attachments) {
    VkRenderingAttachmentInfo c{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    if (a.view.inner) {
      s.keep.push_back(a.view.inner);
      extent_of(*a.view.inner);
      c = attachment(a.view.inner->view, false, a.load_op, a.store_op);
      TextureFormat f = a.view.inner->format;
      // The clear colour is a union and Vulkan reads the member that fits the format. For these
      // integer formats 7.0 must be stored as the integer 7; stored as a float, its bits would be
      // read as 1088421888.
      if (f == TextureFormat::r32uint || f == TextureFormat::rgba32uint) {
        c.clearValue.color.uint32[0] = static_cast<std::uint32_t>(a.clear_value.r);
        c.clearValue.color.uint32[1] = static_cast<std::uint32_t>(a.clear_value.g);
        c.clearValue.color.uint32[2] = static_cast<std::uint32_t>(a.clear_value.b);
        c.clearValue.color.uint32[3] = static_cast<std::uint32_t>(a.clear_value.a);
      } else {
        c.clearValue.color.float32[0] = static_cast<float>(a.clear_value.r);
        c.clearValue.color.float32[1] = static_cast<float>(a.clear_value.g);
        c.clearValue.color.float32[2] = static_cast<float>(a.clear_value.b);
        c.clearValue.color.float32[3] = static_cast<float>(a.clear_value.a);
      }
    }
    // A slot without a view is still added, with a null image view, so the attachments after it
    // keep the indices the shaders write to.
    colors.push_back(c);
  }
  VkRenderingAttachmentInfo depth{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  VkRenderingAttachmentInfo stencil{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  VkRenderingInfo info{VK_STRUCTURE_TYPE_RENDERING_INFO};
  if (const auto& d = descriptor.depth_stencil_attachment; d && d->view.inner) {
    s.keep.push_back(d->view.inner);
    extent_of(*d->view.inner);
    // One view may serve as depth, stencil or both; the texture's format decides, and each part
    // has its own load, store and read-only settings. An aspect the format lacks keeps a null
    // pointer in info.
    TextureFormat f = d->view.inner->texture->descriptor.format;
    if (has_depth(f)) {
      depth = attachment(d->view.inner->view, d->depth_read_only, d->depth_load_op, d->depth_store_op);
      depth.clearValue.depthStencil.depth = d->depth_clear_value;
      info.pDepthAttachment = &depth;
    }
    if (has_stencil(f)) {
      stencil = attachment(d->view.inner->view, d->stencil_read_only, d->stencil_load_op,
                           d->stencil_store_op);
      stencil.clearValue.depthStencil.stencil = d->stencil_clear_value;
      info.pStencilAttachment = &stencil;
    }
  }
  // With no attachments at all the render area is 1 by 1, as the marker value is no usable size.
  if (width == ~0u) width = height = 1;
  info.renderArea = {{0, 0}, {width, height}};
  info.layerCount = 1;
  info.colorAttachmentCount = static_cast<std::uint32_t>(colors.size());
  // info only points at colors, depth and stencil, so they must live until vkCmdBeginRendering has
  // read them.
  info.pColorAttachments = colors.data();
  vkCmdBeginRendering(s.cmd, &info);
  open_pass(s, false);
  // The standard's defaults: the whole target, reference 0, constant black.
  VkViewport viewport{0.0f, static_cast<float>(height), static_cast<float>(width),
                      -static_cast<float>(height), 0.0f, 1.0f};
  vkCmdSetViewport(s.cmd, 0, 1, &viewport);
  VkRect2D scissor{{0, 0}, {width, height}};
  vkCmdSetScissor(s.cmd, 0, 1, &scissor);
  vkCmdSetStencilReference(s.cmd, VK_STENCIL_FACE_FRONT_AND_BACK, 0);
  float zero[4] = {0, 0, 0, 0};
  vkCmdSetBlendConstants(s.cmd, zero);
  RenderPass pass;
  // A borrowed pointer: the pass does not keep the encoder's state alive and must be ended before
  // finish() closes the command buffer.
  pass.state = state.get();
  return pass;
}

// The moved-from pass is left with a null state, so its destructor does not end the pass a second
// time.
RenderPass::RenderPass(RenderPass&& other) noexcept : state(std::exchange(other.state, nullptr)) {}
RenderPass& RenderPass::operator=(RenderPass&& other) noexcept {
  move_pass(*this, other);
  return *this;
}
RenderPass::~RenderPass() { end(); }

void RenderPass::set_pipeline(const RenderPipeline& pipeline) {
  bind_pipeline(*state, pipeline.inner, VK_PIPELINE_BIND_POINT_GRAPHICS);
}

void RenderPass::set_bind_group(std::uint32_t index, const BindGroup& group,
                                std::span<const std::uint32_t> dynamic_offsets) {
  set_group(*state, index, group, dynamic_offsets);
}

void RenderPass::set_vertex_buffer(std::uint32_t slot, const Buffer& buffer, std::uint64_t offset) {
  // The command buffer holds only the raw Vulkan handle, so the keep list must hold the buffer
  // until the card has finished.
  state->keep.push_back(buffer.inner);
  VkDeviceSize at = offset;
  vkCmdBindVertexBuffers(state->cmd, slot, 1, &buffer.inner->buffer, &at);
}

void RenderPass::set_index_buffer(const Buffer& buffer, IndexFormat format, std::uint64_t offset) {
  state->keep.push_back(buffer.inner);
  vkCmdBindIndexBuffer(state->cmd, buffer.inner->buffer, offset,
                       format == IndexFormat::uint16 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32);
}

void RenderPass::set_viewport(float x, float y, float width, float height, float min_depth,
                              float max_depth) {
  // A negative height keeps the standard's clip space (y up).
  VkViewport v{x, y + height, width, -height, min_depth, max_depth};
  vkCmdSetViewport(state->cmd, 0, 1, &v);
}

void RenderPass::set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                  std::uint32_t height) {
  // Unlike the viewport, the rectangle is not flipped: it counts framebuffer pixels from the top
  // left on both sides.
  VkRect2D r{{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)}, {width, height}};
  vkCmdSetScissor(state->cmd, 0, 1, &r);
}

void RenderPass::set_stencil_reference(std::uint32_t reference) {
  vkCmdSetStencilReference(state->cmd, VK_STENCIL_FACE_FRONT_AND_BACK, reference);
}

void RenderPass::set_blend_constant(const Color& c) {
  float v[4] = {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b),
                static_cast<float>(c.a)};
  vkCmdSetBlendConstants(state->cmd, v);
}

void RenderPass::draw(std::uint32_t vertex_count, std::uint32_t instance_count,
                      std::uint32_t first_vertex, std::uint32_t first_instance) {
  // Without a pipeline set in this pass the draw is dropped and no error is raised.
  if (ready_to_record(*state))
    vkCmdDraw(state->cmd, vertex_count, instance_count, first_vertex, first_instance);
}

void RenderPass::draw_indexed(std::uint32_t index_count, std::uint32_t instance_count,
                              std::uint32_t first_index, std::int32_t base_vertex,
                              std::uint32_t first_instance) {
  if (ready_to_record(*state))
    vkCmdDrawIndexed(state->cmd, index_count, instance_count, first_index, base_vertex, first_instance);
}

void RenderPass::end() { close_pass(state, true); }

ComputePass CommandEncoder::begin_compute_pass(const ComputePassDescriptor& descriptor) {
  EncoderState& s = *state;
  full_barrier(s.cmd);
  begin_timestamps(s, descriptor.timestamp_writes);
  // The compute flag makes flush_groups bind at the compute bind point.
  open_pass(s, true);
  ComputePass pass;
  pass.state = state.get();
  return pass;
}

ComputePass::ComputePass(ComputePass&& other) noexcept : state(std::exchange(other.state, nullptr)) {}
ComputePass& ComputePass::operator=(ComputePass&& other) noexcept {
  move_pass(*this, other);
  return *this;
}
ComputePass::~ComputePass() { end(); }

void ComputePass::set_pipeline(const ComputePipeline& pipeline) {
  bind_pipeline(*state, pipeline.inner, VK_PIPELINE_BIND_POINT_COMPUTE);
}

void ComputePass::set_bind_group(std::uint32_t index, const BindGroup& group,
                                 std::span<const std::uint32_t> dynamic_offsets) {
  set_group(*state, index, group, dynamic_offsets);
}

void ComputePass::dispatch_workgroups(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  if (ready_to_record(*state)) vkCmdDispatch(state->cmd, x, y, z);
}

// A compute pass has no Vulkan object to end; closing it writes the end timestamp, if one was
// asked for, and lets go of the encoder.
void ComputePass::end() { close_pass(state, false); }

void CommandEncoder::copy_buffer_to_buffer(const Buffer& source, std::uint64_t source_offset,
                                           const Buffer& destination,
                                           std::uint64_t destination_offset, std::uint64_t size) {
  EncoderState& s = copying(*state, source.inner, destination.inner);
  VkBufferCopy copy{source_offset, destination_offset, size};
  vkCmdCopyBuffer(s.cmd, source.inner->buffer, destination.inner->buffer, 1, &copy);
}

namespace {

// One texture side of a copy: a 3D texture's depth is in its offset and
// extent, the layers of any other in its subresource.
struct CopySide {
  VkImageSubresourceLayers layers;
  VkOffset3D offset;
  VkExtent3D extent;
};

// Example with origin z 2 and depth 4: a 3D texture gets offset z 2, extent depth 4 and the single
// layer 0; any other gets base layer 2, four layers, offset z 0 and extent depth 1.
CopySide copy_side(const TexelCopyTextureInfo& texture, const Extent3d& size, bool d3) {
  const TextureDescriptor& t = texture.texture.inner->descriptor;
  const Origin3d& o = texture.origin;
  return {{copy_aspect(t.format, texture.aspect), texture.mip_level, d3 ? 0u : o.z,
           d3 ? 1u : size.depth_or_array_layers},
          {static_cast<std::int32_t>(o.x), static_cast<std::int32_t>(o.y),
           d3 ? static_cast<std::int32_t>(o.z) : 0},
          {size.width, size.height, d3 ? size.depth_or_array_layers : 1u}};
}

// Shared by both copy directions and by Queue::write_texture. The layout describes the buffer
// side, and the texture side comes from copy_side.
VkBufferImageCopy image_copy(const TexelCopyBufferLayout& layout, const TexelCopyTextureInfo& texture,
                             const Extent3d& size) {
  const TextureDescriptor& t = texture.texture.inner->descriptor;
  // A format for which the helper gives no size counts as 4 bytes, unless the aspect below settles
  // it.
  std::uint32_t texel = texel_copy_size(t.format).value_or(4);
  if (texture.aspect == TextureAspect::stencil_only) texel = 1;
  if (texture.aspect == TextureAspect::depth_only && has_depth(t.format)) texel = 4;
  VkBufferImageCopy c{};
  c.bufferOffset = layout.offset;
  // Vulkan counts a row in texels, the layout in bytes: 1024 bytes at 4 bytes a texel give 256.
  // Zero stays zero, which tells Vulkan that the rows are tightly packed.
  c.bufferRowLength = layout.bytes_per_row ? layout.bytes_per_row / texel : 0;
  c.bufferImageHeight = layout.rows_per_image;
  CopySide side = copy_side(texture, size, t.dimension == TextureDimension::d3);
  c.imageSubresource = side.layers;
  c.imageOffset = side.offset;
  c.imageExtent = side.extent;
  return c;
}


}  // namespace

void CommandEncoder::copy_buffer_to_texture(const TexelCopyBufferInfo& source,
                                            const TexelCopyTextureInfo& destination,
                                            const Extent3d& size) {
  EncoderState& s = copying(*state, source.buffer.inner, destination.texture.inner);
  VkBufferImageCopy c = image_copy(source.layout, destination, size);
  vkCmdCopyBufferToImage(s.cmd, source.buffer.inner->buffer, destination.texture.inner->image,
                         VK_IMAGE_LAYOUT_GENERAL, 1, &c);
}

void CommandEncoder::copy_texture_to_buffer(const TexelCopyTextureInfo& source,
                                            const TexelCopyBufferInfo& destination,
                                            const Extent3d& size) {
  EncoderState& s = copying(*state, source.texture.inner, destination.buffer.inner);
  VkBufferImageCopy c = image_copy(destination.layout, source, size);
  vkCmdCopyImageToBuffer(s.cmd, source.texture.inner->image, VK_IMAGE_LAYOUT_GENERAL,
                         destination.buffer.inner->buffer, 1, &c);
}

void CommandEncoder::copy_texture_to_texture(const TexelCopyTextureInfo& source,
                                             const TexelCopyTextureInfo& destination,
                                             const Extent3d& size) {
  EncoderState& s = copying(*state, source.texture.inner, destination.texture.inner);
  // The source's dimension tells how both sides count their depth.
  bool d3 = source.texture.inner->descriptor.dimension == TextureDimension::d3;
  CopySide from = copy_side(source, size, d3);
  CopySide to = copy_side(destination, size, d3);
  VkImageCopy c{};
  c.srcSubresource = from.layers;
  c.srcOffset = from.offset;
  c.dstSubresource = to.layers;
  c.dstOffset = to.offset;
  // Both sides were made from the same size and the same d3, so either extent would do.
  c.extent = from.extent;
  vkCmdCopyImage(s.cmd, source.texture.inner->image, VK_IMAGE_LAYOUT_GENERAL,
                 destination.texture.inner->image, VK_IMAGE_LAYOUT_GENERAL, 1, &c);
}

void CommandEncoder::clear_buffer(const Buffer& buffer, std::uint64_t offset, std::uint64_t size) {
  EncoderState& s = copying(*state, buffer.inner);
  // A size of 0 means up to the end of the buffer. Vulkan fills in words of 4 bytes, so the offset
  // and a size that is given must be multiples of 4.
  vkCmdFillBuffer(s.cmd, buffer.inner->buffer, offset, size ? size : VK_WHOLE_SIZE, 0);
}

// Each result takes 8 bytes: three queries resolved at offset 16 fill bytes 16 to 39. A set
// without a pool leaves the destination untouched.
void CommandEncoder::resolve_query_set(const QuerySet& set, std::uint32_t first, std::uint32_t count,
                                       const Buffer& destination, std::uint64_t offset) {
  if (!set.inner->pool) return;
  EncoderState& s = copying(*state, set.inner, destination.inner);
  // Unwritten queries are not copied at all without waiting: zeros first.
  vkCmdFillBuffer(s.cmd, destination.inner->buffer, offset, 8ull * count, 0);
  // The fill and the copy write the same bytes; without a barrier between them the zeros could
  // land on top of the results.
  full_barrier(s.cmd);
  vkCmdCopyQueryPoolResults(s.cmd, set.inner->pool, first, count, destination.inner->buffer, offset, 8,
                            VK_QUERY_RESULT_64_BIT);
}

CommandBuffer CommandEncoder::finish() {
  EncoderState& s = *state;
  // Whatever the host maps next sees the work of this buffer.
  host_barrier(s.cmd);
  vkEndCommandBuffer(s.cmd);
  s.finished = true;
  auto inner = std::make_shared<CommandBufferInner>();
  // The encoder gives its state away and cannot record after this. The reference s stays valid,
  // since only the pointer moves.
  inner->state = std::move(state);
  return CommandBuffer{inner};
}

// ---- Queue ------------------------------------------------------------------

std::uint64_t Queue::submit(std::vector<CommandBuffer> buffers) const {
  std::vector<VkCommandBuffer> cmds;
  std::vector<std::shared_ptr<EncoderState>> states;
  for (auto& b : buffers) {
    // Skips an empty command buffer and one already submitted. The move below leaves the state
    // null, so the same buffer listed twice runs once.
    if (!b.inner || !b.inner->state) continue;
    cmds.push_back(b.inner->state->cmd);
    states.push_back(std::move(b.inner->state));
  }
  // Identifies this submission; the Later entry carries it so the states are released only when
  // the card has got that far. A call with no usable buffers still submits and returns a value.
  std::uint64_t value;
  {
    std::lock_guard lock(shared->queue_mutex);
    value = shared->submit_locked(cmds);
  }
  if (!states.empty()) {
    // Taken after the queue lock is released, so the two are never held together here. Until the
    // entry is queued, the local states vector keeps the pools and objects alive.
    std::lock_guard lock(shared->later_mutex);
    // The encoders' pools and the objects they used live until the card is done.
    shared->later.push_back(Later{value, [states = std::move(states)]() mutable { states.clear(); }});
  }
  return value;
}

void Queue::write_buffer(const Buffer& buffer, std::uint64_t offset,
                         std::span<const std::byte> data) const {
  if (data.empty() || !buffer.inner->buffer) return;
  // Held from staging to the last line, because submit() takes the same lock: a submission cannot
  // fall between reserving the staging space, filling it and recording the copy.
  std::lock_guard lock(shared->queue_mutex);
  auto [chunk, at] = shared->stage_locked(data.size());
  // The bytes are copied before the call returns, so the caller may reuse data at once, though the
  // card copies them later.
  std::memcpy(chunk->host + at, data.data(), data.size());
  VkBufferCopy copy{at, offset, data.size()};
  vkCmdCopyBuffer(shared->writes_locked(), chunk->buffer, buffer.inner->buffer, 1, &copy);
  // The write belongs to no encoder, so the destination is kept alive by this shared list instead
  // of an encoder's.
  shared->writes_keep.push_back(buffer.inner);
}

void Queue::write_texture(const TexelCopyTextureInfo& destination, std::span<const std::byte> data,
                          const TexelCopyBufferLayout& layout, const Extent3d& size) const {
  if (data.empty() || !destination.texture.inner->image) return;
  std::lock_guard lock(shared->queue_mutex);
  auto [chunk, at] = shared->stage_locked(data.size());
  std::memcpy(chunk->host + at, data.data(), data.size());
  TexelCopyBufferLayout staged = layout;
  // All of data is staged, including what lies before layout.offset, so the two offsets add up:
  // data staged at 4096 with a layout offset of 256 is read from 4352. Row sizes do not change.
  staged.offset = at + layout.offset;
  VkBufferImageCopy c = image_copy(staged, destination, size);
  vkCmdCopyBufferToImage(shared->writes_locked(), chunk->buffer, destination.texture.inner->image,
                         VK_IMAGE_LAYOUT_GENERAL, 1, &c);
  shared->writes_keep.push_back(destination.texture.inner);
}

void Queue::on_submitted_work_done(std::function<void()> callback) const {
  shared->after_current(std::move(callback));
}

// resolve_query_set copies raw counter ticks without scaling them, so a reader needs this factor
// to turn a difference of two stamps into time.
float Queue::get_timestamp_period() const { return shared->timestamp_period; }

}  // namespace gpu_backend
