#pragma once
// The log: standard error, one line a message, each beginning with a
// bracketed lower-case tag naming the part that speaks ("[loads] ...").

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace engine::log {

// Writes "[tag] message\n" as one write, so lines from threads never mix.
void write(std::string_view tag, std::string_view message);

template <typename... Args>
void line(std::string_view tag, fmt::format_string<Args...> format, Args&&... args) {
  write(tag, fmt::format(format, std::forward<Args>(args)...));
}

// Where lines go instead of standard error while a Capture lives (tests).
// Each captured line is the whole text "[tag] message" without its newline.
class Capture {
 public:
  Capture();
  // The same, and each line is also handed to `each` on the thread that
  // writes it, once it is captured (a test holds a thread at a line).
  explicit Capture(std::function<void(const std::string&)> each);
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  // The lines written so far, in order.
  std::vector<std::string> lines() const;
  // True when some line contains the text.
  bool contains(std::string_view text) const;
};

}  // namespace engine::log
