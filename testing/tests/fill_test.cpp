/*
 * Checks the helpers that fill a record through its visit() and those that report a record whose
 * visit() is at fault. Good is the sound record, with a list, an optional and nested lists; Twice
 * and Nothing each break one rule on purpose.
 */
#include "testing/src/fill.hpp"

#include <gtest/gtest.h>

namespace testing::fill {
namespace {

using engine::named::field;

struct Inner {
  std::int16_t a = 0;
  std::string b;
  void visit(engine::named::Visitor& v) {
    field(v, "a", a);
    field(v, "b", b);
  }
  friend bool operator==(const Inner&, const Inner&) = default;
};

struct Good {
  std::uint8_t n = 0;
  std::vector<Inner> inner;
  std::optional<Inner> maybe;
  std::vector<std::vector<float>> rows;
  void visit(engine::named::Visitor& v) {
    field(v, "n", n);
    field(v, "inner", inner);
    field(v, "maybe", maybe);
    field(v, "rows", rows);
  }
  friend bool operator==(const Good&, const Good&) = default;
};

struct Twice {
  std::uint8_t a = 0;
  Inner inner;
  std::uint32_t b = 0;
  void visit(engine::named::Visitor& v) {
    field(v, "a", a);
    field(v, "inner", inner);
    field(v, "a", b);  // the fault the check must see
  }
  friend bool operator==(const Twice&, const Twice&) = default;
};

struct Nothing {
  // A field that visit() never names, so filling cannot reach it and the value stays equal to a
  // default one.
  std::uint8_t a = 0;
  void visit(engine::named::Visitor&) {}
  friend bool operator==(const Nothing&, const Nothing&) = default;
};

TEST(fill, fills_every_field_lists_included) {
  Good g = filled<Good>();
  EXPECT_NE(g.n, 0);
  ASSERT_EQ(g.inner.size(), 2u);
  // The elements must differ from each other too, or a mix-up of their order would go unseen.
  EXPECT_NE(g.inner[0], g.inner[1]);
  ASSERT_TRUE(g.maybe);
  EXPECT_NE(g.maybe->a, 0);
  ASSERT_EQ(g.rows.size(), 2u);
  EXPECT_EQ(g.rows[1].size(), 2u);
  EXPECT_EQ(record_fault<Good>(), "");
}

TEST(fill, finds_a_field_name_given_twice_and_a_visit_that_fills_nothing) {
  EXPECT_EQ(repeated_names<Twice>(), std::vector<std::string>{"a"});
  // Inner's names occur under both "inner" and "maybe" and are no repeat: a name must be unique
  // only within its own struct.
  EXPECT_EQ(repeated_names<Good>(), std::vector<std::string>{});
  EXPECT_EQ(record_fault<Nothing>(), "filling left the value as a default one");
}

}  // namespace
}  // namespace testing::fill
