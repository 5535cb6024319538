// The on-screen joystick and buttons, and the script driver's commands and snapshot values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CharacterFixture.h"
#include "engine/core/Fields.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "packages/character/CharacterInput.h"
#include "packages/character/Inventory.h"
#include "packages/character/JumpAbility.h"
#include "packages/character/ShootableWeapon.h"
#include "packages/touch/TouchButton.h"
#include "packages/touch/TouchHooks.h"
#include "packages/touch/TouchJoystick.h"

// Counts the layout notifications it is bound to.
struct TouchProbe : engine::Component {
    // One counter serves the joystick and both buttons, so a test reads the sum of all their
    // bindings.
    int hits = 0;
    void Hit() { ++hits; }
};
// Registers the method under the name the bindings below use as text. Renaming the type or the
// operation means changing those strings as well.
QW_COMPONENT(TouchProbe) { type.Op("Hit", &TouchProbe::Hit); }

namespace chartest {
namespace {

using engine::Vec2;
using engine::Vec3;

// Sets up a hero on a floor together with a joystick and two buttons, all in screen pixels. Tests
// queue touches by finger number, run frames so that they are handled, then look at the controls,
// the hero and the probe. The controls are never given the hero: their effect has to find its own
// way to the character.
class character_TouchControls : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        Floor();
        hero = Hero();
        canvas = E().CreateObject("Controls");
        auto* c = canvas->Add<engine::Canvas>();
        c->scaleWithScreenSize = false;  // canvas units are pixels
        probe = E().CreateObject("Probe")->Add<TouchProbe>();
        // The joystick's base: 200 px square, centred 200 px from the bottom-left corner.
        engine::Entity* base = Element("Joystick", canvas, {0, 0}, {200, 200}, {200, 200});
        joystick = base->Add<touch::TouchJoystick>();
        // Anchored to the middle of the base, so an offset of (0, 0) is the knob's rest position,
        // which the drag test checks after release.
        engine::Entity* knob = Element("Knob", base, {0.5f, 0.5f}, {0, 0}, {80, 80});
        joystick->knob = knob;
        // Names the probe's entity, component and operation, the way a layout binds a
        // notification, as opposed to the code hooks the tests subscribe to.
        joystick->onJoystickMoved.push_back({&probe->entity(), "TouchProbe", "Hit", ""});
        // Offsets count from the bottom-right corner, so this one is centred at x = 1280 - 150 =
        // 1130, 150 above the bottom edge.
        fire = Button("Fire", {-150, 150});
        jump = Button("Jump", {-320, 150});
        Frames(10);
    }
    engine::Entity* Element(const char* name, engine::Entity* parent, Vec2 anchor, Vec2 position, Vec2 size) {
        engine::Entity* o = E().CreateObject(name, parent);
        auto* r = o->Add<engine::UiRect>();
        // Both anchors are the same point, so the element keeps the given size, and the position
        // is its offset from that point of the parent.
        r->SetAnchors(anchor, anchor);
        r->offset = position;
        r->size = size;
        o->Add<engine::UiImage>();
        return o;
    }
    touch::TouchButton* Button(const char* role, Vec2 position) {
        engine::Entity* o = Element(role, canvas, {1, 0}, position, {120, 120});
        o->Add<engine::Button>();
        auto* b = o->Add<touch::TouchButton>();
        // The role is the text that listeners of the press hook receive, and the button tests
        // compare against it.
        b->role = role;
        b->onButtonPressed.push_back({&probe->entity(), "TouchProbe", "Hit", ""});
        return b;
    }
    // Screen pixels (origin top-left) of a point given from the bottom-left.
    static Vec2 Px(float x, float yFromBottom) { return {x, 720 - yFromBottom}; }

    engine::Entity* hero = nullptr;
    engine::Entity* canvas = nullptr;
    TouchProbe* probe = nullptr;
    touch::TouchJoystick* joystick = nullptr;
    touch::TouchButton* fire = nullptr;
    touch::TouchButton* jump = nullptr;
};

TEST_F(character_TouchControls, JoystickDragMovesTheCharacterAndNotifiesOncePerDrag) {
    int moved = 0;
    // The callback captures a local by reference. The subscription is declared after that local
    // and so ends before it, leaving no listener behind for later tests.
    touch::ScopedSignal<touch::TouchJoystick&, Vec2> sub(touch::TouchHooks::JoystickMoved(),
                                                        [&](touch::TouchJoystick&, Vec2) { ++moved; });
    In().QueueTouch(1, Px(200, 200), engine::Touch::Phase::Began);
    Frames(2);
    EXPECT_TRUE(joystick->held);
    EXPECT_EQ(joystick->value, Vec2(0, 0)) << "the centre is in the dead zone";
    EXPECT_EQ(moved, 0);
    In().QueueTouch(1, Px(200, 300), engine::Touch::Phase::Moved);  // full push up
    Frames(2);
    // The finger is 100 px above the centre of a base 200 px wide, which is its full radius and so
    // gives 1.
    EXPECT_NEAR(joystick->value.y, 1.f, 1e-3f);
    EXPECT_NEAR(joystick->value.x, 0.f, 1e-3f);
    auto* input = hero->Get<character::CharacterInput>();
    EXPECT_NEAR(input->touchMove.y, 1.f, 1e-3f);
    Seconds(1.0f);
    EXPECT_GT(Controller(hero)->Velocity().z, 4.f) << "running forward";
    // Wiggling about counts as the same use of the joystick.
    In().QueueTouch(1, Px(260, 260), engine::Touch::Phase::Moved);
    Frames(2);
    // The finger has moved twice by now, but the drag is still the same one, so the count stays at
    // 1.
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(probe->hits, 1) << "the layout's binding heard it too";
    // The knob followed the finger (within the base).
    auto* knob = joystick->knob->Get<engine::UiRect>();
    EXPECT_GT(knob->offset.x, 0.f);
    In().QueueTouch(1, Px(260, 260), engine::Touch::Phase::Ended);
    Frames(2);
    EXPECT_FALSE(joystick->held);
    EXPECT_EQ(joystick->value, Vec2(0, 0));
    // Letting go must clear the character's input too, or it would keep running with no finger
    // down.
    EXPECT_EQ(input->touchMove, Vec2(0, 0));
    EXPECT_EQ(knob->offset, Vec2(0, 0));
    In().QueueTouch(2, Px(200, 200), engine::Touch::Phase::Began);
    Frames(1);
    In().QueueTouch(2, Px(100, 200), engine::Touch::Phase::Moved);
    Frames(2);
    EXPECT_EQ(moved, 2) << "a new drag is a new notification";
    EXPECT_NEAR(joystick->value.x, -1.f, 1e-3f);
}

TEST_F(character_TouchControls, ATouchOutsideTheBaseDoesNotTakeTheJoystick) {
    In().QueueTouch(1, Px(600, 400), engine::Touch::Phase::Began);
    Frames(2);
    // Ends exactly on the joystick's centre, but the touch began at (600, 400), far outside the
    // base, which covers 100 to 300 on both axes.
    In().QueueTouch(1, Px(200, 200), engine::Touch::Phase::Moved);
    Frames(2);
    EXPECT_FALSE(joystick->held) << "only a finger that comes down on it";
}

TEST_F(character_TouchControls, ButtonsWorkWithOtherFingersDown) {
    int pressed = 0;
    std::string lastRole;
    touch::ScopedSignal<touch::TouchButton&, const std::string&> sub(touch::TouchHooks::ButtonPressed(),
        [&](touch::TouchButton&, const std::string& role) {
            ++pressed;
            lastRole = role;
        });
    auto* rifle = dynamic_cast<character::ShootableWeapon*>(hero->Get<character::Inventory>()->CurrentWeapon());
    Box("Wall", {0, 1, 10}, {10, 4, 1});
    // One thumb on the joystick, the other on fire.
    In().QueueTouch(1, Px(200, 200), engine::Touch::Phase::Began);
    // A different finger number from the joystick's. Each control has to follow its own finger, so
    // that lifting this one later leaves the joystick held.
    In().QueueTouch(2, Px(1280 - 150, 150), engine::Touch::Phase::Began);
    Frames(2);
    In().QueueTouch(1, Px(300, 200), engine::Touch::Phase::Moved);
    Seconds(0.5f);
    EXPECT_TRUE(fire->pressed);
    EXPECT_TRUE(joystick->held);
    EXPECT_GE(rifle->shotsFired, 3) << "fires while held";
    // Holding repeats the shots but not the press: the hook is raised once for the finger coming
    // down.
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(lastRole, "Fire");
    In().QueueTouch(2, Px(1280 - 150, 150), engine::Touch::Phase::Ended);
    Frames(2);
    // Taken two frames after the release, once it has been handled, so any later shot would mean
    // the trigger was still held.
    const int shots = rifle->shotsFired;
    Seconds(0.5f);
    EXPECT_EQ(rifle->shotsFired, shots) << "released";
    EXPECT_TRUE(joystick->held) << "the joystick's finger is still down";
    // Jump, with a third finger.
    In().QueueTouch(3, Px(1280 - 320, 150), engine::Touch::Phase::Began);
    Frames(3);
    EXPECT_TRUE(Controller(hero)->GetAbility<character::JumpAbility>()->IsActive());
    EXPECT_EQ(lastRole, "Jump");
    // One for the joystick drag, one for Fire and one for Jump.
    EXPECT_EQ(probe->hits, 3) << "the layout bindings of the drag and of both presses ran";
}

TEST_F(character_TouchControls, ControlsReachANewCharacterWithoutTheLayoutChanging) {
    In().QueueTouch(1, Px(200, 200), engine::Touch::Phase::Began);
    Frames(1);
    In().QueueTouch(1, Px(300, 200), engine::Touch::Phase::Moved);
    Frames(2);
    // The character is replaced (a respawn) while the finger holds the joystick.
    E().Destroy(hero);
    Frames(1);
    // The fixture's own pointer still refers to the destroyed hero, so from here on the test uses
    // this one.
    engine::Entity* next = Hero({0, 0, 5});
    Seconds(0.5f);
    // No touch event was queued since the respawn. The value can only come from the joystick
    // passing on its held state to whichever character is there now.
    EXPECT_NEAR(next->Get<character::CharacterInput>()->touchMove.x, 1.f, 1e-3f);
}

// ---- script driver -------------------------------------------------------------------------

class character_ScriptHooks : public CharacterTest {};

TEST_F(character_ScriptHooks, SnapshotValuesAreAbsentWithoutAPlayer) {
    EXPECT_TRUE(character::ReadPlayerValue(E(), "velocity").is_null());
    EXPECT_TRUE(character::ReadPlayerValue(E(), "health").is_null());
    EXPECT_TRUE(character::ReadPlayerValue(E(), "grounded").is_null());
    // Starts as true so that the false below proves the call wrote it. The null result alone
    // cannot tell an unknown name from a missing player.
    bool known = true;
    character::ReadPlayerValue(E(), "mood", &known);
    EXPECT_FALSE(known);
}

TEST_F(character_ScriptHooks, MoveLookAndFireDriveThePlayerAndTheSnapshotShowsIt) {
    Floor();
    engine::Entity* hero = Hero();
    Spawn("Characters/Enemy", {0, 0, 30});  // an enemy is no player
    auto* cam = Rig(hero);
    Frames(20);
    EXPECT_EQ(character::FindPlayer(E()), hero);
    EXPECT_EQ(character::ReadPlayerValue(E(), "grounded"), true);
    EXPECT_EQ(character::ReadPlayerValue(E(), "health"), 100.0);

    character::SetLook(90, 15);
    EXPECT_FLOAT_EQ(cam->yaw, 90) << "at once";
    EXPECT_FLOAT_EQ(cam->pitch, 15);
    character::SetMoveInput({0, 1});
    Seconds(1.0f);
    const nlohmann::json v = character::ReadPlayerValue(E(), "velocity");
    ASSERT_TRUE(v.is_array());
    // A yaw of 90 turns forward from +Z to +X, so the run shows in element 0 while element 2 stays
    // near zero.
    EXPECT_GT(v[0].get<float>(), 5.f) << "forward is the camera's forward: east";
    EXPECT_NEAR(v[2].get<float>(), 0.f, 0.2f);
    character::SetMoveInput({0, 0});
    Seconds(0.5f);

    // Fire: a tap is one shot; down and up hold the trigger between them.
    auto* inv = hero->Get<character::Inventory>();
    inv->EquipWeapon(0);  // the pistol: one shot per press
    auto* pistol = dynamic_cast<character::ShootableWeapon*>(inv->CurrentWeapon());
    character::FireTap();
    // The tap is only noted when called, and these frames let the weapon act on it. More than one
    // frame also shows that a tap does not repeat.
    Frames(3);
    EXPECT_EQ(pistol->shotsFired, 1);
    inv->EquipWeapon(1);
    auto* rifle = dynamic_cast<character::ShootableWeapon*>(inv->CurrentWeapon());
    character::FireDown();
    Seconds(0.5f);
    character::FireUp();
    Frames(2);
    // Counted after the release has been handled. The 0.3 s that follow must add nothing, which
    // shows that the trigger was let go.
    const int shots = rifle->shotsFired;
    EXPECT_GE(shots, 4);
    Seconds(0.3f);
    EXPECT_EQ(rifle->shotsFired, shots);
    // Out of range values are clamped, not trusted.
    character::SetMoveInput({5, NAN});
    // The 5 is cut to the limit of 1, and the value that is not a number becomes 0 and does not
    // spread into the movement.
    EXPECT_EQ(character::ScriptInput().move, Vec2(1, 0));
}

TEST_F(character_ScriptHooks, SnapshotRootReadsByPath) {
    Floor();
    Hero();
    Frames(10);
    auto read = [&](std::vector<std::string> path, std::string* error = nullptr) {
        engine::PathCursor cursor(path);
        nlohmann::json v = character::PlayerSnapshotRoot(E(), cursor);
        // Copied out because the cursor ends with this call. Each read that asks for the error
        // overwrites the text of the one before.
        if (error) *error = cursor.error;
        return v;
    };
    // An empty path gives the whole object, one name gives a single value, and a further step
    // reaches into the velocity's parts.
    const nlohmann::json all = read({});
    EXPECT_TRUE(all["velocity"].is_array());
    EXPECT_EQ(all["health"], 100.0);
    EXPECT_EQ(all["grounded"], true);
    EXPECT_EQ(read({"grounded"}), true);
    EXPECT_TRUE(read({"velocity", "y"}).is_number());
    std::string error;
    EXPECT_TRUE(read({"speed"}, &error).is_null());
    // An unknown name is answered with the list of valid ones, so a script's author can see what
    // to ask for.
    EXPECT_NE(error.find("velocity, health, grounded"), std::string::npos) << error;
    // Health is a plain number with nothing beneath it, so going one step deeper is an error as
    // well.
    EXPECT_TRUE(read({"health", "max"}, &error).is_null());
    EXPECT_FALSE(error.empty());
}

TEST_F(character_ScriptHooks, ScriptInputObeysTheInputSwitch) {
    Floor();
    engine::Entity* hero = Hero();
    Frames(10);
    // Switched off before any input is given, so the expected shot count is exactly 0 and not
    // merely unchanged.
    character::AllowGameplayInput(hero, false);
    character::SetMoveInput({0, 1});
    character::FireDown();
    Seconds(0.5f);
    auto* rifle = dynamic_cast<character::ShootableWeapon*>(hero->Get<character::Inventory>()->CurrentWeapon());
    EXPECT_EQ(rifle->shotsFired, 0);
    EXPECT_LT(glm::length(Planar(Controller(hero)->Velocity())), 0.05f);
}

}  // namespace
}  // namespace chartest
