/*
 * Gates the first scene on a stored consent flag: creation leaves the screen at once when the flag
 * is set, otherwise the buttons decide. Both ways onward show the loading canvas, switch this
 * entity off and load the first entry of SCENE_NAMES. Opening and closing the policy text does not
 * touch the flag.
 */
#include "game/menus/PrivacyPolicy.h"

#include <SDL2/SDL.h>

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Stores.h"
#include "game/shell/Constants.h"

namespace game {
namespace {
// Read at creation and written on accept; under a changed key, players who had accepted would be
// asked again.
constexpr const char* kConsentKey = "PrivacyPolicy";
}

void PrivacyPolicy::OnCreate() {
    // Consent given before: straight on to the main menu.
    if (engine::Stores::Plain().GetInt(kConsentKey, 0) != 1) return;
    if (LoadingCanvas) LoadingCanvas->SetLive(true);
    entity().SetLive(false);
    GetEngine().LoadScene(Constants::SCENE_NAMES[0]);
}

void PrivacyPolicy::AcceptPolicy() {
    // Written through at once: consent must not depend on the game ending cleanly.
    engine::Stores::Plain().SetInt(kConsentKey, 1);
    engine::Stores::Plain().Save();
    if (LoadingCanvas) LoadingCanvas->SetLive(true);
    GetEngine().LoadScene(Constants::SCENE_NAMES[0]);
    entity().SetLive(false);
}

void PrivacyPolicy::ShowPolicyText() {
    if (policyText) policyText->SetLive(true);
}

void PrivacyPolicy::HidePolicyText() {
    if (policyText) policyText->SetLive(false);
}

void PrivacyPolicy::OnFrame() {
    const engine::Input* input = engine::Input::Get();
    // The keys act only while the panel is open, so Escape on the bare consent screen does nothing
    // here.
    if (!input || !policyText || !policyText->liveSelf()) return;
    if (input->GetKeyDown(SDLK_ESCAPE) || input->GetKeyDown(SDLK_AC_BACK)) HidePolicyText();
}

// Stores nothing, so without an earlier consent the next start asks again.
void PrivacyPolicy::Exit() {
    engine::Platform::Quit();
}

QW_COMPONENT(PrivacyPolicy) {
    type.Field("LoadingCanvas", &PrivacyPolicy::LoadingCanvas)
        .Field("policyText", &PrivacyPolicy::policyText)
        .Op("ShowPolicyText", &PrivacyPolicy::ShowPolicyText)
        .Op("HidePolicyText", &PrivacyPolicy::HidePolicyText)
        .Op("AcceptPolicy", &PrivacyPolicy::AcceptPolicy)
        .Op("Exit", &PrivacyPolicy::Exit);
}

}  // namespace game
