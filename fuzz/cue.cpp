// Feeds arbitrary text to the cue sheet reader: it must answer a sheet or a
// message, never crash or read outside its input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "convert/src/disc/cue.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto sheet = convert::disc::cue::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (sheet && sheet->file.empty()) __builtin_trap();
  return 0;
}
