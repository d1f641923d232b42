#include "app/src/uninstall.hpp"

namespace quellmoor_vantorel::uninstall {

void add_to_menu(const std::filesystem::path&) {}

}  // namespace quellmoor_vantorel::uninstall
