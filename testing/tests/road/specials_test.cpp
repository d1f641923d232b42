#include "testing/src/road/content.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace testing::road::specials_test {
namespace {

// The reactions whose end the player waits for: the blow that pushes him
// (200, 202) and the Broodel's touch (210, 211). Each is played from the
// status its row names, on the place's own table; he stands again only once
// that status, or one it links to, plays the row's last keyframe.
TEST(road_specials, each_reaction_reaches_its_last_keyframe_on_the_place_s_own_table) {
  const Content c = content();
  const std::set<int> waited = {200, 202, 210, 211};
  std::size_t seen = 0;
  for (const Place& p : c.places) {
    SCOPED_TRACE(p.name);
    for (const auto& s : p.specials) {
      if (!waited.contains(s.stands_for)) continue;
      ++seen;
      bool reached = false;
      std::set<int> visited;
      for (int status = s.status; !reached && visited.insert(status).second;) {
        const auto row = std::find_if(p.corve.rows.begin(), p.corve.rows.end(),
                                      [&](const AnimRow& r) { return r.status == status; });
        if (row == p.corve.rows.end()) break;
        reached = row->start <= s.end_keyframe && s.end_keyframe <= row->end;
        status = row->link;
      }
      EXPECT_TRUE(reached) << "special " << s.stands_for << " on status " << s.status << " to keyframe " << s.end_keyframe;
    }
  }
  EXPECT_GT(seen, c.places.size()) << "every place's blow, and the last place's touch";
}

}  // namespace
}  // namespace testing::road::specials_test
