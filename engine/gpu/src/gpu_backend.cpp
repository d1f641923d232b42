#include "engine/gpu/src/gpu_backend.hpp"

// Vulkan's structures are made as `VkX x{VK_STRUCTURE_TYPE_X}` with the
// rest zero, which is what this warning is about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "engine/core/src/log.hpp"
#include "engine/gpu/src/gpu_backend/inner.hpp"

namespace gpu_backend {
namespace {

std::atomic<std::uint64_t> validation_count{0};

constexpr VkDeviceSize CHUNK_SIZE = 1 << 20;

// ---- Formats ----------------------------------------------------------------

struct FormatFacts {
  TextureFormat format;
  VkFormat vk;
  std::uint32_t copy_size;  // 0: no single size
  bool depth;
  bool stencil;
  bool srgb;
  const char* name;
};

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

const FormatFacts& facts(TextureFormat format) {
  for (const auto& f : FORMATS) {
    if (f.format == format) return f;
  }
  return FORMATS[0];
}

VkImageAspectFlags aspects_of(TextureFormat format) {
  const auto& f = facts(format);
  VkImageAspectFlags a = 0;
  if (f.depth) a |= VK_IMAGE_ASPECT_DEPTH_BIT;
  if (f.stencil) a |= VK_IMAGE_ASPECT_STENCIL_BIT;
  return a ? a : VkImageAspectFlags{VK_IMAGE_ASPECT_COLOR_BIT};
}

VkImageAspectFlags copy_aspect(TextureFormat format, TextureAspect aspect) {
  if (aspect == TextureAspect::stencil_only) return VK_IMAGE_ASPECT_STENCIL_BIT;
  if (aspect == TextureAspect::depth_only) return VK_IMAGE_ASPECT_DEPTH_BIT;
  VkImageAspectFlags all = aspects_of(format);
  // A combined depth-stencil copy names the depth.
  if (all == (VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT)) return VK_IMAGE_ASPECT_DEPTH_BIT;
  return all;
}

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
  return VK_COMPARE_OP_ALWAYS;
}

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

VkShaderStageFlags vk_stages(std::uint32_t visibility) {
  VkShaderStageFlags s = 0;
  if (visibility & ShaderStage::VERTEX) s |= VK_SHADER_STAGE_VERTEX_BIT;
  if (visibility & ShaderStage::FRAGMENT) s |= VK_SHADER_STAGE_FRAGMENT_BIT;
  if (visibility & ShaderStage::COMPUTE) s |= VK_SHADER_STAGE_COMPUTE_BIT;
  return s;
}

VkDescriptorType descriptor_type(const BindGroupLayoutEntry& entry) {
  if (auto* b = std::get_if<BufferBindingLayout>(&entry.type)) {
    if (b->type == BufferBindingType::uniform)
      return b->has_dynamic_offset ? VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC
                                   : VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    return b->has_dynamic_offset ? VK_DESCRIPTOR_TYPE_STORAGE_BUFFER_DYNAMIC
                                 : VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
  }
  if (std::holds_alternative<SamplerBindingLayout>(entry.type)) return VK_DESCRIPTOR_TYPE_SAMPLER;
  if (std::holds_alternative<TextureBindingLayout>(entry.type))
    return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
  return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
}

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

// Whatever the commands so far wrote is seen by the given stages' accesses.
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

void host_barrier(VkCommandBuffer cmd) {
  after_writes(cmd, VK_PIPELINE_STAGE_2_HOST_BIT, VK_ACCESS_2_HOST_READ_BIT);
}

// Every image lives in the general layout from its first use on (a surface's
// picture goes to the presenting layout only to be shown).
void to_general(VkCommandBuffer cmd, VkImage image, VkImageAspectFlags aspect,
                VkImageLayout from = VK_IMAGE_LAYOUT_UNDEFINED) {
  VkImageMemoryBarrier2 b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
  b.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  b.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
  b.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  b.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
  b.oldLayout = from;
  b.newLayout = VK_IMAGE_LAYOUT_GENERAL;
  b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.image = image;
  b.subresourceRange = {aspect, 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
  VkDependencyInfo dep{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
  dep.imageMemoryBarrierCount = 1;
  dep.pImageMemoryBarriers = &b;
  vkCmdPipelineBarrier2(cmd, &dep);
}

VKAPI_ATTR VkBool32 VKAPI_CALL on_validation(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                             VkDebugUtilsMessageTypeFlagsEXT types,
                                             const VkDebugUtilsMessengerCallbackDataEXT* data,
                                             void*) {
  bool counted = (types & VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT) ||
                 (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT);
  if (counted) {
    validation_count.fetch_add(1, std::memory_order_relaxed);
    engine::log::line("gpu", "validation: {}", data && data->pMessage ? data->pMessage : "?");
  }
  return VK_FALSE;
}

struct ErrorScope {
  const DeviceShared* device;
  std::optional<std::string> error;
};
thread_local std::vector<ErrorScope> error_scopes;

// A staging chunk that goes back to the free list when let go.
struct ChunkReturn {
  DeviceShared* device;
  Chunk chunk;
  ChunkReturn(DeviceShared* d, Chunk c) : device(d), chunk(c) {}
  ~ChunkReturn() {
    std::lock_guard lock(device->pools_mutex);
    device->free_chunks.push_back(chunk);
  }
};

template <typename T>
std::uint64_t handle_bits(T handle) {
  return reinterpret_cast<std::uint64_t>(handle);
}

// The feature structures of Vulkan 1.0 to 1.3, chained: to ask a card what
// it offers, or to tell it what to turn on. It points into itself, so it
// stays where it is made.
struct FeatureChain {
  VkPhysicalDeviceVulkan13Features v13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
  VkPhysicalDeviceVulkan12Features v12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
  VkPhysicalDeviceFeatures2 all{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
  FeatureChain() {
    v12.pNext = &v13;
    all.pNext = &v12;
  }
  // What the card offers.
  explicit FeatureChain(VkPhysicalDevice physical) : FeatureChain() {
    vkGetPhysicalDeviceFeatures2(physical, &all);
  }
  FeatureChain(const FeatureChain&) = delete;
  FeatureChain& operator=(const FeatureChain&) = delete;
};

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

}  // namespace

void full_barrier(VkCommandBuffer cmd) {
  after_writes(cmd, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT,
               VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT);
}

// ---- Formats (public) -------------------------------------------------------

std::optional<std::uint32_t> texel_copy_size(TextureFormat format) {
  std::uint32_t s = facts(format).copy_size;
  if (s == 0) return std::nullopt;
  return s;
}
bool has_depth(TextureFormat format) { return facts(format).depth; }
bool has_stencil(TextureFormat format) { return facts(format).stencil; }
bool is_srgb(TextureFormat format) { return facts(format).srgb; }
const char* format_name(TextureFormat format) { return facts(format).name; }
VkFormat vk_format(TextureFormat format) { return facts(format).vk; }
TextureFormat from_vk_format(VkFormat format) {
  for (const auto& f : FORMATS) {
    if (f.vk == format && f.copy_size != 0) return f.format;
  }
  return TextureFormat::undefined;
}

std::uint64_t validation_messages() { return validation_count.load(); }

// ---- Instance ---------------------------------------------------------------

InstanceShared::~InstanceShared() {
  if (messenger) {
    auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(instance, "vkDestroyDebugUtilsMessengerEXT"));
    if (destroy) destroy(instance, messenger, nullptr);
  }
  if (instance) vkDestroyInstance(instance, nullptr);
}

engine::Result<Instance> Instance::make(const InstanceDescriptor& descriptor) {
  const char* env = std::getenv("QM_GPU_VALIDATION");
  bool validation = env && std::string_view(env) == "1";

  std::uint32_t count = 0;
  vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
  std::vector<VkExtensionProperties> available(count);
  vkEnumerateInstanceExtensionProperties(nullptr, &count, available.data());
  auto offered = [&](const char* name) {
    return std::any_of(available.begin(), available.end(),
                       [&](const auto& e) { return std::strcmp(e.extensionName, name) == 0; });
  };

  std::vector<const char*> extensions;
  if (descriptor.window) {
    unsigned n = 0;
    if (!SDL_Vulkan_GetInstanceExtensions(descriptor.window, &n, nullptr))
      return engine::fail("the window gives no Vulkan extensions: {}", SDL_GetError());
    std::vector<const char*> names(n);
    SDL_Vulkan_GetInstanceExtensions(descriptor.window, &n, names.data());
    extensions.insert(extensions.end(), names.begin(), names.begin() + n);
  }
  std::vector<const char*> layers;
  if (validation) {
    std::uint32_t lc = 0;
    vkEnumerateInstanceLayerProperties(&lc, nullptr);
    std::vector<VkLayerProperties> props(lc);
    vkEnumerateInstanceLayerProperties(&lc, props.data());
    bool have = std::any_of(props.begin(), props.end(), [](const auto& p) {
      return std::strcmp(p.layerName, "VK_LAYER_KHRONOS_validation") == 0;
    });
    if (!have) return engine::fail("the Vulkan validation layer is not installed");
    layers.push_back("VK_LAYER_KHRONOS_validation");
  }
  bool debug_utils = validation || offered(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
  if (debug_utils) extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);

  VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.pApplicationName = "quellmoor-vantorel";
  app.pEngineName = "quellmoor-vantorel";
  app.apiVersion = VK_API_VERSION_1_3;

  VkDebugUtilsMessengerCreateInfoEXT messenger_info{
      VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
  messenger_info.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT |
                                   VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
  messenger_info.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                               VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT;
  messenger_info.pfnUserCallback = on_validation;

  VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  info.pApplicationInfo = &app;
  info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
  info.ppEnabledExtensionNames = extensions.data();
  info.enabledLayerCount = static_cast<std::uint32_t>(layers.size());
  info.ppEnabledLayerNames = layers.data();
  if (validation) info.pNext = &messenger_info;

  auto shared = std::make_shared<InstanceShared>();
  VkResult r = vkCreateInstance(&info, nullptr, &shared->instance);
  if (r != VK_SUCCESS) return engine::fail("Vulkan would not start: {}", vk_text(r));
  shared->debug_utils = debug_utils;
  shared->window = descriptor.window != nullptr;
  if (validation) {
    auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(shared->instance, "vkCreateDebugUtilsMessengerEXT"));
    if (create) create(shared->instance, &messenger_info, nullptr, &shared->messenger);
  }
  return Instance{shared};
}

engine::Result<Adapter> Instance::request_adapter(const RequestAdapterOptions& options) const {
  std::uint32_t count = 0;
  vkEnumeratePhysicalDevices(shared->instance, &count, nullptr);
  std::vector<VkPhysicalDevice> devices(count);
  vkEnumeratePhysicalDevices(shared->instance, &count, devices.data());

  auto rank = [&](VkPhysicalDeviceType type) {
    bool low = options.power_preference == PowerPreference::low_power;
    switch (type) {
      case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return low ? 1 : 0;
      case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return low ? 0 : 1;
      case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return 2;
      case VK_PHYSICAL_DEVICE_TYPE_CPU: return 3;
      default: return 4;
    }
  };

  std::optional<Adapter> best;
  int best_rank = 100;
  for (VkPhysicalDevice physical : devices) {
    VkPhysicalDeviceProperties props;
    vkGetPhysicalDeviceProperties(physical, &props);
    if (props.apiVersion < VK_API_VERSION_1_3) continue;
    if (options.force_fallback_adapter && props.deviceType != VK_PHYSICAL_DEVICE_TYPE_CPU) continue;

    FeatureChain f(physical);
    if (!f.v13.dynamicRendering || !f.v13.synchronization2 || !f.v12.timelineSemaphore ||
        !f.v13.maintenance4)
      continue;

    std::uint32_t fc = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(physical, &fc, nullptr);
    std::vector<VkQueueFamilyProperties> families(fc);
    vkGetPhysicalDeviceQueueFamilyProperties(physical, &fc, families.data());
    std::optional<std::uint32_t> family;
    for (std::uint32_t i = 0; i < fc; ++i) {
      VkQueueFlags need = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;
      if ((families[i].queueFlags & need) != need) continue;
      if (options.compatible_surface) {
        VkBool32 present = VK_FALSE;
        vkGetPhysicalDeviceSurfaceSupportKHR(physical, i, options.compatible_surface->inner->surface,
                                             &present);
        if (!present) continue;
      }
      family = i;
      break;
    }
    if (!family) continue;
    int r = rank(props.deviceType);
    if (best && r >= best_rank) continue;

    Adapter a;
    a.instance = shared;
    a.physical = physical;
    a.queue_family = *family;
    a.info.name = props.deviceName;
    switch (props.deviceType) {
      case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: a.info.device_type = DeviceType::discrete_gpu; break;
      case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
        a.info.device_type = DeviceType::integrated_gpu;
        break;
      case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: a.info.device_type = DeviceType::virtual_gpu; break;
      case VK_PHYSICAL_DEVICE_TYPE_CPU: a.info.device_type = DeviceType::cpu; break;
      default: a.info.device_type = DeviceType::other; break;
    }
    a.info.driver = fmt::format("{}.{}.{}", VK_API_VERSION_MAJOR(props.apiVersion),
                                VK_API_VERSION_MINOR(props.apiVersion),
                                VK_API_VERSION_PATCH(props.apiVersion));
    a.features.depth_clip_control = f.all.features.depthClamp;
    VkFormatProperties ds;
    vkGetPhysicalDeviceFormatProperties(physical, VK_FORMAT_D32_SFLOAT_S8_UINT, &ds);
    VkFormatFeatureFlags ds_need =
        VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT;
    a.features.depth32float_stencil8 = (ds.optimalTilingFeatures & ds_need) == ds_need;
    a.features.timestamp_query =
        props.limits.timestampComputeAndGraphics && families[*family].timestampValidBits > 0;
    a.offered = a.features;

    const VkPhysicalDeviceLimits& l = props.limits;
    Limits& m = a.limits;
    m.max_texture_dimension_1d = l.maxImageDimension1D;
    m.max_texture_dimension_2d = l.maxImageDimension2D;
    m.max_texture_dimension_3d = l.maxImageDimension3D;
    m.max_texture_array_layers = l.maxImageArrayLayers;
    m.max_bind_groups = std::min(l.maxBoundDescriptorSets, MAX_GROUPS);
    m.max_dynamic_uniform_buffers_per_pipeline_layout = l.maxDescriptorSetUniformBuffersDynamic;
    m.max_dynamic_storage_buffers_per_pipeline_layout = l.maxDescriptorSetStorageBuffersDynamic;
    m.max_sampled_textures_per_shader_stage = l.maxPerStageDescriptorSampledImages;
    m.max_samplers_per_shader_stage = l.maxPerStageDescriptorSamplers;
    m.max_storage_buffers_per_shader_stage = l.maxPerStageDescriptorStorageBuffers;
    m.max_storage_textures_per_shader_stage = l.maxPerStageDescriptorStorageImages;
    m.max_uniform_buffers_per_shader_stage = l.maxPerStageDescriptorUniformBuffers;
    m.max_uniform_buffer_binding_size = l.maxUniformBufferRange;
    m.max_storage_buffer_binding_size = l.maxStorageBufferRange;
    m.max_vertex_buffers = l.maxVertexInputBindings;
    m.max_vertex_attributes = l.maxVertexInputAttributes;
    m.max_vertex_buffer_array_stride = l.maxVertexInputBindingStride;
    m.min_uniform_buffer_offset_alignment =
        static_cast<std::uint32_t>(l.minUniformBufferOffsetAlignment);
    m.min_storage_buffer_offset_alignment =
        static_cast<std::uint32_t>(l.minStorageBufferOffsetAlignment);
    m.max_color_attachments = l.maxColorAttachments;
    // Vulkan has no budget of bytes per sample: every attachment may hold an
    // rgba16float texel, so the budget is 8 bytes per attachment.
    m.max_color_attachment_bytes_per_sample = 8 * l.maxColorAttachments;
    m.max_compute_workgroup_storage_size = l.maxComputeSharedMemorySize;
    m.max_compute_invocations_per_workgroup = l.maxComputeWorkGroupInvocations;
    m.max_compute_workgroup_size_x = l.maxComputeWorkGroupSize[0];
    m.max_compute_workgroup_size_y = l.maxComputeWorkGroupSize[1];
    m.max_compute_workgroup_size_z = l.maxComputeWorkGroupSize[2];
    m.max_compute_workgroups_per_dimension =
        std::min({l.maxComputeWorkGroupCount[0], l.maxComputeWorkGroupCount[1],
                  l.maxComputeWorkGroupCount[2]});
    best = a;
    best_rank = r;
  }
  if (!best) return engine::fail("no Vulkan 1.3 device with graphics and compute");
  return *best;
}

// ---- Device -----------------------------------------------------------------

engine::Result<std::pair<Device, Queue>> Adapter::request_device(
    const DeviceDescriptor& descriptor) const {
  auto physical_device = static_cast<VkPhysicalDevice>(physical);
  const FeatureChain have(physical_device);

  const Features& want = descriptor.required_features;
  if ((want.depth_clip_control && !offered.depth_clip_control) ||
      (want.depth32float_stencil8 && !offered.depth32float_stencil8) ||
      (want.timestamp_query && !offered.timestamp_query))
    return engine::fail("a feature asked for is not offered by {}", info.name);

  FeatureChain f;
  f.v13.dynamicRendering = VK_TRUE;
  f.v13.synchronization2 = VK_TRUE;
  f.v13.maintenance4 = VK_TRUE;
  f.v13.robustImageAccess = have.v13.robustImageAccess;
  f.v13.shaderZeroInitializeWorkgroupMemory = have.v13.shaderZeroInitializeWorkgroupMemory;
  f.v12.timelineSemaphore = VK_TRUE;
  f.v12.hostQueryReset = have.v12.hostQueryReset;
  // Out-of-range reads give safe values, as the standard promises.
  VkPhysicalDeviceFeatures& on = f.all.features;
  const VkPhysicalDeviceFeatures& offered_here = have.all.features;
  on.robustBufferAccess = offered_here.robustBufferAccess;
  on.independentBlend = offered_here.independentBlend;
  on.fragmentStoresAndAtomics = offered_here.fragmentStoresAndAtomics;
  on.shaderStorageImageWriteWithoutFormat = offered_here.shaderStorageImageWriteWithoutFormat;
  on.depthClamp = want.depth_clip_control ? VK_TRUE : VK_FALSE;

  std::vector<const char*> extensions;
  bool swapchain = false;
  if (instance->window) {
    std::uint32_t n = 0;
    vkEnumerateDeviceExtensionProperties(physical_device, nullptr, &n, nullptr);
    std::vector<VkExtensionProperties> props(n);
    vkEnumerateDeviceExtensionProperties(physical_device, nullptr, &n, props.data());
    for (const auto& p : props) {
      if (std::strcmp(p.extensionName, VK_KHR_SWAPCHAIN_EXTENSION_NAME) == 0) swapchain = true;
    }
    if (swapchain) extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
  }

  float priority = 1.0f;
  VkDeviceQueueCreateInfo queue_info{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
  queue_info.queueFamilyIndex = queue_family;
  queue_info.queueCount = 1;
  queue_info.pQueuePriorities = &priority;

  VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
  info.pNext = &f.all;
  info.queueCreateInfoCount = 1;
  info.pQueueCreateInfos = &queue_info;
  info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
  info.ppEnabledExtensionNames = extensions.data();

  auto shared = std::make_shared<DeviceShared>();
  shared->instance = instance;
  shared->physical = physical_device;
  shared->family = queue_family;
  VkResult r = vkCreateDevice(physical_device, &info, nullptr, &shared->device);
  if (r != VK_SUCCESS) return engine::fail("{} would not open: {}", this->info.name, vk_text(r));
  vkGetDeviceQueue(shared->device, queue_family, 0, &shared->queue);
  vkGetPhysicalDeviceMemoryProperties(physical_device, &shared->memory);
  VkPhysicalDeviceProperties props;
  vkGetPhysicalDeviceProperties(physical_device, &props);
  shared->timestamp_period = props.limits.timestampPeriod;
  shared->features = want;
  shared->limits = descriptor.required_limits;
  shared->label = descriptor.label;
  shared->swapchain = swapchain;
  if (instance->debug_utils) {
    shared->set_name = reinterpret_cast<PFN_vkSetDebugUtilsObjectNameEXT>(
        vkGetDeviceProcAddr(shared->device, "vkSetDebugUtilsObjectNameEXT"));
  }

  VkSemaphoreTypeCreateInfo type{VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO};
  type.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
  type.initialValue = 0;
  VkSemaphoreCreateInfo sem{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
  sem.pNext = &type;
  r = vkCreateSemaphore(shared->device, &sem, nullptr, &shared->timeline);
  if (r != VK_SUCCESS) return engine::fail("{} would not open: {}", this->info.name, vk_text(r));
  shared->name(VK_OBJECT_TYPE_DEVICE, handle_bits(shared->device), descriptor.label);
  return std::make_pair(Device{shared}, Queue{shared});
}

DeviceShared::~DeviceShared() {
  if (!device) {
    return;
  }
  vkDeviceWaitIdle(device);
  // Everything still waiting runs now: callbacks learn their end, and the
  // objects kept for the card are let go.
  std::deque<Later> rest;
  {
    std::lock_guard lock(later_mutex);
    rest.swap(later);
  }
  for (auto& l : rest) l.run();
  if (writes) vkEndCommandBuffer(writes);
  writes_keep.clear();
  if (chunk.buffer) free_chunk(chunk);
  for (auto& c : free_chunks) free_chunk(c);
  if (writes_pool) vkDestroyCommandPool(device, writes_pool, nullptr);
  for (VkCommandPool p : free_pools) vkDestroyCommandPool(device, p, nullptr);
  for (VkDescriptorPool p : descriptor_pools) vkDestroyDescriptorPool(device, p, nullptr);
  if (timeline) vkDestroySemaphore(device, timeline, nullptr);
  vkDestroyDevice(device, nullptr);
}

void DeviceShared::name(VkObjectType type, std::uint64_t handle, const std::string& text) const {
  if (!set_name || text.empty() || handle == 0) return;
  VkDebugUtilsObjectNameInfoEXT info{VK_STRUCTURE_TYPE_DEBUG_UTILS_OBJECT_NAME_INFO_EXT};
  info.objectType = type;
  info.objectHandle = handle;
  info.pObjectName = text.c_str();
  set_name(device, &info);
}

void DeviceShared::raise(const std::string& text) const {
  for (auto it = error_scopes.rbegin(); it != error_scopes.rend(); ++it) {
    if (it->device == this) {
      if (!it->error) it->error = text;
      return;
    }
  }
  engine::log::line("gpu", "the card: {}", text);
  std::abort();
}

std::uint64_t DeviceShared::completed() const {
  std::uint64_t value = 0;
  if (vkGetSemaphoreCounterValue(device, timeline, &value) != VK_SUCCESS) return 0;
  return value;
}

void DeviceShared::after_current(std::function<void()> run) {
  std::lock_guard lock(later_mutex);
  later.push_back(Later{last_submitted.load(), std::move(run)});
}

std::optional<std::uint32_t> DeviceShared::memory_type(std::uint32_t bits,
                                                       VkMemoryPropertyFlags need,
                                                       VkMemoryPropertyFlags want) const {
  std::optional<std::uint32_t> fallback;
  for (std::uint32_t i = 0; i < memory.memoryTypeCount; ++i) {
    if (!(bits & (1u << i))) continue;
    VkMemoryPropertyFlags f = memory.memoryTypes[i].propertyFlags;
    if ((f & need) != need) continue;
    if ((f & want) == want) return i;
    if (!fallback) fallback = i;
  }
  return fallback;
}

Chunk DeviceShared::make_chunk(VkDeviceSize size) {
  Chunk c;
  c.size = size;
  VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  info.size = size;
  info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
  vkCreateBuffer(device, &info, nullptr, &c.buffer);
  VkMemoryRequirements req;
  vkGetBufferMemoryRequirements(device, c.buffer, &req);
  auto type = memory_type(req.memoryTypeBits,
                          VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, 0);
  VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  alloc.allocationSize = req.size;
  alloc.memoryTypeIndex = type.value_or(0);
  vkAllocateMemory(device, &alloc, nullptr, &c.memory);
  vkBindBufferMemory(device, c.buffer, c.memory, 0);
  void* host = nullptr;
  vkMapMemory(device, c.memory, 0, VK_WHOLE_SIZE, 0, &host);
  c.host = static_cast<std::byte*>(host);
  return c;
}

void DeviceShared::free_chunk(const Chunk& c) {
  vkDestroyBuffer(device, c.buffer, nullptr);
  vkFreeMemory(device, c.memory, nullptr);
}

VkCommandBuffer DeviceShared::writes_locked() {
  if (writes) {
    // Each write waits for the ones before it (a clear, then a copy).
    full_barrier(writes);
    return writes;
  }
  writes_pool = take_pool();
  VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  alloc.commandPool = writes_pool;
  alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  alloc.commandBufferCount = 1;
  vkAllocateCommandBuffers(device, &alloc, &writes);
  VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  vkBeginCommandBuffer(writes, &begin);
  full_barrier(writes);
  return writes;
}

std::pair<Chunk*, VkDeviceSize> DeviceShared::stage_locked(VkDeviceSize size) {
  size = (size + 15) & ~VkDeviceSize(15);
  if (chunk.buffer && chunk_used + size <= chunk.size) {
    VkDeviceSize at = chunk_used;
    chunk_used += size;
    return {&chunk, at};
  }
  if (chunk.buffer) writes_keep.push_back(std::make_shared<ChunkReturn>(this, chunk));
  chunk = Chunk{};
  {
    std::lock_guard lock(pools_mutex);
    for (auto it = free_chunks.begin(); it != free_chunks.end(); ++it) {
      if (it->size >= size) {
        chunk = *it;
        free_chunks.erase(it);
        break;
      }
    }
  }
  if (!chunk.buffer) chunk = make_chunk(std::max(size, CHUNK_SIZE));
  chunk_used = size;
  return {&chunk, 0};
}

std::uint64_t DeviceShared::submit_locked(std::span<const VkCommandBuffer> buffers) {
  std::vector<VkCommandBufferSubmitInfo> infos;
  std::vector<std::shared_ptr<void>> keep;
  VkCommandBuffer own = VK_NULL_HANDLE;
  VkCommandPool own_pool = VK_NULL_HANDLE;
  if (writes) {
    vkEndCommandBuffer(writes);
    own = writes;
    own_pool = writes_pool;
    writes = VK_NULL_HANDLE;
    writes_pool = VK_NULL_HANDLE;
    infos.push_back({VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO, nullptr, own, 0});
    keep.swap(writes_keep);
    // The staging chunk in use goes with this submission.
    if (chunk.buffer) {
      keep.push_back(std::make_shared<ChunkReturn>(this, chunk));
      chunk = Chunk{};
      chunk_used = 0;
    }
  }
  for (VkCommandBuffer b : buffers)
    infos.push_back({VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO, nullptr, b, 0});
  std::uint64_t value = last_submitted.load() + 1;
  VkSemaphoreSubmitInfo signal{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO};
  signal.semaphore = timeline;
  signal.value = value;
  signal.stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  VkSubmitInfo2 submit{VK_STRUCTURE_TYPE_SUBMIT_INFO_2};
  submit.commandBufferInfoCount = static_cast<std::uint32_t>(infos.size());
  submit.pCommandBufferInfos = infos.data();
  submit.signalSemaphoreInfoCount = 1;
  submit.pSignalSemaphoreInfos = &signal;
  VkResult r = vkQueueSubmit2(queue, 1, &submit, VK_NULL_HANDLE);
  if (r == VK_ERROR_DEVICE_LOST) lost = true;
  last_submitted.store(value);
  if (own || !keep.empty()) {
    std::lock_guard lock(later_mutex);
    later.push_back(Later{value, [this, own, pool = own_pool, keep = std::move(keep)]() mutable {
                            keep.clear();
                            if (pool) {
                              vkFreeCommandBuffers(device, pool, 1, &own);
                              give_pool(pool);
                            }
                          }});
  }
  return value;
}

VkCommandPool DeviceShared::take_pool() {
  {
    std::lock_guard lock(pools_mutex);
    if (!free_pools.empty()) {
      VkCommandPool p = free_pools.back();
      free_pools.pop_back();
      return p;
    }
  }
  VkCommandPoolCreateInfo info{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  info.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
  info.queueFamilyIndex = family;
  VkCommandPool pool = VK_NULL_HANDLE;
  vkCreateCommandPool(device, &info, nullptr, &pool);
  return pool;
}

void DeviceShared::give_pool(VkCommandPool pool) {
  vkResetCommandPool(device, pool, 0);
  std::lock_guard lock(pools_mutex);
  free_pools.push_back(pool);
}

// ---- Buffers ----------------------------------------------------------------

BufferInner::~BufferInner() { release(); }

void BufferInner::release() {
  if (!device || !buffer) return;
  host = nullptr;
  destroy_later<vkDestroyBuffer>(device, std::exchange(buffer, VkBuffer{}),
                                 std::exchange(memory, VkDeviceMemory{}));
}

Buffer Device::create_buffer(const BufferDescriptor& descriptor) const {
  auto inner = std::make_shared<BufferInner>();
  inner->device = shared;
  inner->size = descriptor.size;
  inner->usage = descriptor.usage;
  inner->label = descriptor.label;
  // Vulkan has no empty buffers; sizes are kept whole words for fills.
  VkDeviceSize size = std::max<VkDeviceSize>(4, (descriptor.size + 3) & ~VkDeviceSize(3));
  VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  info.size = size;
  std::uint32_t u = descriptor.usage;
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
  if (u & BufferUsage::MAP_READ)
    type = shared->memory_type(req.memoryTypeBits, host_flags, VK_MEMORY_PROPERTY_HOST_CACHED_BIT);
  else if (mappable)
    type = shared->memory_type(req.memoryTypeBits, host_flags, 0);
  else
    type = shared->memory_type(req.memoryTypeBits, 0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
  VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  alloc.allocationSize = req.size;
  alloc.memoryTypeIndex = type.value_or(0);
  r = type ? vkAllocateMemory(shared->device, &alloc, nullptr, &inner->memory)
           : VK_ERROR_OUT_OF_DEVICE_MEMORY;
  if (r != VK_SUCCESS) {
    shared->raise(fmt::format("the buffer \"{}\" ({} bytes) got no memory: {}", descriptor.label,
                              descriptor.size, vk_text(r)));
    vkDestroyBuffer(shared->device, inner->buffer, nullptr);
    inner->buffer = VK_NULL_HANDLE;
    return Buffer{inner};
  }
  vkBindBufferMemory(shared->device, inner->buffer, inner->memory, 0);
  VkMemoryPropertyFlags flags = shared->memory.memoryTypes[*type].propertyFlags;
  if ((flags & host_flags) == host_flags) {
    void* host = nullptr;
    vkMapMemory(shared->device, inner->memory, 0, VK_WHOLE_SIZE, 0, &host);
    inner->host = static_cast<std::byte*>(host);
  }
  shared->name(VK_OBJECT_TYPE_BUFFER, handle_bits(inner->buffer), descriptor.label);
  // New buffers read as zeros, as the standard has them.
  if (inner->host) {
    std::memset(inner->host, 0, size);
  } else {
    std::lock_guard lock(shared->queue_mutex);
    vkCmdFillBuffer(shared->writes_locked(), inner->buffer, 0, VK_WHOLE_SIZE, 0);
    shared->writes_keep.push_back(inner);
  }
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
  Buffer b = create_buffer({label, contents.size(), usage, true});
  auto range = b.get_mapped_range();
  if (!range.empty() && !contents.empty()) std::memcpy(range.data(), contents.data(), contents.size());
  b.unmap();
  return b;
}

std::uint64_t Buffer::size() const { return inner->size; }
std::uint32_t Buffer::usage() const { return inner->usage; }
const std::string& Buffer::label() const { return inner->label; }
void* Buffer::host_address_for_tests() const { return inner->host; }

void Buffer::map_async(MapMode mode, std::uint64_t offset, std::uint64_t size,
                       std::function<void(MapStatus)> callback) const {
  auto self = inner;
  if (size == 0) size = self->size > offset ? self->size - offset : 0;
  std::uint32_t need = mode == MapMode::read ? BufferUsage::MAP_READ : BufferUsage::MAP_WRITE;
  bool ok = true;
  {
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
  self->device->after_current([self, offset, size, callback = std::move(callback)] {
    bool done = false;
    {
      std::lock_guard lock(self->map_mutex);
      if (self->map_state == MapState::pending && self->buffer) {
        self->map_state = MapState::mapped;
        self->map_offset = offset;
        self->map_size = size;
        done = true;
      } else if (self->map_state == MapState::pending) {
        self->map_state = MapState::unmapped;
      }
    }
    if (callback) callback(done ? MapStatus::success : MapStatus::aborted);
  });
}

std::span<std::byte> Buffer::get_mapped_range(std::uint64_t offset, std::uint64_t size) const {
  std::lock_guard lock(inner->map_mutex);
  if (inner->map_state != MapState::mapped) return {};
  if (size == 0) size = inner->map_offset + inner->map_size - std::min(offset, inner->map_offset + inner->map_size);
  if (offset < inner->map_offset || offset + size > inner->map_offset + inner->map_size) return {};
  std::byte* base = inner->host ? inner->host : inner->staged.data();
  if (!base) return {};
  return {base + offset, size};
}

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
    staged.swap(inner->staged);
  }
  if (!staged.empty() && inner->buffer) {
    // Mapped at creation without host-visible memory: the bytes go over now.
    auto& d = *inner->device;
    std::lock_guard lock(d.queue_mutex);
    auto [chunk, at] = d.stage_locked(staged.size());
    std::memcpy(chunk->host + at, staged.data(), staged.size());
    VkBufferCopy copy{at, 0, staged.size()};
    vkCmdCopyBuffer(d.writes_locked(), chunk->buffer, inner->buffer, 1, &copy);
    d.writes_keep.push_back(inner);
  }
}

void Buffer::destroy() const {
  std::lock_guard lock(inner->map_mutex);
  inner->map_state = MapState::unmapped;
  inner->release();
}

// ---- Textures ---------------------------------------------------------------

TextureInner::~TextureInner() {
  if (!surface_image) destroy_later<vkDestroyImage>(device, image, memory);
}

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
  info.extent = {std::max(1u, s.width), std::max(1u, s.height),
                 descriptor.dimension == TextureDimension::d3 ? std::max(1u, s.depth_or_array_layers)
                                                              : 1u};
  info.mipLevels = std::max(1u, descriptor.mip_level_count);
  info.arrayLayers =
      descriptor.dimension == TextureDimension::d3 ? 1u : std::max(1u, s.depth_or_array_layers);
  info.samples = descriptor.sample_count == 4 ? VK_SAMPLE_COUNT_4_BIT : VK_SAMPLE_COUNT_1_BIT;
  info.tiling = VK_IMAGE_TILING_OPTIMAL;
  std::uint32_t u = descriptor.usage;
  bool depth = has_depth(descriptor.format) || has_stencil(descriptor.format);
  info.usage = VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  if (u & TextureUsage::COPY_SRC) info.usage |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  if (u & TextureUsage::TEXTURE_BINDING) info.usage |= VK_IMAGE_USAGE_SAMPLED_BIT;
  if (u & TextureUsage::STORAGE_BINDING) info.usage |= VK_IMAGE_USAGE_STORAGE_BIT;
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
  VkCommandBuffer cmd = shared->writes_locked();
  VkImageAspectFlags aspect = aspects_of(descriptor.format);
  to_general(cmd, inner->image, aspect);
  VkImageSubresourceRange range{aspect, 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
  if (depth) {
    VkClearDepthStencilValue zero{0.0f, 0};
    vkCmdClearDepthStencilImage(cmd, inner->image, VK_IMAGE_LAYOUT_GENERAL, &zero, 1, &range);
  } else {
    VkClearColorValue zero{};
    vkCmdClearColorImage(cmd, inner->image, VK_IMAGE_LAYOUT_GENERAL, &zero, 1, &range);
  }
  shared->writes_keep.push_back(inner);
  return Texture{inner};
}

Extent3d Texture::size() const { return inner->descriptor.size; }
TextureFormat Texture::format() const { return inner->descriptor.format; }
std::uint32_t Texture::usage() const { return inner->descriptor.usage; }
std::uint32_t Texture::mip_level_count() const { return inner->descriptor.mip_level_count; }
const std::string& Texture::label() const { return inner->descriptor.label; }

TextureViewInner::~TextureViewInner() {
  if (!texture || !texture->device) return;
  VkDevice d = texture->device->device;
  VkImageView v = view;
  VkImageView s = sampled;
  texture->device->after_current([d, v, s] {
    if (s != v && s) vkDestroyImageView(d, s, nullptr);
    if (v) vkDestroyImageView(d, v, nullptr);
  });
}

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
  if (dim == TextureViewDimension::undefined) {
    if (t.dimension == TextureDimension::d1) dim = TextureViewDimension::d1;
    else if (t.dimension == TextureDimension::d3) dim = TextureViewDimension::d3;
    else dim = layers_total > 1 && descriptor.array_layer_count != 1 ? TextureViewDimension::d2_array
                                                                      : TextureViewDimension::d2;
  }
  std::uint32_t layer_count = descriptor.array_layer_count
                                  ? descriptor.array_layer_count
                                  : layers_total - std::min(layers_total, descriptor.base_array_layer);
  if (dim == TextureViewDimension::d2 || dim == TextureViewDimension::d1 ||
      dim == TextureViewDimension::d3)
    layer_count = 1;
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
    case TextureViewDimension::cube: info.viewType = VK_IMAGE_VIEW_TYPE_CUBE; break;
    case TextureViewDimension::cube_array: info.viewType = VK_IMAGE_VIEW_TYPE_CUBE_ARRAY; break;
    case TextureViewDimension::d3: info.viewType = VK_IMAGE_VIEW_TYPE_3D; break;
    default: info.viewType = VK_IMAGE_VIEW_TYPE_2D; break;
  }
  info.format = vk_format(format);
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
  view->sampled = view->view;
  // A binding reads one aspect: the depth of a combined depth-stencil view.
  if (aspect == (VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT) &&
      (t.usage & (TextureUsage::TEXTURE_BINDING | TextureUsage::STORAGE_BINDING))) {
    info.subresourceRange.aspectMask = VK_IMAGE_ASPECT_DEPTH_BIT;
    vkCreateImageView(inner->device->device, &info, nullptr, &view->sampled);
  }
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
  std::sort(inner->entries.begin(), inner->entries.end(),
            [](const auto& a, const auto& b) { return a.binding < b.binding; });
  std::vector<VkDescriptorSetLayoutBinding> bindings;
  for (const auto& e : inner->entries) {
    VkDescriptorSetLayoutBinding b{};
    b.binding = e.binding;
    b.descriptorType = descriptor_type(e);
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
  if (!device || !set) return;
  DeviceShared* d = device.get();
  VkDescriptorSet s = set;
  VkDescriptorPool p = pool;
  // What the group points at stays alive as long as the card may read it.
  device->after_current([d, s, p, keep = std::move(keep)]() mutable {
    std::lock_guard lock(d->descriptor_mutex);
    vkFreeDescriptorSets(d->device, p, 1, &s);
    keep.clear();
  });
}

BindGroup Device::create_bind_group(const BindGroupDescriptor& descriptor) const {
  auto inner = std::make_shared<BindGroupInner>();
  inner->device = shared;
  auto& layout = *descriptor.layout.inner;
  inner->keep.push_back(descriptor.layout.inner);
  {
    std::lock_guard lock(shared->descriptor_mutex);
    VkDescriptorSetAllocateInfo alloc{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    alloc.descriptorSetCount = 1;
    alloc.pSetLayouts = &layout.layout;
    VkResult r = VK_ERROR_OUT_OF_POOL_MEMORY;
    if (!shared->descriptor_pools.empty()) {
      alloc.descriptorPool = shared->descriptor_pools.back();
      r = vkAllocateDescriptorSets(shared->device, &alloc, &inner->set);
    }
    if (r != VK_SUCCESS) {
      // A new pool with room for many groups of every kind.
      constexpr std::uint32_t N = 1024;
      VkDescriptorPoolSize sizes[] = {
          {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, N},         {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, N / 4},
          {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, N},         {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER_DYNAMIC, N / 4},
          {VK_DESCRIPTOR_TYPE_SAMPLER, N / 2},            {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, N},
          {VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, N / 4},
      };
      VkDescriptorPoolCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
      info.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
      info.maxSets = N;
      info.poolSizeCount = static_cast<std::uint32_t>(std::size(sizes));
      info.pPoolSizes = sizes;
      VkDescriptorPool pool = VK_NULL_HANDLE;
      r = vkCreateDescriptorPool(shared->device, &info, nullptr, &pool);
      if (r == VK_SUCCESS) {
        shared->descriptor_pools.push_back(pool);
        alloc.descriptorPool = pool;
        r = vkAllocateDescriptorSets(shared->device, &alloc, &inner->set);
      }
    }
    if (r != VK_SUCCESS) {
      inner->set = VK_NULL_HANDLE;
      shared->raise(fmt::format("the bind group \"{}\" was not made: {}", descriptor.label, vk_text(r)));
      return BindGroup{inner};
    }
    inner->pool = alloc.descriptorPool;
  }
  shared->name(VK_OBJECT_TYPE_DESCRIPTOR_SET, handle_bits(inner->set), descriptor.label);

  std::vector<VkWriteDescriptorSet> writes;
  std::vector<VkDescriptorBufferInfo> buffers;
  std::vector<VkDescriptorImageInfo> images;
  buffers.reserve(descriptor.entries.size());
  images.reserve(descriptor.entries.size());
  for (const auto& e : descriptor.entries) {
    auto found = std::find_if(layout.entries.begin(), layout.entries.end(),
                              [&](const auto& l) { return l.binding == e.binding; });
    if (found == layout.entries.end()) {
      shared->raise(fmt::format("the bind group \"{}\" names binding {}, which its layout \"{}\" lacks",
                                descriptor.label, e.binding, layout.label));
      continue;
    }
    VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    w.dstSet = inner->set;
    w.dstBinding = e.binding;
    w.descriptorCount = 1;
    w.descriptorType = descriptor_type(*found);
    if (auto* b = std::get_if<BufferBinding>(&e.resource)) {
      VkDeviceSize range = b->size ? b->size : VK_WHOLE_SIZE;
      buffers.push_back({b->buffer.inner->buffer, b->offset, range});
      w.pBufferInfo = &buffers.back();
      inner->keep.push_back(b->buffer.inner);
    } else if (auto* s = std::get_if<Sampler>(&e.resource)) {
      images.push_back({s->inner->sampler, VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED});
      w.pImageInfo = &images.back();
      inner->keep.push_back(s->inner);
    } else if (auto* v = std::get_if<TextureView>(&e.resource)) {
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
  inner->groups = descriptor.bind_group_layouts;
  std::vector<VkDescriptorSetLayout> sets;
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

// ---- Shader modules and pipelines -------------------------------------------

ShaderModuleInner::~ShaderModuleInner() {
  if (!device) return;
  VkDevice d = device->device;
  std::vector<VkShaderModule> modules;
  for (auto& s : stages) {
    if (s->module) modules.push_back(s->module);
  }
  if (modules.empty()) return;
  device->after_current([d, modules] {
    for (VkShaderModule m : modules) vkDestroyShaderModule(d, m, nullptr);
  });
}

const CompiledStage* ShaderModuleInner::stage(shaders::Stage which, const std::string& entry) {
  std::lock_guard lock(mutex);
  for (auto& s : stages) {
    if (s->stage == which && s->entry == entry) return s->module ? s.get() : nullptr;
  }
  auto compiled = std::make_unique<CompiledStage>();
  compiled->stage = which;
  compiled->entry = entry;
  auto words = shaders::compile(source, label, which, entry);
  if (!words) {
    stages.push_back(std::move(compiled));
    device->raise(words.error());
    return nullptr;
  }
  compiled->spirv = std::move(words.value());
  compiled->constants = shaders::constants_of(compiled->spirv);
  VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  info.codeSize = compiled->spirv.size() * 4;
  info.pCode = compiled->spirv.data();
  VkResult r = vkCreateShaderModule(device->device, &info, nullptr, &compiled->module);
  if (r != VK_SUCCESS) {
    compiled->module = VK_NULL_HANDLE;
    stages.push_back(std::move(compiled));
    device->raise(fmt::format("the shader \"{}\" entry {} was not loaded: {}", label, entry, vk_text(r)));
    return nullptr;
  }
  device->name(VK_OBJECT_TYPE_SHADER_MODULE, handle_bits(compiled->module),
               fmt::format("{} {}", label, entry));
  stages.push_back(std::move(compiled));
  return stages.back().get();
}

ShaderModule Device::create_shader_module(const ShaderModuleDescriptor& descriptor) const {
  auto inner = std::make_shared<ShaderModuleInner>();
  inner->device = shared;
  inner->label = descriptor.label;
  inner->source = descriptor.source;
  return ShaderModule{inner};
}

const std::string& ShaderModule::label() const { return inner->label; }

namespace {

// The specialization of one stage: constants by name through the shared table.
struct Specialization {
  std::vector<VkSpecializationMapEntry> entries;
  std::vector<std::byte> data;
  VkSpecializationInfo info{};

  bool fill(const DeviceShared& device, const CompiledStage& stage, const Constants& constants,
            const std::string& pipeline) {
    for (const auto& [name, value] : constants) {
      auto id = shaders::constant_id(name);
      if (!id) {
        device.raise(fmt::format("the pipeline \"{}\" sets the constant {}, which no shader knows",
                                 pipeline, name));
        return false;
      }
      auto kind = stage.constants.find(*id);
      // A constant the stage does not read is the other stage's.
      if (kind == stage.constants.end()) continue;
      auto bytes = shaders::constant_bytes(kind->second, value);
      entries.push_back({*id, static_cast<std::uint32_t>(data.size()), bytes.size()});
      data.insert(data.end(), bytes.begin(), bytes.end());
    }
    info.mapEntryCount = static_cast<std::uint32_t>(entries.size());
    info.pMapEntries = entries.data();
    info.dataSize = data.size();
    info.pData = data.data();
    return true;
  }
};

}  // namespace

PipelineInner::~PipelineInner() { destroy_later<vkDestroyPipeline>(device, pipeline); }

const std::string& RenderPipeline::label() const { return inner->label; }

RenderPipeline Device::create_render_pipeline(const RenderPipelineDescriptor& descriptor) const {
  auto inner = std::make_shared<RenderPipelineInner>();
  inner->device = shared;
  inner->layout = descriptor.layout.inner;
  inner->label = descriptor.label;

  std::vector<VkPipelineShaderStageCreateInfo> stages;
  Specialization vertex_spec, fragment_spec;
  const CompiledStage* vs =
      descriptor.vertex.module.inner->stage(shaders::Stage::vertex, descriptor.vertex.entry_point);
  if (!vs) return RenderPipeline{inner};
  if (!vertex_spec.fill(*shared, *vs, descriptor.vertex.constants, descriptor.label))
    return RenderPipeline{inner};
  VkPipelineShaderStageCreateInfo stage{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
  stage.stage = VK_SHADER_STAGE_VERTEX_BIT;
  stage.module = vs->module;
  stage.pName = "main";
  stage.pSpecializationInfo = &vertex_spec.info;
  stages.push_back(stage);
  if (descriptor.fragment) {
    const CompiledStage* fs = descriptor.fragment->module.inner->stage(
        shaders::Stage::fragment, descriptor.fragment->entry_point);
    if (!fs) return RenderPipeline{inner};
    if (!fragment_spec.fill(*shared, *fs, descriptor.fragment->constants, descriptor.label))
      return RenderPipeline{inner};
    stage.stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stage.module = fs->module;
    stage.pSpecializationInfo = &fragment_spec.info;
    stages.push_back(stage);
  }

  std::vector<VkVertexInputBindingDescription> bindings;
  std::vector<VkVertexInputAttributeDescription> attributes;
  for (std::uint32_t i = 0; i < descriptor.vertex.buffers.size(); ++i) {
    const auto& b = descriptor.vertex.buffers[i];
    if (b.attributes.empty()) continue;
    bindings.push_back({i, static_cast<std::uint32_t>(b.array_stride),
                        b.step_mode == VertexStepMode::instance ? VK_VERTEX_INPUT_RATE_INSTANCE
                                                                : VK_VERTEX_INPUT_RATE_VERTEX});
    for (const auto& a : b.attributes)
      attributes.push_back({a.shader_location, i, vk_vertex(a.format), static_cast<std::uint32_t>(a.offset)});
  }
  VkPipelineVertexInputStateCreateInfo vertex{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  vertex.vertexBindingDescriptionCount = static_cast<std::uint32_t>(bindings.size());
  vertex.pVertexBindingDescriptions = bindings.data();
  vertex.vertexAttributeDescriptionCount = static_cast<std::uint32_t>(attributes.size());
  vertex.pVertexAttributeDescriptions = attributes.data();

  VkPipelineInputAssemblyStateCreateInfo assembly{
      VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
  switch (descriptor.primitive.topology) {
    case PrimitiveTopology::point_list: assembly.topology = VK_PRIMITIVE_TOPOLOGY_POINT_LIST; break;
    case PrimitiveTopology::line_list: assembly.topology = VK_PRIMITIVE_TOPOLOGY_LINE_LIST; break;
    case PrimitiveTopology::line_strip: assembly.topology = VK_PRIMITIVE_TOPOLOGY_LINE_STRIP; break;
    case PrimitiveTopology::triangle_list: assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST; break;
    case PrimitiveTopology::triangle_strip:
      assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
      break;
  }

  VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
  viewport.viewportCount = 1;
  viewport.scissorCount = 1;

  VkPipelineRasterizationStateCreateInfo raster{
      VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
  // Unclipped depth: no clipping against near and far, depth held to the range.
  raster.depthClampEnable = descriptor.primitive.unclipped_depth && shared->features.depth_clip_control;
  raster.polygonMode = VK_POLYGON_MODE_FILL;
  raster.cullMode = descriptor.primitive.cull_mode == CullMode::front  ? VK_CULL_MODE_FRONT_BIT
                    : descriptor.primitive.cull_mode == CullMode::back ? VK_CULL_MODE_BACK_BIT
                                                                       : VK_CULL_MODE_NONE;
  raster.frontFace = descriptor.primitive.front_face == FrontFace::ccw ? VK_FRONT_FACE_COUNTER_CLOCKWISE
                                                                       : VK_FRONT_FACE_CLOCKWISE;
  raster.lineWidth = 1.0f;

  VkPipelineMultisampleStateCreateInfo multisample{
      VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
  multisample.rasterizationSamples =
      descriptor.multisample_count == 4 ? VK_SAMPLE_COUNT_4_BIT : VK_SAMPLE_COUNT_1_BIT;

  VkPipelineDepthStencilStateCreateInfo depth{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
  VkFormat depth_format = VK_FORMAT_UNDEFINED, stencil_format = VK_FORMAT_UNDEFINED;
  if (const auto& ds = descriptor.depth_stencil) {
    if (has_depth(ds->format)) {
      depth_format = vk_format(ds->format);
      depth.depthTestEnable = VK_TRUE;
      depth.depthWriteEnable = ds->depth_write_enabled;
      depth.depthCompareOp = vk_compare(ds->depth_compare);
    }
    if (has_stencil(ds->format)) {
      stencil_format = vk_format(ds->format);
      depth.stencilTestEnable = VK_TRUE;
      auto face = [&](const StencilFaceState& s) {
        VkStencilOpState o{};
        o.failOp = vk_stencil(s.fail_op);
        o.passOp = vk_stencil(s.pass_op);
        o.depthFailOp = vk_stencil(s.depth_fail_op);
        o.compareOp = vk_compare(s.compare);
        o.compareMask = ds->stencil_read_mask;
        o.writeMask = ds->stencil_write_mask;
        return o;
      };
      depth.front = face(ds->stencil_front);
      depth.back = face(ds->stencil_back);
    }
  }
  if (descriptor.depth_stencil && descriptor.depth_stencil->depth_bias != 0) {
    raster.depthBiasEnable = VK_TRUE;
    raster.depthBiasConstantFactor = static_cast<float>(descriptor.depth_stencil->depth_bias);
    raster.depthBiasSlopeFactor = descriptor.depth_stencil->depth_bias_slope_scale;
    raster.depthBiasClamp = descriptor.depth_stencil->depth_bias_clamp;
  }

  std::vector<VkPipelineColorBlendAttachmentState> blends;
  std::vector<VkFormat> color_formats;
  if (descriptor.fragment) {
    for (const auto& t : descriptor.fragment->targets) {
      VkPipelineColorBlendAttachmentState b{};
      color_formats.push_back(vk_format(t.format));
      b.colorWriteMask = t.write_mask;
      if (t.blend) {
        b.blendEnable = VK_TRUE;
        b.srcColorBlendFactor = vk_blend(t.blend->color.src_factor);
        b.dstColorBlendFactor = vk_blend(t.blend->color.dst_factor);
        b.colorBlendOp = vk_blend_op(t.blend->color.operation);
        b.srcAlphaBlendFactor = vk_blend(t.blend->alpha.src_factor);
        b.dstAlphaBlendFactor = vk_blend(t.blend->alpha.dst_factor);
        b.alphaBlendOp = vk_blend_op(t.blend->alpha.operation);
      }
      blends.push_back(b);
    }
  }
  VkPipelineColorBlendStateCreateInfo blend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
  blend.attachmentCount = static_cast<std::uint32_t>(blends.size());
  blend.pAttachments = blends.data();

  VkDynamicState dynamic_states[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                     VK_DYNAMIC_STATE_STENCIL_REFERENCE,
                                     VK_DYNAMIC_STATE_BLEND_CONSTANTS};
  VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
  dynamic.dynamicStateCount = 4;
  dynamic.pDynamicStates = dynamic_states;

  VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
  rendering.colorAttachmentCount = static_cast<std::uint32_t>(color_formats.size());
  rendering.pColorAttachmentFormats = color_formats.data();
  rendering.depthAttachmentFormat = depth_format;
  rendering.stencilAttachmentFormat = stencil_format;

  VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
  info.pNext = &rendering;
  info.stageCount = static_cast<std::uint32_t>(stages.size());
  info.pStages = stages.data();
  info.pVertexInputState = &vertex;
  info.pInputAssemblyState = &assembly;
  info.pViewportState = &viewport;
  info.pRasterizationState = &raster;
  info.pMultisampleState = &multisample;
  info.pDepthStencilState = &depth;
  info.pColorBlendState = &blend;
  info.pDynamicState = &dynamic;
  info.layout = descriptor.layout.inner->layout;
  VkResult r = vkCreateGraphicsPipelines(shared->device, VK_NULL_HANDLE, 1, &info, nullptr,
                                         &inner->pipeline);
  if (r != VK_SUCCESS) {
    inner->pipeline = VK_NULL_HANDLE;
    shared->raise(fmt::format("the render pipeline \"{}\" was not made: {}", descriptor.label, vk_text(r)));
    return RenderPipeline{inner};
  }
  shared->name(VK_OBJECT_TYPE_PIPELINE, handle_bits(inner->pipeline), descriptor.label);
  return RenderPipeline{inner};
}

ComputePipeline Device::create_compute_pipeline(const ComputePipelineDescriptor& descriptor) const {
  auto inner = std::make_shared<ComputePipelineInner>();
  inner->device = shared;
  inner->layout = descriptor.layout.inner;
  inner->label = descriptor.label;
  const CompiledStage* cs =
      descriptor.module.inner->stage(shaders::Stage::compute, descriptor.entry_point);
  if (!cs) return ComputePipeline{inner};
  Specialization spec;
  if (!spec.fill(*shared, *cs, descriptor.constants, descriptor.label)) return ComputePipeline{inner};
  VkComputePipelineCreateInfo info{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
  info.stage = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
  info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
  info.stage.module = cs->module;
  info.stage.pName = "main";
  info.stage.pSpecializationInfo = &spec.info;
  info.layout = descriptor.layout.inner->layout;
  VkResult r = vkCreateComputePipelines(shared->device, VK_NULL_HANDLE, 1, &info, nullptr,
                                        &inner->pipeline);
  if (r != VK_SUCCESS) {
    inner->pipeline = VK_NULL_HANDLE;
    shared->raise(fmt::format("the compute pipeline \"{}\" was not made: {}", descriptor.label, vk_text(r)));
    return ComputePipeline{inner};
  }
  shared->name(VK_OBJECT_TYPE_PIPELINE, handle_bits(inner->pipeline), descriptor.label);
  return ComputePipeline{inner};
}

// ---- Query sets -------------------------------------------------------------

QuerySetInner::~QuerySetInner() { destroy_later<vkDestroyQueryPool>(device, pool); }

std::uint32_t QuerySet::count() const { return inner->count; }

QuerySet Device::create_query_set(const QuerySetDescriptor& descriptor) const {
  auto inner = std::make_shared<QuerySetInner>();
  inner->device = shared;
  inner->type = descriptor.type;
  inner->count = descriptor.count;
  if (descriptor.type == QueryType::timestamp && !shared->features.timestamp_query) {
    shared->raise(fmt::format("the query set \"{}\" needs the feature timestamp-query", descriptor.label));
    return QuerySet{inner};
  }
  VkQueryPoolCreateInfo info{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
  info.queryType = VK_QUERY_TYPE_TIMESTAMP;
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
  vkCmdResetQueryPool(shared->writes_locked(), inner->pool, 0, info.queryCount);
  shared->writes_keep.push_back(inner);
  return QuerySet{inner};
}

// ---- Command encoding -------------------------------------------------------

EncoderState::~EncoderState() {
  // An encoder dropped without being submitted gives its pool back at once.
  if (!pool || !device) return;
  if (cmd) vkFreeCommandBuffers(device->device, pool, 1, &cmd);
  device->give_pool(pool);
}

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
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  vkBeginCommandBuffer(state->cmd, &begin);
  shared->name(VK_OBJECT_TYPE_COMMAND_BUFFER, handle_bits(state->cmd), label);
  state->keep.reserve(32);
  return CommandEncoder{state};
}

namespace {

void write_timestamp(EncoderState& s, const std::shared_ptr<QuerySetInner>& set, std::uint32_t index) {
  vkCmdWriteTimestamp2(s.cmd, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, set->pool, index);
}

void begin_timestamps(EncoderState& s, const std::optional<PassTimestampWrites>& writes) {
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
    s.end_query = set;
    s.end_index = *writes->end_of_pass_write_index;
  }
}

void open_pass(EncoderState& s, bool compute) {
  s.in_pass = true;
  s.compute = compute;
  s.bound_layout = VK_NULL_HANDLE;
  s.pipeline_layout = VK_NULL_HANDLE;
  s.sets.fill(VK_NULL_HANDLE);
  s.dirty = 0;
  s.last_pipeline = nullptr;
  std::fill(std::begin(s.last_group), std::end(s.last_group), nullptr);
}

void set_group(EncoderState& s, std::uint32_t index, const BindGroup& group,
               std::span<const std::uint32_t> offsets) {
  if (index >= MAX_GROUPS || !group.inner->set) {
    s.device->raise(fmt::format("bind group {} is not valid", index));
    return;
  }
  if (s.last_group[index] != group.inner.get()) {
    s.keep.push_back(group.inner);
    s.last_group[index] = group.inner.get();
  }
  s.sets[index] = group.inner->set;
  s.offsets[index].assign(offsets.begin(), offsets.end());
  s.dirty |= 1u << index;
}

// An attachment in the general layout; a read-only one is loaded and left
// as it was.
VkRenderingAttachmentInfo attachment(VkImageView view, bool read_only, LoadOp load, StoreOp store) {
  VkRenderingAttachmentInfo a{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  a.imageView = view;
  a.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
  if (read_only) {
    a.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
    a.storeOp = VK_ATTACHMENT_STORE_OP_NONE;
  } else {
    a.loadOp = load == LoadOp::clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
    a.storeOp = store == StoreOp::store ? VK_ATTACHMENT_STORE_OP_STORE : VK_ATTACHMENT_STORE_OP_DONT_CARE;
  }
  return a;
}

// Binds a render or a compute pipeline at its bind point.
template <typename Inner>
void bind_pipeline(EncoderState& s, const std::shared_ptr<Inner>& pipeline, VkPipelineBindPoint point) {
  if (s.last_pipeline == pipeline.get()) return;
  if (!pipeline->pipeline) {
    s.device->raise(fmt::format("the pipeline \"{}\" is not valid", pipeline->label));
    return;
  }
  s.last_pipeline = pipeline.get();
  s.keep.push_back(pipeline);
  vkCmdBindPipeline(s.cmd, point, pipeline->pipeline);
  VkPipelineLayout layout = pipeline->layout ? pipeline->layout->layout : VK_NULL_HANDLE;
  if (layout != s.bound_layout) {
    // Groups bound under another layout are bound again under this one.
    for (std::uint32_t i = 0; i < MAX_GROUPS; ++i) {
      if (s.sets[i]) s.dirty |= 1u << i;
    }
  }
  s.pipeline_layout = layout;
}

// A draw or a dispatch is recorded only once a pipeline is set, and then
// after the groups set since the last one.
bool ready_to_record(EncoderState& s) {
  if (!s.last_pipeline) return false;
  s.flush_groups();
  return true;
}

// Ends the open pass (a render pass ends its rendering too) and lets go of it.
void close_pass(EncoderState*& state, bool rendering) {
  if (!state) return;
  EncoderState& s = *state;
  if (rendering) vkCmdEndRendering(s.cmd);
  if (s.end_query) write_timestamp(s, s.end_query, s.end_index);
  s.end_query.reset();
  s.in_pass = false;
  state = nullptr;
}

// A pass moved onto another ends the other first.
template <typename Pass>
void move_pass(Pass& to, Pass& from) {
  if (&to == &from) return;
  to.end();
  to.state = std::exchange(from.state, nullptr);
}

// Every copy waits for the work before it and keeps what it reads and
// writes alive until the card is done.
template <typename... Kept>
EncoderState& copying(EncoderState& s, const Kept&... kept) {
  full_barrier(s.cmd);
  (s.keep.push_back(kept), ...);
  return s;
}

}  // namespace

void EncoderState::flush_groups() {
  if (!dirty || !pipeline_layout) return;
  VkPipelineBindPoint point = compute ? VK_PIPELINE_BIND_POINT_COMPUTE : VK_PIPELINE_BIND_POINT_GRAPHICS;
  for (std::uint32_t i = 0; i < MAX_GROUPS; ++i) {
    if (!(dirty & (1u << i)) || !sets[i]) continue;
    vkCmdBindDescriptorSets(cmd, point, pipeline_layout, i, 1, &sets[i],
                            static_cast<std::uint32_t>(offsets[i].size()), offsets[i].data());
  }
  bound_layout = pipeline_layout;
  dirty = 0;
}

RenderPass CommandEncoder::begin_render_pass(const RenderPassDescriptor& descriptor) {
  EncoderState& s = *state;
  full_barrier(s.cmd);
  begin_timestamps(s, descriptor.timestamp_writes);
  std::uint32_t width = ~0u, height = ~0u;
  auto extent_of = [&](const TextureViewInner& v) {
    const Extent3d& e = v.texture->descriptor.size;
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
    colors.push_back(c);
  }
  VkRenderingAttachmentInfo depth{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  VkRenderingAttachmentInfo stencil{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  VkRenderingInfo info{VK_STRUCTURE_TYPE_RENDERING_INFO};
  if (const auto& d = descriptor.depth_stencil_attachment; d && d->view.inner) {
    s.keep.push_back(d->view.inner);
    extent_of(*d->view.inner);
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
  if (width == ~0u) width = height = 1;
  info.renderArea = {{0, 0}, {width, height}};
  info.layerCount = 1;
  info.colorAttachmentCount = static_cast<std::uint32_t>(colors.size());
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
  pass.state = state.get();
  return pass;
}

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

CopySide copy_side(const TexelCopyTextureInfo& texture, const Extent3d& size, bool d3) {
  const TextureDescriptor& t = texture.texture.inner->descriptor;
  const Origin3d& o = texture.origin;
  return {{copy_aspect(t.format, texture.aspect), texture.mip_level, d3 ? 0u : o.z,
           d3 ? 1u : size.depth_or_array_layers},
          {static_cast<std::int32_t>(o.x), static_cast<std::int32_t>(o.y),
           d3 ? static_cast<std::int32_t>(o.z) : 0},
          {size.width, size.height, d3 ? size.depth_or_array_layers : 1u}};
}

VkBufferImageCopy image_copy(const TexelCopyBufferLayout& layout, const TexelCopyTextureInfo& texture,
                             const Extent3d& size) {
  const TextureDescriptor& t = texture.texture.inner->descriptor;
  std::uint32_t texel = texel_copy_size(t.format).value_or(4);
  if (texture.aspect == TextureAspect::stencil_only) texel = 1;
  if (texture.aspect == TextureAspect::depth_only && has_depth(t.format)) texel = 4;
  VkBufferImageCopy c{};
  c.bufferOffset = layout.offset;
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
  c.extent = from.extent;
  vkCmdCopyImage(s.cmd, source.texture.inner->image, VK_IMAGE_LAYOUT_GENERAL,
                 destination.texture.inner->image, VK_IMAGE_LAYOUT_GENERAL, 1, &c);
}

void CommandEncoder::clear_buffer(const Buffer& buffer, std::uint64_t offset, std::uint64_t size) {
  EncoderState& s = copying(*state, buffer.inner);
  vkCmdFillBuffer(s.cmd, buffer.inner->buffer, offset, size ? size : VK_WHOLE_SIZE, 0);
}

void CommandEncoder::resolve_query_set(const QuerySet& set, std::uint32_t first, std::uint32_t count,
                                       const Buffer& destination, std::uint64_t offset) {
  if (!set.inner->pool) return;
  EncoderState& s = copying(*state, set.inner, destination.inner);
  // Unwritten queries are not copied at all without waiting: zeros first.
  vkCmdFillBuffer(s.cmd, destination.inner->buffer, offset, 8ull * count, 0);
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
  inner->state = std::move(state);
  return CommandBuffer{inner};
}

// ---- Queue ------------------------------------------------------------------

std::uint64_t Queue::submit(std::vector<CommandBuffer> buffers) const {
  std::vector<VkCommandBuffer> cmds;
  std::vector<std::shared_ptr<EncoderState>> states;
  for (auto& b : buffers) {
    if (!b.inner || !b.inner->state) continue;
    cmds.push_back(b.inner->state->cmd);
    states.push_back(std::move(b.inner->state));
  }
  std::uint64_t value;
  {
    std::lock_guard lock(shared->queue_mutex);
    value = shared->submit_locked(cmds);
  }
  if (!states.empty()) {
    std::lock_guard lock(shared->later_mutex);
    // The encoders' pools and the objects they used live until the card is done.
    shared->later.push_back(Later{value, [states = std::move(states)]() mutable { states.clear(); }});
  }
  return value;
}

void Queue::write_buffer(const Buffer& buffer, std::uint64_t offset,
                         std::span<const std::byte> data) const {
  if (data.empty() || !buffer.inner->buffer) return;
  std::lock_guard lock(shared->queue_mutex);
  auto [chunk, at] = shared->stage_locked(data.size());
  std::memcpy(chunk->host + at, data.data(), data.size());
  VkBufferCopy copy{at, offset, data.size()};
  vkCmdCopyBuffer(shared->writes_locked(), chunk->buffer, buffer.inner->buffer, 1, &copy);
  shared->writes_keep.push_back(buffer.inner);
}

void Queue::write_texture(const TexelCopyTextureInfo& destination, std::span<const std::byte> data,
                          const TexelCopyBufferLayout& layout, const Extent3d& size) const {
  if (data.empty() || !destination.texture.inner->image) return;
  std::lock_guard lock(shared->queue_mutex);
  auto [chunk, at] = shared->stage_locked(data.size());
  std::memcpy(chunk->host + at, data.data(), data.size());
  TexelCopyBufferLayout staged = layout;
  staged.offset = at + layout.offset;
  VkBufferImageCopy c = image_copy(staged, destination, size);
  vkCmdCopyBufferToImage(shared->writes_locked(), chunk->buffer, destination.texture.inner->image,
                         VK_IMAGE_LAYOUT_GENERAL, 1, &c);
  shared->writes_keep.push_back(destination.texture.inner);
}

void Queue::on_submitted_work_done(std::function<void()> callback) const {
  shared->after_current(std::move(callback));
}

float Queue::get_timestamp_period() const { return shared->timestamp_period; }

// ---- Device -----------------------------------------------------------------

PollResult Device::poll(Maintain maintain) const {
  PollResult result;
  std::uint64_t target = shared->last_submitted.load();
  if (maintain == Maintain::wait && target > 0) {
    VkSemaphoreWaitInfo wait{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
    wait.semaphoreCount = 1;
    wait.pSemaphores = &shared->timeline;
    wait.pValues = &target;
    VkResult r = vkWaitSemaphores(shared->device, &wait, UINT64_MAX);
    if (r == VK_ERROR_DEVICE_LOST) shared->lost = true;
  }
  std::uint64_t done = 0;
  VkResult r = vkGetSemaphoreCounterValue(shared->device, shared->timeline, &done);
  if (r == VK_ERROR_DEVICE_LOST) shared->lost = true;
  if (shared->lost) {
    result.error = "the device was lost";
    return result;
  }
  std::vector<Later> due;
  {
    std::lock_guard lock(shared->later_mutex);
    auto& later = shared->later;
    auto keep = later.begin();
    for (auto it = later.begin(); it != later.end(); ++it) {
      if (it->value <= done)
        due.push_back(std::move(*it));
      else
        *keep++ = std::move(*it);
    }
    later.erase(keep, later.end());
  }
  for (auto& l : due) l.run();
  result.queue_empty = done >= shared->last_submitted.load();
  return result;
}

void Device::push_error_scope() const { error_scopes.push_back(ErrorScope{shared.get(), std::nullopt}); }

std::optional<std::string> Device::pop_error_scope() const {
  for (auto it = error_scopes.rbegin(); it != error_scopes.rend(); ++it) {
    if (it->device == shared.get()) {
      auto error = std::move(it->error);
      error_scopes.erase(std::next(it).base());
      return error;
    }
  }
  return std::nullopt;
}

Features Device::features() const { return shared->features; }
Limits Device::limits() const { return shared->limits; }
const std::string& Device::label() const { return shared->label; }

// ---- Surfaces ---------------------------------------------------------------

engine::Result<Surface> Instance::create_surface(SDL_Window* window) const {
  auto inner = std::make_shared<SurfaceInner>();
  inner->instance = shared;
  if (!SDL_Vulkan_CreateSurface(window, shared->instance, &inner->surface))
    return engine::fail("the window gives no Vulkan surface: {}", SDL_GetError());
  return Surface{inner};
}

void SurfaceInner::drop_swapchain() {
  if (!device) return;
  vkDeviceWaitIdle(device->device);
  images.clear();
  for (VkSemaphore s : ready) vkDestroySemaphore(device->device, s, nullptr);
  ready.clear();
  if (swapchain) vkDestroySwapchainKHR(device->device, swapchain, nullptr);
  swapchain = VK_NULL_HANDLE;
}

SurfaceInner::~SurfaceInner() {
  drop_swapchain();
  if (acquired && device) vkDestroyFence(device->device, acquired, nullptr);
  if (surface) vkDestroySurfaceKHR(instance->instance, surface, nullptr);
}

SurfaceCapabilities Surface::get_capabilities(const Adapter& adapter) const {
  SurfaceCapabilities caps;
  auto physical = static_cast<VkPhysicalDevice>(adapter.physical);
  std::uint32_t n = 0;
  vkGetPhysicalDeviceSurfaceFormatsKHR(physical, inner->surface, &n, nullptr);
  std::vector<VkSurfaceFormatKHR> formats(n);
  vkGetPhysicalDeviceSurfaceFormatsKHR(physical, inner->surface, &n, formats.data());
  for (const auto& f : formats) {
    TextureFormat t = from_vk_format(f.format);
    if (t != TextureFormat::undefined && f.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR)
      caps.formats.push_back(t);
  }
  vkGetPhysicalDeviceSurfacePresentModesKHR(physical, inner->surface, &n, nullptr);
  std::vector<VkPresentModeKHR> modes(n);
  vkGetPhysicalDeviceSurfacePresentModesKHR(physical, inner->surface, &n, modes.data());
  for (VkPresentModeKHR m : modes) {
    if (m == VK_PRESENT_MODE_FIFO_KHR) caps.present_modes.push_back(PresentMode::fifo);
    if (m == VK_PRESENT_MODE_FIFO_RELAXED_KHR) caps.present_modes.push_back(PresentMode::fifo_relaxed);
    if (m == VK_PRESENT_MODE_IMMEDIATE_KHR) caps.present_modes.push_back(PresentMode::immediate);
    if (m == VK_PRESENT_MODE_MAILBOX_KHR) caps.present_modes.push_back(PresentMode::mailbox);
  }
  return caps;
}

engine::Status Surface::configure(const Device& device, const SurfaceConfiguration& configuration) const {
  SurfaceInner& s = *inner;
  if (!device.shared->swapchain) return engine::fail("the device was opened without a window");
  s.drop_swapchain();
  s.device = device.shared;
  s.configuration = configuration;
  VkDevice d = device.shared->device;
  VkSurfaceCapabilitiesKHR caps;
  vkGetPhysicalDeviceSurfaceCapabilitiesKHR(device.shared->physical, s.surface, &caps);
  VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
  info.surface = s.surface;
  info.minImageCount = std::max(caps.minImageCount, 3u);
  if (caps.maxImageCount) info.minImageCount = std::min(info.minImageCount, caps.maxImageCount);
  info.imageFormat = vk_format(configuration.format);
  info.imageColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
  info.imageExtent = {std::clamp(configuration.width, caps.minImageExtent.width, caps.maxImageExtent.width),
                      std::clamp(configuration.height, caps.minImageExtent.height, caps.maxImageExtent.height)};
  info.imageArrayLayers = 1;
  info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  if (configuration.usage & TextureUsage::COPY_SRC) info.imageUsage |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  if (configuration.usage & TextureUsage::TEXTURE_BINDING) info.imageUsage |= VK_IMAGE_USAGE_SAMPLED_BIT;
  info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
  info.preTransform = caps.currentTransform;
  info.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
  switch (configuration.present_mode) {
    case PresentMode::fifo: info.presentMode = VK_PRESENT_MODE_FIFO_KHR; break;
    case PresentMode::fifo_relaxed: info.presentMode = VK_PRESENT_MODE_FIFO_RELAXED_KHR; break;
    case PresentMode::immediate: info.presentMode = VK_PRESENT_MODE_IMMEDIATE_KHR; break;
    case PresentMode::mailbox: info.presentMode = VK_PRESENT_MODE_MAILBOX_KHR; break;
  }
  info.clipped = VK_TRUE;
  VkResult r = vkCreateSwapchainKHR(d, &info, nullptr, &s.swapchain);
  if (r != VK_SUCCESS) return engine::fail("the window's pictures were not made: {}", vk_text(r));
  std::uint32_t n = 0;
  vkGetSwapchainImagesKHR(d, s.swapchain, &n, nullptr);
  std::vector<VkImage> images(n);
  vkGetSwapchainImagesKHR(d, s.swapchain, &n, images.data());
  for (VkImage image : images) {
    auto t = std::make_shared<TextureInner>();
    t->device = device.shared;
    t->image = image;
    t->surface_image = true;
    t->vk_format = info.imageFormat;
    t->descriptor = {"surface", {info.imageExtent.width, info.imageExtent.height, 1}, 1, 1,
                     TextureDimension::d2, configuration.format,
                     configuration.usage | TextureUsage::RENDER_ATTACHMENT};
    s.images.push_back(t);
    VkSemaphoreCreateInfo sem{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    VkSemaphore ready = VK_NULL_HANDLE;
    vkCreateSemaphore(d, &sem, nullptr, &ready);
    s.ready.push_back(ready);
  }
  if (!s.acquired) {
    VkFenceCreateInfo fence{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    vkCreateFence(d, &fence, nullptr, &s.acquired);
  }
  return {};
}

engine::Result<SurfaceTexture> Surface::get_current_texture() const {
  SurfaceInner& s = *inner;
  if (!s.swapchain) return engine::fail("the surface is not configured");
  VkDevice d = s.device->device;
  std::uint32_t index = 0;
  VkResult r = vkAcquireNextImageKHR(d, s.swapchain, UINT64_MAX, VK_NULL_HANDLE, s.acquired, &index);
  if (r != VK_SUCCESS && r != VK_SUBOPTIMAL_KHR)
    return engine::fail("no picture of the window to draw: {}", vk_text(r));
  // The host waits for the picture; the card then needs no semaphore to start.
  vkWaitForFences(d, 1, &s.acquired, VK_TRUE, UINT64_MAX);
  vkResetFences(d, 1, &s.acquired);
  {
    std::lock_guard lock(s.device->queue_mutex);
    to_general(s.device->writes_locked(), s.images[index]->image, VK_IMAGE_ASPECT_COLOR_BIT);
  }
  SurfaceTexture t;
  t.texture = Texture{s.images[index]};
  t.suboptimal = r == VK_SUBOPTIMAL_KHR;
  t.surface = inner;
  t.image = index;
  return t;
}

void SurfaceTexture::present() {
  SurfaceInner& s = *surface;
  DeviceShared& d = *s.device;
  VkCommandPool pool = d.take_pool();
  VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  alloc.commandPool = pool;
  alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  alloc.commandBufferCount = 1;
  VkCommandBuffer cmd = VK_NULL_HANDLE;
  vkAllocateCommandBuffers(d.device, &alloc, &cmd);
  VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  vkBeginCommandBuffer(cmd, &begin);
  VkImageMemoryBarrier2 b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
  b.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  b.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
  b.dstStageMask = VK_PIPELINE_STAGE_2_NONE;
  b.oldLayout = VK_IMAGE_LAYOUT_GENERAL;
  b.newLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
  b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.image = s.images[image]->image;
  b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  VkDependencyInfo dep{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
  dep.imageMemoryBarrierCount = 1;
  dep.pImageMemoryBarriers = &b;
  vkCmdPipelineBarrier2(cmd, &dep);
  vkEndCommandBuffer(cmd);

  std::lock_guard lock(d.queue_mutex);
  std::vector<VkCommandBufferSubmitInfo> infos;
  VkCommandBuffer own = VK_NULL_HANDLE;
  VkCommandPool own_pool = VK_NULL_HANDLE;
  std::vector<std::shared_ptr<void>> keep;
  if (d.writes) {
    vkEndCommandBuffer(d.writes);
    own = d.writes;
    own_pool = d.writes_pool;
    d.writes = VK_NULL_HANDLE;
    d.writes_pool = VK_NULL_HANDLE;
    infos.push_back({VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO, nullptr, own, 0});
    keep.swap(d.writes_keep);
  }
  infos.push_back({VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO, nullptr, cmd, 0});
  std::uint64_t value = d.last_submitted.load() + 1;
  VkSemaphoreSubmitInfo signals[2] = {{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO},
                                      {VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO}};
  signals[0].semaphore = d.timeline;
  signals[0].value = value;
  signals[0].stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  signals[1].semaphore = s.ready[image];
  signals[1].stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  VkSubmitInfo2 submit{VK_STRUCTURE_TYPE_SUBMIT_INFO_2};
  submit.commandBufferInfoCount = static_cast<std::uint32_t>(infos.size());
  submit.pCommandBufferInfos = infos.data();
  submit.signalSemaphoreInfoCount = 2;
  submit.pSignalSemaphoreInfos = signals;
  vkQueueSubmit2(d.queue, 1, &submit, VK_NULL_HANDLE);
  d.last_submitted.store(value);
  VkPresentInfoKHR present{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
  present.waitSemaphoreCount = 1;
  present.pWaitSemaphores = &s.ready[image];
  present.swapchainCount = 1;
  present.pSwapchains = &s.swapchain;
  present.pImageIndices = &image;
  vkQueuePresentKHR(d.queue, &present);
  {
    std::lock_guard later_lock(d.later_mutex);
    DeviceShared* dp = &d;
    d.later.push_back(Later{value, [dp, cmd, pool, own, own_pool, keep = std::move(keep)]() mutable {
                              keep.clear();
                              vkFreeCommandBuffers(dp->device, pool, 1, &cmd);
                              dp->give_pool(pool);
                              if (own_pool) {
                                vkFreeCommandBuffers(dp->device, own_pool, 1, &own);
                                dp->give_pool(own_pool);
                              }
                            }});
  }
}

}  // namespace gpu_backend
