// The script driver's pointer commands on the real menus: targets by bound operation or by
// object path, what a real pointer could not reach (hidden, covered, ambiguous, missing),
// press and release apart, and the ui and ads snapshot roots.
#include <memory>
#include <sstream>
#include <string>

#include "GameFixture.h"
#include "app/Script.h"
#include "app/ScriptDriver.h"
#include "engine/platform/Stores.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiSystem.h"

namespace {

// Fixture for tests written as driver scripts. Run parses a script, applies its setup and drives
// the game to the script's end. What a test can look at afterwards is the exit status (0 when the
// script went through, 1 when a command failed) and the text left in err_.
class MenuScript : public gametest::GameTest {
protected:
    // Runs a script on a game that starts with consent given; returns the exit status.
    int Run(const std::string& body) {
        GiveConsent();
        const app::ScriptParseResult parsed = app::ParseScript(body, "test.script", app::ScriptDriver::ParseOptions());
        // EXPECT rather than ASSERT, because ASSERT returns without a value and Run has to return
        // an int.
        EXPECT_TRUE(parsed.ok()) << parsed.ErrorText();
        // Kept in a member so that the program given to the driver lives on after this call, as
        // driver_ does.
        program_ = parsed.program;
        // Emptied for tests that call Run in a loop, where Errors() would otherwise still hold the
        // messages of earlier scripts.
        out_.str({});
        err_.str({});
        driver_ = std::make_unique<app::ScriptDriver>(*game_, program_, out_, err_);
        // Setup has to be in place before the game starts: a line such as "prefs UnlockedLevels0
        // 3" decides what the main menu shows when it first opens.
        EXPECT_TRUE(driver_->ApplySetup());
        EXPECT_TRUE(game_->Start());
        return driver_->Run();
    }
    std::string Errors() const { return err_.str(); }

    app::ScriptProgram program_;
    std::ostringstream out_, err_;
    // Declared last and so destroyed first, before the program and the streams it was built with.
    std::unique_ptr<app::ScriptDriver> driver_;
};

// Common opening that leads to the level selection. It ends with a newline, so that a case can
// append its own commands directly.
constexpr const char* kToLevels =
    "until screens.0 == MainMenu within 10\n"
    "click @OnClickStartButton\n";

TEST_F(MenuScript, PointerTargetsThatNoPlayerCouldReachFailWithTheReason) {
    struct Case {
        const char* what;
        std::string script;
        // Part of the expected error text, looked up with find, so the wording around it may vary.
        const char* message;
    };
    // In the covered case level 2 is still locked, so its click opens the unlock popup, and the
    // popup's Dim then lies over level 1. In the ambiguous case the operation is named without an
    // argument and fits all ten level buttons, while argument 11 is one past the last of them and
    // fits none.
    const Case cases[] = {
        {"covered", std::string(kToLevels) + "click @OnClickLevel:2\nclick @OnClickLevel:1\n",
         "is covered by GameManager/Menus/LevelSelectionMenu/UnlockLevelPopup/Dim"},
        {"ambiguous", std::string(kToLevels) + "click @OnClickLevel\n", "ambiguous: 10 shown buttons are bound to @OnClickLevel:"},
        {"missing", std::string(kToLevels) + "click @NoSuchOperation\n", "no shown, interactable button is bound to @NoSuchOperation"},
        {"hidden", "until screens.0 == MainMenu within 10\nclick @ExitGame\n",
         "(GameManager/Menus/MainMenu/ExitPanel/Panel/Yes is not shown)"},
        {"wrong argument", std::string(kToLevels) + "click @OnClickLevel:11\n", "bound to @OnClickLevel:11"},
        {"object not shown", "until screens.0 == MainMenu within 10\nclick MainMenu/ExitPanel/Panel/Yes\n",
         "button GameManager/Menus/MainMenu/ExitPanel/Panel/Yes is not shown"},
        {"no such object", "frames 1\nclick MainMenu/Buttons/Nothing\n", "no object at 'MainMenu/Buttons/Nothing'"},
        {"not a button", "until screens.0 == MainMenu within 10\nclick MainMenu/Title/Name\n",
         "object GameManager/Menus/MainMenu/Title/Name is not a button and has none above it"},
        {"ui path ends ambiguously", std::string(kToLevels) + "expect ui.Lock.active == true\n", "9 objects end in 'Lock'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Booted again for each case, since an earlier script may have left the menus on another
        // screen or with a popup open.
        Boot();
        EXPECT_EQ(Run(c.script), 1);
        EXPECT_NE(Errors().find(c.message), std::string::npos) << Errors();
    }
}

// The main menu's three advertisement buttons, bound to the MainMenu component's play,
// restRT and Exit, lie on the screen at every supported aspect ratio, each taking the
// pointer at its centre and covering none of the menu's other buttons. The rate button is
// shown too (level 3 open), the crowded case.
TEST_F(MenuScript, TheMainMenuAdButtonsFitBesideTheOthersAtEverySupportedAspect) {
    engine::Stores::Plain().SetInt("PrivacyPolicy", 1);
    // ASSERT, because the rectangles compared below mean something only while the main menu and
    // its rate button are up.
    ASSERT_EQ(Run("prefs UnlockedLevels0 3\nuntil screens.0 == MainMenu within 10\nexpect ui.MainMenu/Buttons/Rate.shown == true\n"), 0)
        << Errors();
    engine::UiSystem* ui = E().GetSubsystem<engine::UiSystem>();
    ASSERT_NE(ui, nullptr);
    const struct {
        int width, height;
    } sizes[] = {{1920, 1080}, {2400, 1080}, {1280, 720}, {2340, 1080}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        ui->SetScreenSize(size.width, size.height);
        std::vector<engine::Button*> all;
        // Buttons that are not running are left out: those of closed panels have places on the
        // screen too and may lie under the ones shown.
        for (engine::Button* b : ui->Layout().Buttons())
            if (b->IsRunning()) all.push_back(b);
        int found = 0;
        for (const char* op : {"play", "restRT", "Exit"}) {
            SCOPED_TRACE(op);
            const std::vector<engine::Button*> bound = engine::FindButtonsBoundTo(E(), "MainMenu", op, nullptr);
            ASSERT_EQ(bound.size(), 1u);
            ++found;
            const engine::ScreenRect r = *engine::ScreenRectOf(bound[0]->entity());
            EXPECT_GE(r.Left(), 0.f);
            EXPECT_GE(r.Top(), 0.f);
            EXPECT_LE(r.Right(), float(size.width));
            EXPECT_LE(r.Bottom(), float(size.height));
            EXPECT_EQ(ui->HitTest(r.Center()).button, bound[0]) << "takes the pointer at its centre";
            for (engine::Button* other : all) {
                if (other == bound[0]) continue;
                const engine::ScreenRect o = *engine::ScreenRectOf(other->entity());
                // Edges that just touch count as apart: a button ending at x = 400 and another
                // starting at x = 400 pass. The other advertisement buttons are in the list as
                // well, so the three are also checked against one another.
                const bool apart = r.Right() <= o.Left() || o.Right() <= r.Left() || r.Bottom() <= o.Top() || o.Bottom() <= r.Top();
                EXPECT_TRUE(apart) << "overlaps " << other->entity().Path();
            }
        }
        EXPECT_EQ(found, 3);
    }
}

// A path may start below the root, as "Levels/Level2" does. Level 2 is locked here, so a click
// that really arrives opens the unlock popup.
TEST_F(MenuScript, AnObjectPathTargetClicksLikeTheBoundOperation) {
    EXPECT_EQ(Run("until screens.0 == MainMenu within 10\n"
                  "click MainMenu/Buttons/Start\n"
                  "expect screens.0 == LevelSelectionMenu\n"
                  "click Levels/Level2\n"
                  "expect ui.LevelSelectionMenu/UnlockLevelPopup.shown == true\n"),
              0)
        << Errors();
}

// The ten frames between press and release show that holding the button changes no screen, however
// long the press lasts.
TEST_F(MenuScript, PressHoldsTheButtonAndOnlyTheReleaseOverItClicks) {
    EXPECT_EQ(Run("until screens.0 == MainMenu within 10\n"
                  "press @OnClickStartButton\n"
                  "frames 10\n"
                  "expect screens.0 == MainMenu\n"
                  "release @OnClickStartButton\n"
                  "expect screens.0 == LevelSelectionMenu\n"
                  "expect previousState == MainMenu\n"),
              0)
        << Errors();
}

// The press and the release take a frame each, so frame 202 becomes 204. The 202 is exact:
// anything that makes the start-up longer or shorter by a frame changes both numbers.
TEST_F(MenuScript, AClickTakesTwoFramesAndGoesThroughTheUi) {
    EXPECT_EQ(Run("until screens.0 == MainMenu within 10\n"
                  "expect frame == 202\n"
                  "click @OnClickStartButton\n"
                  "expect frame == 204\n"
                  "expect ui.MainMenu.active == false\n"
                  "expect ui.LevelSelectionMenu/Levels/Level1.interactable == true\n"
                  "expect ui.LevelSelectionMenu/Levels/Level1.text == 1\n"
                  "expect ui.Levels/Level2/Lock.shown == true\n"
                  "expect ads.count > 5\n"
                  "expect ads.last.request == ShowSplash\n"
                  "expect ads.last.network == splash\n"
                  "expect ads.asked.ShowSplash == 1\n"
                  "expect ads.asked.Initialise >= 4\n"),
              0)
        << Errors();
}

}  // namespace
