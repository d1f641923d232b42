/*
 * Walks folders and turns the player's input into resolved path strings in `chosen`. Entering a
 * folder rebuilds `entries`, `cursor` and `marks` together, so an index means the same entry in
 * each. While `edited` is false the field only mirrors the cursor and choices come from the list;
 * once it is true, Return and OK read the field instead. Marks, typed paths, the cursor's entry
 * and dropped paths are answered through the same check, `answer_for`.
 */
#include "engine/platform/src/chooser.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "engine/platform/src/text.hpp"

namespace platform::chooser {

namespace fs = std::filesystem;

std::vector<Entry> list(const fs::path& folder) {
  std::vector<Entry> entries;
  std::error_code error;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  if (error) return entries;
  // The cap counts entries in the order the file system yields them, before the sort.
  for (; it != fs::directory_iterator() && entries.size() < MOST_ENTRIES; it.increment(error)) {
    if (error) break;
    Entry entry;
    entry.name = it->path().filename().string();
    std::error_code kind_error;
    // Through links: a link to a folder is listed as a folder.
    entry.folder = it->is_directory(kind_error);
    entry.text = text::is_utf8(entry.name);
    entries.push_back(std::move(entry));
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.folder != b.folder) return a.folder;
    // Names compare byte by byte, so "Zoo" comes before "apple".
    return a.name < b.name;
  });
  return entries;
}

Chooser Chooser::at(const fs::path& folder, bool folders, bool several) {
  Chooser chooser;
  chooser.folders = folders;
  chooser.several = several;
  chooser.enter(folder);
  return chooser;
}

fs::path Chooser::path_of(std::size_t index) const {
  return index < entries.size() ? folder / entries[index].name : folder;
}

void Chooser::mirror() {
  edited = false;
  note.clear();
  field = text::shown((cursor < entries.size() ? path_of(cursor) : folder).string());
}

void Chooser::enter(const fs::path& to) {
  std::error_code error;
  // Normalized as text only, so links in the path keep their own names here.
  fs::path whole = fs::absolute(to, error).lexically_normal();
  if (error) whole = to;
  folder = whole;
  entries = list(folder);
  cursor = 0;
  // One mark per entry: `ok` indexes both lists with the same number.
  marks.assign(entries.size(), false);
  mirror();
}

void Chooser::up() {
  if (folder.has_parent_path() && folder.parent_path() != folder) {
    // Saved first because `enter` replaces `folder`. Going up from /a/b lists /a with the cursor
    // on b, or on the first entry when b is not listed.
    const std::string left = folder.filename().string();
    enter(folder.parent_path());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].name == left) put_cursor(i);
    }
  }
}

void Chooser::put_cursor(std::size_t index) {
  if (entries.empty()) return;
  cursor = std::min(index, entries.size() - 1);
  mirror();
}

void Chooser::move(long by) {
  if (entries.empty()) return;
  const long last = static_cast<long>(entries.size()) - 1;
  // Signed arithmetic keeps a step past the top from wrapping: cursor 2 moved by -5 gives -3,
  // which is clamped to 0.
  put_cursor(static_cast<std::size_t>(std::clamp(static_cast<long>(cursor) + by, 0L, last)));
}

void Chooser::toggle_mark() {
  if (!several || cursor >= entries.size()) return;
  // An entry that has no answer now cannot be marked, such as a folder without `folders`.
  if (!answer_for(path_of(cursor))) return;
  marks[cursor] = !marks[cursor];
}

void Chooser::type(const std::string& typed) {
  // Typing replaces the mirrored path unless the field was edited already.
  if (!edited) field.clear();
  field += typed;
  edited = true;
  note.clear();
}

void Chooser::erase() {
  if (!edited) return;
  note.clear();
  // Drops the last character: its lead byte and its continuation bytes.
  std::size_t end = field.size();
  // Continuation bytes look like 10xxxxxx. For é (C3 A9) the loop passes A9 and stops at C3, so
  // both bytes go.
  while (end > 0) {
    --end;
    if ((static_cast<unsigned char>(field[end]) & 0xC0) != 0x80) break;
  }
  field.resize(end);
}

std::optional<std::string> Chooser::answer_for(const fs::path& path) const {
  std::error_code error;
  fs::path real = fs::canonical(path, error);
  if (error) return std::nullopt;
  const std::string real_text = real.string();
  if (!text::is_utf8(real_text)) return std::nullopt;
  fs::file_status status = fs::status(real, error);
  if (error) return std::nullopt;
  if (fs::is_regular_file(status) || (folders && fs::is_directory(status))) return real_text;
  return std::nullopt;
}

Outcome Chooser::take_field(bool choose_folder) {
  fs::path typed(field);
  std::error_code error;
  if (typed.is_relative()) typed = folder / typed;
  // Return passes false and so enters a typed folder even when folders may be chosen; OK passes
  // true and can choose it.
  if (fs::is_directory(typed, error) && !(folders && choose_folder)) {
    enter(typed);
    return Outcome::Stay;
  }
  if (auto answer = answer_for(typed)) {
    chosen = {*answer};
    return Outcome::Chosen;
  }
  // Nothing to take: the field keeps what was typed, and the note says why.
  const std::string shown_path = text::shown(typed.lexically_normal().string());
  if (!fs::exists(typed, error)) {
    note = fmt::format("There is no {} at {}", folders ? "file or folder" : "file", shown_path);
  } else {
    note = fmt::format("{} cannot be chosen: it is not {}", shown_path, folders ? "a file or a folder" : "a file");
  }
  return Outcome::Stay;
}

Outcome Chooser::enter_key() {
  if (edited) return take_field(false);
  // With a mark set, Return confirms rather than enters, since `enter` would clear the marks.
  if (cursor < entries.size() && entries[cursor].folder && entries[cursor].text &&
      std::find(marks.begin(), marks.end(), true) == marks.end()) {
    enter(path_of(cursor));
    return Outcome::Stay;
  }
  return ok();
}

Outcome Chooser::ok() {
  if (edited) return take_field(true);
  std::vector<std::string> taken;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!marks[i]) continue;
    // Checked again because a marked file may have gone since; if no mark still answers, the
    // cursor's entry is tried.
    if (auto answer = answer_for(path_of(i))) taken.push_back(*answer);
  }
  if (taken.empty() && cursor < entries.size() && entries[cursor].text) {
    if (auto answer = answer_for(path_of(cursor))) {
      taken.push_back(*answer);
    } else if (entries[cursor].folder) {
      enter(path_of(cursor));
      return Outcome::Stay;
    }
  }
  if (taken.empty()) return Outcome::Stay;
  chosen = std::move(taken);
  return Outcome::Chosen;
}

Outcome Chooser::dropped(const std::vector<std::string>& paths) {
  std::vector<std::string> taken;
  for (const std::string& path : paths) {
    if (auto answer = answer_for(path)) taken.push_back(*answer);
    // Without `several`, paths that have no answer are passed over until the first that has one.
    if (!several && !taken.empty()) break;
  }
  if (taken.empty()) {
    if (!paths.empty()) {
      field = text::shown(paths.front());
      edited = true;
    }
    return Outcome::Stay;
  }
  chosen = std::move(taken);
  return Outcome::Chosen;
}

}  // namespace platform::chooser
