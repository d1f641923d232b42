#include "game/src/saves.hpp"
