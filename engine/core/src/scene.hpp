#pragma once
// The frame description: what one game step hands to the renderer (rooms,
// models, characters, items, lights, the environment, the camera and the
// step's flags), and the last two descriptions blended for display.
//
// Frames are built once a step and blended once a refresh, so none of their
// lists gives its memory back: a cleared list keeps its elements (and their
// own lists) for the next step, and a copy into a used frame fills the
// memory it already has.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace engine::scene {

// A shared, immutable name, cheap to copy. Made from a text it holds one
// shared copy; made from a literal with `fixed` it only points at it. The
// default name is empty ("no picture").
class Name {
 public:
  Name() = default;
  // A shared copy of the text.
  explicit Name(std::string_view text);
  // A name over a text that lives as long as the program (a literal).
  static Name fixed(std::string_view text) {
    Name name;
    name.view_ = text;
    return name;
  }

  std::string_view text() const { return view_; }
  bool empty() const { return view_.empty(); }

  friend bool operator==(const Name& a, const Name& b) {
    return a.view_.data() == b.view_.data() ? a.view_.size() == b.view_.size() : a.view_ == b.view_;
  }
  friend bool operator==(const Name& a, std::string_view b) { return a.view_ == b; }

 private:
  std::shared_ptr<const std::string> owner_;
  std::string_view view_;
};

// The name by which the game refers to a converted mesh or picture
// ("meshes/…", "pictures3d/…").
using MeshName = Name;
// The same kind of name for a picture record.
using PictureName = Name;

// A list that keeps its elements when cleared, so that refilling it reuses
// their memory (and the memory of their own lists).
template <typename T>
class List {
 public:
  List() = default;
  List(std::initializer_list<T> values) { assign(values.begin(), values.end()); }
  List(const List& other) { assign(other.begin(), other.end()); }
  List(List&& other) noexcept : slots_(std::move(other.slots_)), size_(other.size_) { other.size_ = 0; }
  List& operator=(const List& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  List& operator=(List&& other) noexcept {
    slots_ = std::move(other.slots_);
    size_ = other.size_;
    other.size_ = 0;
    return *this;
  }

  // Copies the values in, assigning over kept elements first.
  template <typename It>
  void assign(It first, It last) {
    std::size_t n = 0;
    for (; first != last; ++first, ++n) {
      if (n < slots_.size()) {
        slots_[n] = *first;
      } else {
        slots_.push_back(*first);
      }
    }
    size_ = n;
  }

  T& push_back(const T& value) {
    if (size_ < slots_.size()) {
      slots_[size_] = value;
    } else {
      slots_.push_back(value);
    }
    return slots_[size_++];
  }
  T& push_back(T&& value) {
    if (size_ < slots_.size()) {
      slots_[size_] = std::move(value);
    } else {
      slots_.push_back(std::move(value));
    }
    return slots_[size_++];
  }
  // Appends an element in its default state, reusing a kept one's memory.
  T& add() {
    if (size_ < slots_.size()) {
      T& slot = slots_[size_++];
      reset(slot);
      return slot;
    }
    slots_.emplace_back();
    return slots_[size_++];
  }

  // Empties the list; the elements stay for reuse.
  void clear() { size_ = 0; }
  void reserve(std::size_t n) { slots_.reserve(n); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t i) { return slots_[i]; }
  const T& operator[](std::size_t i) const { return slots_[i]; }
  T& back() { return slots_[size_ - 1]; }
  const T& back() const { return slots_[size_ - 1]; }
  T* begin() { return slots_.data(); }
  T* end() { return slots_.data() + size_; }
  const T* begin() const { return slots_.data(); }
  const T* end() const { return slots_.data() + size_; }

  friend bool operator==(const List& a, const List& b) {
    if (a.size_ != b.size_) return false;
    for (std::size_t i = 0; i < a.size_; ++i) {
      if (!(a.slots_[i] == b.slots_[i])) return false;
    }
    return true;
  }

 private:
  static void reset(T& slot) {
    if constexpr (requires { slot.clear(); }) {
      slot.clear();
    } else {
      slot = T{};
    }
  }

  std::vector<T> slots_;
  std::size_t size_ = 0;
};

// The identity of a thing between two frames: a kind code in the top 16
// bits over an index in the low 48.
using Id = std::uint64_t;
inline constexpr Id id_of(std::uint16_t kind, std::uint64_t index) {
  return (static_cast<Id>(kind) << 48) | (index & 0xFFFF'FFFF'FFFFull);
}
inline constexpr std::uint16_t kind_of(Id id) { return static_cast<std::uint16_t>(id >> 48); }
inline constexpr std::uint64_t index_of(Id id) { return id & 0xFFFF'FFFF'FFFFull; }

using Vec3 = std::array<float, 3>;
// A place in a picture, in texels (across, down).
using Place = std::array<float, 2>;
// A colour of the game's three bytes (r, g, b).
using Rgb = std::array<std::uint8_t, 3>;

// A 3 × 3 matrix by rows, then a translation: a point p goes to M·p + t, a
// direction n to M·n. The default is the identity.
struct Transform {
  std::array<float, 9> turn{1, 0, 0, 0, 1, 0, 0, 0, 1};
  Vec3 move{0, 0, 0};
  bool operator==(const Transform&) const = default;
};

// A material's, a thing's or an item's blending; its text form is its name.
enum class Blend : std::uint8_t {
  Opaque = 0,
  Add = 1,
  Subtract = 2,
  Average = 3,
  AddQuarter = 4,
  SubtractHeld = 5,
};
// "Opaque", "Add", ... as the variant is named.
std::string_view name_of(Blend blend);
// A stored blend number; 6 or more reads as Opaque.
Blend blend_of(std::uint8_t number);

// What a frame's hand order lists for each thing handed.
enum class Handed : std::uint8_t { Room = 0, Model = 1, Character = 2, Item = 3 };

struct Room {
  MeshName mesh;
  Id id = 0;
  Transform transform;  // metres
  // The `group` numbers of the mesh's parts that are shown.
  std::vector<std::uint16_t> shown_groups;
  // The room's name, as the grounding knows it.
  Name name;

  void clear();
  bool operator==(const Room&) const = default;
};

struct Model {
  Transform transform;
  MeshName mesh;
  Id id = 0;
  std::optional<Name> light_kind;
  float fade = 1;  // the colour multiplier of its draws
  std::uint8_t blend_override = 0;  // 0 none, else a Blend number
  std::uint8_t see_through = 0;  // 0 all solid, 1 all see-through, 2 each material's own
  std::uint8_t dither = 0;
  std::uint8_t held = 0;  // held by a character
  Name name;

  bool operator==(const Model&) const = default;
};

// A further mesh placed on a character's bone.
struct Part {
  MeshName mesh;
  std::uint16_t bone = 0;
  bool operator==(const Part&) const = default;
};

struct Character {
  std::vector<Part> parts;
  std::vector<Transform> bones;  // world matrices
  float light = 1;  // the colour multiplier of its draws
  std::uint8_t blend_override = 0;
  std::uint8_t see_through = 0;
  std::uint8_t dither = 0;
  Id id = 0;
  std::uint8_t jumped = 0;  // moved by a jump this step: not blended from the previous frame

  void clear();
  bool operator==(const Character&) const = default;
};

struct Light {
  Vec3 place{0, 0, 0};
  Vec3 direction{0, 0, 0};
  Vec3 colour{1, 1, 1};  // 1 = unchanged
  float strength = 0;
  std::uint8_t kind = 0;  // 0 a point light, any other a light from one way
  Name kind_name;
  bool shadows = false;
  std::optional<std::uint32_t> bearer;  // the bone that carries it

  bool operator==(const Light&) const = default;
};

struct Environment {
  std::vector<float> fog_ramp;  // entries 0 to 1
  bool fog_point_present = false;
  Vec3 fog_point{0, 0, 0};
  float draw_limit = 0;  // metres of view depth, with the fog on
  Vec3 fog_colour{0, 0, 0};
  float metres_per_entry = 0;
  float fog_intensity = 0;
  std::uint8_t fog = 0;
  float ambient = 1;
  Vec3 tint{1, 1, 1};
  float brightest = 1;

  // Scales to 1, the rest to 0; the ramp keeps its memory.
  void clear();
  bool operator==(const Environment&) const = default;
};

// An item's shapes. Texel corners are top left, top right, bottom left,
// bottom right.
struct Sprite {
  Vec3 centre{0, 0, 0};
  float width = 0;
  float height = 0;
  std::array<Place, 4> places{};
  bool from_top_left = false;  // placed from its top-left corner, not its middle
  bool operator==(const Sprite&) const = default;
};
struct Streak {
  std::array<Rgb, 2> colours{};
  Vec3 near_end{0, 0, 0};
  Vec3 far_end{0, 0, 0};
  float width = 0;
  std::array<Place, 4> places{};
  bool operator==(const Streak&) const = default;
};
struct Decal {
  std::array<Vec3, 4> corners{};
  std::array<Place, 4> places{};
  bool operator==(const Decal&) const = default;
};
struct Shaded {
  std::array<Rgb, 4> colours{};
  std::array<Vec3, 4> corners{};
  std::array<Place, 4> places{};
  bool operator==(const Shaded&) const = default;
};
// Tags 0 Sprite, 1 Streak, 2 Decal, 3 Shaded (the variant's index).
using Shape = std::variant<Sprite, Streak, Decal, Shaded>;

// One look of an item by distance: the picture, texel corners and size it
// shows at a view depth from where the look before it ends.
struct Look {
  PictureName picture;
  std::optional<std::array<Place, 4>> places;  // none: the item's own
  float size = 0;
  bool size_on_screen = false;  // the size is in the game's screen pixels
  float distance = 0;  // the look serves up to this view depth (metres)
  bool operator==(const Look&) const = default;
};

// One effect or picture quad.
struct Item {
  std::optional<float> ordered_at;  // a fixed view depth in the game's order
  std::optional<float> nearer;  // metres drawn nearer; none: colour[3] is the bias
  Shape shape;
  PictureName picture;
  Id id = 0;  // its kind code pairs it between frames
  std::optional<Name> light;  // it also counts as a light of this kind
  std::array<float, 4> colour{1, 1, 1, 0};  // rgb (1.0 = the game's 128), depth bias in metres
  std::uint32_t layer = 0;
  std::uint8_t dithered = 0;
  std::uint8_t lit = 0;  // lit by the frame's light
  std::uint16_t flags = 0;
  std::uint8_t mode = 0;  // 0, 1 or 2
  Blend blend = Blend::Opaque;
  List<Look> looks;  // in order of distance; empty: the item's own picture at every depth
  bool burning = false;  // part of the burning

  void clear();
  bool operator==(const Item&) const = default;
};

struct Burning {
  Name name;
  Vec3 point{0, 0, 0};
  bool operator==(const Burning&) const = default;
};

// A picture drawn at a chosen layer.
struct PictureLayer {
  PictureName picture;
  std::uint32_t layer = 0;
  bool operator==(const PictureLayer&) const = default;
};

// A picture drawn in place of another.
struct PictureSwap {
  PictureName picture;
  PictureName drawn_as;
  bool operator==(const PictureSwap&) const = default;
};

// An item handed as a light: the item's index and the light's name.
struct LightEntry {
  std::uint32_t item = 0;
  Name name;
  float value = 0;
  bool operator==(const LightEntry&) const = default;
};

struct Camera {
  std::array<float, 9> turn{1, 0, 0, 0, 1, 0, 0, 0, 1};  // axes x right, y down, z ahead
  Vec3 place{0, 0, 0};
  float projection = 0;
  float screen_width = 0;  // 0: no 3D view
  float screen_height = 0;
  bool operator==(const Camera&) const = default;
};

// An item view thing's own light: a way and a colour.
struct OwnLight {
  Vec3 way{0, 0, 0};
  Vec3 colour{0, 0, 0};
  bool operator==(const OwnLight&) const = default;
};

// One thing of the item view: an item the game shows held up or laid out
// before the view's own camera.
struct Thing {
  Transform placement;  // turn and size, then move
  MeshName mesh;
  std::vector<OwnLight> lights;
  std::uint8_t see_through = 0;  // bit 0: the whole thing see-through
  Id id = 0;

  void clear();
  bool operator==(const Thing&) const = default;
};

struct ItemView {
  List<Thing> things;
  std::vector<PictureSwap> swaps;
  std::array<float, 9> turn{1, 0, 0, 0, 1, 0, 0, 0, 1};
  Vec3 place{0, 0, 0};
  float projection = 0;
  float screen_width = 0;
  float screen_height = 0;
  float ambient = 1;  // 1 the picture unchanged
  std::uint16_t order = 0;  // among the canvas's draws

  void clear();
  bool operator==(const ItemView&) const = default;
};

struct Feedback {
  std::uint8_t kind = 0;  // 0 trail, 1 own
  std::uint8_t darkening = 0;
  std::uint8_t floor = 0;
  std::uint8_t level = 0;
  bool operator==(const Feedback&) const = default;
};

struct Kept {
  std::uint8_t kind = 0;  // 0 keep, 1 lay
  std::uint8_t share = 0;  // of 128
  bool operator==(const Kept&) const = default;
};

// Set only in the step in which a place script asked for it.
struct OneStepRecord {
  bool flag = false;
  std::array<std::uint8_t, 3> bytes{};
  bool operator==(const OneStepRecord&) const = default;
};
struct OneStepFlag {
  bool flag = false;
  std::uint8_t byte = 0;
  bool operator==(const OneStepFlag&) const = default;
};

// Bits of the frame word.
inline constexpr std::uint32_t WORLD_HIDDEN = 1u << 0;  // only the 2D layer is shown

struct Frame {
  std::uint64_t step = 0;  // the game step that made it
  List<Room> rooms;
  List<Model> models;
  List<Character> characters;
  List<Light> lights;  // the first is the frame's light
  Environment environment;
  List<Item> items;
  List<PictureLayer> picture_layers;
  List<Handed> handed;  // the i-th tag of a kind stands for thing i of that kind
  List<LightEntry> light_entries;
  List<std::uint32_t> in_order;  // items handed in order, by index
  // The view the frame is seen through; its turn and place are blended
  // unless no_blend is 1 (the picture cut in this step).
  Camera camera;
  std::uint8_t no_blend = 0;
  List<std::uint16_t> today_texels;  // item kinds that keep today's texel rule
  List<Name> hdr_only_lights;  // light kinds drawn only as HDR's own layer
  List<Name> out_of_order_meshes;  // meshes kept out of the console's order
  std::optional<Burning> burning;
  std::optional<Name> light_source_kind;
  Name place_name;  // map and place: the key of the look in force
  // The item view, present when `has_item_view`; its lists keep their
  // memory while it is absent.
  bool has_item_view = false;
  ItemView item_view;
  std::optional<Vec3> sight_question;  // metres
  bool grey = false;  // the Brightness Level grey's switch
  float grey_level = 0;  // 0 to 1
  bool lit_places = false;
  std::uint8_t brightness_step = 0;
  bool grounded = false;  // the place is one of the grounded places
  bool relit = false;
  std::optional<Feedback> feedback;
  bool blur = false;
  std::uint8_t blur_level = 0;  // of 128
  std::optional<Kept> kept;
  bool softened = false;
  // Set by the play driver after the game step on the screens that show no
  // place: a frame of one with no rooms and no models leaves the grounding's
  // steps out.
  bool screen = false;
  std::uint32_t word = 0;  // WORLD_HIDDEN and the game's other frame bits
  std::uint8_t scene_flag = 0;  // bit 0: the step shows the place's scene
  std::optional<OneStepRecord> one_step_record;
  std::optional<OneStepFlag> one_step_flag;
  std::optional<Vec3> position;  // the optional 3D position
  // The game's screen position: the whole picture moved right and down by
  // these steps, each a pixel of the 320 × 224 game screen.
  std::array<std::int32_t, 2> picture_offset{0, 0};

  // Empties the frame for a new step: every list emptied (keeping its
  // memory), every value back to its default, the one-step fields none.
  void clear();

  // Appends a thing and its tag in the hand order; answer its index.
  std::uint32_t hand_room(const Room& room);
  std::uint32_t hand_model(const Model& model);
  std::uint32_t hand_character(const Character& character);
  std::uint32_t hand_item(const Item& item);
  // As hand_item, and lists the item among the frame's named lights.
  std::uint32_t hand_light(const Item& item, const Name& name, float value = 0);
  // As hand_item, and the item is drawn in the order handed.
  std::uint32_t hand_item_in_order(const Item& item);

  bool world_hidden() const { return (word & WORLD_HIDDEN) != 0; }
  // Whether this frame ends a refresh's stepping: its one-step flag is
  // present and false, or its one-step record is present with its flag set.
  bool ends_stepping() const;

  bool operator==(const Frame&) const = default;
};

// The last two frames and the pairing of their things by Id.
struct Frames {
  Frame previous;
  Frame current;

  // For each room, model, character and item of the current frame, the
  // index of its partner in the previous frame, or NO_PARTNER.
  static constexpr std::uint32_t NO_PARTNER = 0xFFFF'FFFFu;
  struct Pairing {
    List<std::uint32_t> rooms, models, characters, items;
  };
  Pairing pairing;

  // The just-filled spare becomes current, the old current previous; the
  // spare is left cleared (with the old previous frame's memory) and the
  // pairing is made for blending.
  void hand_over(Frame& spare);

  // Overwrites `dest` with the two frames blended at `fraction` (0 the
  // previous frame's places, 1 the current frame), reusing its memory.
  // Paired things move between their two places, but for a character that
  // jumped; the camera moves unless the current frame is marked not to
  // blend, and only from a frame that had a 3D view.
  // Every other value is the current frame's.
  void blend_into(Frame& dest, float fraction) const;

 private:
  struct Keyed {
    Id id;
    std::uint32_t index;
  };
  std::vector<Keyed> scratch_previous_;
  std::vector<Keyed> scratch_current_;
};

}  // namespace engine::scene
