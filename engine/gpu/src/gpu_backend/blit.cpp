// Copies between textures of different formats or sizes: what a copy cannot
// do (it needs one texel size on both sides), a blit does, converting and
// scaling on the way.

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <algorithm>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "engine/gpu/src/gpu_backend.hpp"
#include "engine/gpu/src/gpu_backend/inner.hpp"

namespace gpu_backend {
namespace {

// Why a texture cannot take part in a blit on this side, or nothing.
std::optional<std::string> refused(const TexelCopyTextureInfo& side, const Extent3d& size, std::uint32_t usage) {
  const TextureDescriptor& t = side.texture.inner->descriptor;
  if (has_depth(t.format) || has_stencil(t.format)) return "not a colour texture";
  if (t.sample_count != 1) return "a multisampled texture";
  if (t.dimension != TextureDimension::d2) return "not a two-dimensional texture";
  if (!(t.usage & usage)) return usage == TextureUsage::COPY_SRC ? "made without COPY_SRC" : "made without COPY_DST";
  if (side.mip_level >= t.mip_level_count) return "no such mip level";
  const std::uint32_t width = std::max(t.size.width >> side.mip_level, 1u);
  const std::uint32_t height = std::max(t.size.height >> side.mip_level, 1u);
  // Wide sums: an origin near the top of the range must not wrap into range.
  if (size.width == 0 || size.height == 0 || std::uint64_t{side.origin.x} + size.width > width ||
      std::uint64_t{side.origin.y} + size.height > height)
    return "a region outside the texture";
  if (side.origin.z >= t.size.depth_or_array_layers) return "no such layer";
  return std::nullopt;
}

VkImageSubresourceLayers layer_of(const TexelCopyTextureInfo& side) {
  return {VK_IMAGE_ASPECT_COLOR_BIT, side.mip_level, side.origin.z, 1};
}

}  // namespace

void CommandEncoder::blit_texture_to_texture(const TexelCopyTextureInfo& source, const Extent3d& source_size,
                                             const TexelCopyTextureInfo& destination,
                                             const Extent3d& destination_size) {
  EncoderState& s = *state;
  auto from = refused(source, source_size, TextureUsage::COPY_SRC);
  auto to = refused(destination, destination_size, TextureUsage::COPY_DST);
  if (from || to) {
    s.device->raise(fmt::format("a blit from \"{}\" to \"{}\": {}", source.texture.inner->descriptor.label,
                                destination.texture.inner->descriptor.label,
                                from ? fmt::format("the source is {}", *from)
                                     : fmt::format("the destination is {}", *to)));
    return;
  }
  full_barrier(s.cmd);
  s.keep.push_back(source.texture.inner);
  s.keep.push_back(destination.texture.inner);
  VkImageBlit region{};
  region.srcSubresource = layer_of(source);
  region.srcOffsets[0] = {static_cast<std::int32_t>(source.origin.x), static_cast<std::int32_t>(source.origin.y), 0};
  region.srcOffsets[1] = {static_cast<std::int32_t>(source.origin.x + source_size.width),
                          static_cast<std::int32_t>(source.origin.y + source_size.height), 1};
  region.dstSubresource = layer_of(destination);
  region.dstOffsets[0] = {static_cast<std::int32_t>(destination.origin.x),
                          static_cast<std::int32_t>(destination.origin.y), 0};
  region.dstOffsets[1] = {static_cast<std::int32_t>(destination.origin.x + destination_size.width),
                          static_cast<std::int32_t>(destination.origin.y + destination_size.height), 1};
  // Same size: every texel lands on its own place, nothing to filter.
  const bool same = source_size.width == destination_size.width && source_size.height == destination_size.height;
  vkCmdBlitImage(s.cmd, source.texture.inner->image, VK_IMAGE_LAYOUT_GENERAL, destination.texture.inner->image,
                 VK_IMAGE_LAYOUT_GENERAL, 1, &region, same ? VK_FILTER_NEAREST : VK_FILTER_LINEAR);
}

}  // namespace gpu_backend
