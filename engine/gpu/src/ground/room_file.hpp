#pragma once
// A room's baked grounding on disk: "GROUND01" then one zstd frame holding
// the texture's size, its texels (contact, sky) and, per mesh vertex, where
// the vertex lies in the texture.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/src/result.hpp"

namespace gpu::ground {

inline constexpr std::uint32_t ROOM_SIDE_MOST = 2048;
// A room's grounding file begins with these bytes.
inline constexpr std::string_view ROOM_MAGIC = "GROUND01";

struct RoomGround {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> texels;                  // width * height * 2: contact, sky
  std::vector<std::array<float, 2>> positions;       // per mesh vertex, in texels

  friend bool operator==(const RoomGround&, const RoomGround&) = default;
};

// folder / "grounding" / (the mesh name's last '/' part + ".bin").
std::filesystem::path room_file(const std::filesystem::path& folder, std::string_view mesh_name);

// The file's bytes: the magic, then the payload compressed whole at level 9.
std::vector<std::uint8_t> room_bytes(const RoomGround& ground);
// Writes the file, making its missing parent folders; the failure is the
// system's text.
engine::Status write_room(const std::filesystem::path& path, const RoomGround& ground);

// The ground a file holds, or none for anything missing or damaged; a file
// that is there and does not read whole is noted damaged.
std::optional<RoomGround> read_room(const std::filesystem::path& path);
// The same from the file's bytes.
std::optional<RoomGround> room_of_bytes(const std::vector<std::uint8_t>& bytes);

}  // namespace gpu::ground
