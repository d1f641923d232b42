#pragma once
// The settings file: "key = value" lines with "#" comments in the application
// folder, held as an ordered map of trimmed keys and values, and written back
// either at once or by the writer thread "settings written".
//
// Writing never rebuilds the file from the map: each write reads the file as
// it is now and edits only the lines of the keys it changes, so comments,
// unknown keys and another program's newer edits of other keys are kept.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/src/channel.hpp"
#include "engine/core/src/result.hpp"

namespace engine::settings {

// One change of a batch: a key with its new value, or its removal (no value).
struct Change {
  std::string key;
  std::optional<std::string> value;

  static Change set(std::string key, std::string value) { return {std::move(key), std::move(value)}; }
  static Change removal(std::string key) { return {std::move(key), std::nullopt}; }
  bool operator==(const Change&) const = default;
};
using Batch = std::vector<Change>;

// How a file is put on the disk: the replacing write (temporary beside the
// target, sync, rename, folder sync) unless a test injects a failing one.
using WriteFile = std::function<Status(const std::filesystem::path&, std::string_view)>;
WriteFile replacing_write();

// Reports a bad setting and the default used instead:
// "[settings] {key}={value}: {allowed}: {kept} kept".
void report_bad(std::string_view key, std::string_view value, std::string_view allowed, std::string_view kept);

// Parses the text of a settings file into its key map: blank lines and lines
// whose first non-blank byte is "#" are passed over; a line is split at its
// first "=" and both sides trimmed; the last of duplicate keys wins; a line
// with no "=" or an empty key is reported against `path` and passed over.
std::map<std::string, std::string> parse(std::string_view text, const std::filesystem::path& path);

// The text `text` becomes when the changes are made in it: a changed key's
// first line gets "key = value" and its later lines go, a removed key's lines
// go, new keys are appended in key order; every other line stays byte for byte.
std::string edited(std::string_view text, const std::map<std::string, std::optional<std::string>>& changes);

// Reads the file, edits it with the changes and writes it back whole through
// `write`. A missing file starts empty; any other read failure writes nothing.
Status write_changes(const std::filesystem::path& path, const std::map<std::string, std::optional<std::string>>& changes,
                     const WriteFile& write);

// The settings writer: the settings keep this end (its sending end and the
// shared state); the writer's body runs on the thread "settings written".
class Aside {
 public:
  // What the settings and the writer share.
  struct Shared {
    std::mutex mutex;
    std::condition_variable tried;
    // Batches handed and batches the writer has tried to write (counted when
    // tried, written or not).
    std::atomic<std::uint64_t> handed{0};
    std::atomic<std::uint64_t> settled{0};
    // Set while the writer holds changes whose write failed; they are tried
    // again with the next batch (an empty batch retries them alone).
    std::atomic<bool> failed{false};
    std::string last_error;
  };

  // Starts a writer of the file at `path` on a thread named "settings written".
  // Fails with the system's reason when the thread cannot be started.
  static Result<std::unique_ptr<Aside>> start(std::filesystem::path path, WriteFile write = replacing_write());

  // Ends the writer: closes its channel and waits for it to write what it was handed.
  ~Aside();
  Aside(const Aside&) = delete;
  Aside& operator=(const Aside&) = delete;

  // Hands one batch to the writer; does not wait for the write. False when
  // the writer is gone.
  bool send(Batch batch);

  // True while a change handed to the writer is not on the disk (read with
  // acquire ordering): batches still out, or a failed write kept for a retry.
  bool unwritten() const;

  // Waits until the writer has tried every batch handed so far; gives the
  // last failure when the changes are still not on the disk.
  Status wait_tried();

  // The writer's body: writes each batch (with the batches already waiting and
  // any changes a failed write kept) into the file, until the sending end is gone.
  static void body(channel::Receiver<Batch> batches, std::shared_ptr<Shared> shared, std::filesystem::path path,
                   WriteFile write);

 private:
  Aside() = default;
  channel::Sender<Batch> batches_;
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

// The user's settings: a path and a map from key to value in ascending byte
// order of the keys. Without a writer each change batch is written into the
// file at once; with one it is handed to the writer. Changes made by `set` and
// `remove`, and changes whose write failed, wait in the pending list until a
// later batch, an empty batch (a retry) or a new writer takes them.
class Settings {
 public:
  // Settings with no file behind them: every change stays in the map.
  Settings() = default;
  Settings(Settings&&) noexcept = default;
  Settings& operator=(Settings&&) noexcept = default;
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  // Reads the settings file at `path`; a missing file gives empty settings,
  // another read failure is reported and gives empty settings too.
  static Settings open(std::filesystem::path path);

  // The value stored for exactly `key` (byte for byte), or nothing.
  std::optional<std::string> get(std::string_view key) const;
  // Every (key, value) whose key begins with `prefix`, in key order; keys keep the prefix.
  std::vector<std::pair<std::string, std::string>> under(std::string_view prefix) const;

  // Sets or removes one key in the map and keeps it as a pending change; the
  // next write carries it to the file.
  void set(std::string key, std::string value);
  void remove(std::string_view key);

  // An independent copy of the path and the map, with no writer and nothing pending.
  Settings clone() const;

  // Applies the batch to the map and writes it, with every pending change:
  // through the writer when there is one (the outcome of that write shows in
  // `unwritten`), else into the file at once. An empty batch retries what is
  // pending. On a failed write the changes stay pending and the error is given.
  Status keep_or_drop(std::span<const Change> batch);

  // True while a change is not yet on the disk: the writer's flag (or a change
  // set since the last batch) with a writer, else a non-empty pending list
  // (settings with no file have none).
  bool unwritten() const;

  // Starts the writer thread "settings written" for this file and hands it the
  // pending changes as its first batch. Fails, leaving the settings writing
  // themselves, when the thread cannot be started. A second call does nothing.
  Status start_writer();
  bool has_writer() const { return aside_ != nullptr; }
  // Waits until the writer has tried every batch handed to it (at once without one).
  Status wait_written();

  // Puts files on the disk through `write` (tests inject failures); a writer
  // started later uses it too.
  void write_through(WriteFile write) { write_ = std::move(write); }

  const std::filesystem::path& path() const { return path_; }
  // Whether `open` found a file at the path (read or not).
  bool had_file() const { return had_file_; }
  const std::map<std::string, std::string>& keys() const { return keys_; }
  const std::map<std::string, std::optional<std::string>>& pending() const { return pending_; }

  // Equal when the paths and the maps are.
  bool operator==(const Settings& other) const { return path_ == other.path_ && keys_ == other.keys_; }

 private:
  void apply(const Change& change);

  std::filesystem::path path_;
  std::map<std::string, std::string> keys_;
  bool had_file_ = false;
  // Changes not yet handed to a file, the newest for each key.
  std::map<std::string, std::optional<std::string>> pending_;
  WriteFile write_ = replacing_write();
  std::unique_ptr<Aside> aside_;
};

}  // namespace engine::settings
