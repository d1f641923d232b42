// Feeds arbitrary bytes to the readers of the disc's sound banks and songs,
// the XA sound decoder, the movie unit gathering and the movie frame
// decoder: nothing may crash, read outside its input or allocate without
// bound. The first byte chooses the reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "convert/src/banks.hpp"
#include "convert/src/movie_pictures.hpp"
#include "convert/src/movies.hpp"
#include "convert/src/songs.hpp"
#include "convert/src/xa.hpp"

namespace {

void xa(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2) return;
  auto sound = convert::xa::decode(bytes.subspan(2), bytes[0], bytes[1]);
  // Whole sectors give 4032 values each, mono or stereo.
  if (sound && sound->pcm.size() % (2 * 4032) != 0) std::abort();
}

void frames(std::span<const std::uint8_t> bytes) {
  auto gathered = convert::movies::gather(bytes, 1000);
  if (!gathered) return;
  for (const auto& [number, frame] : *gathered) {
    if (frame.width > 640 || frame.height > 480) continue;
    (void)convert::movie_pictures::decode(frame.data, frame.width, frame.height);
  }
}

void picture(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2) return;
  // Sizes up to 256 x 256 in steps of 1, so edge macroblocks are cut too.
  const std::uint32_t width = bytes[0];
  const std::uint32_t height = bytes[1];
  auto rgb = convert::movie_pictures::decode(bytes.subspan(2), width, height);
  if (rgb && rgb->size() != std::size_t{width} * height * 3) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  switch (data[0] % 5) {
    case 0: (void)convert::banks::read(bytes); break;
    case 1: (void)convert::songs::read(bytes); break;
    case 2: xa(bytes); break;
    case 3: frames(bytes); break;
    default: picture(bytes); break;
  }
  return 0;
}
