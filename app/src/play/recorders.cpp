/*
 * Makes the text of the play records and writes it to disk. File owns one buffered stream and
 * reports failures as results; sound_log_line formats one sound, and named_lines builds a whole
 * step's text. named_lines carries its memory from step to step in the Moments and the flag lists,
 * so a moment is a difference from what the last started step left there.
 */
#include "app/src/play/recorders.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace quellmoor_vantorel::play::recorders {

engine::Result<File> File::create(const std::filesystem::path& path, std::size_t buffer) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return engine::fail("{}", std::strerror(errno));
  std::FILE* f = ::fdopen(fd, "w");
  if (!f) {
    // close may overwrite errno, so the reason fdopen failed is kept first.
    const int e = errno;
    ::close(fd);
    return engine::fail("{}", std::strerror(e));
  }
  File file;
  file.file_ = f;
  file.buffer_.resize(buffer);
  // The stream writes through buffer_'s own storage, which must therefore outlive it. The buffer
  // has to be set before the first write.
  std::setvbuf(f, file.buffer_.data(), _IOFBF, file.buffer_.size());
  return file;
}

// Clearing the other's pointer leaves one owner, so the stream is not closed twice.
File::File(File&& other) noexcept : file_(other.file_), buffer_(std::move(other.buffer_)) { other.file_ = nullptr; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // The old stream is closed before buffer_ is replaced, because closing flushes text still held
    // in the old buffer.
    if (file_) std::fclose(file_);
    file_ = other.file_;
    buffer_ = std::move(other.buffer_);
    other.file_ = nullptr;
  }
  return *this;
}

// A failure to flush is lost here; call close first to learn of it.
File::~File() {
  if (file_) std::fclose(file_);
}

engine::Status File::write(std::string_view text) {
  if (!file_) return engine::fail("the file is closed");
  if (text.empty()) return {};
  // Success may mean only that the text reached the buffer; a full disk can show as late as close.
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) return engine::fail("{}", std::strerror(errno));
  return {};
}

engine::Status File::close() {
  if (!file_) return {};
  std::FILE* f = file_;
  file_ = nullptr;
  // The stream's error flag stays set after a failed write, so that failure makes the close fail
  // too. The stream is closed whatever the flush answers, and a second close does nothing and
  // succeeds.
  const bool failed_before = std::ferror(f) != 0;
  const int flushed = std::fflush(f);
  const int e = errno;
  const int closed = std::fclose(f);
  if (failed_before || flushed != 0 || closed != 0) return engine::fail("{}", std::strerror(e ? e : EIO));
  return {};
}

std::string sound_log_line(std::uint64_t step, std::string_view game_state, std::string_view play_state,
                           const SoundLogEntry& e) {
  return fmt::format("{} {}/{} {} voice={} loud={}/{} game_volume={} pitch={:04X}{}\n", step, game_state, play_state,
                     e.sound, e.voice, e.loud_left, e.loud_right, e.game_volume, e.pitch, e.own ? " own" : "");
}

namespace {

// The pointer leads into values and is good only until they are replaced; the first entry of a
// name wins.
const engine::named::Value* find(const engine::named::Values& values, std::string_view name) {
  for (const auto& [n, v] : values)
    if (n == name) return &v;
  return nullptr;
}

// Moments of these names go last: they change often and say least.
bool busy_name(std::string_view moment) {
  static constexpr std::string_view LAST[] = {"message",     "event.step",    "event.point",
                                              "movie.frame", "event.running", "event.play_state"};
  // "event.step=4" is looked up as "event.step"; a moment without "=" is taken whole.
  const auto name = moment.substr(0, moment.find('='));
  return std::find(std::begin(LAST), std::end(LAST), name) != std::end(LAST);
}

}  // namespace

std::string named_lines(engine::named::Moments& m, double time, bool in_load_screen, FlagLists flags,
                        const Source& source) {
  if (in_load_screen) flags.load_screen_seen = true;
  // raised remembers each story flag seen set since the first load screen, so that a later
  // clearing can be told from never having been set.
  if (flags.load_screen_seen) {
    if (flags.raised.size() < flags.story.size()) flags.raised.resize(flags.story.size(), 0);
    for (std::size_t i = 0; i < flags.story.size(); ++i)
      if (flags.story[i] & 1) flags.raised[i] = 1;
  }

  auto values = source.values ? source.values() : engine::named::Values{};
  std::vector<std::string> value_moments;
  // Taken before the start test, so the step that starts the record lists only the start moment.
  // Its values and flags become the baseline for the next step.
  const bool was_started = m.started;

  if (!m.started) {
    if (const auto* v = find(values, m.start_name); v && *v == m.start_value) {
      m.started = true;
      value_moments.push_back(fmt::format("{}={}", m.start_name, m.start_value.moment_text()));
    }
  }

  if (m.started) {
    if (was_started) {
      const std::size_t n = std::min(m.watched.size(), m.last.size());
      for (std::size_t i = 0; i < n; ++i) {
        const auto* v = find(values, m.watched[i]);
        // A value that appears counts as a change. One that disappears makes no moment, but its
        // last value is cleared below, so its return counts.
        if (v && (!m.last[i] || *m.last[i] != *v))
          value_moments.push_back(fmt::format("{}={}", m.watched[i], v->moment_text()));
      }
    }
    for (std::size_t i = 0; i < m.last.size() && i < m.watched.size(); ++i) {
      const auto* v = find(values, m.watched[i]);
      m.last[i] = v ? std::optional<engine::named::Value>(*v) : std::nullopt;
    }
  }

  std::vector<std::string> flag_moments;
  std::vector<std::uint8_t> states;
  if (flags.load_screen_seen) {
    const std::size_t n = std::max(flags.story.size(), flags.raised.size());
    states.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      const bool now = i < flags.story.size() && (flags.story[i] & 1);
      const bool ever = i < flags.raised.size() && flags.raised[i] == 1;
      // 1 is set now, 0 was set earlier and is clear now, 2 has not been seen set. Flag 5 going up
      // and down gives "flag.5=1", then "flag.5=0".
      states[i] = now ? 1 : ever ? 0 : 2;
    }
  }
  if (m.started && was_started) {
    for (std::size_t i = 0; i < states.size(); ++i) {
      if (states[i] == 2) continue;
      // If the record started before the first load screen, recorded is empty here, and the flags
      // set by then are all listed.
      if (i >= flags.recorded.size() || flags.recorded[i] != states[i])
        flag_moments.push_back(fmt::format("flag.{}={}", i, states[i]));
    }
  }
  if (m.started) flags.recorded = std::move(states);

  // Other values come first, then flags, then the busy names. The order matters because the first
  // moment alone is written with the values read at the top.
  std::vector<std::string> ordered;
  for (auto& s : value_moments)
    if (!busy_name(s)) ordered.push_back(s);
  for (auto& s : flag_moments) ordered.push_back(s);
  for (auto& s : value_moments)
    if (busy_name(s)) ordered.push_back(s);

  std::string text;
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    text += engine::named::moment_line(ordered[i], time, values);
    text += '\n';
    if (i == 0) {
      // The first moment keeps the values it was seen with; the later ones
      // and the step line see the values after the sound requests listed
      // since the last moment were emptied.
      if (source.clear_requests) source.clear_requests();
      values = source.values ? source.values() : engine::named::Values{};
    }
  }
  // Without moments the loop does not run: the requests are not cleared, and this line carries the
  // values read at the top.
  text += engine::named::moment_line("step", time, values);
  text += '\n';
  return text;
}

}  // namespace quellmoor_vantorel::play::recorders
