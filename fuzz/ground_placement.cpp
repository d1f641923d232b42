// Feeds arbitrary bytes to the still-object grounding reader: it must answer
// a ground whose sizes hold together, or none, never crash or read outside
// its input; what it answers is written back the same.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/gpu/src/ground/placement_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace objects = gpu::ground::objects;
  std::vector<std::uint8_t> bytes{'G', 'O', 'B', 'J', '0', '0', '0', '1'};
  // Most inputs get the magic for free so the fuzzer spends its time in the body.
  if (size > 0 && data[0] == 'G') bytes.clear();
  bytes.insert(bytes.end(), data, data + size);
  const engine::scene::Transform place;
  const auto ground = objects::read_placement(bytes, "m", place);
  if (!ground) return 0;
  for (const auto& c : ground->charts)
    if (c.texels.size() != (std::uint64_t{c.w} + 2) * (std::uint64_t{c.h} + 2)) __builtin_trap();
  for (const auto& t : ground->takes)
    if (t.takes.size() != (std::uint64_t{t.w} + 2) * (std::uint64_t{t.h} + 2)) __builtin_trap();
  const auto again = objects::read_placement(objects::placement_bytes("m", place, *ground), "m", place);
  if (!again || !(*again == *ground)) __builtin_trap();
  return 0;
}
