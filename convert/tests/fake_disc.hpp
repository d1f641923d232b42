#pragma once
// A disc held in memory for the step tests: files by disc name, the noted
// sources, and a release check that passes unless told otherwise.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "convert/src/pictures.hpp"

namespace convert::tests {

struct FakeDisc {
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> files;
  std::vector<std::pair<std::string, std::string>> sources;
  std::string refuse;  // when not empty, the release check's refusal

  pictures::DiscFiles reading() {
    pictures::DiscFiles disc;
    disc.file = [this](std::string_view name) -> engine::Result<std::vector<std::uint8_t>> {
      auto it = files.find(name);
      if (it == files.end()) return engine::fail("the disc has no {}", name);
      return it->second;
    };
    disc.source = [this](std::string_view record, std::string_view name) {
      sources.emplace_back(std::string(record), std::string(name));
    };
    disc.check_program = [this](std::string_view name, std::span<const std::uint8_t>) -> engine::Status {
      if (!refuse.empty()) return engine::fail("{}", refuse);
      return {};
    };
    return disc;
  }
};

}  // namespace convert::tests
