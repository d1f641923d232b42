// The formats and the small Vulkan helpers the layer's parts share.

// Vulkan's structures are made as `VkX x{VK_STRUCTURE_TYPE_X}` with the
// rest zero, which is what this warning is about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "engine/gpu/src/gpu_backend/vulkan.hpp"

#include <fmt/format.h>

namespace gpu_backend {

namespace {

// ---- Formats ----------------------------------------------------------------

struct FormatFacts {
  // The key of the row: facts() finds a row by this field, so each format should stand in the
  // table once.
  TextureFormat format;
  // Not unique: depth24plus and depth32float both use the 32-bit float depth format, and the two
  // combined formats share one as well.
  VkFormat vk;
  std::uint32_t copy_size;  // 0: no single size
  bool depth;
  bool stencil;
  bool srgb;
  const char* name;
};

// The undefined row must stay first, since facts() falls back on it. Row order matters to
// from_vk_format too, which takes the first fitting row.
constexpr FormatFacts FORMATS[] = {
    {TextureFormat::undefined, VK_FORMAT_UNDEFINED, 0, false, false, false, "undefined"},
    {TextureFormat::r8unorm, VK_FORMAT_R8_UNORM, 1, false, false, false, "r8unorm"},
    {TextureFormat::r16float, VK_FORMAT_R16_SFLOAT, 2, false, false, false, "r16float"},
    {TextureFormat::r32float, VK_FORMAT_R32_SFLOAT, 4, false, false, false, "r32float"},
    {TextureFormat::r32uint, VK_FORMAT_R32_UINT, 4, false, false, false, "r32uint"},
    {TextureFormat::rg16float, VK_FORMAT_R16G16_SFLOAT, 4, false, false, false, "rg16float"},
    {TextureFormat::rg32float, VK_FORMAT_R32G32_SFLOAT, 8, false, false, false, "rg32float"},
    {TextureFormat::rgba8unorm, VK_FORMAT_R8G8B8A8_UNORM, 4, false, false, false, "rgba8unorm"},
    {TextureFormat::rgba8unorm_srgb, VK_FORMAT_R8G8B8A8_SRGB, 4, false, false, true,
     "rgba8unorm-srgb"},
    {TextureFormat::bgra8unorm, VK_FORMAT_B8G8R8A8_UNORM, 4, false, false, false, "bgra8unorm"},
    {TextureFormat::bgra8unorm_srgb, VK_FORMAT_B8G8R8A8_SRGB, 4, false, false, true,
     "bgra8unorm-srgb"},
    {TextureFormat::rgba16float, VK_FORMAT_R16G16B16A16_SFLOAT, 8, false, false, false,
     "rgba16float"},
    {TextureFormat::rgba32float, VK_FORMAT_R32G32B32A32_SFLOAT, 16, false, false, false,
     "rgba32float"},
    {TextureFormat::rgba32uint, VK_FORMAT_R32G32B32A32_UINT, 16, false, false, false, "rgba32uint"},
    {TextureFormat::stencil8, VK_FORMAT_S8_UINT, 1, false, true, false, "stencil8"},
    {TextureFormat::depth16unorm, VK_FORMAT_D16_UNORM, 2, true, false, false, "depth16unorm"},
    {TextureFormat::depth24plus, VK_FORMAT_D32_SFLOAT, 0, true, false, false, "depth24plus"},
    {TextureFormat::depth24plus_stencil8, VK_FORMAT_D32_SFLOAT_S8_UINT, 0, true, true, false,
     "depth24plus-stencil8"},
    {TextureFormat::depth32float, VK_FORMAT_D32_SFLOAT, 4, true, false, false, "depth32float"},
    {TextureFormat::depth32float_stencil8, VK_FORMAT_D32_SFLOAT_S8_UINT, 0, true, true, false,
     "depth32float-stencil8"},
};

// A linear search over a short table. A value with no row gets the undefined row: no Vulkan
// format, copy size 0, and no depth, stencil or sRGB.
const FormatFacts& facts(TextureFormat format) {
  for (const auto& f : FORMATS) {
    if (f.format == format) return f;
  }
  return FORMATS[0];
}

}  // namespace

// A format with neither depth nor stencil counts as colour, undefined included.
// depth24plus_stencil8 gives both the depth and stencil bits, rgba8unorm the colour bit.
VkImageAspectFlags aspects_of(TextureFormat format) {
  const auto& f = facts(format);
  VkImageAspectFlags a = 0;
  if (f.depth) a |= VK_IMAGE_ASPECT_DEPTH_BIT;
  if (f.stencil) a |= VK_IMAGE_ASPECT_STENCIL_BIT;
  return a ? a : VkImageAspectFlags{VK_IMAGE_ASPECT_COLOR_BIT};
}

// An explicit depth or stencil request is taken at its word without a look at the format, so the
// caller must name only an aspect the format has. For the whole texture the answer comes from
// aspects_of.
VkImageAspectFlags copy_aspect(TextureFormat format, TextureAspect aspect) {
  if (aspect == TextureAspect::stencil_only) return VK_IMAGE_ASPECT_STENCIL_BIT;
  if (aspect == TextureAspect::depth_only) return VK_IMAGE_ASPECT_DEPTH_BIT;
  // A Vulkan copy between buffer and image may name only one aspect, so the two bits of a combined
  // format cannot be passed on together.
  VkImageAspectFlags all = aspects_of(format);
  // A combined depth-stencil copy names the depth.
  if (all == (VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT)) return VK_IMAGE_ASPECT_DEPTH_BIT;
  return all;
}

// An undefined comparison is treated as one that passes every time, the same as always.
VkCompareOp vk_compare(CompareFunction f) {
  switch (f) {
    case CompareFunction::undefined:
    case CompareFunction::always: return VK_COMPARE_OP_ALWAYS;
    case CompareFunction::never: return VK_COMPARE_OP_NEVER;
    case CompareFunction::less: return VK_COMPARE_OP_LESS;
    case CompareFunction::equal: return VK_COMPARE_OP_EQUAL;
    case CompareFunction::less_equal: return VK_COMPARE_OP_LESS_OR_EQUAL;
    case CompareFunction::greater: return VK_COMPARE_OP_GREATER;
    case CompareFunction::not_equal: return VK_COMPARE_OP_NOT_EQUAL;
    case CompareFunction::greater_equal: return VK_COMPARE_OP_GREATER_OR_EQUAL;
  }
  // Reached only by a value outside the enum. The switch has no default, so the compiler can warn
  // when a new enumerator is left out; the other conversions here are built alike.
  return VK_COMPARE_OP_ALWAYS;
}

// The clamp forms stop at the ends of the stencil range and the wrap forms go round: with 8 bits,
// incrementing 255 gives 255 or 0.
VkStencilOp vk_stencil(StencilOperation o) {
  switch (o) {
    case StencilOperation::keep: return VK_STENCIL_OP_KEEP;
    case StencilOperation::zero: return VK_STENCIL_OP_ZERO;
    case StencilOperation::replace: return VK_STENCIL_OP_REPLACE;
    case StencilOperation::invert: return VK_STENCIL_OP_INVERT;
    case StencilOperation::increment_clamp: return VK_STENCIL_OP_INCREMENT_AND_CLAMP;
    case StencilOperation::decrement_clamp: return VK_STENCIL_OP_DECREMENT_AND_CLAMP;
    case StencilOperation::increment_wrap: return VK_STENCIL_OP_INCREMENT_AND_WRAP;
    case StencilOperation::decrement_wrap: return VK_STENCIL_OP_DECREMENT_AND_WRAP;
  }
  return VK_STENCIL_OP_KEEP;
}

// The plain src and dst factors work per colour channel, while the alpha names use one alpha value
// for all channels. The constant factors read the blend constant set on the pipeline or command
// buffer.
VkBlendFactor vk_blend(BlendFactor f) {
  switch (f) {
    case BlendFactor::zero: return VK_BLEND_FACTOR_ZERO;
    case BlendFactor::one: return VK_BLEND_FACTOR_ONE;
    case BlendFactor::src: return VK_BLEND_FACTOR_SRC_COLOR;
    case BlendFactor::one_minus_src: return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
    case BlendFactor::src_alpha: return VK_BLEND_FACTOR_SRC_ALPHA;
    case BlendFactor::one_minus_src_alpha: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::dst: return VK_BLEND_FACTOR_DST_COLOR;
    case BlendFactor::one_minus_dst: return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
    case BlendFactor::dst_alpha: return VK_BLEND_FACTOR_DST_ALPHA;
    case BlendFactor::one_minus_dst_alpha: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    case BlendFactor::src_alpha_saturated: return VK_BLEND_FACTOR_SRC_ALPHA_SATURATE;
    case BlendFactor::constant: return VK_BLEND_FACTOR_CONSTANT_COLOR;
    case BlendFactor::one_minus_constant: return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR;
  }
  return VK_BLEND_FACTOR_ONE;
}

// Subtract is source minus destination and reverse_subtract the other way round. For min and max
// Vulkan ignores the blend factors.
VkBlendOp vk_blend_op(BlendOperation o) {
  switch (o) {
    case BlendOperation::add: return VK_BLEND_OP_ADD;
    case BlendOperation::subtract: return VK_BLEND_OP_SUBTRACT;
    case BlendOperation::reverse_subtract: return VK_BLEND_OP_REVERSE_SUBTRACT;
    case BlendOperation::min: return VK_BLEND_OP_MIN;
    case BlendOperation::max: return VK_BLEND_OP_MAX;
  }
  return VK_BLEND_OP_ADD;
}

// The name fixes how the shader receives the bytes: a byte of 255 arrives as 1.0 through unorm8x4
// but as the integer 255 through uint8x4.
VkFormat vk_vertex(VertexFormat f) {
  switch (f) {
    case VertexFormat::float32: return VK_FORMAT_R32_SFLOAT;
    case VertexFormat::float32x2: return VK_FORMAT_R32G32_SFLOAT;
    case VertexFormat::float32x3: return VK_FORMAT_R32G32B32_SFLOAT;
    case VertexFormat::float32x4: return VK_FORMAT_R32G32B32A32_SFLOAT;
    case VertexFormat::uint32: return VK_FORMAT_R32_UINT;
    case VertexFormat::uint32x2: return VK_FORMAT_R32G32_UINT;
    case VertexFormat::uint32x4: return VK_FORMAT_R32G32B32A32_UINT;
    case VertexFormat::sint32: return VK_FORMAT_R32_SINT;
    case VertexFormat::unorm8x4: return VK_FORMAT_R8G8B8A8_UNORM;
    case VertexFormat::uint8x4: return VK_FORMAT_R8G8B8A8_UINT;
    case VertexFormat::float16x2: return VK_FORMAT_R16G16_SFLOAT;
    case VertexFormat::float16x4: return VK_FORMAT_R16G16B16A16_SFLOAT;
  }
  return VK_FORMAT_UNDEFINED;
}

VkSamplerAddressMode vk_address(AddressMode m) {
  switch (m) {
    case AddressMode::clamp_to_edge: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    case AddressMode::repeat: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
    case AddressMode::mirror_repeat: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
  }
  return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
}

// Bits are carried over one by one: VERTEX and FRAGMENT together give both Vulkan bits. Unknown
// bits are dropped, and 0 gives no stage at all.
VkShaderStageFlags vk_stages(std::uint32_t visibility) {
  VkShaderStageFlags s = 0;
  if (visibility & ShaderStage::VERTEX) s |= VK_SHADER_STAGE_VERTEX_BIT;
  if (visibility & ShaderStage::FRAGMENT) s |= VK_SHADER_STAGE_FRAGMENT_BIT;
  if (visibility & ShaderStage::COMPUTE) s |= VK_SHADER_STAGE_COMPUTE_BIT;
  return s;
}

// The descriptor type must be the same in the set layout, the pool and the writes. The entry's
// variant decides it; a dynamic offset changes the type because that offset is passed when the set
// is bound.
VkDescriptorType descriptor_type(const BindGroupLayoutEntry& entry) {
  if (auto* b = std::get_if<BufferBindingLayout>(&entry.type)) {
    if (b->type == BufferBindingType::uniform)
      return b->has_dynamic_offset ? VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC
                                   : VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    // Covers storage and read-only storage alike: Vulkan has no separate descriptor type for
    // read-only buffers.
    return b->has_dynamic_offset ? VK_DESCRIPTOR_TYPE_STORAGE_BUFFER_DYNAMIC
                                 : VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
  }
  if (std::holds_alternative<SamplerBindingLayout>(entry.type)) return VK_DESCRIPTOR_TYPE_SAMPLER;
  if (std::holds_alternative<TextureBindingLayout>(entry.type))
    return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
  // What is neither buffer, sampler nor sampled texture is taken to be a storage texture, so a new
  // kind in the variant needs its own test above.
  return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
}

// Meant for messages. Only some errors have words; the rest, including results that are not
// errors, show their number, so VK_TIMEOUT reads "Vulkan error 2".
std::string vk_text(VkResult r) {
  switch (r) {
    case VK_ERROR_OUT_OF_HOST_MEMORY: return "out of host memory";
    case VK_ERROR_OUT_OF_DEVICE_MEMORY: return "out of device memory";
    case VK_ERROR_INITIALIZATION_FAILED: return "initialization failed";
    case VK_ERROR_DEVICE_LOST: return "device lost";
    case VK_ERROR_EXTENSION_NOT_PRESENT: return "extension not present";
    case VK_ERROR_FEATURE_NOT_PRESENT: return "feature not present";
    case VK_ERROR_LAYER_NOT_PRESENT: return "layer not present";
    case VK_ERROR_INCOMPATIBLE_DRIVER: return "incompatible driver";
    case VK_ERROR_TOO_MANY_OBJECTS: return "too many objects";
    case VK_ERROR_FORMAT_NOT_SUPPORTED: return "format not supported";
    case VK_ERROR_SURFACE_LOST_KHR: return "surface lost";
    case VK_ERROR_OUT_OF_DATE_KHR: return "surface out of date";
    default: return fmt::format("Vulkan error {}", static_cast<int>(r));
  }
}

// One global memory barrier, covering every buffer and image without naming them. The source asks
// only for writes, because earlier reads leave nothing to make visible; for those the order of the
// stages is enough. It changes no image layout, which is to_general's work.
void after_writes(VkCommandBuffer cmd, VkPipelineStageFlags2 stages, VkAccessFlags2 access) {
  VkMemoryBarrier2 barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
  barrier.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  barrier.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
  barrier.dstStageMask = stages;
  barrier.dstAccessMask = access;
  VkDependencyInfo dep{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
  dep.memoryBarrierCount = 1;
  dep.pMemoryBarriers = &barrier;
  vkCmdPipelineBarrier2(cmd, &dep);
}

// Makes the card's writes visible to reads through mapped memory. It does not make the processor
// wait: the submission must still have finished before the memory is read.
void host_barrier(VkCommandBuffer cmd) {
  after_writes(cmd, VK_PIPELINE_STAGE_2_HOST_BIT, VK_ACCESS_2_HOST_READ_BIT);
}

// With the default starting layout the image's old contents may be thrown away. To keep them, pass
// the layout the image is really in. For a combined depth and stencil format the aspect should
// hold both bits, as aspects_of gives them.
void to_general(VkCommandBuffer cmd, VkImage image, VkImageAspectFlags aspect,
                VkImageLayout from) {
  VkImageMemoryBarrier2 b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
  b.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  b.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
  b.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  b.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
  b.oldLayout = from;
  b.newLayout = VK_IMAGE_LAYOUT_GENERAL;
  // The same ignored value on both sides means the image does not change queue family.
  b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.image = image;
  // Takes in all mip levels and array layers, so no part of the image stays behind in another
  // layout.
  b.subresourceRange = {aspect, 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
  VkDependencyInfo dep{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
  dep.imageMemoryBarrierCount = 1;
  dep.pImageMemoryBarriers = &b;
  vkCmdPipelineBarrier2(cmd, &dep);
}

// The widest form of after_writes: later commands of any stage wait for all earlier ones and see
// their writes. It costs the most overlap, so a barrier with narrower stages is better where the
// reader is known.
void full_barrier(VkCommandBuffer cmd) {
  after_writes(cmd, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT,
               VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT);
}

// ---- Formats (public) -------------------------------------------------------

std::optional<std::uint32_t> texel_copy_size(TextureFormat format) {
  std::uint32_t s = facts(format).copy_size;
  // A size of 0 in the table becomes an empty answer, so a caller cannot multiply with it by
  // mistake: rgba16float gives 8, depth24plus nothing.
  if (s == 0) return std::nullopt;
  return s;
}
bool has_depth(TextureFormat format) { return facts(format).depth; }
bool has_stencil(TextureFormat format) { return facts(format).stencil; }
bool is_srgb(TextureFormat format) { return facts(format).srgb; }
// Points at a string literal in the table, so the pointer stays valid for the whole run and is not
// to be freed.
const char* format_name(TextureFormat format) { return facts(format).name; }
// A format without a row comes out as VK_FORMAT_UNDEFINED.
VkFormat vk_format(TextureFormat format) { return facts(format).vk; }
// The way back is not one to one. Rows without a copy size are skipped, so the 32-bit float depth
// format gives depth32float and not depth24plus, which stands earlier. The combined depth and
// stencil formats have no such row and come back undefined.
TextureFormat from_vk_format(VkFormat format) {
  for (const auto& f : FORMATS) {
    if (f.vk == format && f.copy_size != 0) return f.format;
  }
  return TextureFormat::undefined;
}

}  // namespace gpu_backend
