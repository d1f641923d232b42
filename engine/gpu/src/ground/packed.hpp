#pragma once
// The ground files' shared packing: little-endian words, and one zstd frame
// after a magic, read back without ever holding more than the reader asks for.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

struct ZSTD_DCtx_s;

namespace gpu::ground::packed {

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v);
std::uint32_t u32_at(const std::uint8_t* at);

// The magic, then the body compressed whole at level 9, the frame carrying
// the check of its content (zstd's own), which a reader tests at its end.
std::vector<std::uint8_t> pack(std::string_view magic, std::span<const std::uint8_t> body);

// Streams compressed frames out on demand, one after another.
struct Unpacker {
  std::vector<std::uint8_t> out;
  bool damaged = false;   // the frame is not zstd, or broken
  bool finished = false;  // the input has ended with a whole frame
  bool dry = false;       // the input ran out inside a frame

  explicit Unpacker(std::span<const std::uint8_t> frame);
  ~Unpacker();
  Unpacker(const Unpacker&) = delete;
  Unpacker& operator=(const Unpacker&) = delete;

  // Decompresses until `want` bytes are out, the input runs out or the data
  // proves damaged; false when damaged.
  bool fill(std::uint64_t want);
  // Decompresses the rest of the input, letting its bytes go, so that each
  // frame's check is tested: true when every frame ended whole, within
  // `most` bytes more.
  bool finish(std::uint64_t most);

 private:
  ZSTD_DCtx_s* ctx_;
  std::span<const std::uint8_t> frame_;
  std::size_t read_ = 0;
};

}  // namespace gpu::ground::packed
