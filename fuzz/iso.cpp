// Feeds arbitrary 2048-byte sectors, wrapped as raw 2352-byte mode-2
// sectors, to the ISO 9660 reader and to the disc opening with a release
// whose file table lies in the main program: every path must end in a value
// or a message, never a crash, a read outside the image or an unbounded
// allocation.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "convert/src/disc.hpp"
#include "convert/src/disc/iso.hpp"
#include "convert/src/extract.hpp"

namespace {

std::vector<std::uint8_t> wrapped(const std::uint8_t* data, std::size_t size) {
  const std::size_t sectors = std::max<std::size_t>(18, (size + 2047) / 2048);
  std::vector<std::uint8_t> raw(sectors * 2352, 0);
  for (std::size_t s = 0; s < sectors; ++s) {
    std::uint8_t* out = raw.data() + s * 2352;
    std::memset(out + 1, 0xFF, 10);
    out[15] = 2;
    out[18] = out[22] = 0x08;
    const std::size_t at = s * 2048;
    if (at < size) std::memcpy(out + 24, data + at, std::min<std::size_t>(2048, size - at));
  }
  return raw;
}

const convert::facts::Release& release() {
  static const convert::facts::Release r{
      .main_program = "QMUS_415.92",
      .proofs = {},
      .file_table = {.file = "QMUS_415.92",
                     .offset = 64,
                     .rows = 16,
                     .layout = convert::facts::RowLayout{.bytes = 14,
                                                         .sector = {64, 24},
                                                         .size = {88, 16},
                                                         .folder = {104, 4},
                                                         .extension = {108, 4},
                                                         .name_bit = 0,
                                                         .name_chars = 8,
                                                         .name_char_bits = 8,
                                                         .name_char_base = 0}},
      .tables_file = std::nullopt,
      .tables = {},
      .place_facts = {},
  };
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4 * 1024 * 1024) return 0;
  using namespace convert::disc;
  Image image = Image::in_memory(wrapped(data, size));
  if (auto volume = iso::volume(image)) {
    if (auto files = iso::files(image, *volume)) {
      for (const auto& [path, entry] : *files) (void)image.data(entry.sector, entry.size);
    }
    (void)iso::find(image, *volume, "1ST/BODYPROG.BIN");
  }
  Opened opened = open_image(Image::in_memory(wrapped(data, size)), "fuzz.bin", release());
  if (auto* disc = std::get_if<convert::Disc>(&opened)) {
    for (const auto& [name, row] : disc->files()) (void)convert::extract::file(*disc, name);
    (void)convert::extract::file(*disc, "QMUS_415.92");
  }
  return 0;
}
