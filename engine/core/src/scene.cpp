#include "engine/core/src/scene.hpp"

#include <algorithm>

namespace engine::scene {
namespace {

// Moves a list into a fresh value's member, emptied: the fresh value then
// takes over the list's memory but nothing of its contents.
template <typename L>
void keep(L& into, L& from) {
  into = std::move(from);
  into.clear();
}

// Puts `self` back to a fresh value, keeping the memory of the given members
// (lists, or values with lists of their own that clear themselves).
template <typename T, typename... Members>
void reset_keeping(T& self, Members T::*... members) {
  T fresh;
  (keep(fresh.*members, self.*members), ...);
  self = std::move(fresh);
}

// Appends a thing to its list and its kind to the hand order; the thing's
// index in its list.
template <typename T>
std::uint32_t hand_to(List<T>& list, List<Handed>& handed, const T& thing, Handed kind) {
  list.push_back(thing);
  handed.push_back(kind);
  return static_cast<std::uint32_t>(list.size() - 1);
}

// The mix of two values at a fraction: exactly `a` at 0 and `b` at 1.
inline float mix(float a, float b, float f) { return a * (1.0f - f) + b * f; }

template <std::size_t N>
void mix_into(std::array<float, N>& out, const std::array<float, N>& a, const std::array<float, N>& b, float f) {
  for (std::size_t i = 0; i < N; ++i) out[i] = mix(a[i], b[i], f);
}

void mix_into(Transform& out, const Transform& a, const Transform& b, float f) {
  mix_into(out.turn, a.turn, b.turn, f);
  mix_into(out.move, a.move, b.move, f);
}

// Pairs the things of two lists by Id: the k-th thing with an Id in the
// current list pairs with the k-th thing with that Id in the previous one.
template <typename T, typename Keyed>
void pair_by_id(const List<T>& previous, const List<T>& current, List<std::uint32_t>& out,
                std::vector<Keyed>& keyed_previous, std::vector<Keyed>& keyed_current) {
  out.clear();
  for (std::size_t i = 0; i < current.size(); ++i) out.push_back(Frames::NO_PARTNER);
  if (previous.empty() || current.empty()) return;
  auto fill = [](const List<T>& things, std::vector<Keyed>& keyed) {
    keyed.clear();
    for (std::size_t i = 0; i < things.size(); ++i) {
      keyed.push_back(Keyed{things[i].id, static_cast<std::uint32_t>(i)});
    }
    // Ordered by Id, then by place: equal Ids pair in the order handed.
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
      return a.id != b.id ? a.id < b.id : a.index < b.index;
    });
  };
  fill(previous, keyed_previous);
  fill(current, keyed_current);
  std::size_t p = 0;
  std::size_t c = 0;
  while (p < keyed_previous.size() && c < keyed_current.size()) {
    if (keyed_previous[p].id < keyed_current[c].id) {
      ++p;
    } else if (keyed_current[c].id < keyed_previous[p].id) {
      ++c;
    } else {
      out[keyed_current[c].index] = keyed_previous[p].index;
      ++p;
      ++c;
    }
  }
}

// Whether a camera gives a 3D view: a picture of at least one whole pixel each way.
bool has_view(const Camera& camera) { return camera.screen_width >= 1.0f && camera.screen_height >= 1.0f; }

// Moves the four corners of an item of a shape that has them.
template <typename Shape>
void mix_corners(Item& out, const Item& a, const Item& b, float f) {
  auto& o = std::get<Shape>(out.shape);
  const auto& sa = std::get<Shape>(a.shape);
  const auto& sb = std::get<Shape>(b.shape);
  for (std::size_t i = 0; i < 4; ++i) mix_into(o.corners[i], sa.corners[i], sb.corners[i], f);
}

// Moves an item's places between its two frames; only items of one shape
// move, the rest of the item stays the current one's.
void mix_item(Item& out, const Item& a, const Item& b, float f) {
  if (a.shape.index() != b.shape.index()) return;
  switch (b.shape.index()) {
    case 0: {
      auto& o = std::get<Sprite>(out.shape);
      mix_into(o.centre, std::get<Sprite>(a.shape).centre, std::get<Sprite>(b.shape).centre, f);
      break;
    }
    case 1: {
      auto& o = std::get<Streak>(out.shape);
      const auto& sa = std::get<Streak>(a.shape);
      const auto& sb = std::get<Streak>(b.shape);
      mix_into(o.near_end, sa.near_end, sb.near_end, f);
      mix_into(o.far_end, sa.far_end, sb.far_end, f);
      break;
    }
    case 2:
      mix_corners<Decal>(out, a, b, f);
      break;
    case 3:
      mix_corners<Shaded>(out, a, b, f);
      break;
    default:
      break;
  }
}

}  // namespace

Name::Name(std::string_view text) {
  if (text.empty()) return;
  owner_ = std::make_shared<const std::string>(text);
  view_ = *owner_;
}

std::string_view name_of(Blend blend) {
  switch (blend) {
    case Blend::Opaque: return "Opaque";
    case Blend::Add: return "Add";
    case Blend::Subtract: return "Subtract";
    case Blend::Average: return "Average";
    case Blend::AddQuarter: return "AddQuarter";
    case Blend::SubtractHeld: return "SubtractHeld";
  }
  return "Opaque";
}

Blend blend_of(std::uint8_t number) { return number < 6 ? static_cast<Blend>(number) : Blend::Opaque; }

void Room::clear() { reset_keeping(*this, &Room::shown_groups); }

void Character::clear() { reset_keeping(*this, &Character::parts, &Character::bones); }

void Environment::clear() { reset_keeping(*this, &Environment::fog_ramp); }

void Item::clear() { reset_keeping(*this, &Item::looks); }

void Thing::clear() { reset_keeping(*this, &Thing::lights); }

void ItemView::clear() { reset_keeping(*this, &ItemView::things, &ItemView::swaps); }

void Frame::clear() {
  // Every value goes back to a fresh frame's; only the lists' memory is
  // carried over, emptied (the environment and the item view clear their
  // own). A list left out here would lose its memory, not keep stale
  // contents.
  reset_keeping(*this, &Frame::rooms, &Frame::models, &Frame::characters, &Frame::lights,
                &Frame::environment, &Frame::items, &Frame::picture_layers,
                &Frame::handed, &Frame::light_entries, &Frame::in_order,
                &Frame::today_texels, &Frame::hdr_only_lights, &Frame::out_of_order_meshes,
                &Frame::item_view);
}

std::uint32_t Frame::hand_room(const Room& room) {
  return hand_to(rooms, handed, room, Handed::Room);
}

std::uint32_t Frame::hand_model(const Model& model) {
  return hand_to(models, handed, model, Handed::Model);
}

std::uint32_t Frame::hand_character(const Character& character) {
  return hand_to(characters, handed, character, Handed::Character);
}

std::uint32_t Frame::hand_item(const Item& item) {
  return hand_to(items, handed, item, Handed::Item);
}

std::uint32_t Frame::hand_light(const Item& item, const Name& name, float value) {
  const std::uint32_t index = hand_item(item);
  light_entries.push_back(LightEntry{index, name, value});
  return index;
}

std::uint32_t Frame::hand_item_in_order(const Item& item) {
  const std::uint32_t index = hand_item(item);
  in_order.push_back(index);
  return index;
}

bool Frame::ends_stepping() const {
  return (one_step_flag && !one_step_flag->flag) || (one_step_record && one_step_record->flag);
}

void Frames::hand_over(Frame& spare) {
  std::swap(previous, current);
  std::swap(current, spare);
  spare.clear();
  pair_by_id(previous.rooms, current.rooms, pairing.rooms, scratch_previous_, scratch_current_);
  pair_by_id(previous.models, current.models, pairing.models, scratch_previous_, scratch_current_);
  pair_by_id(previous.characters, current.characters, pairing.characters, scratch_previous_, scratch_current_);
  pair_by_id(previous.items, current.items, pairing.items, scratch_previous_, scratch_current_);
}

void Frames::blend_into(Frame& dest, float fraction) const {
  dest = current;
  // NaN and anything from 1 on show the current frame as it is.
  if (!(fraction < 1.0f)) return;
  const float f = fraction > 0.0f ? fraction : 0.0f;

  // A frame without a 3D view (a screen's) has no camera to come from.
  if (current.no_blend != 1 && has_view(previous.camera)) {
    mix_into(dest.camera.turn, previous.camera.turn, current.camera.turn, f);
    mix_into(dest.camera.place, previous.camera.place, current.camera.place, f);
  }
  // A pairing made for other frames (frames changed by hand) is not used.
  auto paired = [](const List<std::uint32_t>& pairs, std::size_t count) { return pairs.size() == count; };
  if (paired(pairing.rooms, current.rooms.size())) {
    for (std::size_t i = 0; i < current.rooms.size(); ++i) {
      const std::uint32_t p = pairing.rooms[i];
      if (p == NO_PARTNER || p >= previous.rooms.size()) continue;
      mix_into(dest.rooms[i].transform, previous.rooms[p].transform, current.rooms[i].transform, f);
    }
  }
  if (paired(pairing.models, current.models.size())) {
    for (std::size_t i = 0; i < current.models.size(); ++i) {
      const std::uint32_t p = pairing.models[i];
      if (p == NO_PARTNER || p >= previous.models.size()) continue;
      mix_into(dest.models[i].transform, previous.models[p].transform, current.models[i].transform, f);
    }
  }
  if (paired(pairing.characters, current.characters.size())) {
    for (std::size_t i = 0; i < current.characters.size(); ++i) {
      const std::uint32_t p = pairing.characters[i];
      if (p == NO_PARTNER || p >= previous.characters.size() || current.characters[i].jumped != 0) continue;
      const auto& a = previous.characters[p].bones;
      const auto& b = current.characters[i].bones;
      // Bones blend one by one only when the skeletons match.
      if (a.size() != b.size()) continue;
      auto& out = dest.characters[i].bones;
      for (std::size_t k = 0; k < b.size(); ++k) mix_into(out[k], a[k], b[k], f);
    }
  }
  if (paired(pairing.items, current.items.size())) {
    for (std::size_t i = 0; i < current.items.size(); ++i) {
      const std::uint32_t p = pairing.items[i];
      if (p == NO_PARTNER || p >= previous.items.size()) continue;
      mix_item(dest.items[i], previous.items[p], current.items[i], f);
    }
  }
}

}  // namespace engine::scene
