#include "game/src/chars/on_corve/seats.hpp"

#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "engine/core/src/loads.hpp"
#include "engine/core/src/named.hpp"
#include "game/tests/chars/on_corve/kept.hpp"
#include "testing/src/temp_folder.hpp"

namespace game::chars::on_corve::seats_test {
namespace {

using testing::Kept;

// The item rides in the back pocket at level 0; its placement puts the
// design's origin at x 0.1 m, z -0.05 m of bone 11, unturned, so a design
// point (x, y, z) cm is the bone-frame point (0.1 - x/100, -y/100, z/100 - 0.05).
struct Seats : ::testing::Test {
  ::testing::temp_folder::Folder root{"qm-seats"};
  std::map<std::string, engine::assets::Mesh> made;
  engine::loads::Loads loads{root.path(), 0};
  Worn worn;
  Fit fit;

  Seats() {
    loads.draw_with(std::make_unique<Kept>(&made));
    design::Placement p;
    p.name = "Back";
    p.bone = 11;
    p.pocket = 0;
    p.holder = true;
    p.at = {-10, 0, -5};
    worn.design.placements = {p};
    footprint(2);
    fit = fit_of(p, 100);
  }
  // A design triangle half-width w below the pocket, 1 cm deep.
  void footprint(float w) {
    worn.design.vertices = {{0, 0, -w, -4, 1, 0, 0, 1}, {0, 0, w, -4, 1, 0, 0, 1}, {0, 0, 0, 1, 1, 0, 0, 1}};
  }
  // A body part of one triangle given by its design-frame corners.
  BodyPart part(std::initializer_list<std::array<float, 3>> corners) {
    auto m = std::make_shared<engine::assets::Mesh>();
    for (const auto& c : corners) {
      m->positions.insert(m->positions.end(), {0.1f - c[0] / 100, -c[1] / 100, c[2] / 100 - 0.05f});
      m->indices.push_back(static_cast<std::uint32_t>(m->indices.size()));
    }
    m->materials.push_back({"pictures3d/body", 0, 0, false, true, 0, false});
    m->parts.push_back({0, 0, static_cast<std::uint32_t>(m->indices.size()), 0, 0});
    return {7, m};
  }
  const engine::assets::Mesh* seat_of(const std::vector<BodyPart>& parts) {
    const auto got = seat(loads, worn, fit, parts, {}, "Tin-0-100-in-own-own", 0);
    if (got.empty()) return nullptr;
    EXPECT_EQ(got[0].second, std::string_view("meshes/made-on-corve-seat-Tin-0-100-in-own-own.7"));
    return &made.at(std::string(got[0].second.text()));
  }
  static float design_z(const engine::assets::Mesh& m, std::size_t corner) {
    return (m.positions[corner * 3 + 2] + 0.05f) * 100;
  }
};

TEST_F(Seats, AShortEdgeIsNotCutAndIsRaisedToTheDepth) {
  const auto* m = seat_of({part({{-0.15f, -1, 0}, {0.15f, -1, 0}, {0, -0.8f, 0}})});
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->indices.size(), 6u) << "the body triangle unchanged, then one raised piece";
  EXPECT_EQ(design_z(*m, 0), 0.0f);
  for (std::size_t c = 3; c < 6; ++c) EXPECT_NEAR(design_z(*m, c), 1.15f, 1e-4) << "min(1, 2.1) + 0.15";
}

TEST_F(Seats, ALongEdgeIsCut48Ways) {
  footprint(20);
  const auto* m = seat_of({part({{-15, -1, 0}, {15, -1, 0}, {0, -0.5f, 0}})});
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->indices.size(), 3u + 48u * 48u * 3u);
}

TEST_F(Seats, OutsideTheBoxTheClothFallsOff) {
  // The box's side lies at x = 2.2; a piece whose corners lie 1 past it.
  const auto* m = seat_of({part({{3.2f, -2, 0}, {3.2f, -2.1f, 0}, {3.2f, -2.05f, -0.01f}})});
  ASSERT_NE(m, nullptr);
  const float k = (1.15f + 1) / 1.6f;
  ASSERT_EQ(m->indices.size(), 6u);
  EXPECT_NEAR(design_z(*m, 3), 1.15f - 0.75f * k, 1e-3);
}

TEST_F(Seats, APieceAcrossThePocketIsCutThereAndWalled) {
  const auto* m = seat_of({part({{-0.1f, -0.1f, 0}, {0.1f, -0.1f, 0}, {0, 0.1f, 0}})});
  ASSERT_NE(m, nullptr);
  // Cut in three: the body triangle, the two raised pieces below the line
  // (the one above is not raised), and two wall triangles in both windings.
  ASSERT_EQ(m->indices.size(), 3u * (1 + 2 + 4));
  for (std::size_t c = 3; c < 9; ++c) {
    EXPECT_LE(-m->positions[c * 3 + 1] * 100, 1e-4f) << "at or below the pocket";
  }
  // The walls' normals point up out of the pocket (design y; bone frame -y).
  for (std::size_t c = 9; c < 21; ++c) EXPECT_NEAR(m->normals[c * 3 + 1], -1.0f, 1e-5);
}

TEST_F(Seats, TrianglesInFrontOrOnTheOtherSideAreNoCandidates) {
  // In front of the bone's origin: design z 5 is bone z 0.0, not behind it.
  EXPECT_EQ(seat_of({part({{-0.1f, -1, 5}, {0.1f, -1, 5}, {0, -0.9f, 5}})}), nullptr);
  // Within 0.002 m of the origin in x: design x 9.9 is bone x 0.001.
  EXPECT_EQ(seat_of({part({{9.9f, -1, 0}, {9.9f, -1.1f, 0}, {9.9f, -1.05f, -1}})}), nullptr);
  // On the other side of the origin.
  EXPECT_EQ(seat_of({part({{20, -1, 0}, {20.1f, -1, 0}, {20, -0.9f, 0}})}), nullptr);
  EXPECT_TRUE(made.empty());
}

}  // namespace
}  // namespace game::chars::on_corve::seats_test
