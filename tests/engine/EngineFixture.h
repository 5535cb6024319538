/*
 * Gives a test its own randomly named directory under the system's temp path and an engine whose
 * content directory points at it. SetUp builds the engine before the test body runs, so scenes and
 * templates written by the body land in the folder of an engine that already exists.
 */
#pragma once
// A headless engine over a throw-away content folder, for engine tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace enginetest {

class TempContent {
public:
    TempContent() {
        std::random_device rd;
        root_ = std::filesystem::temp_directory_path() / ("qw-content-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(root_ / "scenes");
        std::filesystem::create_directories(root_ / "resources");
    }
    ~TempContent() {
        // The error_code overload keeps a failed removal from throwing out of the destructor,
        // which would end the whole test run.
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    const std::filesystem::path& Root() const { return root_; }
    void Write(const std::string& relative, const std::string& text) const {
        const auto file = root_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    void Scene(const std::string& name, const std::string& text) const { Write("scenes/" + name + ".json", text); }
    void Template(const std::string& path, const std::string& text) const { Write("resources/" + path + ".json", text); }

private:
    std::filesystem::path root_;
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::Clear();
        engine::EngineConfig config;
        config.contentDir = content.Root();
        engine_ = std::make_unique<engine::Engine>(config);
    }
    // Destroys the engine while its folder is still there; content goes later, with the fixture
    // itself.
    void TearDown() override { engine_.reset(); }
    engine::Engine& E() { return *engine_; }
    void Frames(int n) { engine_->RunFrames(n); }

    TempContent content;
    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace enginetest
