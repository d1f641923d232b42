// The layer's resources: buffers, textures and their views, samplers, bind
// groups and their layouts, pipeline layouts and query sets.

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

// ---- Buffers ----------------------------------------------------------------

BufferInner::~BufferInner() { release(); }

// Reached from both Buffer::destroy() and the destructor. The exchanges leave null handles behind,
// so the second call returns at the first test and nothing is destroyed twice.
void BufferInner::release() {
  if (!device || !buffer) return;
  host = nullptr;
  destroy_later<vkDestroyBuffer>(device, std::exchange(buffer, VkBuffer{}),
                                 std::exchange(memory, VkDeviceMemory{}));
}

// A Buffer comes back even on failure: the error goes to raise() and the Vulkan handle stays null,
// which map_async(), unmap() and release() test for. The steps run in Vulkan's order: make the
// buffer, ask what memory it needs, allocate, bind, and only then map or fill.
Buffer Device::create_buffer(const BufferDescriptor& descriptor) const {
  auto inner = std::make_shared<BufferInner>();
  inner->device = shared;
  inner->size = descriptor.size;
  inner->usage = descriptor.usage;
  inner->label = descriptor.label;
  // Vulkan has no empty buffers; sizes are kept whole words for fills.
  VkDeviceSize size = std::max<VkDeviceSize>(4, (descriptor.size + 3) & ~VkDeviceSize(3));
  VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  // The rounded size: 0 becomes 4, 5 becomes 8 and 8 stays 8. inner->size keeps the size asked
  // for, and mapping ranges are checked against that one.
  info.size = size;
  std::uint32_t u = descriptor.usage;
  // Set whatever the caller asked, because the zero fill below and the staged copy in unmap() both
  // write the buffer as a transfer destination.
  info.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  if (u & BufferUsage::COPY_SRC) info.usage |= VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
  if (u & BufferUsage::INDEX) info.usage |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
  if (u & BufferUsage::VERTEX) info.usage |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
  if (u & BufferUsage::UNIFORM) info.usage |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
  if (u & BufferUsage::STORAGE) info.usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
  if (u & BufferUsage::INDIRECT) info.usage |= VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT;
  VkResult r = vkCreateBuffer(shared->device, &info, nullptr, &inner->buffer);
  if (r != VK_SUCCESS) {
    shared->raise(fmt::format("the buffer \"{}\" ({} bytes) was not made: {}", descriptor.label,
                              descriptor.size, vk_text(r)));
    inner->buffer = VK_NULL_HANDLE;
    return Buffer{inner};
  }
  VkMemoryRequirements req;
  vkGetBufferMemoryRequirements(shared->device, inner->buffer, &req);
  std::optional<std::uint32_t> type;
  bool mappable = u & (BufferUsage::MAP_READ | BufferUsage::MAP_WRITE);
  VkMemoryPropertyFlags host_flags =
      VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
  // Tested before the write case, so a buffer mappable both ways gets the memory asked for
  // reading, where cached memory makes the processor's reads fast.
  if (u & BufferUsage::MAP_READ)
    type = shared->memory_type(req.memoryTypeBits, host_flags, VK_MEMORY_PROPERTY_HOST_CACHED_BIT);
  else if (mappable)
    type = shared->memory_type(req.memoryTypeBits, host_flags, 0);
  else
    type = shared->memory_type(req.memoryTypeBits, 0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
  VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  alloc.allocationSize = req.size;
  alloc.memoryTypeIndex = type.value_or(0);
  // With no fitting memory type nothing is allocated, so the index 0 set above goes unused, and
  // the case shares the error path below.
  r = type ? vkAllocateMemory(shared->device, &alloc, nullptr, &inner->memory)
           : VK_ERROR_OUT_OF_DEVICE_MEMORY;
  if (r != VK_SUCCESS) {
    shared->raise(fmt::format("the buffer \"{}\" ({} bytes) got no memory: {}", descriptor.label,
                              descriptor.size, vk_text(r)));
    // The card has never seen this buffer, so it is destroyed at once. Clearing the handle keeps
    // release() from destroying it again.
    vkDestroyBuffer(shared->device, inner->buffer, nullptr);
    inner->buffer = VK_NULL_HANDLE;
    return Buffer{inner};
  }
  vkBindBufferMemory(shared->device, inner->buffer, inner->memory, 0);
  VkMemoryPropertyFlags flags = shared->memory.memoryTypes[*type].propertyFlags;
  // Decided by the memory actually given, not by the usage: a device-local type that is also
  // host-visible gets mapped too. The mapping lasts as long as the memory, and being coherent it
  // needs no flushes.
  if ((flags & host_flags) == host_flags) {
    void* host = nullptr;
    vkMapMemory(shared->device, inner->memory, 0, VK_WHOLE_SIZE, 0, &host);
    inner->host = static_cast<std::byte*>(host);
  }
  shared->name(VK_OBJECT_TYPE_BUFFER, handle_bits(inner->buffer), descriptor.label);
  // New buffers read as zeros, as the standard has them.
  if (inner->host) {
    // Clears the rounded size, so the padding bytes are zero as well.
    std::memset(inner->host, 0, size);
  } else {
    // The pending writes are shared by all threads using the device, so recording into them and
    // adding to writes_keep happen under queue_mutex. The kept reference holds the buffer alive
    // after the caller drops its handle, since the recorded fill still names it.
    std::lock_guard lock(shared->queue_mutex);
    vkCmdFillBuffer(shared->writes_locked(), inner->buffer, 0, VK_WHOLE_SIZE, 0);
    shared->writes_keep.push_back(inner);
  }
  // Needs no MAP_READ or MAP_WRITE usage. Without host memory the caller writes into `staged`,
  // which unmap() copies over; it starts as zeros, so bytes left unwritten still read as zero.
  if (descriptor.mapped_at_creation) {
    inner->map_state = MapState::mapped;
    inner->map_offset = 0;
    inner->map_size = descriptor.size;
    if (!inner->host) inner->staged.assign(size, std::byte{0});
  }
  return Buffer{inner};
}

Buffer Device::create_buffer_init(const std::string& label, std::uint32_t usage,
                                  std::span<const std::byte> contents) const {
  // Mapped at creation, so any usage will do: the contents go straight into host memory or through
  // the staged bytes when unmap() is called.
  Buffer b = create_buffer({label, contents.size(), usage, true});
  auto range = b.get_mapped_range();
  // The range is empty when the buffer could not be made. The copy is then skipped, and the failed
  // buffer is returned with its error already raised.
  if (!range.empty() && !contents.empty()) std::memcpy(range.data(), contents.data(), contents.size());
  b.unmap();
  return b;
}

// The size asked for, not the rounded one given to Vulkan.
std::uint64_t Buffer::size() const { return inner->size; }
std::uint32_t Buffer::usage() const { return inner->usage; }
const std::string& Buffer::label() const { return inner->label; }
// Null when the buffer's memory is not host-visible, and after destroy().
void* Buffer::host_address_for_tests() const { return inner->host; }

// Host memory stays mapped for good, so mapping only moves map_state: unmapped to pending here,
// then pending to mapped in the work handed to after_current(). Refusals are reported through the
// callback, never by a return value. The buffer needs the usage matching the mode.
void Buffer::map_async(MapMode mode, std::uint64_t offset, std::uint64_t size,
                       std::function<void(MapStatus)> callback) const {
  auto self = inner;
  // Zero means the rest of the buffer: offset 64 in 256 bytes gives 192. An offset past the end
  // gives 0 instead of wrapping, and the range check below then refuses it.
  if (size == 0) size = self->size > offset ? self->size - offset : 0;
  std::uint32_t need = mode == MapMode::read ? BufferUsage::MAP_READ : BufferUsage::MAP_WRITE;
  bool ok = true;
  {
    // Testing the state and setting it to pending under one lock lets only one of two competing
    // requests through; the other finds the buffer no longer unmapped and is refused.
    std::lock_guard lock(self->map_mutex);
    if (!self->buffer || !(self->usage & need) || self->map_state != MapState::unmapped ||
        offset + size > self->size || !self->host)
      ok = false;
    else
      self->map_state = MapState::pending;
  }
  if (!ok) {
    // The standard answers a refused mapping through the callback too.
    self->device->after_current([callback = std::move(callback)] {
      if (callback) callback(MapStatus::error);
    });
    return;
  }
  // Capturing `self` keeps the buffer's state alive until this has run, even when the caller has
  // dropped every handle.
  self->device->after_current([self, offset, size, callback = std::move(callback)] {
    bool done = false;
    {
      std::lock_guard lock(self->map_mutex);
      // unmap() or destroy() may have ended the request in the meantime; the state is then no
      // longer pending and the callback hears aborted.
      if (self->map_state == MapState::pending && self->buffer) {
        self->map_state = MapState::mapped;
        self->map_offset = offset;
        self->map_size = size;
        done = true;
      } else if (self->map_state == MapState::pending) {
        self->map_state = MapState::unmapped;
      }
    }
    // Called after the lock is released, because a callback usually goes on to get_mapped_range()
    // and unmap(), which take the same mutex.
    if (callback) callback(done ? MapStatus::success : MapStatus::aborted);
  });
}

// Offsets count from the start of the buffer, not of the mapping. An empty span means the buffer
// is not mapped or the range leaves the mapped part. Use the span only until unmap(), which takes
// the staged bytes away.
std::span<std::byte> Buffer::get_mapped_range(std::uint64_t offset, std::uint64_t size) const {
  std::lock_guard lock(inner->map_mutex);
  if (inner->map_state != MapState::mapped) return {};
  // Zero means up to the mapping's end: with bytes 64 to 256 mapped, offset 128 gives 128 bytes.
  // The min stops the subtraction from wrapping for an offset past the end, which the next test
  // turns away.
  if (size == 0) size = inner->map_offset + inner->map_size - std::min(offset, inner->map_offset + inner->map_size);
  if (offset < inner->map_offset || offset + size > inner->map_offset + inner->map_size) return {};
  // Both bases stand for byte 0 of the buffer, as the staged bytes cover it whole, so the same
  // offset fits either.
  std::byte* base = inner->host ? inner->host : inner->staged.data();
  if (!base) return {};
  return {base + offset, size};
}

// The state changes under map_mutex and the copy is recorded under queue_mutex, one after the
// other, so this function never holds both. Host-visible buffers need no copy: their bytes were
// written in place.
void Buffer::unmap() const {
  std::vector<std::byte> staged;
  {
    std::lock_guard lock(inner->map_mutex);
    if (inner->map_state == MapState::pending) {
      // Unmapping a pending mapping aborts it (its callback says so).
      inner->map_state = MapState::unmapped;
      return;
    }
    if (inner->map_state != MapState::mapped) return;
    inner->map_state = MapState::unmapped;
    // Taking the bytes out leaves `staged` empty, so they are sent once and their memory is freed
    // when this call returns.
    staged.swap(inner->staged);
  }
  if (!staged.empty() && inner->buffer) {
    // Mapped at creation without host-visible memory: the bytes go over now.
    auto& d = *inner->device;
    std::lock_guard lock(d.queue_mutex);
    // The bytes are placed in a staging chunk at offset `at`, and the card copies them from there
    // to the buffer's start.
    auto [chunk, at] = d.stage_locked(staged.size());
    std::memcpy(chunk->host + at, staged.data(), staged.size());
    VkBufferCopy copy{at, 0, staged.size()};
    vkCmdCopyBuffer(d.writes_locked(), chunk->buffer, inner->buffer, 1, &copy);
    // Keeps the target alive for the recorded copy, as creation does for its fill.
    d.writes_keep.push_back(inner);
  }
}

// Acts on the state shared by every copy of this Buffer, so all of them lose it. Setting the state
// to unmapped first makes a pending map_async() report aborted.
void Buffer::destroy() const {
  std::lock_guard lock(inner->map_mutex);
  inner->map_state = MapState::unmapped;
  inner->release();
}

// ---- Textures ---------------------------------------------------------------

TextureInner::~TextureInner() {
  // An image marked surface_image is not this object's to destroy, so it is left alone.
  if (!surface_image) destroy_later<vkDestroyImage>(device, image, memory);
}

// Follows create_buffer: a failure is raised and returned as a texture with a null image. On
// success the image is in the general layout and its clear to zero is recorded before the caller
// gets the handle.
Texture Device::create_texture(const TextureDescriptor& descriptor) const {
  auto inner = std::make_shared<TextureInner>();
  inner->device = shared;
  inner->descriptor = descriptor;
  inner->vk_format = vk_format(descriptor.format);
  const Extent3d& s = descriptor.size;
  VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  info.imageType = descriptor.dimension == TextureDimension::d1   ? VK_IMAGE_TYPE_1D
                   : descriptor.dimension == TextureDimension::d3 ? VK_IMAGE_TYPE_3D
                                                                  : VK_IMAGE_TYPE_2D;
  info.format = inner->vk_format;
  // The third size is depth for 3D textures and the layer count otherwise: 64x64x6 in 2D becomes
  // depth 1 with 6 layers, in 3D depth 6 with 1 layer. Zeros are raised to 1, as Vulkan allows no
  // empty extent.
  info.extent = {std::max(1u, s.width), std::max(1u, s.height),
                 descriptor.dimension == TextureDimension::d3 ? std::max(1u, s.depth_or_array_layers)
                                                              : 1u};
  info.mipLevels = std::max(1u, descriptor.mip_level_count);
  info.arrayLayers =
      descriptor.dimension == TextureDimension::d3 ? 1u : std::max(1u, s.depth_or_array_layers);
  // A sample count of 4 gives four samples; every other value gives one.
  info.samples = descriptor.sample_count == 4 ? VK_SAMPLE_COUNT_4_BIT : VK_SAMPLE_COUNT_1_BIT;
  info.tiling = VK_IMAGE_TILING_OPTIMAL;
  std::uint32_t u = descriptor.usage;
  bool depth = has_depth(descriptor.format) || has_stencil(descriptor.format);
  // The clear below writes the image as a transfer destination, so this is set for every texture.
  info.usage = VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  if (u & TextureUsage::COPY_SRC) info.usage |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  if (u & TextureUsage::TEXTURE_BINDING) info.usage |= VK_IMAGE_USAGE_SAMPLED_BIT;
  if (u & TextureUsage::STORAGE_BINDING) info.usage |= VK_IMAGE_USAGE_STORAGE_BIT;
  // Vulkan has separate attachment usages for colour and for depth or stencil, so the format
  // decides between them.
  if (u & TextureUsage::RENDER_ATTACHMENT)
    info.usage |= depth ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT
                        : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  // The standard chooses cube views when the view is made; Vulkan wants it
  // known now, so every square texture with whole sets of six layers allows it.
  if (info.imageType == VK_IMAGE_TYPE_2D && s.width == s.height && info.arrayLayers >= 6 &&
      info.arrayLayers % 6 == 0)
    info.flags |= VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT;
  info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  VkResult r = vkCreateImage(shared->device, &info, nullptr, &inner->image);
  if (r != VK_SUCCESS) {
    shared->raise(fmt::format("the texture \"{}\" ({}x{} {}) was not made: {}", descriptor.label,
                              s.width, s.height, format_name(descriptor.format), vk_text(r)));
    inner->image = VK_NULL_HANDLE;
    return Texture{inner};
  }
  VkMemoryRequirements req;
  vkGetImageMemoryRequirements(shared->device, inner->image, &req);
  auto type = shared->memory_type(req.memoryTypeBits, 0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
  VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  alloc.allocationSize = req.size;
  alloc.memoryTypeIndex = type.value_or(0);
  r = vkAllocateMemory(shared->device, &alloc, nullptr, &inner->memory);
  if (r != VK_SUCCESS) {
    shared->raise(fmt::format("the texture \"{}\" got no memory: {}", descriptor.label, vk_text(r)));
    vkDestroyImage(shared->device, inner->image, nullptr);
    inner->image = VK_NULL_HANDLE;
    return Texture{inner};
  }
  vkBindImageMemory(shared->device, inner->image, inner->memory, 0);
  shared->name(VK_OBJECT_TYPE_IMAGE, handle_bits(inner->image), descriptor.label);
  // Into the general layout, cleared to zero as the standard's new textures read.
  std::lock_guard lock(shared->queue_mutex);
  // The lock is held from here to the return, so the layout change, the clear and the kept
  // reference go in together.
  VkCommandBuffer cmd = shared->writes_locked();
  VkImageAspectFlags aspect = aspects_of(descriptor.format);
  // Has to come before the clear, which names the general layout while the image starts out
  // undefined.
  to_general(cmd, inner->image, aspect);
  // Covers every aspect, mip level and layer, so no part of the image keeps undefined contents.
  VkImageSubresourceRange range{aspect, 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
  // Vulkan clears depth and stencil with a command of their own; `depth` is also true for formats
  // that have only stencil.
  if (depth) {
    VkClearDepthStencilValue zero{0.0f, 0};
    vkCmdClearDepthStencilImage(cmd, inner->image, VK_IMAGE_LAYOUT_GENERAL, &zero, 1, &range);
  } else {
    VkClearColorValue zero{};
    vkCmdClearColorImage(cmd, inner->image, VK_IMAGE_LAYOUT_GENERAL, &zero, 1, &range);
  }
  // The recorded commands name the image, so it must outlive the caller's handle.
  shared->writes_keep.push_back(inner);
  return Texture{inner};
}

Extent3d Texture::size() const { return inner->descriptor.size; }
TextureFormat Texture::format() const { return inner->descriptor.format; }
std::uint32_t Texture::usage() const { return inner->descriptor.usage; }
// As the descriptor gave it: a 0 is returned as 0, although the image was made with one level.
std::uint32_t Texture::mip_level_count() const { return inner->descriptor.mip_level_count; }
const std::string& Texture::label() const { return inner->descriptor.label; }

TextureViewInner::~TextureViewInner() {
  // A view without a texture or device has no way to reach Vulkan and nothing is destroyed.
  if (!texture || !texture->device) return;
  VkDevice d = texture->device->device;
  VkImageView v = view;
  VkImageView s = sampled;
  // The work captures plain handles because this object is gone by the time it runs. It is queued
  // before the texture reference is dropped, so the views are queued for destruction ahead of the
  // image.
  texture->device->after_current([d, v, s] {
    // `sampled` is usually the same handle as `view`; only a separate depth view is destroyed on
    // its own, otherwise one handle would be destroyed twice.
    if (s != v && s) vkDestroyImageView(d, s, nullptr);
    if (v) vkDestroyImageView(d, v, nullptr);
  });
}

// Fields left undefined or zero are filled in from the texture. On failure the error is raised and
// the view comes back without a Vulkan view.
TextureView Texture::create_view(const TextureViewDescriptor& descriptor) const {
  auto view = std::make_shared<TextureViewInner>();
  view->texture = inner;
  const TextureDescriptor& t = inner->descriptor;
  TextureFormat format =
      descriptor.format == TextureFormat::undefined ? t.format : descriptor.format;
  view->format = format;
  std::uint32_t layers_total =
      t.dimension == TextureDimension::d3 ? 1u : std::max(1u, t.size.depth_or_array_layers);
  std::uint32_t mips_total = std::max(1u, t.mip_level_count);
  TextureViewDimension dim = descriptor.dimension;
  // A 2D texture of 6 layers becomes an array view, unless the descriptor asks for exactly one
  // layer, which makes it a plain 2D view.
  if (dim == TextureViewDimension::undefined) {
    if (t.dimension == TextureDimension::d1) dim = TextureViewDimension::d1;
    else if (t.dimension == TextureDimension::d3) dim = TextureViewDimension::d3;
    else dim = layers_total > 1 && descriptor.array_layer_count != 1 ? TextureViewDimension::d2_array
                                                                      : TextureViewDimension::d2;
  }
  // Zero takes the layers left after the base: 6 layers from base 2 give 4. A base past the end
  // gives 0 instead of a wrapped, huge count.
  std::uint32_t layer_count = descriptor.array_layer_count
                                  ? descriptor.array_layer_count
                                  : layers_total - std::min(layers_total, descriptor.base_array_layer);
  // These view kinds show exactly one layer, whatever count was asked or worked out above.
  if (dim == TextureViewDimension::d2 || dim == TextureViewDimension::d1 ||
      dim == TextureViewDimension::d3)
    layer_count = 1;
  // Worked out like the layers: zero means every mip level from the base on.
  std::uint32_t mip_count = descriptor.mip_level_count
                                ? descriptor.mip_level_count
                                : mips_total - std::min(mips_total, descriptor.base_mip_level);
  view->base_mip = descriptor.base_mip_level;
  view->base_layer = descriptor.base_array_layer;
  view->layer_count = layer_count;

  VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  info.image = inner->image;
  switch (dim) {
    case TextureViewDimension::d1: info.viewType = VK_IMAGE_VIEW_TYPE_1D; break;
    case TextureViewDimension::d2_array: info.viewType = VK_IMAGE_VIEW_TYPE_2D_ARRAY; break;
    // Cube views work only on images made with the cube-compatible flag, which create_texture sets
    // for square 2D textures with whole sets of six layers.
    case TextureViewDimension::cube: info.viewType = VK_IMAGE_VIEW_TYPE_CUBE; break;
    case TextureViewDimension::cube_array: info.viewType = VK_IMAGE_VIEW_TYPE_CUBE_ARRAY; break;
    case TextureViewDimension::d3: info.viewType = VK_IMAGE_VIEW_TYPE_3D; break;
    default: info.viewType = VK_IMAGE_VIEW_TYPE_2D; break;
  }
  info.format = vk_format(format);
  // Aspects come from the texture's own format, even when the view names another; the descriptor
  // can then narrow them to depth or stencil.
  VkImageAspectFlags all = aspects_of(t.format);
  VkImageAspectFlags aspect = all;
  if (descriptor.aspect == TextureAspect::depth_only) aspect = VK_IMAGE_ASPECT_DEPTH_BIT;
  if (descriptor.aspect == TextureAspect::stencil_only) aspect = VK_IMAGE_ASPECT_STENCIL_BIT;
  view->aspect = aspect;
  info.subresourceRange = {aspect, descriptor.base_mip_level, mip_count, descriptor.base_array_layer,
                           layer_count};
  VkResult r = vkCreateImageView(inner->device->device, &info, nullptr, &view->view);
  if (r != VK_SUCCESS) {
    inner->device->raise(
        fmt::format("a view of the texture \"{}\" was not made: {}", t.label, vk_text(r)));
    return TextureView{view};
  }
  // Bind groups use `sampled` rather than `view`; for most textures the two are one handle.
  view->sampled = view->view;
  // A binding reads one aspect: the depth of a combined depth-stencil view.
  if (aspect == (VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT) &&
      (t.usage & (TextureUsage::TEXTURE_BINDING | TextureUsage::STORAGE_BINDING))) {
    // Only the aspect changes, so this second view covers the same mip levels and layers as the
    // first, which keeps both aspects.
    info.subresourceRange.aspectMask = VK_IMAGE_ASPECT_DEPTH_BIT;
    vkCreateImageView(inner->device->device, &info, nullptr, &view->sampled);
  }
  // A view without a label goes by its texture's in debugging tools.
  inner->device->name(VK_OBJECT_TYPE_IMAGE_VIEW, handle_bits(view->view),
                      descriptor.label.empty() ? t.label : descriptor.label);
  return TextureView{view};
}

Texture TextureView::texture() const { return Texture{inner->texture}; }

// ---- Samplers ---------------------------------------------------------------

SamplerInner::~SamplerInner() { destroy_later<vkDestroySampler>(device, sampler); }

Sampler Device::create_sampler(const SamplerDescriptor& descriptor) const {
  auto inner = std::make_shared<SamplerInner>();
  inner->device = shared;
  VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
  info.magFilter = descriptor.mag_filter == FilterMode::linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
  info.minFilter = descriptor.min_filter == FilterMode::linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
  info.mipmapMode = descriptor.mipmap_filter == FilterMode::linear ? VK_SAMPLER_MIPMAP_MODE_LINEAR
                                                                   : VK_SAMPLER_MIPMAP_MODE_NEAREST;
  info.addressModeU = vk_address(descriptor.address_mode_u);
  info.addressModeV = vk_address(descriptor.address_mode_v);
  info.addressModeW = vk_address(descriptor.address_mode_w);
  info.minLod = descriptor.lod_min_clamp;
  info.maxLod = descriptor.lod_max_clamp;
  // With no comparison given, compareEnable keeps its zero value and the sampler returns plain
  // texels.
  if (descriptor.compare != CompareFunction::undefined) {
    info.compareEnable = VK_TRUE;
    info.compareOp = vk_compare(descriptor.compare);
  }
  VkResult r = vkCreateSampler(shared->device, &info, nullptr, &inner->sampler);
  if (r != VK_SUCCESS)
    shared->raise(fmt::format("the sampler \"{}\" was not made: {}", descriptor.label, vk_text(r)));
  shared->name(VK_OBJECT_TYPE_SAMPLER, handle_bits(inner->sampler), descriptor.label);
  return Sampler{inner};
}

// ---- Bind groups and layouts ------------------------------------------------

BindGroupLayoutInner::~BindGroupLayoutInner() {
  destroy_later<vkDestroyDescriptorSetLayout>(device, layout);
}

BindGroupLayout Device::create_bind_group_layout(const BindGroupLayoutDescriptor& descriptor) const {
  auto inner = std::make_shared<BindGroupLayoutInner>();
  inner->device = shared;
  inner->entries = descriptor.entries;
  inner->label = descriptor.label;
  // create_bind_group looks bindings up in this sorted copy. The numbers need not be consecutive,
  // as each Vulkan binding carries its own.
  std::sort(inner->entries.begin(), inner->entries.end(),
            [](const auto& a, const auto& b) { return a.binding < b.binding; });
  std::vector<VkDescriptorSetLayoutBinding> bindings;
  for (const auto& e : inner->entries) {
    VkDescriptorSetLayoutBinding b{};
    b.binding = e.binding;
    b.descriptorType = descriptor_type(e);
    // One resource for each binding; arrays of descriptors are not used.
    b.descriptorCount = 1;
    b.stageFlags = vk_stages(e.visibility);
    bindings.push_back(b);
  }
  VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  info.bindingCount = static_cast<std::uint32_t>(bindings.size());
  info.pBindings = bindings.data();
  VkResult r = vkCreateDescriptorSetLayout(shared->device, &info, nullptr, &inner->layout);
  if (r != VK_SUCCESS)
    shared->raise(
        fmt::format("the bind group layout \"{}\" was not made: {}", descriptor.label, vk_text(r)));
  shared->name(VK_OBJECT_TYPE_DESCRIPTOR_SET_LAYOUT, handle_bits(inner->layout), descriptor.label);
  return BindGroupLayout{inner};
}

BindGroupInner::~BindGroupInner() {
  // A group whose set could not be allocated has nothing to free, and its kept references simply
  // go with it.
  if (!device || !set) return;
  // A plain pointer, so the deferred work holds no reference to the device and must run while the
  // device still exists.
  DeviceShared* d = device.get();
  VkDescriptorSet s = set;
  VkDescriptorPool p = pool;
  // What the group points at stays alive as long as the card may read it.
  device->after_current([d, s, p, keep = std::move(keep)]() mutable {
    // Vulkan wants one thread at a time on a descriptor pool; create_bind_group takes the same
    // mutex to allocate.
    std::lock_guard lock(d->descriptor_mutex);
    vkFreeDescriptorSets(d->device, p, 1, &s);
    // The references go only after the set is freed, so nothing it names disappears before it.
    keep.clear();
  });
}

// Takes a set from a pool, then points it at the resources. The group holds a reference to its
// layout and to each resource it uses, so callers may drop theirs straight away. The descriptor's
// layout must not be empty, as it is dereferenced at once.
BindGroup Device::create_bind_group(const BindGroupDescriptor& descriptor) const {
  auto inner = std::make_shared<BindGroupInner>();
  inner->device = shared;
  auto& layout = *descriptor.layout.inner;
  inner->keep.push_back(descriptor.layout.inner);
  {
    // Guards both the list of pools and the pools themselves, and is released before the set is
    // written.
    std::lock_guard lock(shared->descriptor_mutex);
    VkDescriptorSetAllocateInfo alloc{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    alloc.descriptorSetCount = 1;
    alloc.pSetLayouts = &layout.layout;
    // Starting from this error sends the very first group, when there are no pools yet, down the
    // same path as a full pool.
    VkResult r = VK_ERROR_OUT_OF_POOL_MEMORY;
    if (!shared->descriptor_pools.empty()) {
      // Only the newest pool is tried before another is made.
      alloc.descriptorPool = shared->descriptor_pools.back();
      r = vkAllocateDescriptorSets(shared->device, &alloc, &inner->set);
    }
    if (r != VK_SUCCESS) {
      // A new pool with room for many groups of every kind.
      constexpr std::uint32_t N = 1024;
      // The counts are totals for the whole pool, so a kind can run out before the 1024 sets do:
      // groups with four sampled images each fill it after 256. The next group then gets a new
      // pool.
      VkDescriptorPoolSize sizes[] = {
          {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, N},         {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, N / 4},
          {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, N},         {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER_DYNAMIC, N / 4},
          {VK_DESCRIPTOR_TYPE_SAMPLER, N / 2},            {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, N},
          {VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, N / 4},
      };
      VkDescriptorPoolCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
      // Needed because the destructor gives sets back one at a time.
      info.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
      info.maxSets = N;
      info.poolSizeCount = static_cast<std::uint32_t>(std::size(sizes));
      info.pPoolSizes = sizes;
      VkDescriptorPool pool = VK_NULL_HANDLE;
      r = vkCreateDescriptorPool(shared->device, &info, nullptr, &pool);
      if (r == VK_SUCCESS) {
        // Listed before the allocation is tried, so the pool remains the device's even if that
        // fails, and later groups start from it.
        shared->descriptor_pools.push_back(pool);
        alloc.descriptorPool = pool;
        r = vkAllocateDescriptorSets(shared->device, &alloc, &inner->set);
      }
    }
    if (r != VK_SUCCESS) {
      // A null set tells the destructor that there is nothing to free.
      inner->set = VK_NULL_HANDLE;
      shared->raise(fmt::format("the bind group \"{}\" was not made: {}", descriptor.label, vk_text(r)));
      return BindGroup{inner};
    }
    // Whichever pool the set came from, old or new; it has to be freed to that same one.
    inner->pool = alloc.descriptorPool;
  }
  shared->name(VK_OBJECT_TYPE_DESCRIPTOR_SET, handle_bits(inner->set), descriptor.label);

  std::vector<VkWriteDescriptorSet> writes;
  std::vector<VkDescriptorBufferInfo> buffers;
  std::vector<VkDescriptorImageInfo> images;
  // The writes hold pointers into these vectors. An entry adds at most one element, so with this
  // room reserved they never move and the pointers stay good until the update call.
  buffers.reserve(descriptor.entries.size());
  images.reserve(descriptor.entries.size());
  for (const auto& e : descriptor.entries) {
    auto found = std::find_if(layout.entries.begin(), layout.entries.end(),
                              [&](const auto& l) { return l.binding == e.binding; });
    if (found == layout.entries.end()) {
      // The unknown binding is reported and skipped, while the group's other bindings are still
      // written.
      shared->raise(fmt::format("the bind group \"{}\" names binding {}, which its layout \"{}\" lacks",
                                descriptor.label, e.binding, layout.label));
      continue;
    }
    VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    w.dstSet = inner->set;
    w.dstBinding = e.binding;
    w.descriptorCount = 1;
    // Taken from the layout's entry, because Vulkan requires the written type to match the layout,
    // dynamic offsets included.
    w.descriptorType = descriptor_type(*found);
    if (auto* b = std::get_if<BufferBinding>(&e.resource)) {
      // Zero binds everything from the offset to the end of the buffer.
      VkDeviceSize range = b->size ? b->size : VK_WHOLE_SIZE;
      buffers.push_back({b->buffer.inner->buffer, b->offset, range});
      w.pBufferInfo = &buffers.back();
      inner->keep.push_back(b->buffer.inner);
    } else if (auto* s = std::get_if<Sampler>(&e.resource)) {
      images.push_back({s->inner->sampler, VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED});
      w.pImageInfo = &images.back();
      inner->keep.push_back(s->inner);
    } else if (auto* v = std::get_if<TextureView>(&e.resource)) {
      // The layout named here must be the one the image is in when read; create_texture moves its
      // images to general. `sampled` is used because it shows a single aspect.
      images.push_back({VK_NULL_HANDLE, v->inner->sampled, VK_IMAGE_LAYOUT_GENERAL});
      w.pImageInfo = &images.back();
      inner->keep.push_back(v->inner);
    }
    writes.push_back(w);
  }
  vkUpdateDescriptorSets(shared->device, static_cast<std::uint32_t>(writes.size()), writes.data(), 0,
                         nullptr);
  return BindGroup{inner};
}

PipelineLayoutInner::~PipelineLayoutInner() { destroy_later<vkDestroyPipelineLayout>(device, layout); }

PipelineLayout Device::create_pipeline_layout(const PipelineLayoutDescriptor& descriptor) const {
  auto inner = std::make_shared<PipelineLayoutInner>();
  inner->device = shared;
  // Keeps the group layouts alive for as long as the pipeline layout.
  inner->groups = descriptor.bind_group_layouts;
  std::vector<VkDescriptorSetLayout> sets;
  // A layout's place in the list is its set number in the shaders, so the order matters.
  for (const auto& g : descriptor.bind_group_layouts) sets.push_back(g.inner->layout);
  VkPipelineLayoutCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
  info.setLayoutCount = static_cast<std::uint32_t>(sets.size());
  info.pSetLayouts = sets.data();
  VkResult r = vkCreatePipelineLayout(shared->device, &info, nullptr, &inner->layout);
  if (r != VK_SUCCESS)
    shared->raise(fmt::format("the pipeline layout \"{}\" was not made: {}", descriptor.label, vk_text(r)));
  shared->name(VK_OBJECT_TYPE_PIPELINE_LAYOUT, handle_bits(inner->layout), descriptor.label);
  return PipelineLayout{inner};
}

// ---- Query sets -------------------------------------------------------------

QuerySetInner::~QuerySetInner() { destroy_later<vkDestroyQueryPool>(device, pool); }

std::uint32_t QuerySet::count() const { return inner->count; }

QuerySet Device::create_query_set(const QuerySetDescriptor& descriptor) const {
  auto inner = std::make_shared<QuerySetInner>();
  inner->device = shared;
  inner->type = descriptor.type;
  inner->count = descriptor.count;
  // Checked before any Vulkan call; the set returned then has no pool, but count() still gives the
  // number asked for.
  if (descriptor.type == QueryType::timestamp && !shared->features.timestamp_query) {
    shared->raise(fmt::format("the query set \"{}\" needs the feature timestamp-query", descriptor.label));
    return QuerySet{inner};
  }
  VkQueryPoolCreateInfo info{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
  info.queryType = VK_QUERY_TYPE_TIMESTAMP;
  // Vulkan allows no empty pool, so a count of 0 makes one query, while count() keeps answering 0.
  info.queryCount = std::max(1u, descriptor.count);
  VkResult r = vkCreateQueryPool(shared->device, &info, nullptr, &inner->pool);
  if (r != VK_SUCCESS) {
    inner->pool = VK_NULL_HANDLE;
    shared->raise(fmt::format("the query set \"{}\" was not made: {}", descriptor.label, vk_text(r)));
    return QuerySet{inner};
  }
  shared->name(VK_OBJECT_TYPE_QUERY_POOL, handle_bits(inner->pool), descriptor.label);
  // Queries start unwritten (Vulkan wants them reset before any use).
  std::lock_guard lock(shared->queue_mutex);
  // Resets as many queries as the pool was made with, which is one even when the count asked for
  // was 0.
  vkCmdResetQueryPool(shared->writes_locked(), inner->pool, 0, info.queryCount);
  // The recorded reset names the pool, so the set is kept alive for it.
  shared->writes_keep.push_back(inner);
  return QuerySet{inner};
}

}  // namespace gpu_backend
