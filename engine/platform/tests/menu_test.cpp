#include "engine/platform/src/menu.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/src/log.hpp"
#include "engine/core/src/threads.hpp"

namespace platform::menu {
namespace {

TEST(Menu, AnAlertWithNoDisplayGoesToStandardError) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  engine::log::Capture capture;
  auto answer = ask("Remove it?", "All of it goes.", {"Keep", "Remove"}, true);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "no display to ask on");
  EXPECT_EQ(capture.lines(), std::vector<std::string>{"[alert] Remove it?: All of it goes. (Keep, Remove)"});
}

TEST(Menu, AnAlertWhoseDisplayCannotBeReachedGoesToStandardError) {
  ::setenv("DISPLAY", ":4711", 1);
  ::unsetenv("WAYLAND_DISPLAY");
  engine::log::Capture capture;
  EXPECT_FALSE(ask("Q", "D", {"OK"}, false).ok());
  EXPECT_EQ(capture.lines(), std::vector<std::string>{"[alert] Q: D (OK)"});
}

TEST(Menu, NamingTheAppNamesTheProcess) {
  engine::threads::start("namer", [] {
    name_app();
    EXPECT_EQ(engine::threads::name_of_this(), "Quellmoor Tavik");
  }).join();
}

}  // namespace
}  // namespace platform::menu
