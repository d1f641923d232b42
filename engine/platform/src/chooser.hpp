#pragma once
// The file chooser's model: the listed folder, the cursor and the marks, the
// path field, and what the player's choice answers. It only reads the file
// system; the panel draws it and feeds it the player's input.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::chooser {

// The most entries listed of one folder.
inline constexpr std::size_t MOST_ENTRIES = 20000;

struct Entry {
  std::string name;  // as the file system has it
  bool folder = false;
  // Whether the name is UTF-8; other names are shown with replacement marks
  // and can be neither chosen nor entered.
  bool text = true;
};

// The entries of `folder`: folders first, each group by name; none when it
// cannot be read.
std::vector<Entry> list(const std::filesystem::path& folder);

// What a step of the chooser leads to.
enum class Outcome { Stay, Chosen };

struct Chooser {
  std::filesystem::path folder;
  std::vector<Entry> entries;
  std::size_t cursor = 0;
  std::vector<bool> marks;
  // The path field: it shows the cursor's path until the player types.
  std::string field;
  bool edited = false;
  bool folders = false;  // folders may be chosen
  bool several = false;  // several entries may be chosen
  // The answer once chosen: the paths with their links resolved.
  std::vector<std::string> chosen;
  // What the last typed path came to when it chose nothing ("There is no
  // file at …"); empty once the player types or moves again.
  std::string note;

  static Chooser at(const std::filesystem::path& folder, bool folders, bool several);

  void enter(const std::filesystem::path& to);
  void up();
  void move(long by);
  void put_cursor(std::size_t index);
  void toggle_mark();
  void type(const std::string& text);
  void erase();

  // Return: a typed path is taken (a folder that may not be chosen is
  // entered); a folder under the cursor is entered; otherwise as `ok`.
  Outcome enter_key();
  // The OK button: a typed path, else the marks, else the cursor's entry (a
  // folder that may not be chosen is entered).
  Outcome ok();
  // Paths dropped on the window: the choosable ones are taken (the first
  // alone without `several`); when none is, the first goes into the field.
  Outcome dropped(const std::vector<std::string>& paths);

  // The path of `entry` in the listed folder.
  std::filesystem::path path_of(std::size_t index) const;
  // The answer for a path: its link-free text when it exists, is text and
  // is a regular file (or a folder with `folders`); none otherwise.
  std::optional<std::string> answer_for(const std::filesystem::path& path) const;

 private:
  Outcome take_field(bool choose_folder);
  void mirror();
};

}  // namespace platform::chooser
