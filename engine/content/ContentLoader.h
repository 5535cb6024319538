#pragma once
// Content files: JSON, one file per scene or template.
//   scene:    {"objects": [OBJECT, ...]}
//   template: {"object": OBJECT}
//   OBJECT:   {"id", "name", "tag", "layer", "active", "transform": {"position", "rotation"
//             (Euler degrees), "scale"}, "components": [{"type", "enabled", FIELD: value...}],
//             "children": [OBJECT...]}  or  {"instance": "Template/Path", overrides...}
// Every problem is reported with the file and the JSON path where it sits; a file with
// any problem builds nothing.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

class Engine;
class Entity;
class LoadContext;

namespace content {

// Reads and parses a file; a syntax error names the file, line and column.
std::optional<nlohmann::json> ReadJsonFile(const std::filesystem::path& file, std::string* error);
std::optional<nlohmann::json> ParseJson(const std::string& text, const std::string& label, std::string* error);

// Builds one object tree, not yet active (the caller activates it). Problems go to ctx.
Entity* BuildObject(Engine& engine, const nlohmann::json& object, Entity* parent, LoadContext& ctx);

// Checks the outer shape of a scene file; problems go to ctx.
const nlohmann::json* SceneObjects(const nlohmann::json& document, LoadContext& ctx);
const nlohmann::json* TemplateObject(const nlohmann::json& document, LoadContext& ctx);

// All problems of a load as one message: "FILE: /path: problem" per line.
std::string FormatErrors(const LoadContext& ctx);

}  // namespace content
}  // namespace engine
