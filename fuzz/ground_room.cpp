// Feeds arbitrary bytes to the room grounding reader: it must answer a ground
// whose sizes hold together, or none, never crash or read outside its input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/gpu/src/ground/room_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes{'G', 'R', 'O', 'U', 'N', 'D', '0', '1'};
  // Most inputs get the magic for free so the fuzzer spends its time in the payload.
  if (size > 0 && data[0] == 'G') bytes.clear();
  bytes.insert(bytes.end(), data, data + size);
  const auto ground = gpu::ground::room_of_bytes(bytes);
  if (ground && ground->texels.size() != std::uint64_t{ground->width} * ground->height * 2) __builtin_trap();
  if (!ground) return 0;
  // Written again and read back, it is the same bit for bit (positions may be
  // NaN, which no float comparison finds equal to itself).
  const auto again = gpu::ground::room_of_bytes(gpu::ground::room_bytes(*ground));
  if (!again || again->width != ground->width || again->height != ground->height || again->texels != ground->texels ||
      again->positions.size() != ground->positions.size() ||
      (!ground->positions.empty() &&
       std::memcmp(again->positions.data(), ground->positions.data(), ground->positions.size() * sizeof(float) * 2) != 0))
    __builtin_trap();
  return 0;
}
