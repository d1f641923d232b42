/*
 * Fills a record from a program file's bytes while the record shows its fields to a visitor.
 * Reader keeps a stack of frames for the structs and lists it is inside, and a cursor into the
 * bytes. Until a struct or list has been placed, a field is found by its dotted path; from then on
 * the walk is packed, and fields are read one after another at the cursor. A fixed reader may
 * instead decode a whole struct at once, and its numbers are dealt out in visit order, the order
 * Leaves collects them in. The first failure is kept and returned by walk.
 */
#include "convert/src/layout.hpp"

#include <cstring>

namespace convert::layout {
namespace {

using engine::named::LeafRef;
using engine::named::NumbersRef;
using engine::named::Type;
using engine::named::width_of;

// Stores a number into a leaf of the given numeric type.
void store(Type type, void* at, std::uint64_t raw) {
  // The casts keep the low bits, which also restores the sign: raw 0xFF stored as I8 gives -1.
  // Texts and byte lists fall to the default and store nothing.
  switch (type) {
    case Type::I8: *static_cast<std::int8_t*>(at) = static_cast<std::int8_t>(raw); break;
    case Type::U8: *static_cast<std::uint8_t*>(at) = static_cast<std::uint8_t>(raw); break;
    case Type::Bool: *static_cast<bool*>(at) = (raw & 0xFF) != 0; break;
    case Type::I16: *static_cast<std::int16_t*>(at) = static_cast<std::int16_t>(raw); break;
    case Type::U16: *static_cast<std::uint16_t*>(at) = static_cast<std::uint16_t>(raw); break;
    case Type::I32: *static_cast<std::int32_t*>(at) = static_cast<std::int32_t>(raw); break;
    case Type::U32: *static_cast<std::uint32_t*>(at) = static_cast<std::uint32_t>(raw); break;
    // The bits are copied, not converted: raw 0x3F800000 becomes 1.0, where a numeric cast would
    // give 1065353216.0.
    case Type::F32: {
      const auto bits = static_cast<std::uint32_t>(raw);
      std::memcpy(at, &bits, 4);
      break;
    }
    case Type::I64: *static_cast<std::int64_t*>(at) = static_cast<std::int64_t>(raw); break;
    case Type::U64: *static_cast<std::uint64_t*>(at) = raw; break;
    default: break;
  }
}

// An enter is closed by its leave, but a list has no closing call: its frame is popped by
// finish_element after the last counted element. The bytes, release and fixed readers are held by
// reference and must outlive the walk.
class Reader : public engine::named::Visitor {
 public:
  Reader(const tables3d::Bytes& bytes, const facts::Release& release, std::string_view prefix, const FixedReaders& fixed)
      : bytes_(bytes), release_(release), fixed_(fixed) {
    // This root frame is not a list, so finish_element does not pop it, and frames_.back() stays
    // valid after the outermost struct is left.
    frames_.push_back(Frame{.path = std::string(prefix)});
  }

  // Moves the status out, so it is asked for once, when the visit is over.
  engine::Status status() { return std::move(status_); }

  void leaf(std::string_view name, LeafRef value) override {
    if (frames_.back().list) {
      // A list element has no path of its own and is read under the list's. finish_element runs
      // even if the read failed, so that the list's frame still ends after its count of elements.
      start_element();
      read_leaf(frames_.back().path, value, true);
      finish_element();
      return;
    }
    const std::string path = child(name);
    if (given_) {
      // Leaves without a width take no number, because Leaves collected none for them; taking one
      // would shift all later fields of the struct.
      if (given_at_ < given_.leaves.size() && width_of(value.type) != 0) {
        store(value.type, value.at, static_cast<std::uint64_t>(given_.leaves[given_at_++]));
      }
      return;
    }
    if (!packed_) {
      auto at = place(path);
      if (!at) return;
      cursor_ = *at;
    }
    read_leaf(path, value);
  }

  void numbers(std::string_view name, NumbersRef ref) override {
    const std::string path = frames_.back().list ? frames_.back().path : child(name);
    if (frames_.back().list) start_element();
    const std::size_t width = width_of(ref.type);
    const facts::Table* table = release_.find(path);
    std::size_t base = cursor_;
    if (!packed_ && !frames_.back().list) {
      auto at = place(path);
      if (!at) return done_numbers(ref, 0);
      base = *at;
    }
    // Entries may lie further apart than they are wide: with width 2 and stride 12, entry 3 is
    // read at base + 36 but stored at byte 6 of the vector.
    const std::size_t stride = table && table->stride ? table->stride : width;
    auto count = count_of(path, table, base, stride);
    if (!count) return done_numbers(ref, 0);
    auto* data = static_cast<std::uint8_t*>(ref.resize(ref.vector, *count));
    for (std::size_t i = 0; i < *count && status_; ++i) {
      auto raw = number(base + i * stride, width);
      if (raw) store(ref.type, data + i * width, *raw);
    }
    cursor_ = base + *count * stride;
    if (frames_.back().list) finish_element();
  }

  // `count` comes in as a fixed array's length, or 0 if the length has to be found, and goes out
  // as the number of elements to visit. An empty list pushes no frame, since no element would come
  // to pop it.
  void list(std::string_view name, std::size_t& count) override {
    const bool element = frames_.back().list;
    const std::string path = element ? frames_.back().path : child(name);
    if (element) start_element();
    const std::size_t given = count;
    if (!status_ || given_) {
      if (!given_) count = 0;
      if (element) finish_element();
      return;
    }
    const facts::Table* table = release_.find(path);
    Frame frame{.path = path, .list = true, .element_of_list = element};
    if (!packed_) {
      auto at = place(path);
      if (!at) {
        count = 0;
        return;
      }
      frame.base = *at;
      frame.exits_packed = true;
    } else {
      frame.base = cursor_;
    }
    frame.stride = table ? table->stride : 0;
    if (given > 0) {
      frame.count = given;  // a fixed-length array
    } else {
      // With no stride known, an element is taken to need at least one byte, so a count above the
      // bytes left fails before any element is visited.
      auto n = count_of(path, table, frame.base, frame.stride ? frame.stride : 1);
      if (!n) {
        count = 0;
        return;
      }
      frame.count = *n;
    }
    count = frame.count;
    cursor_ = frame.base;
    if (frame.count == 0) {
      if (element) finish_element();
      return;
    }
    if (frame.exits_packed) packed_ = true;
    frames_.push_back(std::move(frame));
  }

  void enter(std::string_view name) override {
    if (given_) {
      ++given_depth_;
      return;
    }
    const bool element = frames_.back().list;
    const std::string path = element ? frames_.back().path : child(name);
    if (element) start_element();
    Frame frame{.path = path};
    if (!packed_) {
      // A struct with neither a fact nor a fixed reader stays unpacked, so its fields are looked
      // up by their own paths.
      if (const facts::Table* table = release_.find(path); table || fixed_.count(path)) {
        auto at = place(path);
        if (at) {
          cursor_ = *at;
          frame.exits_packed = true;
          packed_ = true;
        }
      }
    }
    frames_.push_back(std::move(frame));
    // Elements share their list's path, so a reader named for a list of structs runs again for
    // each element, at that element's cursor.
    if (auto f = fixed_.find(path); f != fixed_.end() && packed_ && status_) {
      auto read = f->second(bytes_, cursor_);
      if (!read) {
        fail(std::move(read).take_error().message);
        return;
      }
      given_ = std::move(*read);
      given_at_ = 0;
      given_depth_ = 0;
      given_start_ = cursor_;
    }
  }

  void leave() override {
    // Structs nested inside one that a fixed reader decoded pushed no frame, so there is just the
    // depth to undo.
    if (given_ && given_depth_ > 0) {
      --given_depth_;
      return;
    }
    if (given_) {
      // The cursor moves by the size the reader stated, however many leaves were taken. given_
      // must be cleared here, or the next struct would be fed this one's numbers.
      cursor_ = given_start_ + given_.bytes;
      given_ = Fixed{};
    }
    const Frame frame = std::move(frames_.back());
    frames_.pop_back();
    if (frame.exits_packed) packed_ = false;
    if (frames_.back().list) finish_element();
  }

 private:
  struct Frame {
    std::string path;
    bool list = false;
    bool element_of_list = false;
    bool exits_packed = false;
    std::size_t base = 0, stride = 0, count = 0, index = 0;
  };

  // A fixed reader's result while its struct is walked.
  struct Given : Fixed {
    explicit operator bool() const { return bytes != 0 || !leaves.empty(); }
    Given& operator=(Fixed f) {
      static_cast<Fixed&>(*this) = std::move(f);
      return *this;
    }
  };

  std::string child(std::string_view name) const { return frames_.back().path + "." + std::string(name); }

  void fail(std::string message) {
    // Later failures are often results of the first, so the first message is the one kept.
    if (status_) status_ = engine::Error{std::move(message)};
  }

  std::optional<std::size_t> place(const std::string& path) {
    const facts::Table* table = release_.find(path);
    if (!table || !table->offset) {
      fail(facts::missing(fmt::format("the place of the table {}", path)));
      return std::nullopt;
    }
    if (*table->offset > bytes_.size()) {
      fail(fmt::format("{} is too short for a table at byte {}", bytes_.name(), *table->offset));
      return std::nullopt;
    }
    return static_cast<std::size_t>(*table->offset);
  }

  // A list's count: the fact's, or with a stride as many entries as the
  // bytes from `base` hold. Checked against the bytes that remain.
  std::optional<std::size_t> count_of(const std::string& path, const facts::Table* table, std::size_t base,
                                      std::size_t stride) {
    std::size_t count = 0;
    const std::size_t left = base <= bytes_.size() ? bytes_.size() - base : 0;
    if (table && table->count) {
      count = *table->count;
    } else if (table && table->stride) {
      // With 100 bytes left and a stride of 12 the table has 8 entries, and the last 4 bytes are
      // ignored.
      count = left / table->stride;
    } else {
      fail(facts::missing(fmt::format("the length of the table {}", path)));
      return std::nullopt;
    }
    // Dividing the bytes left avoids the overflow that count * stride could have.
    if (stride != 0 && count > left / stride) {
      fail(fmt::format("{}: the table {} of {} entries at byte {} runs past its end", bytes_.name(), path, count, base));
      return std::nullopt;
    }
    return count;
  }

  std::optional<std::uint64_t> number(std::size_t at, std::size_t width) {
    auto span = bytes_.get(at, width);
    if (!span) {
      fail(std::move(span).take_error().message);
      return std::nullopt;
    }
    std::uint64_t raw = 0;
    // Lowest byte first: 0x34, 0x12 gives 0x1234. The sign is left to the cast in store.
    for (std::size_t i = 0; i < width; ++i) raw |= std::uint64_t{(*span)[i]} << (8 * i);
    return raw;
  }

  void done_numbers(NumbersRef ref, std::size_t count) {
    ref.resize(ref.vector, count);
    if (frames_.back().list) finish_element();
  }

  // The bytes from `at` up to a zero byte (not included), or a failure.
  std::optional<std::size_t> text_end(const std::string& path, std::size_t at) {
    for (std::size_t i = at; i < bytes_.size(); ++i) {
      if (auto b = bytes_.u8(i); b && *b == 0) return i;
    }
    fail(fmt::format("{}: the text of {} at byte {} has no end", bytes_.name(), path, at));
    return std::nullopt;
  }

  void read_leaf(const std::string& path, LeafRef value, bool element = false) {
    if (!status_) return;
    if (value.type == Type::Text) {
      auto end = text_end(path, cursor_);
      if (!end) return;
      // The game's texts are single bytes; each becomes its Latin-1 character.
      std::string text;
      for (std::size_t i = cursor_; i < *end; ++i) {
        const auto c = *bytes_.u8(i);
        // 0xE9 becomes the two bytes 0xC3 0xA9; the shift binds tighter than the or.
        if (c < 0x80) {
          text.push_back(static_cast<char>(c));
        } else {
          text.push_back(static_cast<char>(0xC0 | c >> 6));
          text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
      }
      *static_cast<std::string*>(value.at) = std::move(text);
      cursor_ = *end + 1;
      return;
    }
    // An element carries its list's path, so a count found there would be the list's, not this
    // byte list's; elements therefore run to their zero byte.
    if (value.type == Type::Bytes) {
      // A byte list with a length of its own, else up to and with its zero.
      const facts::Table* table = element ? nullptr : release_.find(path);
      std::size_t length = 0;
      if (table && table->count) {
        length = *table->count;
      } else {
        auto end = text_end(path, cursor_);
        if (!end) return;
        length = *end + 1 - cursor_;
      }
      auto span = bytes_.get(cursor_, length);
      if (!span) return fail(std::move(span).take_error().message);
      *static_cast<std::vector<std::uint8_t>*>(value.at) = std::vector<std::uint8_t>(span->begin(), span->end());
      cursor_ += length;
      return;
    }
    const std::size_t width = width_of(value.type);
    auto raw = number(cursor_, width);
    if (!raw) return;
    store(value.type, value.at, *raw);
    cursor_ += width;
  }

  void start_element() {
    Frame& list = frames_.back();
    // With base 100 and stride 16, element 2 starts at 132, whatever the elements before it
    // consumed. Without a stride the cursor stays where the last read ended.
    if (list.stride) cursor_ = list.base + list.index * list.stride;
  }

  void finish_element() {
    Frame& list = frames_.back();
    ++list.index;
    if (list.stride) cursor_ = list.base + list.index * list.stride;
    if (list.index < list.count) return;
    const Frame done = std::move(frames_.back());
    frames_.pop_back();
    if (done.exits_packed) packed_ = false;
    // A finished inner list is itself one element of the outer list, so the outer index moves on
    // too, and this may close several lists in turn.
    if (done.element_of_list) finish_element();
  }

  const tables3d::Bytes& bytes_;
  const facts::Release& release_;
  const FixedReaders& fixed_;
  std::vector<Frame> frames_;
  bool packed_ = false;
  std::size_t cursor_ = 0;
  Given given_;
  std::size_t given_at_ = 0, given_depth_ = 0, given_start_ = 0;
  engine::Status status_;
};

}  // namespace

// Widens a number to 64 bits so that store can later put back the same value. A U64 above the
// signed range turns negative here, but its bits survive the way back.
void Leaves::leaf(std::string_view, LeafRef value) {
  std::int64_t v = 0;
  switch (value.type) {
    case Type::I8: v = *static_cast<std::int8_t*>(value.at); break;
    case Type::U8: v = *static_cast<std::uint8_t*>(value.at); break;
    case Type::Bool: v = *static_cast<bool*>(value.at) ? 1 : 0; break;
    case Type::I16: v = *static_cast<std::int16_t*>(value.at); break;
    case Type::U16: v = *static_cast<std::uint16_t*>(value.at); break;
    case Type::I32: v = *static_cast<std::int32_t*>(value.at); break;
    case Type::U32: v = *static_cast<std::uint32_t*>(value.at); break;
    case Type::I64: v = *static_cast<std::int64_t*>(value.at); break;
    case Type::U64: v = static_cast<std::int64_t>(*static_cast<std::uint64_t*>(value.at)); break;
    default: return;
  }
  out.push_back(v);
}

FixedReaders anim_entries(std::initializer_list<std::string_view> paths) {
  FixedReaders readers;
  for (std::string_view path : paths) {
    // 16 is the distance the cursor moves past an entry when the list has no stride of its own.
    readers.emplace(std::string(path), fixed<game::records::maps::CharacterAnim>(
                                           [](const tables3d::Bytes& b, std::size_t at) { return tables3d::anim_entry(b, at, 0); }, 16));
  }
  return readers;
}

FixedReaders camera_roads(std::initializer_list<std::string_view> paths) {
  FixedReaders readers;
  for (std::string_view path : paths) {
    readers.emplace(std::string(path), fixed<game::records::maps::CameraRoad>(tables3d::camera_road, 24));
  }
  return readers;
}

engine::Status walk(const tables3d::Bytes& bytes, const facts::Release& release, std::string_view prefix,
                    const FixedReaders& fixed, const std::function<void(engine::named::Visitor&)>& visit) {
  // The record may be partly filled when this returns a failure; `read` then drops it.
  Reader reader(bytes, release, prefix, fixed);
  visit(reader);
  return reader.status();
}

}  // namespace convert::layout
