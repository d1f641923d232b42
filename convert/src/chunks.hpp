#pragma once
// Room chunks: the disc's ".IPD" files (a chunk's own model library, its
// placed models in groups, its glows, areas and drawing cells, and its
// collision) read into the game's `Chunk` records, and the conversion step
// that writes one record per chunk and the list "chunks/chunks".

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/src/disc.hpp"
#include "engine/core/src/result.hpp"
#include "game/src/records/chunks.hpp"

namespace convert::chunks {

// A read-only view of one chunk file; every fault names the chunk.
class Bytes {
 public:
  Bytes(std::string name, std::span<const std::uint8_t> bytes) : name_(std::move(name)), bytes_(bytes) {}

  const std::string& name() const { return name_; }
  std::size_t size() const { return bytes_.size(); }

  // "chunk {name}: {text}".
  engine::Error refuse(std::string_view text) const;

  engine::Result<std::vector<std::uint8_t>> slice(std::uint64_t at, std::uint64_t n) const;
  engine::Result<std::int8_t> i8(std::uint64_t at) const;
  engine::Result<std::uint8_t> u8(std::uint64_t at) const;
  engine::Result<std::int16_t> i16(std::uint64_t at) const;
  engine::Result<std::uint16_t> u16(std::uint64_t at) const;
  engine::Result<std::int32_t> i32(std::uint64_t at) const;
  engine::Result<std::uint32_t> u32(std::uint64_t at) const;

  // `count` entries of `size` bytes from `at`, each read by `entry` (given
  // its offset); the first failing entry ends the list.
  template <typename T>
  engine::Result<std::vector<T>> list(std::uint64_t at, std::uint64_t count, std::uint64_t size,
                                      const std::function<engine::Result<T>(std::uint64_t)>& entry) const {
    std::vector<T> out;
    // Never more room than the file's bytes could hold.
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, size ? bytes_.size() / size + 1 : count)));
    for (std::uint64_t k = 0; k < count; ++k) {
      auto e = entry(at + size * k);
      if (!e) return std::move(e).take_error();
      out.push_back(std::move(*e));
    }
    return out;
  }

 private:
  engine::Result<std::span<const std::uint8_t>> span(std::uint64_t at, std::uint64_t n) const;
  std::string name_;
  std::span<const std::uint8_t> bytes_;
};

// One chunk read whole, or its first fault.
engine::Result<game::records::chunks::Chunk> chunk(const Bytes& bytes);

// The chunk's collision block (bytes 84 on), or its first fault.
engine::Result<game::records::chunks::Collision> collision(const Bytes& bytes);

using Read = std::vector<std::pair<game::records::chunks::ChunkFile, game::records::chunks::Chunk>>;

// Every ".IPD" file of the disc, in file-table order, or the first fault in
// that order (a file the disc cannot give passes the disc's own message).
engine::Result<Read> chunks(const Disc& disc);
// The same with the files read on up to `threads` threads.
engine::Result<Read> chunks(const Disc& disc, unsigned threads);

// Conversion step 9: "chunks/<name>" per chunk and "chunks/chunks". Two
// chunks of one name stop the step naming both files.
engine::Status convert(const Disc& disc, const std::filesystem::path& folder);
engine::Status convert(const Disc& disc, const std::filesystem::path& folder, unsigned threads);

}  // namespace convert::chunks
