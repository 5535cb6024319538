/*
 * Reads the environment afresh on each call and caches nothing.
 */
#include "engine/platform/Settings.h"

#include <cstdlib>

namespace engine {

std::string Setting(const std::string& name, const std::string& defaultValue) {
    const std::string var = "QUELLWICK_" + name;
    const char* value = std::getenv(var.c_str());
    // A variable set to an empty string counts as unset.
    return value && *value ? std::string(value) : defaultValue;
}

}  // namespace engine
