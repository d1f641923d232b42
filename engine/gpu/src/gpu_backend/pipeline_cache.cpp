#include "engine/gpu/src/gpu_backend/pipeline_cache.hpp"

// Vulkan's structures are made as `VkX x{VK_STRUCTURE_TYPE_X}` with the
// rest zero, which is what this warning is about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <cstdlib>
#include <cstring>

#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "engine/gpu/src/gpu_backend/inner.hpp"
#include "engine/gpu/src/gpu_backend/vulkan.hpp"

namespace gpu_backend::pipeline_cache {
namespace {

namespace fs = std::filesystem;

// The first version of the header: length, version, vendor, device, UUID.
constexpr std::size_t HEADER_ONE = 16 + VK_UUID_SIZE;

std::uint32_t u32_at(std::span<const std::uint8_t> data, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, data.data() + at, 4);
  return v;
}

// The cache's data as the card gives it; empty when it gives none.
std::vector<std::uint8_t> data_of(VkDevice device, VkPipelineCache cache) {
  std::size_t size = 0;
  if (vkGetPipelineCacheData(device, cache, &size, nullptr) != VK_SUCCESS) return {};
  std::vector<std::uint8_t> data(size);
  // The cache may grow between the two calls: an incomplete answer is not written.
  if (vkGetPipelineCacheData(device, cache, &size, data.data()) != VK_SUCCESS) return {};
  data.resize(size);
  return data;
}

VkPipelineCache made_from(VkDevice device, std::span<const std::uint8_t> data) {
  VkPipelineCacheCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO};
  info.initialDataSize = data.size();
  info.pInitialData = data.empty() ? nullptr : data.data();
  VkPipelineCache cache = VK_NULL_HANDLE;
  if (vkCreatePipelineCache(device, &info, nullptr, &cache) != VK_SUCCESS) return VK_NULL_HANDLE;
  return cache;
}

}  // namespace

Counts COUNTS;

const std::optional<fs::path>& named() {
  static const std::optional<fs::path> file = []() -> std::optional<fs::path> {
    const char* value = std::getenv("QM_PIPELINE_CACHE");
    if (!value || !*value) return std::nullopt;
    return fs::path(value);
  }();
  return file;
}

namespace {
// -1: as the cache file's naming says.
std::atomic<int> holding{-1};
}  // namespace

bool holds_devices() {
  const int on = holding.load();
  return on < 0 ? named().has_value() : on != 0;
}
void hold_devices(bool on) { holding.store(on ? 1 : 0); }

bool fits(std::span<const std::uint8_t> data, const VkPhysicalDeviceProperties& card) {
  if (data.size() < HEADER_ONE) return false;
  const std::uint32_t length = u32_at(data, 0);
  return length >= HEADER_ONE && length <= data.size() && u32_at(data, 4) == VK_PIPELINE_CACHE_HEADER_VERSION_ONE &&
         u32_at(data, 8) == card.vendorID && u32_at(data, 12) == card.deviceID &&
         std::memcmp(data.data() + 16, card.pipelineCacheUUID, VK_UUID_SIZE) == 0;
}

std::vector<std::uint8_t> read(const fs::path& path, const VkPhysicalDeviceProperties& card) {
  auto bytes = engine::files::read_whole(path, MOST);
  if (!bytes || !fits(*bytes, card)) return {};
  return std::move(*bytes);
}

void open(DeviceShared& device, const VkPhysicalDeviceProperties& card, const std::optional<fs::path>& file) {
  if (!file) return;
  device.keeping = true;
  device.cache_file = *file;
  device.card = card;
  const std::vector<std::uint8_t> data = read(*file, card);
  device.pipeline_cache = made_from(device.device, data);
  // A card that takes the data and keeps none of it gives back its header alone.
  device.cache_size = data.size();
}

engine::Status save(DeviceShared& device) {
  if (!device.pipeline_cache) return {};
  std::vector<std::uint8_t> ours = data_of(device.device, device.pipeline_cache);
  if (ours.size() <= device.cache_size || !fits(ours, device.card)) return {};
  // What other processes wrote since is kept: the file's cache takes ours in.
  // (Merged into a cache of its own: the device's may be in use elsewhere.)
  const std::vector<std::uint8_t> theirs = read(device.cache_file, device.card);
  if (!theirs.empty()) {
    if (VkPipelineCache merged = made_from(device.device, theirs)) {
      if (vkMergePipelineCaches(device.device, merged, 1, &device.pipeline_cache) == VK_SUCCESS) {
        std::vector<std::uint8_t> both = data_of(device.device, merged);
        if (fits(both, device.card)) ours = std::move(both);
      }
      vkDestroyPipelineCache(device.device, merged, nullptr);
    }
  }
  engine::Status written = engine::files::write_replacing(device.cache_file, ours);
  if (written) device.cache_size = ours.size();
  return written;
}

void close(DeviceShared& device) {
  std::lock_guard lock(device.kept_mutex);
  for (auto& [key, pipeline] : device.kept) vkDestroyPipeline(device.device, pipeline, nullptr);
  device.kept.clear();
  if (device.pipeline_cache) vkDestroyPipelineCache(device.device, device.pipeline_cache, nullptr);
  device.pipeline_cache = VK_NULL_HANDLE;
  device.keeping = false;
}

}  // namespace gpu_backend::pipeline_cache
