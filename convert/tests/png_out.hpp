/*
 * The whole file is built in memory and then written in one go: the rows are copied with a zero
 * byte in front of each, deflated, and framed as the IHDR, IDAT and IEND chunks after the
 * signature.
 */
#pragma once
// Writes an RGBA picture as a PNG file, so that a test's pictures can be
// looked at. Filter 0 rows, one zlib stream.

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace convert::tests {

inline void write_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                      const std::vector<std::uint8_t>& rgba) {
  std::vector<std::uint8_t> raw;
  raw.reserve((std::size_t{width} * 4 + 1) * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);
    // The picture must hold at least width * height * 4 bytes without row padding; at width 2, row
    // 1 is bytes 8 to 15.
    raw.insert(raw.end(), rgba.begin() + std::size_t{y} * width * 4, rgba.begin() + std::size_t{y + 1} * width * 4);
  }
  // compressBound gives the largest size the stream can take. compress2 reads packed_size as the
  // room there is and sets it to the length used, hence the resize.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packed_size);
  compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 6);
  packed.resize(packed_size);

  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  auto be32 = [&](std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
  };
  auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
    be32(static_cast<std::uint32_t>(data.size()));
    // The CRC covers the type and the data but not the length, so it starts here, after the
    // length.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    be32(static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
  };
  std::vector<std::uint8_t> header;
  for (std::uint32_t v : {width, height}) {
    for (int s = 24; s >= 0; s -= 8) header.push_back(static_cast<std::uint8_t>(v >> s));
  }
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA
  chunk("IHDR", header);
  chunk("IDAT", packed);
  chunk("IEND", {});
  std::filesystem::create_directories(path.parent_path());
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
  }
}

}  // namespace convert::tests
