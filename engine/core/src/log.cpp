#include "engine/core/src/log.hpp"

#include <unistd.h>

#include <mutex>

namespace engine::log {
namespace {

std::mutex capture_mutex;
bool capturing = false;
std::vector<std::string>* captured = nullptr;

}  // namespace

void write(std::string_view tag, std::string_view message) {
  std::string text;
  text.reserve(tag.size() + message.size() + 4);
  text += '[';
  text += tag;
  text += "] ";
  text += message;
  {
    std::lock_guard lock(capture_mutex);
    if (capturing) {
      captured->push_back(text);
      return;
    }
  }
  text += '\n';
  // One write(2) keeps a line whole when threads log at once.
  const char* at = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, at, left);
    if (n <= 0) break;
    at += n;
    left -= static_cast<std::size_t>(n);
  }
}

Capture::Capture() {
  std::lock_guard lock(capture_mutex);
  captured = new std::vector<std::string>();
  capturing = true;
}

Capture::~Capture() {
  std::lock_guard lock(capture_mutex);
  capturing = false;
  delete captured;
  captured = nullptr;
}

std::vector<std::string> Capture::lines() const {
  std::lock_guard lock(capture_mutex);
  return *captured;
}

bool Capture::contains(std::string_view text) const {
  std::lock_guard lock(capture_mutex);
  for (const auto& line : *captured) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace engine::log
