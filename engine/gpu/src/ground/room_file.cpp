/*
 * Turns a room's baked texels and vertex positions into one compressed file and back. room_bytes
 * and room_of_bytes are the two halves of the format and must change together: after the magic,
 * the unpacked body is width, height and vertex count, then the texels, then two floats a vertex.
 * write_room and read_room add the disk.
 */
#include "engine/gpu/src/ground/room_file.hpp"

#include <cstring>

#include "engine/core/src/files.hpp"
#include "engine/gpu/src/ground/damaged.hpp"
#include "engine/gpu/src/ground/packed.hpp"

namespace gpu::ground {

using packed::put_u32;
using packed::u32_at;

namespace {

constexpr std::string_view MAGIC = ROOM_MAGIC;
// Far more than any room's compressed file: the texels are at most 8 MiB
// before compression.
constexpr std::uint64_t FILE_MOST = std::uint64_t{256} << 20;

}  // namespace

// Only the last part counts: "a/hall" and "b/hall" both give grounding/hall.bin.
std::filesystem::path room_file(const std::filesystem::path& folder, std::string_view mesh_name) {
  const std::size_t slash = mesh_name.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? mesh_name : mesh_name.substr(slash + 1);
  return folder / "grounding" / (std::string(last) + ".bin");
}

// g.texels must hold width * height * 2 bytes, as the reader finds the positions by that size; a 2
// by 1 room with 3 vertices makes 12 + 4 + 24 = 40 bytes.
std::vector<std::uint8_t> room_bytes(const RoomGround& g) {
  std::vector<std::uint8_t> payload;
  payload.reserve(12 + g.texels.size() + g.positions.size() * 8);
  put_u32(payload, g.width);
  put_u32(payload, g.height);
  put_u32(payload, static_cast<std::uint32_t>(g.positions.size()));
  payload.insert(payload.end(), g.texels.begin(), g.texels.end());
  for (const auto& p : g.positions) {
    for (const float f : p) {
      std::uint32_t bits;
      std::memcpy(&bits, &f, 4);
      put_u32(payload, bits);
    }
  }
  return packed::pack(MAGIC, payload);
}

engine::Status write_room(const std::filesystem::path& path, const RoomGround& ground) {
  return engine::files::write_replacing(path, room_bytes(ground));
}

std::optional<RoomGround> room_of_bytes(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < MAGIC.size() || std::memcmp(bytes.data(), MAGIC.data(), MAGIC.size()) != 0) return std::nullopt;
  packed::Unpacker d({bytes.data() + MAGIC.size(), bytes.size() - MAGIC.size()});
  std::vector<std::uint8_t>& payload = d.out;
  if (!d.fill(12) || payload.size() < 12) return std::nullopt;
  RoomGround g;
  g.width = u32_at(payload.data());
  g.height = u32_at(payload.data() + 4);
  const std::uint32_t count = u32_at(payload.data() + 8);
  // Zero and oversized sides are turned away before they decide how much to unpack.
  if (g.width == 0 || g.height == 0 || g.width > ROOM_SIDE_MOST || g.height > ROOM_SIDE_MOST) return std::nullopt;
  const std::uint64_t texels = std::uint64_t{g.width} * g.height * 2;
  const std::uint64_t want = 12 + texels + std::uint64_t{count} * 8;
  if (!d.fill(want) || payload.size() < want) return std::nullopt;
  g.texels.assign(payload.begin() + 12, payload.begin() + static_cast<std::ptrdiff_t>(12 + texels));
  g.positions.resize(count);
  // Taken after the last fill, since a growing vector may move its bytes.
  const std::uint8_t* at = payload.data() + 12 + texels;
  for (std::uint32_t v = 0; v < count; ++v, at += 8) {
    std::memcpy(&g.positions[v][0], at, 4);
    std::memcpy(&g.positions[v][1], at + 4, 4);
  }
  // What follows is not read, but the frame's check is tested at its end.
  if (!d.finish(FILE_MOST)) return std::nullopt;
  return g;
}

std::optional<RoomGround> read_room(const std::filesystem::path& path) {
  auto bytes = engine::files::read_whole(path, FILE_MOST);
  std::optional<RoomGround> ground;
  if (bytes) ground = room_of_bytes(*bytes);
  std::error_code ec;
  // A missing file gives none without a note; only a regular file that yields no ground is noted.
  if (!ground && std::filesystem::is_regular_file(path, ec)) note_damaged(path);
  return ground;
}

}  // namespace gpu::ground
