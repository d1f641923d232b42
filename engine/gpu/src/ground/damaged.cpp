/*
 * Logs a ground file that cannot be used and leaves a mark in its folder, which marked_damaged
 * looks for later. A set of paths behind a mutex remembers what was reported, so a repeated call
 * neither logs nor writes.
 */
#include "engine/gpu/src/ground/damaged.hpp"

#include <mutex>
#include <set>
#include <string>
#include <system_error>

#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"

namespace gpu::ground {

namespace {

// The files said in this process: readers on several threads meet them.
std::mutex said_lock;
std::set<std::filesystem::path> said;

}  // namespace

void note_damaged(const std::filesystem::path& file) {
  {
    std::lock_guard lock(said_lock);
    // insert tells whether the path is new, so of two threads reporting one file only one goes on.
    if (!said.insert(file).second) return;
  }
  // Logging and writing come after the lock is released, so a slow disk holds up no other reader.
  engine::log::line("grounding", "{}: damaged, so left out: baked again at the next start", file.string());
  const std::filesystem::path mark = file.parent_path() / DAMAGED_MARK;
  const std::string text = file.filename().string() + " did not read whole\n";
  if (engine::Status written = engine::files::write_replacing(mark, std::string_view(text)); !written)
    engine::log::line("grounding", "{}: not marked ({}): not baked again by itself", file.parent_path().string(),
                      written.error());
}

bool marked_damaged(const std::filesystem::path& folder) {
  std::error_code ec;
  // With the error code, a failed lookup counts as unmarked instead of throwing.
  return std::filesystem::exists(folder / DAMAGED_MARK, ec);
}

}  // namespace gpu::ground
