// The 3D tables' reader is not built yet: where the tables lie in the main
// program is a fact of the release that is not held yet, so the reading
// refuses rather than invent a table.

#include "convert/src/tables3d.hpp"

#include "convert/src/facts.hpp"

namespace convert::tables3d {

engine::Result<game::records::tables3d::Tables3d> tables3d(const Disc&) {
  return engine::fail("the 3D tables: {}", facts::missing("where the 3D tables lie in the main program"));
}

}  // namespace convert::tables3d
