#pragma once

#include "core/area.h"

#include <memory>
#include <vector>

namespace sim {

// Every area of the service, each once, in the order the server seeds, installs and starts
// them. A new area is added here and nowhere else.
std::vector<std::unique_ptr<Area>> makeAreas();

} // namespace sim
