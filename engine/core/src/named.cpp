/*
 * Turns values into compact, self-describing records and back, and writes moments as JSON lines. A
 * value's visit function names its fields to a visitor: the writer turns those calls into body
 * bytes, and the reader answers the same calls from a tree parsed out of a body. Around the body
 * come compression, a magic and version in front and a checksum behind. Decoding settles the
 * framing, checksum and sizes first, then parses the whole body, and only then lets the visit
 * touch the value. Compressors, trees and scratch buffers are kept per thread, so a visit must not
 * encode or decode another record on its own thread.
 */
#include "engine/core/src/named.hpp"

#include <zstd.h>

#include "engine/core/src/crc32.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>
#include <set>
#include <unordered_map>

#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"

// The body, before compression (all numbers little-endian):
//   node    := tag u8, [name], payload          (list elements carry no name)
//   name    := uleb128 n; n = 0: uleb128 length + UTF-8 bytes, a new name taking
//              the next number; n > 0: the name numbered n - 1
//   payload := i8..u64, f32: fixed width; bool: one byte 0/1;
//              text, bytes: uleb128 length + bytes;
//              struct (16): nodes up to an end tag 0;
//              list (17): uleb128 count, count element nodes;
//              numbers (18): element tag u8, uleb128 count, count fixed-width values
// The root is a struct and nothing follows it.

namespace engine::named {
static_assert(std::endian::native == std::endian::little, "the record codec copies little-endian numbers directly");

// Zero marks a type of variable length, whose size is stored in front of its bytes; `is_fixed`
// rests on this.
std::size_t width_of(Type type) {
  switch (type) {
    case Type::I8: case Type::U8: case Type::Bool: return 1;
    case Type::I16: case Type::U16: return 2;
    case Type::I32: case Type::U32: case Type::F32: return 4;
    case Type::I64: case Type::U64: return 8;
    case Type::Text: case Type::Bytes: return 0;
  }
  return 0;
}

namespace {

constexpr std::uint8_t TAG_END = 0;
constexpr std::uint8_t TAG_STRUCT = 16;
constexpr std::uint8_t TAG_LIST = 17;
constexpr std::uint8_t TAG_NUMBERS = 18;

bool is_integer(Type type) {
  // Relies on the order of the enum: the integer types lie in one run from I8 to U64.
  return type >= Type::I8 && type <= Type::U64;
}

bool is_fixed(Type type) { return width_of(type) != 0; }

// ---- writing ---------------------------------------------------------------

// Where a writer's body bytes go: a vector that grows (`Grow`), a count
// alone (`Count`), or the compressor (`Squeeze`, below).
struct Grow {
  std::vector<std::uint8_t>& bytes;
  void push_back(std::uint8_t b) { bytes.push_back(b); }
  void put(const void* data, std::size_t size) {
    const std::size_t at = bytes.size();
    bytes.resize(at + size);
    std::memcpy(bytes.data() + at, data, size);
  }
};

// Running the writer into this sink gives the exact body size without holding the body, which
// `write_visit` needs before it compresses.
struct Count {
  std::uint64_t size = 0;
  void push_back(std::uint8_t) { ++size; }
  void put(const void*, std::size_t n) { size += n; }
};

// Keeps a stack of open structs and lists while it writes. A struct is closed by `leave`, whereas
// a list closes by itself when its stated number of elements has been given. Mistakes in the visit
// are only flagged as it runs; the caller asks `balanced` and `too_deep` at the end and then
// discards what was written.
template <class Sink>
class Writer final : public Visitor {
 public:
  explicit Writer(Sink& out) : out_(out) {}

  void leaf(std::string_view name, LeafRef value) override {
    // The type's number is the tag itself, so renumbering the enum would make stored records
    // unreadable.
    head(static_cast<std::uint8_t>(value.type), name);
    switch (value.type) {
      case Type::Text: {
        auto& text = *static_cast<std::string*>(value.at);
        uleb(text.size());
        put(text.data(), text.size());
        break;
      }
      case Type::Bytes: {
        auto& bytes = *static_cast<std::vector<std::uint8_t>*>(value.at);
        uleb(bytes.size());
        put(bytes.data(), bytes.size());
        break;
      }
      case Type::Bool: {
        // Written as an explicit 0 or 1, since the reader refuses any other byte for a truth
        // value.
        std::uint8_t b = *static_cast<bool*>(value.at) ? 1 : 0;
        put(&b, 1);
        break;
      }
      default:
        put(value.at, width_of(value.type));
    }
  }

  void enter(std::string_view name) override {
    head(TAG_STRUCT, name);
    frames_.push_back(Frame{false, 0});
    // The cap counts the root too. At the cap the innermost fields stand at depth DEPTH_CAP in the
    // parser, which is the deepest it accepts.
    if (frames_.size() > DEPTH_CAP) too_deep_ = true;
  }

  void leave() override {
    // A list given last in the struct is still on the stack here, though full; it has to go before
    // the struct can be closed.
    settle_lists();
    if (frames_.empty() || frames_.back().list) {
      unbalanced_ = true;
      return;
    }
    frames_.pop_back();
    out_.push_back(TAG_END);
  }

  void list(std::string_view name, std::size_t& count) override {
    head(TAG_LIST, name);
    // The count goes out ahead of the elements, so the visit must give exactly that many; an empty
    // list is dropped at the next step.
    uleb(count);
    frames_.push_back(Frame{true, count});
    if (frames_.size() > DEPTH_CAP) too_deep_ = true;
  }

  void numbers(std::string_view name, NumbersRef value) override {
    head(TAG_NUMBERS, name);
    out_.push_back(static_cast<std::uint8_t>(value.type));
    std::size_t count = value.size(value.vector);
    uleb(count);
    // The values are copied as one block, without a tag for each element, and the parser counts
    // the whole array as a single node.
    put(value.data(value.vector), count * width_of(value.type));
  }

  // Whether the visit closed every struct and filled every list.
  bool balanced() {
    // The last list may be full but not yet popped, so it is settled before the stack is looked
    // at.
    settle_lists();
    return !unbalanced_ && frames_.empty();
  }
  bool too_deep() const { return too_deep_; }

 private:
  struct Frame {
    bool list;
    std::size_t remaining;
  };

  // A list frame ends by itself once its elements have all been given.
  void settle_lists() {
    while (!frames_.empty() && frames_.back().list && frames_.back().remaining == 0) frames_.pop_back();
  }

  // Starts every node. Full lists are settled first, so that a field following a list is not taken
  // for one more of its elements. Inside a list only the tag is written; elsewhere the name
  // follows, spelled out the first time and by number afterwards.
  void head(std::uint8_t tag, std::string_view name) {
    settle_lists();
    out_.push_back(tag);
    if (!frames_.empty() && frames_.back().list) {
      --frames_.back().remaining;  // an element: its name is the list's
      return;
    }
    // Names are mostly literals: their address finds them again without
    // hashing; the stored text confirms it.
    Cached& cached = cache_[(reinterpret_cast<std::uintptr_t>(name.data()) >> 3) & (CACHE - 1)];
    // The text is compared as well because a buffer may hold another name at the same address
    // later on. A slot taken over by another name only costs a hash lookup.
    if (cached.key == name.data() && cached.key != nullptr && texts_[cached.number] == name) {
      uleb(cached.number + 1);
      return;
    }
    auto found = names_.find(name);
    if (found != names_.end()) {
      cached = Cached{name.data(), found->second};
      // Shifted by one because 0 announces a new name: name number 2 is written as 3.
      uleb(found->second + 1);
      return;
    }
    uleb(0);
    uleb(name.size());
    put(name.data(), name.size());
    // Numbers follow the order of first writing. The root's empty name takes 0, so the first
    // field's name takes 1; the parser counts in the same way.
    const auto number = static_cast<std::uint32_t>(names_.size());
    auto placed = names_.emplace(std::string(name), number).first;
    texts_.push_back(placed->first);  // map nodes do not move: the view stays valid
    cached = Cached{name.data(), number};
  }

  struct Cached {
    const char* key = nullptr;
    std::uint32_t number = 0;
  };
  static constexpr std::size_t CACHE = 64;
  std::array<Cached, CACHE> cache_{};
  std::vector<std::string_view> texts_;

  // Seven bits to a byte, lowest first, the top bit saying that more follow: 300 becomes 0xAC
  // 0x02.
  void uleb(std::uint64_t v) {
    while (v >= 0x80) {
      out_.push_back(static_cast<std::uint8_t>(v | 0x80));
      v >>= 7;
    }
    out_.push_back(static_cast<std::uint8_t>(v));
  }

  void put(const void* data, std::size_t size) {
    // An empty vector may give a null pointer, which memcpy must not be handed even for zero
    // bytes.
    if (size > 0) out_.put(data, size);
  }

  Sink& out_;
  std::vector<Frame> frames_;
  // Lets the map be searched with a string_view, so a name already known is found without building
  // a string.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::uint32_t, NameHash, std::equal_to<>> names_;
  bool unbalanced_ = false;
  bool too_deep_ = false;
};

// ---- the parsed tree ---------------------------------------------------------

struct Node {
  std::uint8_t tag = 0;
  std::uint8_t element = 0;   // numbers: the element tag
  std::uint32_t name = 0;     // name number; elements: the list's
  std::uint32_t first = 0;    // struct/list: first index in `kids`
  std::uint32_t count = 0;    // struct/list/numbers: how many
  std::uint32_t at = 0;       // payload offset in the body (bodies stay below 4 GiB)
  std::uint32_t size = 0;     // text/bytes/numbers payload size
};

// Nodes are stored children first, which puts the root last. Each struct or list owns a contiguous
// run of `kids`, and the names are views into the body.
struct Tree {
  std::vector<Node> nodes;
  std::vector<std::uint32_t> kids;
  std::vector<std::string_view> names;
  std::unordered_map<std::string_view, std::uint32_t> numbers;
};

// Checks the whole body and builds the tree in one pass. Lengths, counts and name numbers are
// checked here, so the reader can follow offsets and indices without testing them again.
class Parser {
 public:
  Parser(std::span<const std::uint8_t> body, Tree& tree, std::uint64_t node_cap)
      : body_(body), tree_(tree), node_cap_(node_cap) {}

  Status parse_root() {
    // Checked before parsing because the reader takes the last node for a struct without looking
    // at its tag.
    if (body_.empty() || body_[0] != TAG_STRUCT) return fail("a damaged record: its root is not a struct");
    node(false, 0, 0);
    if (!error_.empty()) return Error{std::move(error_)};
    if (pos_ != body_.size()) return fail("a damaged record: bytes after its end");
    return {};
  }

 private:
  // Errors are kept here rather than returned, so the hot path carries no
  // result objects; once set, every step unwinds at once.
  bool failed() const { return !error_.empty(); }

  template <typename... Args>
  void set_error(fmt::format_string<Args...> format, Args&&... args) {
    // Only the first error is kept; those met while unwinding would hide the cause.
    if (error_.empty()) error_ = fmt::format(format, std::forward<Args>(args)...);
  }

  void truncated() { set_error("a damaged record: it ends inside a field"); }

  std::size_t remaining() const { return body_.size() - pos_; }

  std::uint64_t uleb() {
    // Numbers below 128 fit in one byte, which covers small counts and low name numbers without
    // entering the loop.
    if (pos_ < body_.size() && body_[pos_] < 0x80) return body_[pos_++];
    std::uint64_t v = 0;
    // Ten bytes at most, at shifts 0 to 63; if the tenth still says that more follow, the number
    // is refused.
    for (int shift = 0; shift < 64; shift += 7) {
      if (pos_ >= body_.size()) {
        truncated();
        return 0;
      }
      std::uint8_t b = body_[pos_++];
      v |= std::uint64_t{b & 0x7Fu} << shift;
      if ((b & 0x80) == 0) return v;
    }
    set_error("a damaged record: a number at byte {} is too long", pos_);
    return 0;
  }

  std::uint32_t name() {
    // The counterpart of the writer's `head`: 0 brings a new name, any other n refers back to name
    // n - 1. A name must therefore be defined earlier in the body than its first reference.
    std::uint64_t n = uleb();
    if (failed()) return 0;
    if (n == 0) {
      std::uint64_t length = uleb();
      if (failed()) return 0;
      // Compared with the bytes left rather than by adding to `pos_`, so a huge length cannot wrap
      // around.
      if (length > remaining()) {
        truncated();
        return 0;
      }
      std::string_view text(reinterpret_cast<const char*>(body_.data() + pos_), length);
      pos_ += length;
      auto number = static_cast<std::uint32_t>(tree_.names.size());
      tree_.names.push_back(text);
      tree_.numbers.emplace(text, number);  // a repeated definition keeps the first number
      return number;
    }
    if (n - 1 >= tree_.names.size()) {
      set_error("a damaged record: a field name at byte {} is not defined", pos_);
      return 0;
    }
    return static_cast<std::uint32_t>(n - 1);
  }

  // Parses one node and answers its index; `element` nodes carry their
  // list's name.
  std::uint32_t node(bool element, std::uint32_t list_name, int depth) {
    // Bounds the recursion, so that a deeply nested body ends in an error and not in an exhausted
    // stack.
    if (depth > DEPTH_CAP) {
      set_error("a damaged record: structs and lists nest deeper than {}", DEPTH_CAP);
      return 0;
    }
    if (pos_ >= body_.size()) {
      truncated();
      return 0;
    }
    Node n;
    const std::size_t tag_at = pos_;
    n.tag = body_[pos_++];
    // An element has no name in the body; reading one here would swallow the first bytes of its
    // payload.
    n.name = element ? list_name : name();
    if (failed()) return 0;
    switch (n.tag) {
      case TAG_STRUCT: {
        // `scratch_` is one stack shared by all levels: what lies above `mark` belongs to this
        // struct, what lies below to the structs and lists around it.
        std::size_t mark = scratch_.size();
        for (;;) {
          if (pos_ >= body_.size()) {
            truncated();
            return 0;
          }
          if (body_[pos_] == TAG_END) {
            ++pos_;
            break;
          }
          std::uint32_t kid = node(false, 0, depth + 1);
          if (failed()) return 0;
          scratch_.push_back(kid);
        }
        adopt(n, mark);
        break;
      }
      case TAG_LIST: {
        std::uint64_t count = uleb();
        if (failed()) return 0;
        // Every element takes at least one byte.
        if (count > remaining()) {
          set_error("a damaged record: a list of {} elements in {} bytes", count, remaining());
          return 0;
        }
        std::size_t mark = scratch_.size();
        for (std::uint64_t i = 0; i < count; ++i) {
          std::uint32_t kid = node(true, n.name, depth + 1);
          if (failed()) return 0;
          scratch_.push_back(kid);
        }
        adopt(n, mark);
        break;
      }
      case TAG_NUMBERS: {
        if (pos_ >= body_.size()) {
          truncated();
          return 0;
        }
        n.element = body_[pos_++];
        // Only the fixed-width types may stand in a block of numbers, which also keeps the width
        // below from being 0.
        if (n.element < 1 || n.element > static_cast<std::uint8_t>(Type::Bool)) {
          set_error("a damaged record: a list of numbers of unknown type {}", n.element);
          return 0;
        }
        std::uint64_t count = uleb();
        if (failed()) return 0;
        std::size_t width = width_of(static_cast<Type>(n.element));
        // Dividing instead of multiplying avoids overflow: with 10 bytes left and width 4, a count
        // of 3 is refused because 10 / 4 is 2.
        if (count > remaining() / width) {
          truncated();
          return 0;
        }
        n.count = static_cast<std::uint32_t>(count);
        n.at = pos_;
        n.size = count * width;
        pos_ += n.size;
        break;
      }
      default: {
        if (n.tag < 1 || n.tag > static_cast<std::uint8_t>(Type::Bytes)) {
          set_error("a damaged record: unknown field tag {} at byte {}", n.tag, tag_at);
          return 0;
        }
        Type type = static_cast<Type>(n.tag);
        n.size = is_fixed(type) ? width_of(type) : uleb();
        if (failed()) return 0;
        if (n.size > remaining()) {
          truncated();
          return 0;
        }
        n.at = pos_;
        pos_ += n.size;
      }
    }
    // Tested before the node is added, so the tree never holds more than the cap, however many
    // one-byte elements a body packs in.
    if (tree_.nodes.size() >= node_cap_) {
      set_error("a damaged record: more than {} fields and list elements", node_cap_);
      return 0;
    }
    tree_.nodes.push_back(n);
    return static_cast<std::uint32_t>(tree_.nodes.size() - 1);
  }

  // Moves the children above `mark` into `kids` as one run and gives the stack back to the parent.
  // For a struct of a field and a list of three, the list's elements take places 0 to 2 first; the
  // field and the list then follow at 3 and 4, so the struct has first = 3 and count = 2.
  void adopt(Node& n, std::size_t mark) {
    n.first = static_cast<std::uint32_t>(tree_.kids.size());
    n.count = static_cast<std::uint32_t>(scratch_.size() - mark);
    tree_.kids.insert(tree_.kids.end(), scratch_.begin() + static_cast<std::ptrdiff_t>(mark), scratch_.end());
    scratch_.resize(mark);
  }

  std::span<const std::uint8_t> body_;
  Tree& tree_;
  std::size_t pos_ = 0;
  std::uint64_t node_cap_;
  std::vector<std::uint32_t> scratch_;
  std::string error_;
};

// ---- reading -----------------------------------------------------------------

class Reader final : public Visitor {
 public:
  Reader(std::span<const std::uint8_t> body, const Tree& tree) : body_(body), tree_(tree) {
    // The root's frame stands open from the start, so the visit is run without the enter and leave
    // that `write_body` puts around it when writing.
    frames_.push_back(Frame{Frame::Struct, static_cast<std::uint32_t>(tree.nodes.size() - 1), 0, 0});
  }

  void leaf(std::string_view name, LeafRef value) override {
    const Node* n = next(name);
    if (n == nullptr) return;
    store(*n, name, value);
  }

  void enter(std::string_view name) override {
    const Node* n = next(name);
    if (n == nullptr || n->tag != TAG_STRUCT) {
      if (n != nullptr) mismatch(name, "struct", *n);
      // A frame is pushed even for an absent struct, so that the visit's `leave` has something to
      // close; the fields asked inside it find nothing and keep their values.
      frames_.push_back(Frame{Frame::Absent, 0, 0, 0});
      return;
    }
    frames_.push_back(Frame{Frame::Struct, index_of(n), 0, 0});
  }

  void leave() override {
    settle_lists();
    // The root's frame is never popped here; a `leave` too many, or one inside an unfinished list,
    // marks the visit as unbalanced.
    if (frames_.size() <= 1 || frames_.back().kind == Frame::List || frames_.back().kind == Frame::AbsentList) {
      unbalanced_ = true;
      return;
    }
    frames_.pop_back();
  }

  void list(std::string_view name, std::size_t& count) override {
    const Node* n = next(name);
    if (n != nullptr && n->tag == TAG_LIST) {
      // Tells the visit how many elements to make room for; it must then ask for exactly that
      // many.
      count = n->count;
      frames_.push_back(Frame{Frame::List, index_of(n), 0, n->count});
    } else if (n != nullptr && n->tag == TAG_NUMBERS) {
      count = n->count;
      frames_.push_back(Frame{Frame::Numbers, index_of(n), 0, n->count});
    } else {
      if (n != nullptr) mismatch(name, "list", *n);
      // The caller's count stands: the elements it already has are visited and left unchanged.
      frames_.push_back(Frame{Frame::AbsentList, 0, 0, static_cast<std::uint32_t>(count)});
    }
    if (frames_.size() > DEPTH_CAP + 1) unbalanced_ = true;
  }

  void numbers(std::string_view name, NumbersRef value) override {
    const Node* n = next(name);
    if (n == nullptr) return;
    if (n->tag == TAG_NUMBERS) {
      Type stored = static_cast<Type>(n->element);
      void* data = value.resize(value.vector, n->count);
      // Equal types are copied as one block, which is sound because the parser has set the size to
      // count times width.
      if (stored == value.type) {
        if (n->size) std::memcpy(data, body_.data() + n->at, n->size);
        return;
      }
      std::size_t width = width_of(stored);
      std::size_t asked = width_of(value.type);
      for (std::uint32_t i = 0; i < n->count; ++i) {
        // Each stored number is dressed up as a node of its own, so that the range checks of
        // `store_fixed` apply. With u16 stored and u32 asked, element 3 is read 6 bytes in and
        // written 12 bytes in.
        Node one{static_cast<std::uint8_t>(stored), 0, n->name, 0, 0, static_cast<std::uint32_t>(n->at + i * width),
                 static_cast<std::uint32_t>(width)};
        store_fixed(one, name, value.type, static_cast<std::uint8_t*>(data) + i * asked);
      }
      return;
    }
    // Elements stored as separate nodes are accepted too; one that is a text or a struct is
    // refused by its tag.
    if (n->tag == TAG_LIST) {
      void* data = value.resize(value.vector, n->count);
      std::size_t asked = width_of(value.type);
      for (std::uint32_t i = 0; i < n->count; ++i) {
        const Node& one = tree_.nodes[tree_.kids[n->first + i]];
        store_fixed(one, name, value.type, static_cast<std::uint8_t*>(data) + i * asked);
      }
      return;
    }
    mismatch(name, "list", *n);
  }

  Status finish() {
    settle_lists();
    // A stored mismatch is told before an unbalanced visit, as it is the more exact message.
    if (!error_.empty()) return Error{error_};
    if (unbalanced_ || frames_.size() != 1) return fail("the record's visit left a struct or a list unfinished");
    return {};
  }

 private:
  struct Frame {
    enum Kind : std::uint8_t { Struct, List, Numbers, Absent, AbsentList } kind;
    std::uint32_t node;
    std::uint32_t cursor;     // struct: where to look first; list: next element
    std::uint32_t remaining;  // lists: elements still to give
  };

  // Works only for nodes that lie in the tree. `element_` does not, but its tag is a number's, so
  // neither `enter` nor `list` comes here with it.
  std::uint32_t index_of(const Node* n) const { return static_cast<std::uint32_t>(n - tree_.nodes.data()); }

  void settle_lists() {
    while (frames_.size() > 1) {
      const Frame& f = frames_.back();
      bool list = f.kind == Frame::List || f.kind == Frame::Numbers || f.kind == Frame::AbsentList;
      if (!list || f.remaining != 0) break;
      frames_.pop_back();
    }
  }

  // The stored node the next visit step asks for, or nothing when absent.
  const Node* next(std::string_view name) {
    settle_lists();
    Frame& f = frames_.back();
    switch (f.kind) {
      case Frame::Struct: {
        const Node& s = tree_.nodes[f.node];
        if (s.count == 0) return nullptr;
        // A name the record never defines is told absent at once, without a pass over the fields.
        std::uint32_t wanted = number_of(name);
        if (wanted == NONE) return nullptr;
        // Fields are usually asked in the order they were written.
        for (std::uint32_t k = 0; k < s.count; ++k) {
          std::uint32_t i = f.cursor + k;
          if (i >= s.count) i -= s.count;
          const Node& kid = tree_.nodes[tree_.kids[s.first + i]];
          if (kid.name == wanted) {
            f.cursor = i + 1 == s.count ? 0 : i + 1;
            return &kid;
          }
        }
        return nullptr;
      }
      case Frame::List: {
        if (f.remaining == 0) return nullptr;
        --f.remaining;
        const Node& l = tree_.nodes[f.node];
        return &tree_.nodes[tree_.kids[l.first + f.cursor++]];
      }
      case Frame::Numbers: {
        if (f.remaining == 0) return nullptr;
        --f.remaining;
        const Node& l = tree_.nodes[f.node];
        std::size_t width = width_of(static_cast<Type>(l.element));
        // There is one such slot, overwritten at each step, so the pointer returned is good only
        // until the next call.
        element_ = Node{l.element, 0, l.name, 0, 0, static_cast<std::uint32_t>(l.at + f.cursor++ * width),
                        static_cast<std::uint32_t>(width)};
        return &element_;
      }
      case Frame::AbsentList:
        if (f.remaining > 0) --f.remaining;
        return nullptr;
      case Frame::Absent:
        return nullptr;
    }
    return nullptr;
  }

  static constexpr std::uint32_t NONE = 0xFFFFFFFFu;

  std::uint32_t number_of(std::string_view name) {
    // Names are literals: their address finds them again cheaply.
    const char* key = name.data();
    std::size_t slot = (reinterpret_cast<std::uintptr_t>(key) >> 3) & (CACHE - 1);
    const CacheEntry& hit = cache_[slot];
    // The slot is keyed by address, so the size and text are compared too. The cache lives as long
    // as this reader and cannot carry numbers over from another record.
    if (hit.key != nullptr && hit.key == key && hit.size == name.size() && tree_.names[hit.number] == name) return hit.number;
    auto found = tree_.numbers.find(name);
    if (found == tree_.numbers.end()) return NONE;
    cache_[slot] = CacheEntry{key, name.size(), found->second};
    return found->second;
  }

  void store(const Node& n, std::string_view name, LeafRef value) {
    switch (value.type) {
      case Type::Text:
        if (n.tag != static_cast<std::uint8_t>(Type::Text)) return mismatch(name, "text", n);
        static_cast<std::string*>(value.at)->assign(reinterpret_cast<const char*>(body_.data() + n.at), n.size);
        return;
      case Type::Bytes:
        if (n.tag != static_cast<std::uint8_t>(Type::Bytes)) return mismatch(name, "bytes", n);
        static_cast<std::vector<std::uint8_t>*>(value.at)->assign(body_.data() + n.at, body_.data() + n.at + n.size);
        return;
      case Type::Bool: {
        std::uint8_t b = 0;
        // Read as a u8 first, so that a byte other than 0 or 1 is caught before it lands in a
        // bool.
        if (!store_fixed(n, name, Type::U8, &b)) return;
        if (b > 1) return fail_once(fmt::format("a damaged record: the field '{}' holds {}, not a truth value", name, b));
        *static_cast<bool*>(value.at) = b != 0;
        return;
      }
      default:
        store_fixed(n, name, value.type, value.at);
    }
  }

  // Stores a fixed-width stored value into a fixed-width asked one: equal
  // types copy; integers of other widths must fit; a float is a float.
  bool store_fixed(const Node& n, std::string_view name, Type asked, void* at) {
    if (n.tag < 1 || n.tag > static_cast<std::uint8_t>(Type::Bool)) {
      mismatch(name, type_text(asked), n);
      return false;
    }
    Type stored = static_cast<Type>(n.tag);
    const std::uint8_t* from = body_.data() + n.at;
    if (stored == asked) {
      std::memcpy(at, from, width_of(asked));
      return true;
    }
    bool asked_integer = is_integer(asked) || asked == Type::Bool;
    bool stored_integer = is_integer(stored) || stored == Type::Bool;
    // Floats and integers are not turned into one another, in either direction; an f32 is accepted
    // only where an f32 was asked.
    if (!asked_integer || !stored_integer) {
      mismatch(name, type_text(asked), n);
      return false;
    }
    // Widen to 64 bits with the stored signedness, then check the asked range.
    bool negative = false;
    std::uint64_t magnitude = 0;
    switch (stored) {
      // Copied out by memcpy because a payload may lie at any address in the body. A stored i8 of
      // -5 is sign-extended to the 64-bit pattern ending in FB, so that its low four bytes also
      // read -5 as an i32.
      case Type::I8: { std::int8_t v; std::memcpy(&v, from, 1); negative = v < 0; magnitude = static_cast<std::uint64_t>(static_cast<std::int64_t>(v)); break; }
      case Type::I16: { std::int16_t v; std::memcpy(&v, from, 2); negative = v < 0; magnitude = static_cast<std::uint64_t>(static_cast<std::int64_t>(v)); break; }
      case Type::I32: { std::int32_t v; std::memcpy(&v, from, 4); negative = v < 0; magnitude = static_cast<std::uint64_t>(static_cast<std::int64_t>(v)); break; }
      case Type::I64: { std::int64_t v; std::memcpy(&v, from, 8); negative = v < 0; magnitude = static_cast<std::uint64_t>(v); break; }
      case Type::U8: case Type::Bool: { std::uint8_t v; std::memcpy(&v, from, 1); magnitude = v; break; }
      case Type::U16: { std::uint16_t v; std::memcpy(&v, from, 2); magnitude = v; break; }
      case Type::U32: { std::uint32_t v; std::memcpy(&v, from, 4); magnitude = v; break; }
      case Type::U64: { std::memcpy(&magnitude, from, 8); break; }
      default: break;
    }
    // `magnitude` holds the two's-complement bits when negative.
    auto fits = [&](std::int64_t least, std::uint64_t most) {
      if (negative) return static_cast<std::int64_t>(magnitude) >= least;
      return magnitude <= most;
    };
    bool ok = false;
    switch (asked) {
      case Type::I8: ok = fits(INT8_MIN, INT8_MAX); break;
      case Type::I16: ok = fits(INT16_MIN, INT16_MAX); break;
      case Type::I32: ok = fits(INT32_MIN, INT32_MAX); break;
      case Type::I64: ok = fits(INT64_MIN, INT64_MAX); break;
      // Unsigned targets refuse every negative value first; its bit pattern would otherwise count
      // as a huge number.
      case Type::U8: case Type::Bool: ok = !negative && magnitude <= UINT8_MAX; break;
      case Type::U16: ok = !negative && magnitude <= UINT16_MAX; break;
      case Type::U32: ok = !negative && magnitude <= UINT32_MAX; break;
      case Type::U64: ok = !negative; break;
      default: break;
    }
    if (!ok) {
      std::string shown = negative ? std::to_string(static_cast<std::int64_t>(magnitude)) : std::to_string(magnitude);
      fail_once(fmt::format("a damaged record: the field '{}' holds {}, which does not fit {}", name, shown, type_text(asked)));
      return false;
    }
    // Little-endian: the low bytes of the 64-bit pattern are the value.
    std::memcpy(at, &magnitude, width_of(asked));
    return true;
  }

  void mismatch(std::string_view name, std::string_view asked, const Node& n) {
    // Both stored forms of a list are called "list" here, since the caller may read either through
    // the same calls.
    std::string_view stored = n.tag == TAG_STRUCT ? "struct"
                              : n.tag == TAG_LIST || n.tag == TAG_NUMBERS ? "list"
                              : n.tag >= 1 && n.tag <= 12 ? type_text(static_cast<Type>(n.tag))
                                                          : "unknown";
    fail_once(fmt::format("a damaged record: the field '{}' is stored as {} where {} was asked", name, stored, asked));
  }

  void fail_once(std::string message) {
    if (error_.empty()) error_ = std::move(message);
  }

  struct CacheEntry {
    const char* key = nullptr;
    std::size_t size = 0;
    std::uint32_t number = NONE;
  };
  static constexpr std::size_t CACHE = 64;

  std::span<const std::uint8_t> body_;
  const Tree& tree_;
  std::vector<Frame> frames_;
  Node element_;
  std::array<CacheEntry, CACHE> cache_{};
  std::string error_;
  bool unbalanced_ = false;
};

// The zstd contexts are costly to create, so each thread makes its pair at first use, takes them
// again for later records, and frees them when it ends.
struct Contexts {
  ZSTD_CCtx* compress = ZSTD_createCCtx();
  ZSTD_DCtx* decompress = ZSTD_createDCtx();
  ~Contexts() {
    ZSTD_freeCCtx(compress);
    ZSTD_freeDCtx(decompress);
  }
};

Contexts& contexts() {
  thread_local Contexts c;
  return c;
}

}  // namespace

std::string_view type_text(Type type) {
  switch (type) {
    case Type::I8: return "i8";
    case Type::I16: return "i16";
    case Type::I32: return "i32";
    case Type::I64: return "i64";
    case Type::U8: return "u8";
    case Type::U16: return "u16";
    case Type::U32: return "u32";
    case Type::U64: return "u64";
    case Type::F32: return "f32";
    case Type::Bool: return "bool";
    case Type::Text: return "text";
    case Type::Bytes: return "bytes";
  }
  return "unknown";
}

// The way for visitors that do not handle blocks themselves: the numbers are given as a list with
// one leaf per element.
void Visitor::numbers(std::string_view name, NumbersRef value) {
  std::size_t count = value.size(value.vector);
  list(name, count);
  // Resized after `list`, which may have changed the count while reading; the data pointer is
  // taken only now because resizing may move the elements.
  auto* data = static_cast<std::uint8_t*>(value.resize(value.vector, count));
  std::size_t width = width_of(value.type);
  for (std::size_t i = 0; i < count; ++i) leaf(name, LeafRef{value.type, data + i * width});
}

namespace {

// The record's body from a visit, into `sink`; fails when the visit left it unfinished.
template <class Sink>
Status write_body(Sink& sink, void (*visit)(void*, Visitor&), void* value) {
  Writer writer(sink);
  // Opens the root struct around the visit, so the visit names only its own fields. The stack must
  // be empty again after the matching `leave`.
  writer.enter("");
  visit(value, writer);
  writer.leave();
  if (!writer.balanced()) return fail("the record's visit left a struct or a list unfinished");
  if (writer.too_deep()) return fail("the record nests structs and lists deeper than {}", DEPTH_CAP);
  return {};
}

// What comes before the compressed body: the magic and the version; after
// it, its check.
constexpr std::size_t HEAD = MAGIC.size() + 4;
constexpr std::size_t CHECK = 4;

void put_check(std::uint8_t* at, std::uint32_t crc) {
  // Lowest byte first: 0x11223344 is stored as 44 33 22 11, the order in which `decode_visit` puts
  // it together.
  for (int k = 0; k < 4; ++k) at[k] = static_cast<std::uint8_t>(crc >> (8 * k));
}
std::array<std::uint8_t, HEAD> record_head() {
  std::array<std::uint8_t, HEAD> head{};
  std::memcpy(head.data(), MAGIC.data(), MAGIC.size());
  const std::uint32_t version = VERSION;
  std::memcpy(head.data() + MAGIC.size(), &version, 4);
  return head;
}

// The thread's compressor, set for a body (level 3, its size stated).
ZSTD_CCtx* compressor() {
  ZSTD_CCtx* cctx = contexts().compress;
  // The context is shared by the thread's records, so the parameters and any stated size left from
  // the last one are cleared first.
  ZSTD_CCtx_reset(cctx, ZSTD_reset_session_and_parameters);
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, 3);
  // The body's size must stand in the frame's header, because `decode_visit` refuses a frame that
  // does not state it.
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_contentSizeFlag, 1);
  return cctx;
}

// A writer's sink that compresses the body as it comes and hands the
// compressed bytes on, through buffers of a fixed size: a record is written
// without its body or its compressed form ever held whole, so the cost per
// byte is the same for a record of any size.
class Squeeze {
 public:
  Squeeze(ZSTD_CCtx* cctx, const files::Put& to) : cctx_(cctx), to_(to) {
    pending_.resize(PENDING);
    out_.resize(ZSTD_CStreamOutSize());
  }
  void push_back(std::uint8_t b) {
    // Flushes when the next byte finds the buffer full, not when it becomes full, so the last
    // bytes may wait for `finish`.
    if (used_ == PENDING) flush();
    pending_[used_++] = b;
  }
  void put(const void* data, std::size_t size) {
    // What is waiting goes out first if the new bytes do not fit behind it, which keeps the body
    // in order: with 40 KiB waiting, 30 KiB more exceeds the 24 KiB left. A field of 64 KiB or
    // more always finds the buffer empty here.
    if (size > PENDING - used_) flush();
    if (size < PENDING) {
      std::memcpy(pending_.data() + used_, data, size);
      used_ += size;
    } else {
      feed(data, size, ZSTD_e_continue);  // a large field goes in as it lies
    }
  }
  // The body's end: the rest compressed and handed on, or the first failure.
  Status finish() {
    // Must be called once after the last byte: it sends what is still waiting and makes the
    // compressor write the end of the frame.
    feed(pending_.data(), used_, ZSTD_e_end);
    used_ = 0;
    return std::move(failure_);
  }

 private:
  static constexpr std::size_t PENDING = std::size_t{64} << 10;

  void flush() {
    feed(pending_.data(), used_, ZSTD_e_continue);
    used_ = 0;
  }
  void feed(const void* data, std::size_t size, ZSTD_EndDirective mode) {
    // After the first failure, later bytes are dropped: the writer has no way to stop midway, and
    // `finish` tells the failure.
    if (!failure_) return;
    ZSTD_inBuffer in{data, size, 0};
    for (;;) {
      ZSTD_outBuffer out{out_.data(), out_.size(), 0};
      const std::size_t left = ZSTD_compressStream2(cctx_, &out, &in, mode);
      if (ZSTD_isError(left)) {
        failure_ = Error{ZSTD_getErrorName(left)};
        return;
      }
      if (out.pos > 0) {
        if (Status given = to_(std::span<const std::uint8_t>(out_.data(), out.pos)); !given) {
          failure_ = std::move(given);
          return;
        }
      }
      // While the body runs on, all input taken is enough, even if the compressor still holds some
      // of it back. At the end it must report 0 left, or the frame would be cut short.
      if (mode == ZSTD_e_end ? left == 0 : in.pos == in.size) return;
    }
  }

  ZSTD_CCtx* cctx_;
  const files::Put& to_;
  std::vector<std::uint8_t> pending_;
  std::size_t used_ = 0;
  std::vector<std::uint8_t> out_;
  Status failure_;
};

}  // namespace

Result<std::vector<std::uint8_t>> encode_visit(void (*visit)(void*, Visitor&), void* value) {
  // Kept between calls so that many small records do not each allocate a body.
  thread_local std::vector<std::uint8_t> body;
  body.clear();
  Grow grow{body};
  if (Status written = write_body(grow, visit, value); !written) return std::move(written).take_error();

  // Sized for the worst case that zstd states, plus head and check, and cut to the real size
  // below.
  std::vector<std::uint8_t> file(HEAD + ZSTD_compressBound(body.size()) + CHECK);
  const auto head = record_head();
  std::memcpy(file.data(), head.data(), HEAD);
  std::size_t size =
      ZSTD_compress2(compressor(), file.data() + HEAD, file.size() - HEAD - CHECK, body.data(), body.size());
  if (ZSTD_isError(size)) return Error{ZSTD_getErrorName(size)};
  // The check covers the compressed bytes, not the body, so a reader can test it before
  // decompressing anything.
  put_check(file.data() + HEAD + size, crc32::of({file.data() + HEAD, size}));
  file.resize(HEAD + size + CHECK);
  // Keep the scratch body from holding on to a huge buffer forever.
  if (body.capacity() > (std::size_t{64} << 20)) std::vector<std::uint8_t>().swap(body);
  return file;
}

Status write_visit(const std::filesystem::path& path, void (*visit)(void*, Visitor&), void* value, files::Sync sync) {
  // The body's size first, stated in the compressed frame's header; then the
  // body again, compressed into the file as it is made.
  Count count;
  // The visit is run twice, here and again while compressing, so it must give the same fields both
  // times. A visit that is unbalanced or too deep is caught in this pass, before the file is
  // begun.
  if (Status counted = write_body(count, visit, value); !counted) return counted;
  ZSTD_CCtx* cctx = compressor();
  // Has to come after the reset inside `compressor`, which would clear it. A second pass of
  // another length makes the compressor fail.
  ZSTD_CCtx_setPledgedSrcSize(cctx, count.size);
  return files::write_replacing_by(
      path,
      [&](const files::Put& put) -> Status {
        const auto head = record_head();
        if (Status given = put(head); !given) return given;
        // The check follows the body, counted as its bytes go out.
        std::uint32_t crc = 0;
        const files::Put counted = [&](std::span<const std::uint8_t> bytes) {
          crc = crc32::more(crc, bytes);
          return put(bytes);
        };
        // Holds a reference to `counted`, which must therefore live until `finish` has handed on
        // the last bytes.
        Squeeze squeeze(cctx, counted);
        if (Status written = write_body(squeeze, visit, value); !written) return written;
        if (Status finished = squeeze.finish(); !finished) return finished;
        std::array<std::uint8_t, CHECK> check{};
        put_check(check.data(), crc);
        return put(check);
      },
      sync);
}

Status decode_visit(std::span<const std::uint8_t> bytes, void (*visit)(void*, Visitor&), void* value,
                    const Limits& limits) {
  const std::size_t header = MAGIC.size() + 4;
  // The length is tested first, so that the comparison and the version read below stay within the
  // bytes given.
  if (bytes.size() < header || std::memcmp(bytes.data(), MAGIC.data(), MAGIC.size()) != 0) {
    return fail("not a record file");
  }
  std::uint32_t version;
  std::memcpy(&version, bytes.data() + MAGIC.size(), 4);
  if (version < OLDEST_VERSION || version > VERSION) {
    return fail("a record of format version {}; this engine reads version {} (convert the disc again)", version, VERSION);
  }
  auto frame = bytes.subspan(header);
  // The check decides before anything is decompressed: whatever was changed
  // or cut, the record is told damaged in the same words.
  if (version >= 2) {
    if (frame.size() < CHECK) return Error{std::string(NOT_ITS_CHECK)};
    const std::uint8_t* at = frame.data() + frame.size() - CHECK;
    const std::uint32_t stored =
        std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24;
    frame = frame.first(frame.size() - CHECK);
    if (crc32::of(frame) != stored) return Error{std::string(NOT_ITS_CHECK)};
  }
  std::size_t frame_size = ZSTD_findFrameCompressedSize(frame.data(), frame.size());
  if (ZSTD_isError(frame_size)) return Error{std::string(NOT_DECOMPRESSED)};
  // With the check taken off, a single frame must fill the rest exactly.
  if (frame_size != frame.size()) return fail("a damaged record: bytes after its end");
  unsigned long long content = ZSTD_getFrameContentSize(frame.data(), frame.size());
  if (content == ZSTD_CONTENTSIZE_ERROR) return fail("a damaged record: its compressed body has no valid header");
  if (content == ZSTD_CONTENTSIZE_UNKNOWN) return fail("a damaged record: its compressed body does not state its size");
  // A caller's limit can only lower the cap, never raise it.
  const std::uint64_t body_cap = std::min(limits.body, BODY_CAP);
  if (content > body_cap) return fail("a damaged record: its body claims {} bytes, more than {}", content, body_cap);

  // The buffer grows with what the frame really yields, so a tiny file
  // claiming a huge body cannot make us reserve it.
  thread_local std::vector<std::uint8_t> body;
  // A frame of 1000 bytes claiming 100000 starts with 12096, then doubles as it fills: 24192,
  // 48384, 96768, and at last 100001.
  std::size_t guess = std::min<std::size_t>(content, frame.size() * 8 + 4096);
  body.resize(guess);
  ZSTD_DCtx* dctx = contexts().decompress;
  // An earlier record may have failed in the middle of its frame; its leftover state must not run
  // into this one.
  ZSTD_DCtx_reset(dctx, ZSTD_reset_session_only);
  ZSTD_inBuffer in{frame.data(), frame.size(), 0};
  ZSTD_outBuffer out{body.data(), body.size(), 0};
  for (;;) {
    std::size_t left = ZSTD_decompressStream(dctx, &out, &in);
    if (ZSTD_isError(left)) return Error{std::string(NOT_DECOMPRESSED)};
    if (left == 0) break;
    if (out.pos > content) break;
    // A full buffer is the only reason to grow. Growth stops one byte past the stated size, and
    // that extra byte is what shows a frame yielding more than it claims.
    if (out.pos == out.size) {
      if (body.size() >= content + 1) break;  // more than it states: checked below
      body.resize(std::min<std::size_t>(content + 1, body.size() * 2));
      // Resizing may have moved the buffer; `out.pos` stays, as the bytes already yielded move
      // along with it.
      out.dst = body.data();
      out.size = body.size();
    } else if (in.pos == in.size) {
      // Room is left and the input is used up, yet the frame has not ended: it was cut.
      return Error{std::string(NOT_DECOMPRESSED)};
    }
  }
  if (out.pos != content) return fail("a damaged record: its body holds {} bytes, not the {} it states", out.pos, content);
  body.resize(content);

  Status read = decode_body_visit(body, visit, value, limits);
  if (body.capacity() > (std::size_t{64} << 20)) std::vector<std::uint8_t>().swap(body);
  return read;
}

Status decode_body_visit(std::span<const std::uint8_t> body, void (*visit)(void*, Visitor&), void* value,
                         const Limits& limits) {
  if (body.size() > BODY_CAP) return fail("a damaged record: its body holds {} bytes, more than {}", body.size(), BODY_CAP);
  thread_local Tree tree;
  // The tree is kept per thread with its capacity, so it must be emptied here, also of the names
  // that point into the previous body.
  tree.nodes.clear();
  tree.kids.clear();
  tree.names.clear();
  tree.numbers.clear();
  Status parsed = Parser(body, tree, std::min(limits.nodes, NODE_CAP)).parse_root();
  // A damaged structure is told before the visit runs, so the value is still untouched in that
  // case.
  if (!parsed) return parsed;
  Reader reader(body, tree);
  visit(value, reader);
  Status read = reader.finish();
  // A hostile record may have grown the scratch tree; do not keep that.
  if (tree.nodes.capacity() > (std::size_t{1} << 20)) {
    std::vector<Node>().swap(tree.nodes);
    std::vector<std::uint32_t>().swap(tree.kids);
  }
  return read;
}

Result<std::filesystem::path> file_of(const std::filesystem::path& folder, std::string_view name) {
  // Plain relative parts only: no root, no "." or "..", no empty part.
  bool plain = !name.empty();
  std::size_t start = 0;
  while (plain && start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    // The loop also looks at what follows the last slash, so "a/" is refused for its empty last
    // part, as "/a" is for its first. Backslashes are refused because some platforms take them for
    // separators.
    if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string_view::npos ||
        part.find('\\') != std::string_view::npos) {
      plain = false;
    }
    start = end + 1;
  }
  if (!plain) return fail("'{}' is not a record's name", name);
  std::filesystem::path path = folder / std::string(name);
  // Appended, not set as an extension: "maps/v1.2" becomes "maps/v1.2.rec" and keeps its ".2".
  path += ".rec";
  return path;
}

Status write_into_place(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, files::Sync sync) {
  return files::write_replacing(path, bytes, sync);
}

void say_unread(std::string_view tag, const std::filesystem::path& file, std::string_view why) {
  std::error_code missing;
  // A file that is not there is nothing to report. The link itself is looked at, not its target,
  // so a link leading nowhere is still told.
  if (std::filesystem::symlink_status(file, missing).type() == std::filesystem::file_type::not_found) return;
  // Readers on several threads meet the same file: it is said once.
  static std::mutex said_lock;
  static std::set<std::filesystem::path> said;
  {
    std::lock_guard lock(said_lock);
    if (!said.insert(file).second) return;
  }
  const std::string named = file.string();
  // Some messages already begin with the file's name; it is not put in front a second time.
  if (why.starts_with(named)) {
    log::line(tag, "{}: left out", why);
  } else {
    log::line(tag, "{}: {}: left out", named, why);
  }
}

Result<std::vector<std::uint8_t>> read_record_bytes(const std::filesystem::path& folder, std::string_view name) {
  auto path = file_of(folder, name);
  if (!path) return std::move(path).take_error();
  return files::read_whole(*path, file_bound(BODY_CAP));
}

namespace {

void json_text(std::string& out, std::string_view text) {
  out += '"';
  // Taken as unsigned so that UTF-8 bytes from 0x80 up do not turn negative, fall below 0x20 and
  // get escaped; they go out unchanged.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += fmt::format("\\u{:04x}", c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

void json_value(std::string& out, const Value& value) {
  if (auto* number = std::get_if<std::int64_t>(&value.held)) {
    out += std::to_string(*number);
  } else if (auto* text = std::get_if<std::string>(&value.held)) {
    json_text(out, *text);
  } else {
    const auto& list = std::get<std::vector<Value>>(value.held);
    out += '[';
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i) out += ',';
      json_value(out, list[i]);
    }
    out += ']';
  }
}

}  // namespace

// For plain display, not JSON: texts stand without quotes or escapes, so a list of the text a and
// the number 1 gives [a,1].
std::string Value::moment_text() const {
  if (auto* number = std::get_if<std::int64_t>(&held)) return std::to_string(*number);
  if (auto* text = std::get_if<std::string>(&held)) return *text;
  const auto& list = std::get<std::vector<Value>>(held);
  std::string out = "[";
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += ',';
    out += list[i].moment_text();
  }
  out += ']';
  return out;
}

std::string moment_line(std::string_view moment, double time, const Values& values) {
  std::string out = "{\"moment\":";
  json_text(out, moment);
  out += ",\"time\":";
  // Always a floating-point form, so readers see seconds, not a count.
  std::string seconds = fmt::format("{}", time);
  // A time of 3 is formatted as "3" and becomes "3.0"; a form with a point or an exponent is left
  // alone.
  if (seconds.find_first_of(".eEn") == std::string::npos) seconds += ".0";
  out += seconds;
  out += ",\"values\":{";
  // Values go out in the order given and are not merged, so a name given twice appears twice in
  // the line.
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) out += ',';
    json_text(out, values[i].first);
    out += ':';
    json_value(out, values[i].second);
  }
  out += "}}";
  return out;
}

}  // namespace engine::named
