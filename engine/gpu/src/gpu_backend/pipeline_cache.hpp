#pragma once
// What a device keeps of the pipelines it made, when QM_PIPELINE_CACHE names
// a file (the tests name one in their build folder; the program itself names
// none, and then nothing here is done):
// - Vulkan's own pipeline cache, opened with what the file holds when this
//   card wrote it, and written back when the device ends, merged with what
//   other processes wrote there meanwhile;
// - each stage compiled from its text once for the whole process, and each
//   pipeline made once for the device: an identical ask later takes the one
//   made. A software card's own cache keeps nothing of what it makes, so
//   without these a process pays for every pipeline each time it asks;
// - a windowless device asked for again is the one opened before (below), so
//   that a process opening the card for run after run makes each pipeline
//   once.

#include <vulkan/vulkan.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/src/result.hpp"

namespace gpu_backend {
struct DeviceShared;
}

namespace gpu_backend::pipeline_cache {

// No cache file is read past this size.
inline constexpr std::uint64_t MOST = std::uint64_t{256} << 20;

// The file QM_PIPELINE_CACHE names, read once; none when it is unset or empty.
const std::optional<std::filesystem::path>& named();

// Whether `data` begins with the header Vulkan writes at the start of a
// pipeline cache made by `card`: a header length of at least the first
// version's 32 bytes and within the data, version one, the card's vendor and
// device numbers and its cache's UUID.
bool fits(std::span<const std::uint8_t> data, const VkPhysicalDeviceProperties& card);

// What the file holds for `card`: nothing when it is missing, not a regular
// file, larger than MOST, or written by another card or damaged.
std::vector<std::uint8_t> read(const std::filesystem::path& path, const VkPhysicalDeviceProperties& card);

// Whether a windowless device asked for again (the same card, features and
// limits) is the one opened before, held for the whole process so that the
// pipelines it keeps serve every later run in it (its cache is written when
// the process ends): while a cache file is named, unless a test turned it
// off (one of a device's own end) or on.
bool holds_devices();
void hold_devices(bool on);

// Opens the device's cache from `file` (none: the device keeps nothing).
void open(DeviceShared& device, const VkPhysicalDeviceProperties& card, const std::optional<std::filesystem::path>& file);
// Writes the device's cache to its file when it holds more than the file
// gave or was last given: merged with what the file holds now, written under
// a temporary name and renamed over it, so that a reader meets the old file
// or the new one whole.
engine::Status save(DeviceShared& device);
// Lets go of the cache and of every pipeline kept (the card is idle).
void close(DeviceShared& device);

// How often the process took what was kept instead of making it again.
struct Counts {
  std::atomic<std::uint64_t> compiled{0};  // stages compiled from their text
  std::atomic<std::uint64_t> stages{0};    // stages taken as compiled before
  std::atomic<std::uint64_t> made{0};      // pipelines made on the card while kept
  std::atomic<std::uint64_t> taken{0};     // asks answered by a kept one, none made
};
extern Counts COUNTS;

}  // namespace gpu_backend::pipeline_cache
