/*
 * Converts UI enumerations between JSON and their enumerator values through name tables.
 * LoadNamedEnum searches a table when loading and EnumName indexes it when reading back;
 * NamedEnumTraits in the header passes both the right table and its length. The tables list the
 * names in enumerator order, because the index found is cast straight to the enumeration.
 */
#include "engine/ui/UiTypes.h"

#include <string>

namespace engine::ui_detail {

const char* const kTextAnchorNames[9] = {"UpperLeft",  "UpperCenter",  "UpperRight", "MiddleLeft", "MiddleCenter",
                                         "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
const char* const kFillMethodNames[4] = {"None", "Horizontal", "Vertical", "Radial360"};
const char* const kFillOriginNames[4] = {"Left", "Right", "Bottom", "Top"};

// Writes `out` only on success, so a bad value leaves the caller's enumeration unchanged.
bool LoadNamedEnum(int& out, const nlohmann::json& j, LoadContext& ctx, const char* const* names, int count) {
    std::string choices;
    for (int i = 0; i < count; ++i) choices += (i ? ", " : "") + std::string(names[i]);
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        for (int i = 0; i < count; ++i)
            if (s == names[i]) {
                out = i;
                return true;
            }
        ctx.Error("unknown value '" + s + "' (one of " + choices + ")");
        return false;
    }
    if (j.is_number_integer()) {
        // Range-checked as a long long before narrowing: 4294967296 cast to int first could pass
        // as 0.
        const long long v = j.get<long long>();
        if (v >= 0 && v < count) {
            out = static_cast<int>(v);
            return true;
        }
        ctx.Error("value " + std::to_string(v) + " is out of range (0 to " + std::to_string(count - 1) + ": " + choices + ")");
        return false;
    }
    ctx.Error("expected one of " + choices + ", got " + JsonKindName(j));
    return false;
}

std::string_view EnumName(int value, const char* const* names, int count) {
    return value >= 0 && value < count ? std::string_view(names[value]) : std::string_view("?");
}

}  // namespace engine::ui_detail
