#pragma once
// The GPU watch of a headless run: for every picture, which drawn records
// cover how many pixels and how many of them change when the picture is
// drawn again shaken. Not built yet: making one answers a failure naming
// the watch, so a run asked for it ends with that message instead of
// silently writing no watch file.

#include <filesystem>
#include <optional>

#include "engine/core/src/result.hpp"
#include "engine/gpu/src/renderer.hpp"

namespace quellmoor_vantorel::watch {

struct Watch {
  // The watch file, the folder of its pictures when asked, and the drawing's renderer.
  static engine::Result<Watch> make(const std::filesystem::path& file,
                                    const std::optional<std::filesystem::path>& pictures,
                                    gpu::renderer::Renderer& renderer);
  // Writes out what the file's buffer still holds.
  engine::Status end();
};

}  // namespace quellmoor_vantorel::watch
