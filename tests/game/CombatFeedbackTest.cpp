// The HUD's combat feedback: the health bar, the hit marker, the damage cue and the tint.
#include <gtest/gtest.h>

#include "CombatFixture.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include <functional>

#include "engine/ui/Button.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiRect.h"
#include "game/gameplay/CombatFeedback.h"
#include "game/gameplay/HudMenuEventListener.h"
#include "packages/character/CharacterHealth.h"
#include "packages/character/CharacterHooks.h"

namespace gametest {
namespace {

using engine::Vec3;

// Drives the HUD's combat feedback through the character hooks and the hero's health, and checks
// what reaches the bar, the marker, the cue and the tint. SetUp builds a small HUD in code and
// links it to the hero by way of listener, manager and player. The tests then raise hits or deal
// damage and read both the widgets and the component's own counters. Marker and cue are expected
// inside the hook call itself, while bar and tint are read after a frame, so the place of each
// Step matters. The last test uses the real HUD template instead and measures it against the
// buttons.
class CombatFeedbackTest : public CombatTest {
protected:
    // The base SetUp comes first because it makes the engine everything else is created in. The
    // links on `feedback` are all filled in before OnLive and the first frame, so neither runs on
    // a half-wired HUD.
    void SetUp() override {
        CombatTest::SetUp();
        hero = Player();
        heroHealth = hero->Add<character::CharacterHealth>();
        gm = Manager({"Enemy"});
        gm->player = hero;
        // The HUD's listener sits on an inactive object: only its `manager` is read.
        engine::Entity* hudHolder = E().CreateObject("HudListener");
        hudHolder->SetLive(false);
        auto* listener = hudHolder->Add<game::HudMenuEventListener>();
        listener->manager = gm;

        engine::Entity* hud = E().CreateObject("HUD");
        fill = E().CreateObject("Fill", hud)->Add<engine::UiImage>();
        marker = E().CreateObject("HitMarker", hud);
        cue = E().CreateObject("DamageCue", hud)->Add<engine::UiRect>();
        tint = E().CreateObject("HurtTint", hud)->Add<engine::UiImage>();
        feedback = hud->Add<game::CombatFeedback>();
        feedback->hud = listener;
        feedback->healthFill = fill;
        feedback->hitMarker = marker;
        feedback->damageCue = cue;
        feedback->hurtTint = tint;
        feedback->OnLive();  // added after the object woke: subscribe as a live HUD does
        E().Step(0.01f);
    }
    // A body with a tag and health but no shooter: it can be hit and can be named as an attacker,
    // yet never acts by itself.
    engine::Entity* Enemy(Vec3 at) {
        engine::Entity* o = E().CreateObject("Gunman");
        o->tag = "Enemy";
        o->transform().SetPosition(at);
        o->Add<character::CharacterHealth>();
        return o;
    }
    // Raises the hit event directly, with no weapon and no ray, so targets need no collider and
    // `owner` may be null.
    void Hitscan(engine::Entity* owner, engine::Entity* target) {
        character::HitscanHitEvent e;
        e.owner = owner;
        e.object = target;
        character::Hooks::HitscanHit().Raise(e);
    }

    engine::Entity* hero = nullptr;
    character::CharacterHealth* heroHealth = nullptr;
    game::GameplayManager* gm = nullptr;
    engine::UiImage* fill = nullptr;
    engine::Entity* marker = nullptr;
    engine::UiRect* cue = nullptr;
    engine::UiImage* tint = nullptr;
    game::CombatFeedback* feedback = nullptr;
};

// The steps share one health value and must stay in this order. From 100 it runs 88, 50, 49, 25,
// 20, then 60 after healing 40, 100 after healing 500, and 0 after 200 damage. Both limits belong
// to the brighter colour: exactly 0.5 is still green and exactly 0.25 is still yellow.
TEST_F(CombatFeedbackTest, TheBarFollowsTheHerosHealthDownAndUpInItsColours) {
    struct Step {
        const char* what;
        float damage, heal;
        float fill;
        engine::Color colour;
    };
    const engine::Color green{0.24f, 0.86f, 0.42f, 1}, yellow{1.f, 0.82f, 0.25f, 1}, red{1.f, 0.3f, 0.33f, 1};
    const Step steps[] = {
        {"untouched", 0, 0, 1, green},
        {"a rifle hit", 12, 0, 0.88f, green},
        {"exactly half left: still green", 38, 0, 0.5f, green},
        {"just under half: yellow", 1, 0, 0.49f, yellow},
        {"a quarter left: still yellow", 24, 0, 0.25f, yellow},
        {"below a quarter: red", 5, 0, 0.2f, red},
        {"healed back over half", 0, 40, 0.6f, green},
        {"healing stops at full", 0, 500, 1, green},
        {"dead: empty", 200, 0, 0, red},
    };
    for (const Step& s : steps) {
        // A zero means that half of the step is skipped, so no empty damage or heal call is made.
        if (s.damage > 0) heroHealth->Damage(s.damage, hero->transform().position(), Vec3(0), 0, nullptr);
        if (s.heal > 0) heroHealth->Heal(s.heal);
        E().Step(0.01f);
        EXPECT_NEAR(fill->fill, s.fill, 1e-4f) << s.what;
        EXPECT_NEAR(feedback->healthShown, s.fill, 1e-4f) << s.what;
        // Compared exactly, so the colour has to switch at once rather than blend. Red and green
        // are enough to tell the three apart: only green has r below 1, and yellow and red differ
        // in g, 0.82 against 0.3.
        EXPECT_EQ(fill->color.r, s.colour.r) << s.what;
        EXPECT_EQ(fill->color.g, s.colour.g) << s.what;
    }
}

TEST_F(CombatFeedbackTest, AMarkerOnlyForTheHerosHitsOnCharactersAndCars) {
    engine::Entity* enemy = Enemy({0, 0, 10});
    engine::Entity* corpse = Enemy({2, 0, 10});
    // Killed through its health and not by a hit event, so its death adds nothing to `hitsShown`.
    corpse->Get<character::CharacterHealth>()->Damage(1000, Vec3(0), Vec3(0), 0, nullptr);
    engine::Entity* car = E().CreateObject("Car");
    car->tag = "TrafficCar";
    engine::Entity* door = E().CreateObject("Door", car);  // a part of the car's body
    engine::Entity* wall = E().CreateObject("Wall");
    // Has a tag but no health component, so the mark on a pedestrian cannot depend on finding
    // health.
    engine::Entity* walker = E().CreateObject("Walker");
    walker->tag = "Civilian";
    struct Case {
        const char* what;
        engine::Entity* owner;
        engine::Entity* target;
        bool marked;
    };
    const Case cases[] = {
        {"the hero hits an enemy", hero, enemy, true},
        {"the hero hits a car", hero, car, true},
        {"the hero hits a part of a car", hero, door, true},
        {"the hero hits a pedestrian", hero, walker, true},
        {"the hero hits a wall", hero, wall, false},
        {"the hero hits a body already dead", hero, corpse, false},
        {"an enemy hits the car", enemy, car, false},
        {"a shot from nobody", nullptr, enemy, false},
    };
    for (const Case& c : cases) {
        // The counter runs on through the whole table, so each case looks only at its own
        // difference.
        const int before = feedback->hitsShown;
        // Hidden before every hit, otherwise a marker left up by the previous case would pass for
        // this one. No frame runs between the hit and the checks.
        marker->SetLive(false);
        Hitscan(c.owner, c.target);
        EXPECT_EQ(feedback->hitsShown - before, c.marked ? 1 : 0) << c.what;
        EXPECT_EQ(marker->liveSelf(), c.marked) << c.what;
    }
    // A strike of the bat counts like a shot.
    marker->SetLive(false);
    character::MeleeHitEvent m;
    m.owner = hero;
    // The melee event carries the transform that was struck, where the hitscan event carries the
    // entity.
    m.hit = &enemy->transform();
    character::Hooks::MeleeHit().Raise(m);
    EXPECT_TRUE(marker->liveSelf());
}

// The waits add up: the marker is checked after hitMarkerTime, the tint after a further tintTime,
// the cue after a further cueTime. The cue must therefore outlast the marker, but its exact end is
// not pinned down.
TEST_F(CombatFeedbackTest, MarkerCueAndTintLastAMomentAndFreezeWithTheGame) {
    engine::Entity* enemy = Enemy({0, 0, 10});
    Hitscan(hero, enemy);
    heroHealth->Damage(10, hero->transform().position(), Vec3(0), 0, enemy);
    EXPECT_TRUE(marker->liveSelf());
    EXPECT_TRUE(cue->entity().liveSelf());
    // The marker and cue were checked straight after the calls; the tint is given one frame first.
    // That frame also puts the later waits 0.01 s past each limit, clear of rounding.
    E().Step(0.01f);
    EXPECT_TRUE(tint->enabled());
    EXPECT_GT(tint->color.a, 0.25f);
    // A popup freezes the game: nothing fades meanwhile.
    E().SetTimeScale(0);
    // Two seconds' worth of frames at time scale 0. Had the marker counted unscaled time, it would
    // have had that long to run out.
    for (int i = 0; i < 100; ++i) E().Step(0.02f);
    EXPECT_TRUE(marker->liveSelf());
    E().SetTimeScale(1);
    Seconds(feedback->hitMarkerTime);
    EXPECT_FALSE(marker->liveSelf()) << "the marker is brief";
    EXPECT_TRUE(cue->entity().liveSelf());
    Seconds(feedback->tintTime);
    EXPECT_FALSE(tint->enabled()) << "the tint has faded out";
    Seconds(feedback->cueTime);
    EXPECT_FALSE(cue->entity().liveSelf());
    // Only the hero's hurts show: a hit on the enemy tints nothing.
    const int hurts = feedback->hurtsShown;
    // The hero is the attacker here, so this fails if the feedback reacts to any damage the hero
    // is involved in and not just to damage he takes.
    enemy->Get<character::CharacterHealth>()->Damage(10, Vec3(0), Vec3(0), 0, hero);
    E().Step(0.01f);
    EXPECT_EQ(feedback->hurtsShown, hurts);
    EXPECT_FALSE(tint->enabled());
}

// Angles are in degrees, 0 ahead and positive to the right. Heights do not count: the shooter at
// {-10, 3, 0} is plainly at -90, and a camera looking along {0, -0.7, 0.7} is treated as facing
// +z, which puts {5, 0, 5} at 45. A shooter straight above leaves no direction on the ground, and
// the answer is 0.
TEST_F(CombatFeedbackTest, TheCuePointsAtTheShooterAsTheCameraSeesIt) {
    struct Case {
        const char* what;
        Vec3 forward, from;
        float angle;
    };
    const Case cases[] = {
        {"ahead", {0, 0, 1}, {0, 0, 10}, 0},
        {"to the right", {0, 0, 1}, {10, 0, 0}, 90},
        {"to the left", {0, 0, 1}, {-10, 3, 0}, -90},
        {"behind", {0, 0, 1}, {0, 0, -10}, 180},
        {"camera facing +x, shooter at +z: on the left", {1, 0, 0}, {0, 0, 10}, -90},
        {"ahead and right, camera looking down", {0, -0.7f, 0.7f}, {5, 0, 5}, 45},
        {"from straight above: ahead", {0, 0, 1}, {0, 9, 0}, 0},
    };
    for (const Case& c : cases) {
        // Behind is +180 or -180 alike.
        const float off = std::remainder(game::CombatFeedback::CueAngle(c.forward, Vec3(0), c.from) - c.angle, 360.f);
        EXPECT_NEAR(off, 0, 1e-3f) << c.what;
    }
    // On the ring: the cue sits the ring's radius from the crosshair towards the shooter.
    engine::Entity* camera = E().CreateObject("Camera");
    camera->tag = "MainCamera";
    // Left unturned at its default heading, which the expected -90 for a shooter at -x takes to be
    // +z.
    camera->Add<engine::Camera>();
    engine::Entity* shooter = Enemy({-10, 0, 0});
    heroHealth->Damage(5, Vec3(0), Vec3(0), 0, shooter);
    EXPECT_NEAR(feedback->cueAngle, -90, 1e-3f);
    // At -90 degrees the sine is -1 and the cosine 0, so the offset is the full radius to the left
    // with no height.
    EXPECT_NEAR(cue->offset.x, -feedback->cueRadius, 1e-3f);
    EXPECT_NEAR(cue->offset.y, 0, 1e-3f);
}

}  // namespace
}  // namespace gametest

namespace gametest {
namespace {

// The real HUD laid out at the screens the game runs on, every control set shown at once:
// no part of the feedback may sit on a button, and what spans the view (the tint) is
// drawn under every button and takes no pointer.
TEST_F(CombatTest, TheFeedbackNeverCoversATouchButton) {
    engine::Entity* tmpl = E().LoadTemplate("Gameplay/HUD");
    ASSERT_NE(tmpl, nullptr);
    // A copy is changed below, so the loaded template itself stays as it was.
    engine::Entity* hud = E().Copy(tmpl);
    ASSERT_NE(hud, nullptr);
    std::vector<engine::Entity*> all;
    // A std::function because the lambda calls itself. Parents are listed before their children.
    std::function<void(engine::Entity*)> walk = [&](engine::Entity* o) {
        all.push_back(o);
        for (engine::Entity* c : o->transform().Children()) walk(c);
    };
    walk(hud);
    // Panels are not touch controls and stand over everything on purpose: left hidden.
    for (engine::Entity* o : all)
        if (o->name != "MissionInfo" && o->name != "LevelHint" && o->name != "Tutorial") o->SetLive(true);
    for (const char* name : {"MissionInfo", "LevelHint", "Tutorial"})
        for (engine::Entity* o : all)
            if (o->name == name) o->SetLive(false);
    auto* cue = hud->FindInChildren<engine::UiRect>(true);
    for (engine::Entity* o : all)
        if (o->name == "DamageCue") cue = o->Get<engine::UiRect>();
    ASSERT_NE(cue, nullptr);
    auto* feedback = hud->Get<game::CombatFeedback>();
    ASSERT_NE(feedback, nullptr);
    // Climbs from the drawn object through its parents, so an image nested inside the health bar
    // counts as feedback too.
    auto isFeedback = [](const engine::Entity* o) {
        for (; o; o = o->transform().Parent())
            if (o->name == "Health" || o->name == "HitMarker" || o->name == "DamageCue" || o->name == "HurtTint")
                return true;
        return false;
    };
    auto isButton = [](const engine::Entity* o) { return o->FindInParents<engine::Button>() != nullptr; };

    // The shapes range from 4:3 (1440x1080) to about 2.37:1 (2560x1080), since anchored controls
    // move against each other as the width changes.
    const int sizes[][2] = {{1440, 1080}, {1280, 720}, {1920, 1080}, {2400, 1080}, {2560, 1080}, {2340, 1080}};
    for (const auto& size : sizes) {
        // The cue goes round its ring: every place on it counts.
        for (int angle = 0; angle < 360; angle += 10) {
            const float a = glm::radians(float(angle));
            // The same placing as on the live ring: 0 degrees is straight up, 90 is to the right.
            // Each size is laid out at 36 places.
            cue->offset = {std::sin(a) * feedback->cueRadius, std::cos(a) * feedback->cueRadius};
            engine::UiLayout layout;
            layout.Build(E(), size[0], size[1]);
            std::vector<engine::ScreenRect> buttons;
            int firstButton = -1, lastFeedback = -1;
            const auto& draws = layout.Draws();
            // The index in the draw list is the drawing order, which is what the comparison of
            // last feedback and first button rests on.
            for (std::size_t i = 0; i < draws.size(); ++i) {
                const engine::Entity& o = draws[i].graphic->entity();
                if (isButton(&o)) {
                    buttons.push_back(draws[i].rect);
                    if (firstButton < 0) firstButton = int(i);
                }
                if (isFeedback(&o)) {
                    lastFeedback = int(i);
                    EXPECT_FALSE(draws[i].graphic->takesPointer) << o.name << " takes the pointer";
                }
            }
            // Guards the overlap loop below: with few or no buttons found it would pass without
            // testing anything.
            ASSERT_GE(buttons.size(), 10u);
            EXPECT_LT(lastFeedback, firstButton) << "the feedback is drawn under the buttons";
            for (const auto& d : draws) {
                const engine::Entity& o = d.graphic->entity();
                if (!isFeedback(&o) || o.name == "HurtTint") continue;
                for (const engine::ScreenRect& b : buttons) {
                    // Strict comparisons, so edges that merely touch do not count: a cue starting
                    // at 200 beside a button ending at 200 passes.
                    const bool overlap = d.rect.Left() < b.Right() && b.Left() < d.rect.Right() && d.rect.Top() < b.Bottom() &&
                                         b.Top() < d.rect.Bottom();
                    EXPECT_FALSE(overlap) << o.name << " covers a button at " << size[0] << "x" << size[1] << ", cue at "
                                          << angle << " degrees";
                }
            }
        }
    }
}

}  // namespace
}  // namespace gametest
