#pragma once
// Deployment settings: links, identifiers and names that differ between builds of the game.
// Each has a default and can be overridden from the environment as QUELLWICK_<NAME>.
#include <string>

namespace engine {

std::string Setting(const std::string& name, const std::string& defaultValue);

}  // namespace engine
