// road-records FOLDER: makes the road's synthetic game disc in FOLDER/image
// (disc.cue with the disc.bin it names),
// prepares its records in FOLDER/data as a first open prepares them
// (checked with the disc's own release facts, converted, grounding baked),
// and writes FOLDER/pads.txt, a pad script that starts a new game and walks.
// The headless run then plays the records:
//   quellmoor-vantorel --headless --records FOLDER/data --out OUT --frames 1700 --pads FOLDER/pads.txt
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "testing/src/road/disc.hpp"
#include "testing/src/road/pads.hpp"
#include "testing/src/road/prepare.hpp"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  namespace qv = quellmoor_vantorel;
  // It takes no options: a word like --help is not taken for a folder to fill.
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "[road] usage: road-records FOLDER\n");
    return 1;
  }
  const fs::path folder = argv[1];
  const testing::road::Disc disc = testing::road::make(folder / "image");
  if (!disc.disc) {
    std::fprintf(stderr, "[road] the disc would not open: %s\n", disc.refusal.c_str());
    return 1;
  }
  const qv::records::Ended ended = testing::road::prepare(disc, folder / "data");
  if (!std::holds_alternative<qv::records::Ready>(ended)) {
    std::fprintf(stderr, "[road] not prepared: %s\n", qv::records::debug_text(ended).c_str());
    return 1;
  }
  std::ofstream(folder / "pads.txt") << testing::road::NEW_GAME_PADS;
  // The image stays as the pair a player would choose: the .cue and its .bin.
  for (const fs::path& file : {disc.made.cue, disc.made.bin}) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) {
      std::fprintf(stderr, "[road] the disc image's %s is not there\n", file.c_str());
      return 1;
    }
  }
  std::printf("the disc image: %s with %s\n", disc.made.cue.c_str(), disc.made.bin.c_str());
  std::printf("quellmoor-vantorel --headless --records %s --out OUT --frames %llu --pads %s\n",
              (folder / "data").c_str(), static_cast<unsigned long long>(testing::road::NEW_GAME_FRAMES),
              (folder / "pads.txt").c_str());
  return 0;
}
