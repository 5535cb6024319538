// Health with its two hooks, the hitscan and melee weapons with theirs, explosions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "CharacterFixture.h"
#include "engine/anim/Animator.h"
#include "engine/render/ParticleEffect.h"
#include "packages/character/CharacterHooks.h"
#include "packages/character/Explosion.h"
#include "packages/character/Inventory.h"
#include "packages/character/MeleeWeapon.h"
#include "packages/character/ShootableWeapon.h"

namespace chartest {
namespace {

using character::Hooks;
using engine::Vec3;

// ---- health -------------------------------------------------------------------------------

class character_Health : public CharacterTest {
protected:
    // The base SetUp must run first: E() dereferences the engine it creates, and CreateObject
    // needs that engine.
    void SetUp() override {
        CharacterTest::SetUp();
        target = E().CreateObject("Target");
        health = target->Add<character::CharacterHealth>();
        // Setting both keeps current and maximum equal, so later sums start from 50 and a Revive
        // brings the health back to 50.
        health->maxHealth = health->health = 50;
    }
    // Raw pointers into objects the engine holds. Once a test destroys the target, neither this
    // nor health may be used again.
    engine::Entity* target = nullptr;
    character::CharacterHealth* health = nullptr;
};

TEST_F(character_Health, BeforeDamageHookSeesEverythingBeforeTheHealthDrops) {
    engine::Entity* attacker = E().CreateObject("Attacker");
    // Records the health at every call, so a single entry of 50 proves two things at once: the
    // hook ran once, and it ran before the subtraction. It is declared ahead of the subscription
    // that captures it by reference, so it outlives that subscription.
    std::vector<float> healthDuringHook;
    character::DamageEvent seen;
    character::ScopedHook<const character::DamageEvent&> sub(Hooks::BeforeDamage(), [&](const character::DamageEvent& e) {
        healthDuringHook.push_back(e.health->health);
        seen = e;
    });
    // Damage returns the amount it took. Every argument differs from its neighbours, so a swapped
    // field in the event would show up below.
    EXPECT_FLOAT_EQ(health->Damage(20, {1, 2, 3}, {0, 0, 5}, 0, attacker), 20);
    ASSERT_EQ(healthDuringHook, std::vector<float>{50});
    EXPECT_EQ(seen.damaged, target);
    EXPECT_FLOAT_EQ(seen.amount, 20);
    EXPECT_EQ(seen.position, Vec3(1, 2, 3));
    EXPECT_EQ(seen.force, Vec3(0, 0, 5));
    EXPECT_FLOAT_EQ(seen.radius, 0);
    EXPECT_EQ(seen.attacker, attacker);
    EXPECT_FLOAT_EQ(seen.healthBefore, 50);
    EXPECT_FLOAT_EQ(health->health, 30);
}

TEST_F(character_Health, DeathFiresOnceWhateverFollows) {
    int deaths = 0, damages = 0;
    engine::Entity* killer = E().CreateObject("Killer");
    character::ScopedHook<const character::DeathEvent&> died(Hooks::Died(), [&](const character::DeathEvent& e) {
        // The attacker is checked on the first death only; the second one, after the revival,
        // comes from a Kill() that names no killer.
        if (++deaths == 1) {
            EXPECT_EQ(e.attacker, killer);
        }
        EXPECT_EQ(e.object, target);
        EXPECT_FALSE(e.health->alive);
    });
    character::ScopedHook<const character::DamageEvent&> hurt(Hooks::BeforeDamage(), [&](const auto&) { ++damages; });
    health->Damage(30, {}, {}, 0, nullptr);
    // The first hit leaves 20, so this one would reach -480 without a clamp; the test expects
    // exactly 0.
    health->Damage(500, {}, {}, 0, killer);  // overkill
    health->Damage(10, {}, {}, 0, nullptr);  // the dead take nothing more
    health->Kill();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(damages, 2) << "hits on the dead are not reported";
    EXPECT_FLOAT_EQ(health->health, 0);
    EXPECT_EQ(health->DeathCount(), 1);
    // A revived character can die again, once more.
    health->Revive();
    // Revive refills to maxHealth, here 50, and makes the next Kill count as a new death rather
    // than a repeat.
    EXPECT_FLOAT_EQ(health->health, 50);
    health->Kill();
    EXPECT_EQ(deaths, 2);
}

TEST_F(character_Health, DamageThatIsNoDamageIsIgnored) {
    int damages = 0;
    character::ScopedHook<const character::DamageEvent&> hurt(Hooks::BeforeDamage(), [&](const auto&) { ++damages; });
    // NAN needs its own case because every ordered comparison with it is false, so a plain "amount
    // <= 0" check would let it through and turn the health into NAN. INFINITY is positive and must
    // be turned down separately.
    for (float amount : {0.f, -25.f, NAN, INFINITY}) EXPECT_FLOAT_EQ(health->Damage(amount), 0) << amount;
    EXPECT_EQ(damages, 0);
    EXPECT_FLOAT_EQ(health->health, 50) << "a negative hit does not heal";
}

TEST_F(character_Health, DamageFromInsideTheHookIsAppliedOnceWithoutAskingAgain) {
    int deaths = 0, asked = 0;
    character::ScopedHook<const character::DeathEvent&> died(Hooks::Died(), [&](const auto&) { ++deaths; });
    // A subscriber that always hits back at the same health (a chain reaction).
    character::ScopedHook<const character::DamageEvent&> hurt(Hooks::BeforeDamage(), [&](const character::DamageEvent& e) {
        // Counts how often the hook is asked. If the nested Damage below raised the hook again,
        // this subscriber would call itself without end.
        ++asked;
        e.health->Damage(20);
    });
    // The nested 20 and the outer 5 both land, each once: 50 - 20 - 5 = 25.
    health->Damage(5);
    EXPECT_EQ(asked, 1);
    EXPECT_FLOAT_EQ(health->health, 25);
    // One that kills from inside the hook: one death, and the outer hit takes nothing more.
    character::ScopedHook<const character::DamageEvent&> kill(Hooks::BeforeDamage(), [&](const character::DamageEvent& e) {
        e.health->Kill();
    });
    // The hitting-back subscriber is still in place, so both act on this hit. Whichever runs
    // first, the result is one death: either 25 drops to 5 and is then killed, or the nested 20
    // meets a dead target.
    health->Damage(5);
    EXPECT_EQ(deaths, 1);
    EXPECT_FALSE(health->alive);
}

TEST_F(character_Health, AHookThatDestroysTheTargetEndsTheDamage) {
    character::ScopedHook<const character::DamageEvent&> hurt(Hooks::BeforeDamage(), [&](const character::DamageEvent& e) {
        // The target goes away while Damage is still on the stack, so Damage has to look at it
        // again after the hook returns. The expected result is 0, since nothing was taken.
        engine::Destroy(e.damaged);
    });
    EXPECT_FLOAT_EQ(health->Damage(30), 0);
}

TEST_F(character_Health, DeathDisablesTheCharacterAndPlaysItsDeathState) {
    // This test uses a full hero instead of the fixture's bare target, so from here on target and
    // health must not be touched.
    E().Destroy(target);
    Box("Floor", {0, -0.5f, 0}, {50, 1, 50});
    engine::Entity* hero = Hero();
    // Lets the hero settle on the floor, whose top is at y = 0, before it is killed.
    Frames(20);
    auto* c = Controller(hero);
    Health(hero)->Kill();
    Frames(2);
    EXPECT_TRUE(c->IsDead());
    EXPECT_FALSE(c->AnyAbilityActive());
    // Input offered after death must be dropped, not stored; otherwise a dead character would keep
    // a movement request.
    c->SetMovementInput({0, 1});
    EXPECT_EQ(c->movementInput, engine::Vec2(0, 0));
    auto* a = hero->Get<engine::Animator>();
    EXPECT_EQ(a->GetCurrentStateName(), "Death");
}

TEST_F(character_Health, FallingOutOfTheWorldKillsOnceAtTheFallLimit) {
    struct Case {
        float y;
        bool invincible;
        bool dies;
    };
    int deaths = 0;
    character::ScopedHook<const character::DeathEvent&> sub(Hooks::Died(), [&](const character::DeathEvent& e) {
        // Counts the target's deaths only, so the hero's fall at the end does not add to them.
        if (e.object == target) ++deaths;
    });
    // The values -99.9 and -100.1 bracket the limit at -100 from both sides. The last case shows
    // that invincibility does not protect from the fall.
    for (const Case c : {Case{-6, false, false}, Case{-99.9f, false, false}, Case{-100.1f, false, true},
                         Case{-150, true, true}}) {
        SCOPED_TRACE(c.y);
        // Undoes the death of the case before. The counter is cleared after it, and the new
        // position is set before any frame runs, so the old depth cannot cause a death in this
        // case.
        health->Revive();
        health->invincible = c.invincible;
        deaths = 0;
        target->transform().SetPosition({3, c.y, 4});
        // More than one frame below the limit, so a death reported every frame would give 3
        // instead of 1.
        Frames(3);
        EXPECT_EQ(health->IsAlive(), !c.dies);
        EXPECT_EQ(deaths, c.dies ? 1 : 0) << "one death, however long it stays down there";
        // The fall must kill without leaving the invincible flag changed.
        EXPECT_EQ(health->invincible, c.invincible);
    }
    // The hero walking off an edge over nothing: the fall ends in death, not for ever.
    engine::Entity* hero = Hero({0, -90, 0});
    // The hero starts 10 units above the limit. At ordinary earth gravity that drop takes about
    // 1.4 s, so 150 frames leave room to spare.
    Seconds(2.5f);
    EXPECT_FALSE(Health(hero)->IsAlive());
    EXPECT_TRUE(Controller(hero)->IsDead());
}

// ---- hitscan ---------------------------------------------------------------------------------

class character_Hitscan : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        // A shooter without a body of its own: a gun on a post at the origin, looking +Z.
        shooter = E().CreateObject("Shooter");
        engine::Entity* gunObject = E().CreateObject("Gun", shooter);
        gun = gunObject->Add<character::ShootableWeapon>();
        gun->owner = shooter;
        // Without spread the shot runs straight along +Z, so the targets placed on that axis are
        // hit predictably.
        gun->spread = 0;
        // The range cases depend on this 20: targets at 15 are within it, those at 22 and 25 are
        // not.
        gun->fireRange = 20;
        gun->damageAmount = 10;
        gun->showTracer = false;
    }
    character::CharacterHealth* Target(const std::string& name, float z, int layer = 0) {
        // The box is 0.5 deep, so its front face, where a shot lands, is at z - 0.25.
        engine::Entity* o = Box(name, {0, 0, z}, {1, 2, 0.5f}, layer);
        auto* h = o->Add<character::CharacterHealth>();
        h->maxHealth = h->health = 100;
        return h;
    }
    engine::Entity* shooter = nullptr;
    character::ShootableWeapon* gun = nullptr;
};

TEST_F(character_Hitscan, HitsTheNearestColliderInRangeOnAnImpactLayer) {
    struct Case {
        const char* name;
        // A bit mask with one bit per layer: -1 sets every bit, 1 << 3 accepts layer 3 alone. In
        // the second case the near box on layer 0 is passed through and the far one on layer 3
        // takes the hit.
        int impactLayers;
        float nearZ, farZ;
        int nearLayer, farLayer;
        const char* expectHit;  // "" for none
    };
    const Case cases[] = {
        {"nearest of two", -1, 5, 10, 0, 0, "Near"},
        {"near one on another layer", 1 << 3, 5, 10, 0, 3, "Far"},
        {"both on other layers", 1 << 3, 5, 10, 0, 0, ""},
        {"beyond the range", -1, 25, 30, 0, 0, ""},
        {"the first in range, the second beyond", -1, 15, 22, 0, 0, "Near"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* nearT = Target("Near", c.nearZ, c.nearLayer);
        auto* farT = Target("Far", c.farZ, c.farLayer);
        gun->impactLayers = c.impactLayers;
        std::vector<std::string> hits;
        // Subscribed anew for each case, since the lambda writes to a hits vector that lives for
        // one pass of the loop.
        character::ScopedHook<const character::HitscanHitEvent&> sub(Hooks::HitscanHit(), [&](const character::HitscanHitEvent& e) {
            hits.push_back(e.object->name);
            EXPECT_EQ(e.owner, shooter);
            EXPECT_EQ(e.collider->entity().name, e.object->name);
        });
        gun->FireOneShot();
        const std::string expected = c.expectHit;
        if (expected.empty()) {
            EXPECT_TRUE(hits.empty());
            EXPECT_FALSE(gun->lastShotHit);
            EXPECT_FLOAT_EQ(nearT->health, 100);
            EXPECT_FLOAT_EQ(farT->health, 100);
        } else {
            EXPECT_EQ(hits, std::vector<std::string>{expected});
            EXPECT_FLOAT_EQ((expected == "Near" ? nearT : farT)->health, 90);
            // The other target must stay at 100, which shows that the shot stops at its first hit
            // and does not go through.
            EXPECT_FLOAT_EQ((expected == "Near" ? farT : nearT)->health, 100);
        }
        E().Destroy(&nearT->entity());
        E().Destroy(&farT->entity());
        // The next case puts its boxes on the same line, so the old ones must be gone before it
        // fires.
        Frames(1);
    }
}

TEST_F(character_Hitscan, HookRunsBeforeTheDamage) {
    auto* t = Target("Target", 5);
    std::vector<std::string> order;
    character::ScopedHook<const character::HitscanHitEvent&> hit(Hooks::HitscanHit(), [&](const auto&) {
        // The health becomes part of the text, so one comparison checks both the order of the
        // hooks and that neither sees the health already lowered to 90.
        order.push_back("hitscan:" + std::to_string(static_cast<int>(t->health)));
    });
    character::ScopedHook<const character::DamageEvent&> dmg(Hooks::BeforeDamage(), [&](const character::DamageEvent& e) {
        order.push_back("damage:" + std::to_string(static_cast<int>(e.health->health)));
        EXPECT_EQ(e.attacker, shooter) << "the weapon's owner is the attacker";
    });
    gun->FireOneShot();
    EXPECT_EQ(order, (std::vector<std::string>{"hitscan:100", "damage:100"}));
    EXPECT_FLOAT_EQ(t->health, 90);
}

TEST_F(character_Hitscan, AHookThatRemovesTheTargetEndsTheShotSafely) {
    auto* t = Target("Car", 5);
    character::ScopedHook<const character::HitscanHitEvent&> hit(Hooks::HitscanHit(), [&](const character::HitscanHitEvent& e) {
        // As a car's damage does: destroyed, and moved far away.
        e.object->transform().SetPosition({50000, 50000, 50000});
        E().Destroy(e.object);
    });
    gun->FireOneShot();
    // Reads the component after its object was destroyed, so this line depends on no frame running
    // between the shot and the check.
    EXPECT_FLOAT_EQ(t->health, 100) << "nothing is damaged after the hook took the target away";
}

TEST_F(character_Hitscan, TheShootersOwnCollidersNeverStopItsShot) {
    Floor();
    engine::Entity* hero = Hero({0, 0, 0});
    auto* target = Target("Target", 6);
    // Raises the box to span y 0.3 to 2.3, so a shot fired from the hero's weapon height meets it.
    target->transform().SetPosition({0, 1.3f, 6});
    Frames(10);
    auto* inv = hero->Get<character::Inventory>();
    // The inventory hands out a general weapon, and the cast gives null for anything that is not a
    // gun. The assertion then ends the test before the pointer is used.
    auto* rifle = dynamic_cast<character::ShootableWeapon*>(inv->CurrentWeapon());
    ASSERT_NE(rifle, nullptr);
    rifle->spread = 0;
    rifle->FireOneShot();
    EXPECT_TRUE(rifle->lastShotHit);
    EXPECT_EQ(rifle->lastHitObject.Get(), &target->entity());
    // Only a drop is checked, because the rifle's damage comes from its template and not from this
    // test.
    EXPECT_LT(target->health, 100);
}

TEST_F(character_Hitscan, HeldTriggerKeepsTheRateOfFire) {
    Target("Wall", 5);
    gun->fireRate = 8;
    gun->automatic = true;
    gun->TriggerDown();
    // At 8 shots a second the shots fall at 0, 0.125 and so on up to 0.875, which makes 8. The
    // ninth is due at exactly 1.0, so frame rounding decides whether it counts.
    Seconds(1.0f);
    gun->TriggerUp();
    // The press fires at once, then one shot every 1/8 s: 8 or 9 within the second.
    EXPECT_GE(gun->shotsFired, 8);
    EXPECT_LE(gun->shotsFired, 9);
    const int before = gun->shotsFired;
    Seconds(0.5f);
    EXPECT_EQ(gun->shotsFired, before) << "nothing after the release";
    // A semi-automatic gun fires once per press, however long it is held.
    gun->automatic = false;
    gun->TriggerDown();
    Seconds(1.0f);
    gun->TriggerUp();
    EXPECT_EQ(gun->shotsFired, before + 1);
}

TEST_F(character_Hitscan, SpreadScattersWithinItsCone) {
    gun->spread = 4;
    // The fixture's range of 20 would end short of the backstop at 50. At 4 degrees a shot strays
    // about 3.5 units there, well inside the 100-wide box.
    gun->fireRange = 100;
    Box("Backstop", {0, 0, 50}, {100, 100, 1});
    for (int i = 0; i < 40; ++i) {
        gun->FireOneShot();
        const Vec3 d = glm::normalize(gun->lastShotEnd - gun->lastShotOrigin);
        // A larger cosine means a smaller angle, so this bounds the deviation from above. The
        // extra 0.01 degree absorbs rounding.
        EXPECT_GE(glm::dot(d, engine::kForward), std::cos(glm::radians(4.01f)));
    }
}

TEST_F(character_Hitscan, ImpactEffectAndMuzzleFlashPlay) {
    Target("Target", 5);
    gun->impactEffect = E().LoadTemplate("Characters/Effects/BulletImpact");
    engine::Entity* flash = E().CreateObject("Flash", &gun->entity());
    auto* fx = flash->Add<engine::ParticleEffect>();
    fx->preset = "flash";
    // With automatic play and looping off, IsPlaying below can only be true because the shot
    // started the effect.
    fx->playOnLive = false;
    fx->looping = false;
    gun->muzzleFlash = flash;
    gun->FireOneShot();
    EXPECT_TRUE(fx->IsPlaying());
    int sparks = 0;
    E().ForEachObject([&](engine::Entity& o) {
        if (o.name == "BulletImpact" && o.IsLive()) {
            ++sparks;
            // The target is centred at z = 5 and is 0.5 deep, so its near face is at 4.75.
            EXPECT_NEAR(o.transform().position().z, 4.75f, 0.05f) << "at the hit point";
        }
        return true;
    });
    EXPECT_EQ(sparks, 1);
}

// ---- melee -----------------------------------------------------------------------------------

TEST_F(character_Hitscan, MeleeStrikeReachesEachObjectInFrontOnceWithItsHook) {
    // The gun's post becomes a fighter with a bat, facing +Z.
    engine::Entity* batObject = E().CreateObject("Bat", shooter);
    auto* bat = batObject->Add<character::MeleeWeapon>();
    bat->owner = shooter;
    // One target with two colliders in reach, one behind the fighter, one too far.
    engine::Entity* close = Box("Close", {0, 1.2f, 1.0f}, {0.6f, 1.8f, 0.4f});
    close->Add<character::CharacterHealth>();
    engine::Entity* zone = Box("CloseHead", {0, 1.4f, 1.0f}, {0.3f, 0.3f, 0.3f});
    // Now a child of Close with its own collider, also within reach. A strike that counted
    // colliders instead of objects would report and damage twice.
    zone->transform().SetParent(close);
    Box("Behind", {0, 1.2f, -1.0f}, {0.6f, 1.8f, 0.4f})->Add<character::CharacterHealth>();
    Box("Far", {0, 1.2f, 4.0f}, {0.6f, 1.8f, 0.4f})->Add<character::CharacterHealth>();
    std::vector<std::string> order;
    character::ScopedHook<const character::MeleeHitEvent&> sub(Hooks::MeleeHit(), [&](const character::MeleeHitEvent& e) {
        order.push_back("melee:" + e.hit->GetObject().name);
        EXPECT_EQ(e.owner, shooter);
    });
    character::ScopedHook<const character::DamageEvent&> dmg(Hooks::BeforeDamage(), [&](const character::DamageEvent& e) {
        order.push_back("damage:" + e.damaged->name);
    });
    // The return value counts the objects struck: Close once, and neither Behind nor Far.
    EXPECT_EQ(bat->PerformStrike(), 1);
    EXPECT_EQ(order, (std::vector<std::string>{"melee:Close", "damage:Close"}));
    EXPECT_FLOAT_EQ(close->Get<character::CharacterHealth>()->health, 100 - bat->damageAmount);
}

// ---- explosions --------------------------------------------------------------------------------

TEST_F(character_Health, ExplosionReachesEachObjectOnceWithAHookPerObject) {
    Floor();
    engine::Entity* bomb = E().CreateObject("Bomb");
    bomb->transform().SetPosition({0, 0.5f, 0});
    auto* blast = bomb->Add<character::Explosion>();
    blast->radius = 6;
    blast->damageAmount = 40;
    // A character of three colliders (capsule on the root, two hit zones below it).
    engine::Entity* hero = Hero({2, 0, 0});
    for (const char* zone : {"HeadZone", "LegZone"}) {
        engine::Entity* z = E().CreateObject(zone, hero);
        // The zones hang below the hero with colliders of their own, so the blast finds three
        // colliders but must treat them as one character.
        z->Add<engine::SphereShape>()->radius = 0.2f;
    }
    // A loose crate of two boxes with a body, a static wall, and a crate out of reach.
    engine::Entity* crate = Box("Crate", {-2, 0.5f, 0}, {1, 1, 1});
    crate->Add<engine::Body>();
    engine::Entity* lid = Box("CrateLid", {-2, 1.1f, 0}, {1, 0.2f, 1});
    lid->transform().SetParent(crate);
    Box("Wall", {0, 1, 4}, {6, 2, 0.3f});
    engine::Entity* far = Box("FarCrate", {20, 0.5f, 0}, {1, 1, 1});
    far->Add<engine::Body>();
    Frames(5);
    // The fixture's target also has health; switching it off leaves the hero as the only one that
    // can appear in the damaged list.
    target->SetLive(false);

    std::vector<std::string> reached;
    std::vector<std::string> damaged;
    character::ScopedHook<const character::ExplosionReachEvent&> sub(Hooks::ExplosionReach(),
        [&](const character::ExplosionReachEvent& e) { reached.push_back(e.object->name); });
    character::ScopedHook<const character::DamageEvent&> dmg(Hooks::BeforeDamage(), [&](const character::DamageEvent& e) {
        damaged.push_back(e.damaged->name);
        EXPECT_FLOAT_EQ(e.radius, 6);
    });
    const float before = Health(hero)->health;
    // Counts objects reached, not objects hurt: floor, crate and wall have no health but still
    // count and still raise the hook.
    EXPECT_EQ(blast->Explode(), 4);  // floor, hero, crate, wall
    // The order in which the blast finds objects is not part of the contract, so the names are
    // sorted before comparing.
    std::sort(reached.begin(), reached.end());
    EXPECT_EQ(reached, (std::vector<std::string>{"Crate", "Floor", "Hero", "Wall"}))
        << "each object once, by the collider on the object itself";
    EXPECT_EQ(damaged, std::vector<std::string>{"Hero"});
    EXPECT_LT(Health(hero)->health, before);
    EXPECT_GT(Health(hero)->health, before - 40) << "less than full damage two metres away";
    // Gives physics time to turn the push into velocity before it is measured.
    Frames(2);
    EXPECT_GT(glm::length(crate->Get<engine::Body>()->velocity()), 0.5f) << "the crate is thrown";
    EXPECT_LT(glm::length(far->Get<engine::Body>()->velocity()), 0.01f);
}

TEST_F(character_Health, ExplosionKillsOnceEvenWhenAHookSetsOffAnother) {
    engine::Entity* bomb = E().CreateObject("Bomb");
    auto* blast = bomb->Add<character::Explosion>();
    blast->radius = 5;
    blast->damageAmount = 500;
    // The bare target has no collider, and the blast finds objects by their colliders, so without
    // this sphere it would not be reached.
    target->Add<engine::SphereShape>()->radius = 0.5f;
    target->transform().SetPosition({1, 0, 0});
    int deaths = 0, chained = 0;
    character::ScopedHook<const character::DeathEvent&> died(Hooks::Died(), [&](const auto&) { ++deaths; });
    character::ScopedHook<const character::ExplosionReachEvent&> sub(Hooks::ExplosionReach(), [&](const auto&) {
        // Only the first call sets off a second blast; without the counter each blast would start
        // another without end. The nested blast runs to its end first, so the outer one may find
        // the target already dead and must not kill it again.
        if (chained++ == 0) blast->Explode();  // a car blowing up in the blast
    });
    blast->Explode();
    EXPECT_EQ(deaths, 1);
    // Two detonations, the outer and the nested one, against a single death.
    EXPECT_EQ(blast->detonations, 2);
}

}  // namespace
}  // namespace chartest
