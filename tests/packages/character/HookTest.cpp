// The hook template and the named object events: order, tokens, and changes made from
// inside a call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CharacterFixture.h"
#include "packages/character/Hook.h"
#include "packages/character/ObjectEvents.h"

namespace chartest {
namespace {

using character::Hook;
using character::HookToken;

// Exercises two notification mechanisms: the hook template, which calls its subscribers in the
// order they subscribed, and the object events, which route a call by entity, name and argument
// type. The hook cases work on a bare local hook, while the object event cases run on the
// character fixture because listeners are tied to entities. Callbacks append to a vector or add to
// a counter that the expectations read afterwards, so a wrong order, a surplus call and a missing
// call all show. A token from subscribing or registering is what takes a listener off again.
TEST(character_Hook, SubscribersRunInSubscriptionOrderAndTokensRemoveExactlyOne) {
    Hook<int> hook;
    std::vector<std::string> calls;
    const HookToken a = hook.Subscribe([&](int v) { calls.push_back("a" + std::to_string(v)); });
    const HookToken b = hook.Subscribe([&](int v) { calls.push_back("b" + std::to_string(v)); });
    hook.Subscribe([&](int v) { calls.push_back("c" + std::to_string(v)); });
    hook.Raise(1);
    EXPECT_TRUE(hook.Unsubscribe(b));
    EXPECT_FALSE(hook.Unsubscribe(b)) << "a token works once";
    EXPECT_FALSE(hook.Unsubscribe(0));
    hook.Raise(2);
    EXPECT_TRUE(hook.Unsubscribe(a));
    // With b removed between the raises, 1 reaches a, b and c while 2 reaches only a and c.
    // Removing a afterwards leaves c as the one subscriber counted below.
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "c1", "a2", "c2"}));
    EXPECT_EQ(hook.Count(), 1u);
}

TEST(character_Hook, ChangesDuringARaiseTakeEffectSafely) {
    Hook<> hook;
    std::vector<std::string> calls;
    // Declared ahead of the first subscriber, which captures it by reference: the real token is
    // assigned later and read only when the hook is raised.
    HookToken second = 0;
    // The first subscriber removes the second (not called this time) and adds a fourth
    // (called from the next raise on); the third removes itself.
    hook.Subscribe([&] {
        calls.push_back("first");
        hook.Unsubscribe(second);
        hook.Subscribe([&] { calls.push_back("late"); });
    });
    second = hook.Subscribe([&] { calls.push_back("second"); });
    HookToken third = 0;
    third = hook.Subscribe([&] {
        calls.push_back("third");
        hook.Unsubscribe(third);
    });
    hook.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
    calls.clear();
    hook.Raise();
    // The first subscriber runs again here and adds another "late", which must wait for a third
    // raise, so only the one added during the first raise is heard.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "late"}));
}

TEST(character_Hook, ScopedSubscriptionEndsWithItsScope) {
    Hook<int> hook;
    int seen = 0;
    {
        character::ScopedHook<int> sub(hook, [&](int v) { seen += v; });
        hook.Raise(2);
    }
    hook.Raise(5);
    // Only the 2 raised inside the block is added. Had the subscription outlived it, the 5 would
    // make this 7.
    EXPECT_EQ(seen, 2);
    EXPECT_TRUE(hook.Empty());
}

class character_ObjectEvents : public CharacterTest {};

TEST_F(character_ObjectEvents, EventReachesOnlyListenersOfThatObjectAndName) {
    engine::Entity* a = E().CreateObject("A");
    engine::Entity* b = E().CreateObject("B");
    std::vector<std::string> calls;
    auto t1 = character::ObjectEvents::Register<bool>(a, "OnAllowGameplayInput", [&](bool v) { calls.push_back(std::string("a:") + (v ? "on" : "off")); });
    auto t2 = character::ObjectEvents::Register<bool>(b, "OnAllowGameplayInput", [&](bool) { calls.push_back("b"); });
    auto t3 = character::ObjectEvents::Register<bool>(a, "OnOther", [&](bool) { calls.push_back("other"); });
    character::AllowGameplayInput(a, false);
    // Raised by name here, while the line before goes through the helper. Both must arrive at the
    // same listener, which is why the list holds "a:off" and then "a:on".
    character::ObjectEvents::Execute(a, "OnAllowGameplayInput", true);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:off", "a:on"}));
    for (auto t : {t1, t2, t3}) character::ObjectEvents::Unregister(t);
    character::AllowGameplayInput(a, false);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(character_ObjectEvents, MismatchedArgumentsAreALoggedErrorNotACall) {
    engine::Entity* a = E().CreateObject("A");
    int calls = 0;
    auto t = character::ObjectEvents::Register<bool>(a, "OnAllowGameplayInput", [&](bool) { ++calls; });
    character::ObjectEvents::Execute(a, "OnAllowGameplayInput", 3);  // an int, not a bool
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(engine::Log::Contains("OnAllowGameplayInput")) << "the mistake is reported";
    character::ObjectEvents::Unregister(t);
}

TEST_F(character_ObjectEvents, ListenersOfADestroyedObjectAreDropped) {
    engine::Entity* a = E().CreateObject("A");
    int calls = 0;
    // The token is not kept, so nothing but the destruction of the entity can take this listener
    // away.
    character::ObjectEvents::Register<bool>(a, "OnAllowGameplayInput", [&](bool) { ++calls; });
    E().Destroy(a);
    Frames(1);
    engine::Entity* b = E().CreateObject("B");  // may reuse the slot of A
    character::AllowGameplayInput(b, true);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(character::ObjectEvents::CountFor(b, "OnAllowGameplayInput"), 0u);
}

}  // namespace
}  // namespace chartest
