// Any bytes as a driver script: parsing reports every bad line and never crashes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    app::ScriptParseResult result = app::ParseScript(source, "fuzz.script");
    if (!result.ok()) (void)result.ErrorText();
    return 0;
}
