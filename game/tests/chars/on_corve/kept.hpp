#pragma once
// Test support: a loader follower that keeps the meshes handed to it by name.

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/src/loads.hpp"
#include "engine/core/src/named.hpp"

namespace game::chars::on_corve::testing {

struct Kept : engine::loads::Drawing {
  std::map<std::string, engine::assets::Mesh>* kept;
  explicit Kept(std::map<std::string, engine::assets::Mesh>* m) : kept(m) {}
  void ask(std::string_view) override {}
  void made(std::string_view name, std::span<const std::uint8_t> bytes) override {
    engine::assets::Mesh m;
    // Pictures do not decode as meshes: kept by name, empty.
    (void)engine::named::decode_into(bytes, m);
    (*kept)[std::string(name)] = std::move(m);
  }
  std::uint64_t settle(std::chrono::nanoseconds) override { return 0; }
};

}  // namespace game::chars::on_corve::testing
