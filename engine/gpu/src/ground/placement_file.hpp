#pragma once
// One still object's baked grounding on disk, a file per placement:
// "GOBJ0001" then one zstd frame holding the model's name, its transform in
// whole steps, the object's charts and the room takes.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/src/result.hpp"
#include "engine/core/src/scene.hpp"
#include "engine/gpu/src/ground/objects.hpp"

namespace gpu::ground::objects {

// A placement's grounding file begins with these bytes.
inline constexpr std::string_view PLACEMENT_MAGIC = "GOBJ0001";

// The turn × 4096 and the place × 256, each to the nearest whole number
// (halves away from zero); beyond 32 bits held at the ends, NaN gives 0.
std::array<std::int32_t, 12> steps_of(const engine::scene::Transform& transform);

// 64-bit FNV-1a of the bytes, continuing from `hash`.
std::uint64_t fnv1a(std::span<const std::uint8_t> bytes, std::uint64_t hash = 0xcbf29ce484222325ull);

// folder / "grounding-objects" / "<name's last '/' part>@<16 hex digits>",
// the digits the FNV-1a of the whole name and the steps (little-endian).
std::filesystem::path placement_file(const std::filesystem::path& folder, std::string_view name,
                                     const engine::scene::Transform& transform);

// The file's bytes: the magic, then the body compressed whole at level 9.
std::vector<std::uint8_t> placement_bytes(std::string_view name, const engine::scene::Transform& transform,
                                          const PlacementGround& ground);
// Writes the file, making its missing folders; the failure is the system's text.
engine::Status write_placement(const std::filesystem::path& path, std::string_view name,
                               const engine::scene::Transform& transform, const PlacementGround& ground);

// The ground the bytes hold for this model at this transform, or none for
// anything damaged, cut short, or another placement's; `damaged`, when
// given, is set for bytes that do not read whole (not for another placement's).
std::optional<PlacementGround> read_placement(std::span<const std::uint8_t> bytes, std::string_view name,
                                              const engine::scene::Transform& transform, bool* damaged = nullptr);

// What a placement file may hold once decompressed: bodies past it read as none.
inline constexpr std::uint64_t PLACEMENT_BODY_MOST = std::uint64_t{64} << 20;

}  // namespace gpu::ground::objects
