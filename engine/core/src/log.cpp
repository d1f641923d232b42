#include "engine/core/src/log.hpp"

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <utility>

namespace engine::log {
namespace {

std::mutex capture_mutex;
// The captures alive, each with its lines, in the order they were made. A
// capture made while another lives (a test's inside its fixture's) nests in
// it: the last one made takes the lines written, and the one before takes
// them again once it ends, whatever the order they end in. Never destroyed:
// threads may still write while the process ends.
struct Captured {
  const Capture* owner;
  std::vector<std::string> lines;
  std::function<void(const std::string&)> each;
};
auto& captures = *new std::vector<Captured>;

std::vector<std::string>& lines_of(const Capture* capture) {
  for (auto& c : captures) {
    if (c.owner == capture) return c.lines;
  }
  // Every capture is in the list from its start to its end.
  std::abort();
}

}  // namespace

void write(std::string_view tag, std::string_view message) {
  std::string text;
  text.reserve(tag.size() + message.size() + 4);
  text += '[';
  text += tag;
  text += "] ";
  text += message;
  bool captured = false;
  std::function<void(const std::string&)> each;
  {
    std::lock_guard lock(capture_mutex);
    if (!captures.empty()) {
      captures.back().lines.push_back(text);
      each = captures.back().each;
      captured = true;
    }
  }
  if (captured) {
    if (each) each(text);
    return;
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

Capture::Capture() : Capture(nullptr) {}

Capture::Capture(std::function<void(const std::string&)> each) {
  std::lock_guard lock(capture_mutex);
  captures.push_back(Captured{this, {}, std::move(each)});
}

Capture::~Capture() {
  std::lock_guard lock(capture_mutex);
  std::erase_if(captures, [this](const Captured& c) { return c.owner == this; });
}

std::vector<std::string> Capture::lines() const {
  std::lock_guard lock(capture_mutex);
  return lines_of(this);
}

bool Capture::contains(std::string_view text) const {
  std::lock_guard lock(capture_mutex);
  for (const auto& line : lines_of(this)) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace engine::log
