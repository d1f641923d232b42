#pragma once
// The player's disc image: opening it, proving that it is the one release the
// conversion reads, and the opened disc with the console game's file table.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "convert/src/disc/image.hpp"
#include "convert/src/facts.hpp"
#include "engine/core/src/result.hpp"

namespace convert {

// The folders and extensions of the file table, by number.
inline constexpr std::array<std::string_view, 11> FOLDERS = {"1ST", "ANIM", "BG",  "CHARA", "ITEM", "MISC",
                                                             "SND", "TEST", "TIM", "VIN",   "XA"};
inline constexpr std::array<std::string_view, 12> EXTENSIONS = {"TIM", "VAB", "BIN", "DMS", "ANM", "PLM",
                                                                "IPD", "ILM", "TMD", "DAT", "KDT", "CMP"};
// The folder whose files come as raw 2336-byte units.
inline constexpr std::uint8_t XA_FOLDER = 10;

// One row of the file table.
struct Row {
  std::string name;          // without folder and extension
  std::uint32_t sector = 0;  // the start sector
  std::uint16_t size = 0;    // the size field (a movie's frame count)
  std::uint8_t folder = 0;
  std::uint8_t extension = 0;

  // The folder's name, "?" past the known ones.
  std::string_view folder_name() const;
  // The extension, empty past the known ones.
  std::string_view extension_name() const;
  // Folder "/" name "." extension; without "." and extension when it has none.
  std::string disc_name() const;
};

// Where a file's bytes lie: from `sector`, `bytes` of data (or, for a file
// of the XA folder, `sectors` whole sectors).
struct Extent {
  std::uint32_t sector = 0;
  std::uint64_t bytes = 0;
  std::uint32_t sectors = 0;
};

// The opened disc. Its reading is safe from several threads at once.
class Disc {
 public:
  // The file table's rows, in row order.
  const std::vector<Row>& rows() const { return rows_; }
  // The full disc names of all rows with their row numbers, in row order.
  std::vector<std::pair<std::string, std::uint32_t>> files() const;
  // The first row whose full disc name is `name`, or none.
  std::optional<std::uint32_t> row_of(std::string_view name) const;
  // Where row `row`'s bytes lie.
  const Extent& extent(std::uint32_t row) const { return extents_[row]; }
  // Where the main program lies.
  const Extent& main_program() const { return main_; }

  // Notes that the record at `record` (such as "models/" + a name) came from
  // the first row named `disc_name`; a name no row has notes nothing.
  void source(std::string_view record, std::string_view disc_name) const;
  // The noted (record, row) pairs, in the order noted.
  std::vector<std::pair<std::string, std::uint32_t>> sources() const;
  // Forgets what was noted: each conversion of the disc notes its own.
  void forget_sources() const;

  const facts::Release& release() const { return *release_; }
  const disc::Image& image() const { return image_; }
  // The image file's bytes and the main program's CRC-32: the stamp's disc line.
  std::uint64_t image_bytes() const { return image_.bytes(); }
  std::uint32_t main_crc32() const { return main_crc32_; }

 private:
  friend struct Opener;
  struct Sources {
    mutable std::mutex lock;
    std::vector<std::pair<std::string, std::uint32_t>> list;
  };
  std::shared_ptr<const facts::Release> release_;
  disc::Image image_;
  std::vector<Row> rows_;
  std::vector<Extent> extents_;
  std::unordered_map<std::string, std::uint32_t> by_name_;
  Extent main_;
  std::uint32_t main_crc32_ = 0;
  std::unique_ptr<Sources> sources_ = std::make_unique<Sources>();
};

}  // namespace convert

namespace convert::disc {

// Why a disc image is refused.
struct Refusal {
  enum class Kind : std::uint8_t { NotAnImage, Unopened, Compressed, NotQuellmoor, OtherRelease, Damaged };
  // Where a kind's own words would send the player the wrong way, the case
  // that has words of its own: no file at the path chosen, a folder chosen,
  // an image that ends before its disc does.
  enum class Words : std::uint8_t { OfKind, NoFile, Folder, CutShort };
  Kind kind = Kind::NotAnImage;
  std::string detail;
  Words words = Words::OfKind;

  // The panel's title and sentence: the case's, else the kind's.
  std::string_view title() const;
  std::string_view sentence() const;
  // The sentence followed by the detail.
  std::string text() const;
};

// The kind's name ("NotAnImage"), the panel's title and sentence for it.
std::string_view name_of(Refusal::Kind kind);
std::string_view title_of(Refusal::Kind kind);
std::string_view sentence_of(Refusal::Kind kind);

using Opened = std::variant<Disc, Refusal>;

// Opens a ".cue" sheet with the raw ".bin" it names beside it, or a raw image
// alone, and proves it by the release's facts (the supported release unless
// given).
Opened open(const std::filesystem::path& path);
Opened open(const std::filesystem::path& path, const facts::Release& release);
// The same for an image already opened (`name` names it in messages).
Opened open_image(Image image, std::string_view name, const facts::Release& release);

// The standard CRC-32.
std::uint32_t crc32(std::span<const std::uint8_t> bytes);

// Proves a file of the release by its byte size and CRC-32, or says why not.
engine::Status check_program(const facts::Release& release, std::string_view name, std::span<const std::uint8_t> bytes);
engine::Status check_program(const Disc& disc, std::string_view name, std::span<const std::uint8_t> bytes);

// The data folder's stamp, written last by a conversion that finished.
inline constexpr std::string_view STAMP = "converted.txt";

// The two values of the disc line of the folder's "converted.txt": the disc
// image's size and its main program's CRC-32, as text.
engine::Result<std::pair<std::string, std::string>> records_of(const std::filesystem::path& folder);

// The lines of a data folder's stamp ("converted.txt"), each trimmed of
// spaces, tabs and a carriage return at both ends.
std::vector<std::string_view> stamp_lines(std::string_view text);

}  // namespace convert::disc

template <>
struct fmt::formatter<convert::disc::Refusal> : fmt::formatter<std::string_view> {
  template <typename Context>
  auto format(const convert::disc::Refusal& refusal, Context& context) const {
    return fmt::formatter<std::string_view>::format(refusal.text(), context);
  }
};
