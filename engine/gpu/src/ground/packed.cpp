/*
 * Packs a byte body into a magic followed by zstd data, and streams such data out again in bounded
 * steps. An Unpacker keeps its place in the input between calls, so fill can be called repeatedly
 * with growing totals and finish can then run through what is left. Its three flags record how the
 * input ended, and once one is set neither method decodes further.
 */
#include "engine/gpu/src/ground/packed.hpp"

#include <zstd.h>

#include <algorithm>

namespace gpu::ground::packed {

// Low byte first whatever the machine's own order: 0x01020304 is written as 04 03 02 01.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

// Undoes put_u32. The caller must have made sure that four bytes are there.
std::uint32_t u32_at(const std::uint8_t* at) {
  return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24;
}

std::vector<std::uint8_t> pack(std::string_view magic, std::span<const std::uint8_t> body) {
  std::vector<std::uint8_t> out(magic.begin(), magic.end());
  const std::size_t bound = ZSTD_compressBound(body.size());
  // The magic stays in front, and the compressor writes directly behind it.
  out.resize(magic.size() + bound);
  ZSTD_CCtx* cctx = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, 9);
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
  const std::size_t size = cctx ? ZSTD_compress2(cctx, out.data() + magic.size(), bound, body.data(), body.size())
                                : ZSTD_compress(out.data() + magic.size(), bound, body.data(), body.size(), 9);
  ZSTD_freeCCtx(cctx);
  // Compressing into a buffer of the bound's size cannot fail.
  out.resize(magic.size() + (ZSTD_isError(size) ? 0 : size));
  return out;
}

// Holds only a view of the input, whose bytes must outlive the Unpacker. A context that could not
// be made counts as damage, which keeps both loops from ever using it.
Unpacker::Unpacker(std::span<const std::uint8_t> frame) : ctx_(ZSTD_createDCtx()), frame_(frame) {
  damaged = ctx_ == nullptr;
}

Unpacker::~Unpacker() { ZSTD_freeDCtx(ctx_); }

// `want` is the total size of `out`, not an amount to add; a call with `want` already reached
// decodes nothing.
bool Unpacker::fill(std::uint64_t want) {
  ZSTD_inBuffer in{frame_.data(), frame_.size(), read_};
  while (!damaged && !finished && !dry && out.size() < want) {
    const std::size_t have = out.size();
    // A megabyte at a time, so a frame claiming more than is asked costs nothing.
    const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(want - have, std::uint64_t{1} << 20));
    out.resize(have + step);
    ZSTD_outBuffer o{out.data() + have, step, 0};
    // Zero means a frame is complete and fully written out. Otherwise, used-up input is a cut
    // frame only if output space was left over, since a full buffer may mean the decoder still
    // holds bytes to give.
    const std::size_t left = ZSTD_decompressStream(ctx_, &o, &in);
    out.resize(have + o.pos);
    // A frame that ends with input left goes on into the next frame.
    if (ZSTD_isError(left)) damaged = true;
    else if (left == 0 && in.pos == in.size) finished = true;
    else if (left != 0 && in.pos == in.size && o.pos < step) dry = true;
  }
  // The next fill or finish goes on from here.
  read_ = in.pos;
  return !damaged;
}

bool Unpacker::finish(std::uint64_t most) {
  // One buffer, overwritten each round, so memory stays at 64 KiB however much is let go.
  std::vector<std::uint8_t> spare(std::size_t{1} << 16);
  ZSTD_inBuffer in{frame_.data(), frame_.size(), read_};
  std::uint64_t let_go = 0;
  while (!damaged && !finished && !dry) {
    if (let_go > most) return false;
    ZSTD_outBuffer o{spare.data(), spare.size(), 0};
    const std::size_t left = ZSTD_decompressStream(ctx_, &o, &in);
    let_go += o.pos;
    if (ZSTD_isError(left)) damaged = true;
    else if (left == 0 && in.pos == in.size) finished = true;
    else if (left != 0 && in.pos == in.size && o.pos < spare.size()) dry = true;
  }
  read_ = in.pos;
  // The total is tested again because the last round may have gone past `most` just as the input
  // ended.
  return finished && !damaged && let_go <= most;
}

}  // namespace gpu::ground::packed
