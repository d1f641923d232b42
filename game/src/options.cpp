#include "game/src/options.hpp"
