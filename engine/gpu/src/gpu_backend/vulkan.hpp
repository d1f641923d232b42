#pragma once
// The formats' Vulkan facts, the conversions of the layer's enums to Vulkan's,
// and the barriers and clean-ups every part of the layer uses.

#include <vulkan/vulkan.h>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/gpu/src/gpu_backend/inner.hpp"

namespace gpu_backend {

VkImageAspectFlags aspects_of(TextureFormat format);
// The aspect a copy of the format names.
VkImageAspectFlags copy_aspect(TextureFormat format, TextureAspect aspect);
VkCompareOp vk_compare(CompareFunction f);
VkStencilOp vk_stencil(StencilOperation o);
VkBlendFactor vk_blend(BlendFactor f);
VkBlendOp vk_blend_op(BlendOperation o);
VkFormat vk_vertex(VertexFormat f);
VkSamplerAddressMode vk_address(AddressMode m);
VkShaderStageFlags vk_stages(std::uint32_t visibility);
VkDescriptorType descriptor_type(const BindGroupLayoutEntry& entry);
std::string vk_text(VkResult r);

// Whatever the commands so far wrote is seen by the given stages' accesses.
void after_writes(VkCommandBuffer cmd, VkPipelineStageFlags2 stages, VkAccessFlags2 access);
void host_barrier(VkCommandBuffer cmd);
// Every image lives in the general layout from its first use on (a surface's
// picture goes to the presenting layout only to be shown).
void to_general(VkCommandBuffer cmd, VkImage image, VkImageAspectFlags aspect,
                VkImageLayout from = VK_IMAGE_LAYOUT_UNDEFINED);

template <typename T>
std::uint64_t handle_bits(T handle) {
  return reinterpret_cast<std::uint64_t>(handle);
}

// Destroys an object once the card has finished the work submitted so far.
template <auto destroy, typename Handle>
void destroy_later(const std::shared_ptr<DeviceShared>& device, Handle handle) {
  if (!device || !handle) return;
  VkDevice d = device->device;
  device->after_current([d, handle] { destroy(d, handle, nullptr); });
}

// The same for an object with memory of its own, freed with it.
template <auto destroy, typename Handle>
void destroy_later(const std::shared_ptr<DeviceShared>& device, Handle handle, VkDeviceMemory memory) {
  if (!device || !handle) return;
  VkDevice d = device->device;
  device->after_current([d, handle, memory] {
    destroy(d, handle, nullptr);
    vkFreeMemory(d, memory, nullptr);
  });
}

}  // namespace gpu_backend
