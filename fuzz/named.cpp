// Feeds arbitrary bytes to the record decoder: it must fail cleanly, never
// crash, never read outside its input, never allocate without bound.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/core/src/assets.hpp"
#include "engine/core/src/named.hpp"

namespace {

struct Mixed {
  engine::assets::Mesh mesh;
  std::vector<std::string> words;
  std::optional<engine::assets::Picture> picture;
  std::vector<std::vector<std::int16_t>> rows;
  std::array<std::uint8_t, 4> four{};
  std::int64_t big = 0;
  bool flag = false;
  void visit(engine::named::Visitor& v) {
    using engine::named::field;
    field(v, "mesh", mesh);
    field(v, "words", words);
    field(v, "picture", picture);
    field(v, "rows", rows);
    field(v, "four", four);
    field(v, "big", big);
    field(v, "flag", flag);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  Mixed mixed;
  (void)engine::named::decode_into(bytes, mixed);
  engine::assets::Mesh mesh;
  (void)engine::named::decode_into(bytes, mesh);
  // Most mutations break the compressed frame; the body reader needs inputs
  // of its own to be reached.
  Mixed again;
  (void)engine::named::decode_body_visit(
      bytes, [](void* p, engine::named::Visitor& v) { static_cast<Mixed*>(p)->visit(v); }, &again);
  return 0;
}
