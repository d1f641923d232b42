#pragma once
// A synthetic disc for the picture steps: files by full disc name laid into
// a made release image, opened with that release's own facts.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert/src/disc.hpp"
#include "convert/tests/disc_maker.hpp"
#include "convert/tests/tim_maker.hpp"

namespace convert::tests {

// "TIM/OPTION.TIM" as a row of the file table.
inline maker::DiscFile row_of(std::string_view disc_name, std::vector<std::uint8_t> bytes) {
  maker::DiscFile file;
  const std::size_t slash = disc_name.find('/');
  const std::string_view folder = disc_name.substr(0, slash);
  std::string_view rest = disc_name.substr(slash + 1);
  for (std::size_t i = 0; i < FOLDERS.size(); ++i) {
    if (FOLDERS[i] == folder) file.folder = static_cast<std::uint8_t>(i);
  }
  const std::size_t dot = rest.find('.');
  file.name = std::string(rest.substr(0, dot));
  file.extension = 12;
  if (dot != std::string_view::npos) {
    for (std::size_t i = 0; i < EXTENSIONS.size(); ++i) {
      if (EXTENSIONS[i] == rest.substr(dot + 1)) file.extension = static_cast<std::uint8_t>(i);
    }
  }
  file.bytes = std::move(bytes);
  return file;
}

struct PictureDisc {
  maker::TempFolder folder{"pictures"};
  maker::Made made;
  std::optional<Disc> disc;

  // `files` in the order given after "1ST/BODYPROG.BIN" (row 0, `program`).
  PictureDisc(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& files,
              std::vector<std::uint8_t> program = maker::pattern(5000, 7), bool program_known = true) {
    std::vector<maker::DiscFile> rows;
    for (const auto& [name, bytes] : files) rows.push_back(row_of(name, bytes));
    made = maker::make_release(folder.path / "image", std::move(rows), std::move(program));
    // A release that does not know the program file's facts still opens; the
    // steps that read tables from it then refuse.
    if (!program_known) made.release.proofs.pop_back();
    auto opened = convert::disc::open(made.cue, made.release);
    if (auto* refusal = std::get_if<convert::disc::Refusal>(&opened)) {
      ADD_FAILURE() << refusal->text();
    } else {
      disc.emplace(std::move(std::get<Disc>(opened)));
    }
  }

  std::filesystem::path out() const { return folder.path / "data"; }
};

}  // namespace convert::tests
