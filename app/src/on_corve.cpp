#include "app/src/on_corve.hpp"

namespace quellmoor_vantorel::on_corve {

std::vector<DesignFiles> read(const std::filesystem::path&, const engine::settings::Settings&) { return {}; }

}  // namespace quellmoor_vantorel::on_corve
