#include "engine/core/src/settings.hpp"

#include <exception>
#include <system_error>

#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/threads.hpp"
#include "engine/core/src/setting_values.hpp"

namespace engine::settings {
namespace fs = std::filesystem;
namespace {

// The key a line sets, or nothing for blank lines, comments and lines that
// are not "key = value".
std::optional<std::string_view> key_of(std::string_view line) {
  const std::string_view bare = engine::setting_values::trim(line);
  if (bare.empty() || bare.front() == '#') return std::nullopt;
  const auto equals = bare.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view key = engine::setting_values::trim(bare.substr(0, equals));
  if (key.empty()) return std::nullopt;
  return key;
}

// A key or value the file can hold and give back as it was: no line breaks,
// and a key that a line cannot mistake for a comment or split differently.
std::optional<std::string> unkeepable(const Change& change) {
  const std::string_view key = engine::setting_values::trim(change.key);
  if (key.empty() || key.front() == '#' || key.find_first_of("=\n\r") != std::string_view::npos) {
    return fmt::format("'{}' cannot be a settings key", change.key);
  }
  if (change.value && change.value->find_first_of("\n\r") != std::string::npos) {
    return fmt::format("{}: a value with a line break cannot be kept", key);
  }
  return std::nullopt;
}

}  // namespace

WriteFile replacing_write() {
  return [](const fs::path& path, std::string_view text) { return files::write_replacing(path, text); };
}

void report_bad(std::string_view key, std::string_view value, std::string_view allowed, std::string_view kept) {
  log::line("settings", "{}={}: {}: {} kept", key, value, allowed, kept);
}

std::map<std::string, std::string> parse(std::string_view text, const fs::path& path) {
  std::map<std::string, std::string> keys;
  std::size_t number = 0;
  while (!text.empty()) {
    ++number;
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    const std::string_view bare = engine::setting_values::trim(line);
    if (bare.empty() || bare.front() == '#') continue;
    const auto key = key_of(line);
    if (!key) {
      log::line("settings", "{}: line {}: not \"key = value\": passed over", path.string(), number);
      continue;
    }
    const std::string_view value = engine::setting_values::trim(bare.substr(bare.find('=') + 1));
    keys.insert_or_assign(std::string(*key), std::string(value));
  }
  return keys;
}

std::string edited(std::string_view text, const std::map<std::string, std::optional<std::string>>& changes) {
  std::string out;
  out.reserve(text.size() + 64);
  std::map<std::string_view, bool> placed;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    const bool had_newline = end != std::string_view::npos;
    text = had_newline ? text.substr(end + 1) : std::string_view{};
    const auto key = key_of(line);
    const auto change = key ? changes.find(std::string(*key)) : changes.end();
    if (change == changes.end()) {
      out += line;
      if (had_newline) out += '\n';
      continue;
    }
    // The first line of a set key takes the new value, with the line's own ending.
    if (change->second && !placed[change->first]) {
      placed[change->first] = true;
      const bool crlf = !line.empty() && line.back() == '\r';
      out += fmt::format("{} = {}", change->first, *change->second);
      if (crlf) out += '\r';
      out += '\n';
    }
  }
  for (const auto& [key, value] : changes) {
    if (!value || placed[key]) continue;
    if (!out.empty() && out.back() != '\n') out += '\n';
    out += fmt::format("{} = {}\n", key, *value);
  }
  return out;
}

Status write_changes(const fs::path& path, const std::map<std::string, std::optional<std::string>>& changes,
                     const WriteFile& write) {
  std::string text;
  std::error_code ec;
  fs::path target = path;
  // A settings file that is a link to the player's own copy stays a link:
  // the file it points at is the one rewritten.
  if (fs::is_symlink(fs::symlink_status(path, ec))) {
    if (auto resolved = fs::weakly_canonical(path, ec); !ec) target = resolved;
  }
  if (fs::exists(fs::status(target, ec))) {
    // A file that is there but cannot be read is never written over blind.
    auto read = files::read_text(target, files::TEXT_BOUND);
    if (!read) return std::move(read).take_error();
    text = std::move(*read);
  }
  // A write that throws is a failed write: the changes stay to be tried again,
  // and nothing escapes the writer thread.
  try {
    return write(target, edited(text, changes));
  } catch (const std::exception& error) {
    return fail("{}: not written ({})", target.string(), error.what());
  }
}

// ---------------------------------------------------------------------------

Result<std::unique_ptr<Aside>> Aside::start(fs::path path, WriteFile write) {
  std::unique_ptr<Aside> aside(new Aside());
  aside->shared_ = std::make_shared<Shared>();
  auto [sender, receiver] = channel::make<Batch>();
  aside->batches_ = std::move(sender);
  try {
    aside->thread_ = threads::start("settings written", [receiver = std::move(receiver), shared = aside->shared_,
                                                         path = std::move(path), write = std::move(write)]() mutable {
      body(std::move(receiver), std::move(shared), std::move(path), std::move(write));
    });
  } catch (const std::system_error& error) {
    return fail("{}", error.what());
  }
  return aside;
}

Aside::~Aside() {
  batches_.reset();
  if (thread_.joinable()) thread_.join();
}

bool Aside::send(Batch batch) {
  shared_->handed.fetch_add(1, std::memory_order_acq_rel);
  if (batches_.send(std::move(batch))) return true;
  shared_->handed.fetch_sub(1, std::memory_order_acq_rel);
  return false;
}

bool Aside::unwritten() const {
  const std::uint64_t settled = shared_->settled.load(std::memory_order_acquire);
  return settled < shared_->handed.load(std::memory_order_acquire) || shared_->failed.load(std::memory_order_acquire);
}

Status Aside::wait_tried() {
  const std::uint64_t handed = shared_->handed.load(std::memory_order_acquire);
  std::unique_lock lock(shared_->mutex);
  shared_->tried.wait(lock, [&] { return shared_->settled.load(std::memory_order_acquire) >= handed; });
  if (shared_->failed.load(std::memory_order_acquire)) return Error{shared_->last_error};
  return {};
}

void Aside::body(channel::Receiver<Batch> batches, std::shared_ptr<Shared> shared, fs::path path, WriteFile write) {
  std::map<std::string, std::optional<std::string>> held;
  while (auto batch = batches.recv()) {
    // Batches already waiting go into the same write: the newest change of a key wins.
    std::uint64_t count = 0;
    for (std::optional<Batch> next = std::move(batch); next; next = batches.try_recv()) {
      ++count;
      for (auto& change : *next) held.insert_or_assign(std::move(change.key), std::move(change.value));
    }
    Status written;
    if (!held.empty()) written = write_changes(path, held, write);
    std::lock_guard lock(shared->mutex);
    if (written) {
      held.clear();
      shared->failed.store(false, std::memory_order_release);
    } else {
      // Kept for the next batch; the settings' empty-batch retry sends one.
      log::line("settings", "{}: kept to be written again", written.error());
      shared->last_error = written.error();
      shared->failed.store(true, std::memory_order_release);
    }
    shared->settled.fetch_add(count, std::memory_order_acq_rel);
    shared->tried.notify_all();
  }
  // Changes whose write failed were handed too: they get one last try as the
  // writer ends, rather than going with it.
  if (!held.empty()) {
    const Status written = write_changes(path, held, write);
    std::lock_guard lock(shared->mutex);
    if (written) {
      shared->failed.store(false, std::memory_order_release);
    } else {
      log::line("settings", "{}: not written", written.error());
      shared->last_error = written.error();
    }
  }
}

// ---------------------------------------------------------------------------

Settings Settings::open(fs::path path) {
  Settings settings;
  settings.path_ = std::move(path);
  std::error_code ec;
  const auto status = fs::symlink_status(settings.path_, ec);
  if (!fs::exists(status)) return settings;
  settings.had_file_ = true;
  auto text = files::read_text(settings.path_, files::TEXT_BOUND);
  if (!text) {
    log::line("settings", "{}: every key at its default", text.error());
    return settings;
  }
  settings.keys_ = parse(*text, settings.path_);
  return settings;
}

std::optional<std::string> Settings::get(std::string_view key) const {
  const auto found = keys_.find(std::string(key));
  if (found == keys_.end()) return std::nullopt;
  return found->second;
}

std::vector<std::pair<std::string, std::string>> Settings::under(std::string_view prefix) const {
  std::vector<std::pair<std::string, std::string>> found;
  for (auto at = keys_.lower_bound(std::string(prefix)); at != keys_.end(); ++at) {
    if (at->first.compare(0, prefix.size(), prefix) != 0) break;
    found.emplace_back(at->first, at->second);
  }
  return found;
}

void Settings::apply(const Change& change) {
  std::string key(engine::setting_values::trim(change.key));
  if (change.value) {
    std::string value(engine::setting_values::trim(*change.value));
    keys_.insert_or_assign(key, value);
    pending_.insert_or_assign(std::move(key), std::move(value));
  } else {
    keys_.erase(key);
    pending_.insert_or_assign(std::move(key), std::nullopt);
  }
}

void Settings::set(std::string key, std::string value) {
  const Change change = Change::set(std::move(key), std::move(value));
  if (auto why = unkeepable(change)) {
    log::line("settings", "{}: not kept", *why);
    return;
  }
  apply(change);
}

void Settings::remove(std::string_view key) {
  const Change change = Change::removal(std::string(key));
  if (auto why = unkeepable(change)) return;  // no such key can be held
  apply(change);
}

Settings Settings::clone() const {
  Settings copy;
  copy.path_ = path_;
  copy.keys_ = keys_;
  copy.had_file_ = had_file_;
  copy.write_ = write_;
  return copy;
}

Status Settings::keep_or_drop(std::span<const Change> batch) {
  for (const auto& change : batch) {
    if (auto why = unkeepable(change)) return Error{std::move(*why)};
  }
  for (const auto& change : batch) apply(change);
  if (path_.empty()) {
    pending_.clear();
    return {};
  }
  if (aside_) {
    Batch handed;
    handed.reserve(pending_.size());
    for (const auto& [key, value] : pending_) handed.push_back({key, value});
    if (aside_->send(std::move(handed))) {
      pending_.clear();
      return {};
    }
    // The writer is gone: from now on the settings write themselves.
    aside_.reset();
  }
  Status written = write_changes(path_, pending_, write_);
  if (written) pending_.clear();
  return written;
}

bool Settings::unwritten() const {
  // Changes set while a writer runs wait for the next batch: they are not on the disk either.
  if (aside_) return aside_->unwritten() || !pending_.empty();
  return !pending_.empty();
}

Status Settings::start_writer() {
  if (aside_ || path_.empty()) return {};
  auto aside = Aside::start(path_, write_);
  if (!aside) return std::move(aside).take_error();
  aside_ = std::move(*aside);
  if (!pending_.empty()) {
    const Status handed = keep_or_drop({});
    if (!handed) return handed;
  }
  return {};
}

Status Settings::wait_written() {
  if (aside_) return aside_->wait_tried();
  return {};
}

}  // namespace engine::settings
