/*
 * Names, writes and reads the files that hold one placement's ground. A body is the model's name,
 * the placement's twelve rounded steps, the charts and the takes, all little-endian and compressed
 * after a magic. The file's name carries a hash of the model's name and steps; as hashes can
 * collide, the reader compares the stored name and steps with those asked for. placement_bytes and
 * placement_of must keep the same field order.
 */
#include "engine/gpu/src/ground/placement_file.hpp"

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/src/files.hpp"
#include "engine/core/src/utf8.hpp"
#include "engine/gpu/src/ground/packed.hpp"

namespace gpu::ground::objects {

using packed::put_u32;

namespace {

constexpr std::string_view MAGIC = PLACEMENT_MAGIC;

// No count is written. The reader works it out from the w and h before the texels, so the list
// must hold exactly (w + 2)(h + 2) entries.
void put_texels(std::vector<std::uint8_t>& out, const std::vector<std::uint16_t>& texels) {
  for (const std::uint16_t t : texels) {
    out.push_back(static_cast<std::uint8_t>(t));
    out.push_back(static_cast<std::uint8_t>(t >> 8));
  }
}

std::int32_t step(float value, double scale) {
  const double v = std::round(static_cast<double>(value) * scale);  // halves away from zero
  // NaN and values outside the range are settled first, because converting them to an integer
  // would be undefined. Infinities end up at the limits.
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

// Twelve steps of four bytes. The same bytes go into the file name's hash and into the body.
std::vector<std::uint8_t> steps_bytes(const engine::scene::Transform& transform) {
  std::vector<std::uint8_t> out;
  out.reserve(48);
  for (const std::int32_t s : steps_of(transform)) put_u32(out, static_cast<std::uint32_t>(s));
  return out;
}

// Reads fields off the body; once anything runs past its end every later
// read fails too.
struct Reader {
  std::span<const std::uint8_t> body;
  std::size_t at = 0;
  bool ok = true;

  bool has(std::uint64_t n) {
    // `at` never passes the body's end, so the subtraction cannot wrap, as adding a huge n to `at`
    // could.
    ok = ok && n <= body.size() - at;
    return ok;
  }
  std::uint32_t u32() {
    // A failed read gives 0, which is also a valid value, so callers have to look at `ok` before
    // relying on it.
    if (!has(4)) return 0;
    const std::uint32_t v = packed::u32_at(body.data() + at);
    at += 4;
    return v;
  }
  std::span<const std::uint8_t> bytes(std::uint64_t n) {
    if (!has(n)) return {};
    // A view into the body, not a copy; it lasts as long as the body does.
    const auto out = body.subspan(at, static_cast<std::size_t>(n));
    at += static_cast<std::size_t>(n);
    return out;
  }
  // w, h and the (w + 2)(h + 2) texel pairs after them, counted in 64 bits.
  bool texels(std::uint32_t& w, std::uint32_t& h, std::vector<std::uint16_t>& out) {
    w = u32();
    h = u32();
    // w = 2 and h = 1 mean 4 * 3 = 12 pairs, which are 24 bytes.
    const std::uint64_t count = (std::uint64_t{w} + 2) * (std::uint64_t{h} + 2);
    // Comparing with half of what remains keeps count * 2 from overflowing and stops a false size
    // before memory is asked for.
    if (!ok || count > (body.size() - at) / 2) return ok = false;
    const auto raw = bytes(count * 2);
    out.resize(static_cast<std::size_t>(count));
    for (std::size_t k = 0; k < out.size(); ++k)
      out[k] = static_cast<std::uint16_t>(raw[2 * k] | raw[2 * k + 1] << 8);
    return true;
  }
};

// The frame's content up to the bound; none when damaged, cut or larger.
std::optional<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> frame) {
  packed::Unpacker d(frame);
  // Asking for one byte beyond the bound tells a body of exactly that size, which finishes, from a
  // larger one, which yields the extra byte. Requiring `finished` also means the frame was decoded
  // to its end, where its check is tested.
  if (!d.fill(PLACEMENT_BODY_MOST + 1) || !d.finished || d.out.size() > PLACEMENT_BODY_MOST) return std::nullopt;
  return std::move(d.out);
}

}  // namespace

// Rounds the turn to 1/4096 and the move to 1/256, so a turn entry of 0.5 becomes 2048 and a move
// of 2.5 becomes 640. Transforms that round to the same steps count as the same placement and
// share one file.
std::array<std::int32_t, 12> steps_of(const engine::scene::Transform& transform) {
  std::array<std::int32_t, 12> s{};
  for (int k = 0; k < 9; ++k) s[k] = step(transform.turn[k], 4096.0);
  for (int k = 0; k < 3; ++k) s[9 + k] = step(transform.move[k], 256.0);
  return s;
}

// Passing an earlier result as `hash` goes on from it, so two chained calls equal one call over
// the joined bytes. The product is meant to wrap at 64 bits.
std::uint64_t fnv1a(std::span<const std::uint8_t> bytes, std::uint64_t hash) {
  for (const std::uint8_t b : bytes) hash = (hash ^ b) * 0x100000001b3ull;
  return hash;
}

std::filesystem::path placement_file(const std::filesystem::path& folder, std::string_view name,
                                     const engine::scene::Transform& transform) {
  const auto* first = reinterpret_cast<const std::uint8_t*>(name.data());
  // The whole name is hashed although only its last part is shown in the file name, so models with
  // the same last part under different folders get different hashes unless they collide.
  const std::uint64_t hash = fnv1a(steps_bytes(transform), fnv1a({first, name.size()}));
  const std::size_t slash = name.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  char digits[17];
  // Highest four bits first, so there are always sixteen digits with leading zeros kept.
  for (int k = 0; k < 16; ++k) digits[k] = "0123456789abcdef"[(hash >> (60 - 4 * k)) & 0xF];
  digits[16] = 0;
  return folder / "grounding-objects" / (std::string(last) + "@" + digits);
}

std::vector<std::uint8_t> placement_bytes(std::string_view name, const engine::scene::Transform& transform,
                                          const PlacementGround& g) {
  std::vector<std::uint8_t> body;
  put_u32(body, static_cast<std::uint32_t>(name.size()));
  body.insert(body.end(), name.begin(), name.end());
  const auto steps = steps_bytes(transform);
  body.insert(body.end(), steps.begin(), steps.end());
  put_u32(body, static_cast<std::uint32_t>(g.charts.size()));
  for (const Chart& c : g.charts) {
    put_u32(body, c.w);
    put_u32(body, c.h);
    put_texels(body, c.texels);
  }
  put_u32(body, static_cast<std::uint32_t>(g.takes.size()));
  for (const RoomTake& t : g.takes) {
    put_u32(body, static_cast<std::uint32_t>(t.room.size()));
    body.insert(body.end(), t.room.begin(), t.room.end());
    put_u32(body, t.face);
    // Written as a full word, like the other fields; the reader takes any value but zero as a
    // quad.
    put_u32(body, t.quad ? 1 : 0);
    // A missing corner (all bits set) is -1 as an i32.
    for (const std::uint32_t c : t.corners) put_u32(body, c);
    put_u32(body, t.w);
    put_u32(body, t.h);
    put_texels(body, t.takes);
  }
  return packed::pack(MAGIC, body);
}

engine::Status write_placement(const std::filesystem::path& path, std::string_view name,
                               const engine::scene::Transform& transform, const PlacementGround& ground) {
  return engine::files::write_replacing(path, placement_bytes(name, transform, ground));
}

namespace {

// The reading proper; `another` is set for a whole file of another placement.
std::optional<PlacementGround> placement_of(std::span<const std::uint8_t> bytes, std::string_view name,
                                            const engine::scene::Transform& transform, bool& another) {
  // The size is tested first so that the comparison never reads past a short file.
  if (bytes.size() < MAGIC.size() || std::memcmp(bytes.data(), MAGIC.data(), MAGIC.size()) != 0) return std::nullopt;
  const auto body = decompress(bytes.subspan(MAGIC.size()));
  if (!body) return std::nullopt;
  Reader r{*body};
  // Only this model at these steps: a file reached through a colliding hash is never taken.
  const std::uint32_t name_size = r.u32();
  // A cut body is told apart before each comparison: it returns without setting `another`, and
  // read_placement then reports damage.
  if (!r.ok) return std::nullopt;
  // A different length already proves another placement, so the stored name need not be read.
  if (name_size != name.size()) return another = true, std::nullopt;
  const auto stored = r.bytes(name_size);
  if (!r.ok) return std::nullopt;
  if (name_size > 0 && std::memcmp(stored.data(), name.data(), name_size) != 0) return another = true, std::nullopt;
  for (const std::int32_t s : steps_of(transform)) {
    const auto step = static_cast<std::int32_t>(r.u32());
    if (!r.ok) return std::nullopt;
    if (step != s) return another = true, std::nullopt;
  }

  PlacementGround g;
  const std::uint32_t charts = r.u32();
  // Each chart takes at least 4 + 4 + 8 bytes, so the count is checked
  // against what remains before anything is reserved.
  if (!r.ok || charts > (r.body.size() - r.at) / 16) return std::nullopt;
  g.charts.resize(charts);
  for (Chart& c : g.charts)
    if (!r.texels(c.w, c.h, c.texels)) return std::nullopt;

  const std::uint32_t takes = r.u32();
  // A take holds at least 4 + 4 + 4 + 16 + 8 + 8 bytes.
  if (!r.ok || takes > (r.body.size() - r.at) / 44) return std::nullopt;
  g.takes.resize(takes);
  for (RoomTake& t : g.takes) {
    const auto room = r.bytes(r.u32());
    // The length is read first and then that many bytes; a room name that is not valid UTF-8 makes
    // the whole file count as damaged.
    if (!r.ok || !engine::utf8::valid({reinterpret_cast<const char*>(room.data()), room.size()})) return std::nullopt;
    t.room.assign(room.begin(), room.end());
    t.face = r.u32();
    t.quad = r.u32() != 0;
    for (std::uint32_t& c : t.corners) c = r.u32();
    // A triangle's fourth corner was written but is not one.
    if (!t.quad) t.corners[3] = NO_CORNER;
    if (!r.texels(t.w, t.h, t.takes)) return std::nullopt;
  }
  return g;
}

}  // namespace

// Gives none both for a damaged file and for a whole file of another placement; only the first
// sets `damaged` to true. The pointer may be null, and otherwise it is written on success too, as
// false.
std::optional<PlacementGround> read_placement(std::span<const std::uint8_t> bytes, std::string_view name,
                                              const engine::scene::Transform& transform, bool* damaged) {
  bool another = false;
  auto g = placement_of(bytes, name, transform, another);
  if (damaged) *damaged = !g && !another;
  return g;
}

}  // namespace gpu::ground::objects
