#pragma once
// The game camera: one record in the World. Each in-game step the follow
// fills its copy of the followed player and the creatures it may care about
// and calls `Camera::run`, which picks the camera road in force and the way
// of moving (this module), then moves the goal and the eye, places the look
// point, turns the view and decides whether the picture cuts (camera/motion).
// Positions are world units (y grows downward), angles 4096ths of a turn,
// road boxes world units / 256.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/src/flag_words.hpp"
#include "game/src/maths.hpp"
#include "game/src/records/maps.hpp"
#include "game/src/records/tables3d.hpp"

namespace game::data { struct GameData; }

namespace game::camera {

using records::maps::CameraRoad;
using records::maps::RoadArea;
using Point = std::array<std::int32_t, 3>;

// A view: a Q12 matrix and the eye in world units >> 4.
struct ViewRecord {
  maths::Matrix matrix{};
  Point eye{};
  bool operator==(const ViewRecord&) const = default;
};

// The view published to the World each step, with the copy laid out as the
// console's drawing code takes it: transposed, the second row scaled by
// 3822/4096 for the console's pixel aspect, each element held to 16 bits,
// then two zeroed words.
struct View {
  maths::Matrix matrix{};
  Point eye{};
  bool in_force = false;
  // The game step of the last camera run that cut: a step may run the
  // camera more than once (a scene's snap, then the step's own follow), and
  // its picture cuts when any of its runs did.
  std::optional<std::uint32_t> cut_at;
  std::array<std::array<std::int16_t, 3>, 3> console{};
  std::array<std::int32_t, 2> console_tail{};
};

// One road near the subject this step.
struct NearRoad {
  std::size_t index = 0;  // in the camera's road list
  std::uint8_t listed = 2;  // 1 the map's list, 0 the tables' road, 2 no road
  RoadArea area;
  RoadArea switch_area;
  std::int32_t distance = 0;  // box distance from the switch box (see `box_distance`)
  std::int32_t back_x = 0, back_z = 0;  // the move that reaches the switch box
  std::uint8_t axis = 0;  // 1 when the area is wider in x than in z
  std::uint8_t priority = 0;  // 2 for kind 2, 1 for kind 1, else 0
  bool operator==(const NearRoad&) const = default;
};

inline constexpr std::int32_t NO_DISTANCE = 2147483647;

// A road chosen by `nearest_of_kind`, with the box distance it was chosen by.
struct Found {
  NearRoad road;
  std::int32_t measured = NO_DISTANCE;
};

// A live character the camera may care about.
struct Sighted {
  std::int32_t id = 0;
  std::int32_t kind = 0;
  std::int32_t health = 0;
  std::int32_t x = 0, y = 0, z = 0;
  // Q12 seconds since its health fell below 1. Kept in the slot's 16 bits
  // unsigned: the cap 40960 does not fit a signed 16-bit word.
  std::uint16_t death_time = 0;
  std::uint8_t hidden = 0;  // the slot's flag 0x10
  std::uint8_t minor = 0;  // the slot's flag 0x02
  std::uint8_t aimed = 0;  // the player aims at it
};

// Which scene track drives the view: its count of camera keys and its
// origin, so that two tracks of as many keys at other places are two.
struct TrackIdentity {
  std::uint64_t keys = 0;
  Point origin{};
  bool operator==(const TrackIdentity&) const = default;
};

// What drives the view this step.
struct CutKey {
  std::int64_t tag = -1;  // -1 none, 0 or 1 a scene track, 2 self view, 3 a named view
  std::int32_t segment = 0, segments = 0;
  TrackIdentity track;
  std::int32_t time = 0;
  std::string name;
  bool operator==(const CutKey&) const = default;
};

// What the last snap looked like, for the cut decision.
struct SnapRecord {
  std::uint32_t angle_snap = 0;
  Point look{};
  Point eye{};
  std::int16_t projection = 0;
};

// The followed player as `Camera::run` reads him besides the camera's own
// subject fields.
struct Subject {
  maths::Matrix chest{};  // bone 2's world matrix
  Point chest_place{};  // bone 2's world position (world units >> 4)
  std::uint8_t lower_status = 0;  // the lower body's animation status
};

// The floor under a point, for creatures anchored to it.
using Floor = std::function<std::optional<std::int32_t>(std::int32_t x, std::int32_t z)>;

struct Inputs {
  std::int32_t screen_width = 0, screen_height = 0;
  std::int32_t dt = 0;  // Q12 seconds
  bool skip_creatures = false;
  bool view_button = false;
  bool view_reversed = false;
  bool self_view = false;
  Floor floor;  // none: every floor is unknown
};

using Turn = records::tables3d::Turn;
using Move = records::tables3d::AutoMove;

// Bits of `flags`.
inline constexpr std::uint32_t SCRIPTED_MOVE = 0x01;
inline constexpr std::uint32_t SCRIPTED_TURN = 0x02;
inline constexpr std::uint32_t SNAP_EYE = 0x04;
inline constexpr std::uint32_t SNAP_ANGLES = 0x08;
inline constexpr std::uint32_t JUMP_GOAL = 0x10;
inline constexpr std::uint32_t FULL_CUT = SNAP_EYE | SNAP_ANGLES | JUMP_GOAL;
inline constexpr std::uint32_t PLAIN_FOLLOW = 0x80;
inline constexpr std::uint32_t TOP_OFFSET = 0x100;
inline constexpr std::uint32_t VIEW_HELD = 0x200;
inline constexpr std::uint32_t VIEW_WAS_HELD = 0x400;

// Bits of a road's `flags`.
inline constexpr std::uint8_t ROAD_CUT_IN = 0x02;
inline constexpr std::uint8_t ROAD_CUT_OUT = 0x04;
inline constexpr std::uint8_t ROAD_NO_CLEAR = 0x08;
inline constexpr std::uint8_t ROAD_PITCH_LIMIT = 0x10;
inline constexpr std::uint8_t ROAD_NOT_NEAR_CREATURE = 0x20;
inline constexpr std::uint8_t ROAD_NEAR_CREATURE = 0x40;
inline constexpr std::uint8_t ROAD_INSIDE_NEGATIVE = 0x80;

// The ways the camera moves (`mode`).
enum Mode : std::int32_t { FOLLOW = 0, YAW_WINDOW = 1, FIXED = 2, SELF_VIEW = 3, ARRIVAL_TURN = 4 };

struct Camera {
  CutKey cut_key;
  CutKey previous_cut_key;
  std::vector<CameraRoad> roads;  // the map's roads, or one copy of the tables' `no_roads`
  std::vector<NearRoad> near_roads;
  std::uint32_t creature_near = 0;
  std::int32_t creature_id = 0;
  SnapRecord snap;
  NearRoad current;  // the road in force (listed 2: none)
  std::int32_t turn_time = 0;
  Point turn_point{};
  std::int32_t turn_distance = 0;
  std::uint16_t turn_facing = 0;
  std::uint8_t turning = 0;
  Move move_override;
  ViewRecord road_view;
  ViewRecord bone_view;
  ViewRecord view;
  records::tables3d::Camera tables;
  std::int32_t map_kind = 0;
  std::uint32_t flags = 0;
  Point goal{};
  Point eye{};
  Point eye_speed{};
  std::int32_t clear_radius = -1;
  Turn turn_override;
  Point look{};
  std::int32_t lowest_look = 0;
  Point goal_speed{};
  std::int32_t goal_flat_speed = 0;
  Point subject{};
  std::int32_t subject_top = 0;
  std::int32_t eye_level = 0;
  std::int32_t subject_middle = 0;
  std::int32_t ground = 0;
  Point chest{};
  std::int32_t subject_speed = 0;
  std::int32_t follow_word = 0;  // 45056, set by the follow; read by no camera operation
  std::int32_t creature_distance = 61440;
  std::int32_t creature_look_height = 0;  // published by creature routines (anchor 2)
  Turn turn_tuning;
  std::int32_t sway_time = 0;
  std::int32_t steady = 0;
  std::int64_t start_word = 0;  // 12288 from map start; read by no camera operation
  std::uint8_t view_source = 0, previous_view_source = 0;  // 0 roads, 1 the player's eyes, 2 a bone
  std::int16_t half_view_height = 0, half_view_width = 0;
  std::int16_t projection = 0;
  std::uint16_t eye_heading = 0;
  std::uint16_t roll_target = 0;
  std::array<std::int16_t, 3> view_angles{};  // of the view handed on
  std::array<std::uint16_t, 3> angles{};  // of the road view
  std::array<std::int16_t, 3> angle_speeds{};
  std::array<std::uint16_t, 3> settled{};  // settled pitch, yaw, roll (always 0)
  std::uint16_t orbit = 0;
  std::uint16_t goal_heading = 0;
  std::uint16_t subject_motion_heading = 0;
  std::int16_t subject_turn_rate = 0;
  std::uint16_t subject_facing = 0;
  std::int16_t follow_half = 0;  // 1365, set by the follow; read by no camera operation
  std::int16_t top_offset = 0;  // the view's tilt: set by place scripts, 0 in a fixed view
  std::uint16_t start_heading = 0;  // `warp_behind` places the camera behind this heading
  std::uint8_t active = 0;
  std::uint8_t roads_listed = 0;
  std::uint8_t turn_request = 0;
  std::uint8_t eyes_shot = 0;
  std::uint8_t bone_shot = 0;
  std::uint8_t cut = 0;
  std::uint8_t force_cut = 0;
  std::int32_t mode = FOLLOW;  // this step's way of moving (`Mode`)

  // Kept for the neighbours that read them: the flare's glow (0 forces it
  // off) and the projection the scene borders narrow from.
  std::int32_t light = 1;
  std::uint16_t normal = 0;

  // One step; answers whether the camera is steady. Nothing while not active.
  bool run(const data::GameData& data, const Subject& subject, std::vector<Sighted>& sighted, const Inputs& in);

  // The near road of `kind` (0..2) whose switch box (`switch_box`) or area
  // holds (x, z) nearest by box distance; the later of equals. Only roads
  // with flag bit 7 when `only_flagged`. Listed 2 when none qualifies.
  Found nearest_of_kind(bool switch_box, std::int32_t kind, std::int32_t x, std::int32_t z, bool only_flagged) const;

  // The bounded step of the goal toward `target`: at most `limit` in the
  // ground plane; the vertical part only when `vertical` is non-zero or the
  // goal jumps. Answers the step and its heading.
  std::pair<Point, std::int32_t> basic_step(maths::Sines sines, std::int32_t vertical, const Point& target,
                                            std::int32_t limit) const;

  // Places the camera behind `point` at the start heading, with a full cut;
  // takes the World's turn request (flags word bit 6) and clears it.
  void warp_behind(maths::Sines sines, const Point& point, flag_words::PlayFlags& play_flags);

  // The view of a bone for the next step: its matrix turned by `angles`
  // (YXZ) and `position` in world units.
  void look_from_bone(maths::Sines sines, const maths::Matrix& bone, const maths::Angles& angles,
                      const Point& position);

  // The road record of a near road (the tables' `no_roads` for listed 0).
  const CameraRoad& road_of(const NearRoad& near) const;
  // The road in force.
  const CameraRoad& current_road() const { return road_of(current); }
};

// The box distance of (x, z) from a road box (×256): negative inside, the
// way to the nearest edge; then 0 for negative values unless `inside_negative`.
std::int32_t box_distance(const RoadArea& box, std::int32_t x, std::int32_t z, bool inside_negative);

// The current road record made from the tables' fallback road.
NearRoad no_near_road(const records::tables3d::NoNearRoad& n);

}  // namespace game::camera
