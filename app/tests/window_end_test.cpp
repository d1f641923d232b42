#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/src/leaving.hpp"
#include "engine/platform/tests/events.hpp"

// Xlib's macros (None, Bool, Status) clash with other headers: it comes last.
#include "testing/src/program_end.hpp"

namespace quellmoor_vantorel::window {
namespace {

namespace end = ::testing::program_end;

// Closing the window ends the program at every moment of its run, the
// previews' making among them: it exits with status 0, the single-copy lock
// is free after it, the settings and the save that were there before are
// whole, and the holder of its memory ends after it. The end waits for none
// of the card's work (the in-process tests hold that with parts that never
// end); how soon it ends is the close probe's figure (tools/close_probe.cpp),
// not a verdict: the bound here is only against a hang.
TEST(WindowEnd, TheProgramEndsAtItsCloseAtEveryMomentAndKeepsWhatWasWritten) {
  if (!platform::testing_events::video_up()) GTEST_SKIP() << "no display";
  Display* display = XOpenDisplay(platform::testing_events::first_display().c_str());
  ASSERT_NE(display, nullptr);
  for (const end::Moment moment : end::MOMENTS) {
    end::Program program(QM_PROGRAM);
    ASSERT_GT(program.pid, 0);
    const end::Closed closed = end::close_at(moment, program, display);
    ASSERT_TRUE(closed.reached) << end::name_of(moment) << ": never reached\n" << program.said();
    ASSERT_TRUE(closed.status) << end::name_of(moment) << ": no end within a minute of the close\n" << program.said();
    std::fprintf(stderr, "closed %s: ended %.3f s after the close\n", end::name_of(moment), closed.seconds);
    EXPECT_TRUE(WIFEXITED(*closed.status) && WEXITSTATUS(*closed.status) == 0) << end::name_of(moment) << "\n"
                                                                               << program.said();
    EXPECT_TRUE(closed.lock_free) << end::name_of(moment);
    // Its memory is freed beside it, by a holder of its own that ends after
    // it; the thread checker's build starts none (leaving.hpp), and nothing
    // else shares the program's memory.
    EXPECT_EQ(closed.holders.size(), leaving::HOLDS_MEMORY_BESIDE ? 1u : 0u) << end::name_of(moment);
    EXPECT_TRUE(closed.holders_ended) << end::name_of(moment);
    EXPECT_TRUE(closed.kept) << end::name_of(moment);
    // Once the drawing exists, its end said its counters before the process left.
    if (moment != end::Moment::window_open) {
      EXPECT_NE(program.said().find(" pictures were the one on screen again: "), std::string::npos)
          << end::name_of(moment) << "\n" << program.said();
    }
  }
  XCloseDisplay(display);
}

}  // namespace
}  // namespace quellmoor_vantorel::window
