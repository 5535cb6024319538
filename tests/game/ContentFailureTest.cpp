// Content that cannot be built after start-up (a broken gameplay scene, a template or an
// animation it uses, its city) is put in front of the player on the loading screen, with
// the file and place, and the way back to the main menu; nothing hangs.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "StandInGameplay.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/menus/LoadingMenuEventListener.h"
#include "game/shell/GameManager.h"
#include "game/shell/UserPrefs.h"

using namespace game;
using GS = GameManager::GameStates;

namespace {

struct BrokenCase {
    const char* name;
    const char* gameplay;  // the gameplay scene's text
    const char* said;      // in the failure: what and where
};

const BrokenCase kBroken[] = {
    {"an unknown type", R"({"objects": [{"name": "X", "components": [{"type": "NoSuchPart"}]}]})",
     "/objects/0/components/0/type: unknown component type 'NoSuchPart'"},
    {"a dangling id",
     R"({"objects": [{"name": "GameplayManager", "components": [{"type": "GameplayManager", "hud": "nobody"}]}]})",
     "no object with id 'nobody'"},
    {"a truncated file", R"({"objects": [{"name": "GameplayMan)", "Gameplay.json"},
    {"a missing template", R"({"objects": [{"instance": "Gameplay/NoSuchTemplate"}]})", "Gameplay/NoSuchTemplate"},
    {"a missing animation",
     R"({"objects": [{"name": "Guy", "components": [{"type": "Animator", "controller": "anim/NoSuchController.json"}]}]})",
     "NoSuchController.json"},
    {"a broken city", R"({"objects": [{"name": "City", "components": [{"type": "CityBuilder", "description": "city/NoSuchCity.json"}]}]})",
     "NoSuchCity.json"},
    // The level's controller starts play at once: the message must come over the level.
    {"a broken city under a mission", R"({"objects": [{"name": "GameplayManager", "components": [{"type": "GameplayManager"}]},
        {"name": "City", "components": [{"type": "CityBuilder", "description": "city/NoSuchCity.json"}]}]})",
     "NoSuchCity.json"},
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class ContentFailure : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(ContentFailure, IsShownOnTheLoadingScreenWithTheWayHome) {
    engine::Log::Clear();
    gametest::TempDir data;
    gametest::StandInGameplayContent content(GetParam().gameplay);
    std::unique_ptr<app::Game> game = content.Game(data.Path());
    ASSERT_TRUE(game->Start());
    engine::Engine& e = game->Engine();
    for (int i = 0; i < 2; ++i) game->Frame();
    GameManager& m = *GameManager::Instance();
    m.ChangeState(GS::LoadingMenu);  // a level chosen
    auto* loading = e.FindFirst<LoadingMenuEventListener>();
    ASSERT_NE(loading, nullptr);
    for (int i = 0; i < 120 && !loading->showingFailure; ++i) game->Frame();

    ASSERT_TRUE(loading->showingFailure) << "the loading screen waits for ever";
    EXPECT_EQ(m.currentGameState, GS::LoadingMenu);
    ASSERT_TRUE(loading->failurePanel && loading->failurePanel->IsLive());
    EXPECT_NE(loading->failureText->text.find(GetParam().said), std::string::npos) << loading->failureText->text;
    EXPECT_NE(e.ContentFailure().find(GetParam().said), std::string::npos) << e.ContentFailure();
    EXPECT_TRUE(engine::Log::Contains(GetParam().said));
    EXPECT_EQ(e.TimeScale(), 0.f) << "whatever came up behind the message plays on";
    // It stays up, frame after frame, until the player leaves.
    for (int i = 0; i < 30; ++i) game->Frame();
    EXPECT_TRUE(loading->showingFailure);

    loading->BackToMainMenu();
    game->Frame();
    EXPECT_EQ(e.ActiveSceneName(), "MenuScene");
    EXPECT_EQ(m.currentGameState, GS::MainMenu);
    EXPECT_TRUE(e.ContentFailure().empty());
    EXPECT_FALSE(loading->failurePanel->IsLive());
    EXPECT_EQ(e.TimeScale(), 1.f);
}

INSTANTIATE_TEST_SUITE_P(Broken, ContentFailure, ::testing::ValuesIn(kBroken), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
});

// The summary on the panel: the first lines, each cut to a readable length.
TEST(ContentFailureSummary, KeepsTheFirstLinesAndCutsLongOnes) {
    EXPECT_EQ(LoadingMenuEventListener::Summary("one"), "one");
    EXPECT_EQ(LoadingMenuEventListener::Summary("a\nb\nc\nd\ne\nf"), "a\nb\nc\nd\n(more in the log)");
    const std::string cut = LoadingMenuEventListener::Summary(std::string(500, 'x'));
    EXPECT_EQ(cut.size(), 160u);
    EXPECT_EQ(cut.substr(157), "...");
}

}  // namespace
