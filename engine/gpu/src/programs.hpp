#pragma once
// The programs file's packer and checker: a folder of dumped programs
// becomes one file of zstd frames with a shared dictionary, ordered by key,
// and a file is proved whole with every program valid SPIR-V.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/src/result.hpp"
#include "engine/gpu/src/gpu_backend/programs.hpp"

namespace gpu::programs {

// Packs the programs in `folder` ("<key>.info" with its "<key>.spv") into
// `out`, checks it and gives the two-line report; a pack that does not check
// is removed.
engine::Result<std::string> pack(const std::filesystem::path& folder, const std::filesystem::path& out);

// Reads a programs file whole and proves it: every blob unpacks and holds
// SPIR-V valid for Vulkan 1.3. Changes nothing.
engine::Result<std::string> check(const std::filesystem::path& path);

// A file name's stem read as a key: hexadecimal digits of either case, one
// optional leading "+", within 128 bits.
std::optional<gpu_backend::programs::Key> read_stem(std::string_view stem);

// How many programs each packing thread takes, in order, for n programs on
// a machine with `hardware` threads (0: it cannot tell).
std::vector<std::size_t> chunks(std::size_t n, unsigned hardware);

// The positions of the programs whose bytes train the dictionary.
std::vector<std::size_t> sample_positions(std::size_t n);

// Where the pack is written before it is renamed over `out`.
std::filesystem::path temporary_for(const std::filesystem::path& out);

}  // namespace gpu::programs
