/*
 * A stored flag decides whether the consent screen is needed: only the value 1 skips it, and a
 * missing key reads as 0 and leaves it up. Skipping and accepting both show the loading canvas,
 * load the first scene in the name table and hide this object. Exit quits without storing
 * anything, so the question returns at the next start.
 */
#include "game/menus/PrivacyPolicy.h"

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/Application.h"
#include "engine/platform/Stores.h"
#include "game/shell/Constants.h"

namespace game {
namespace {
// Renaming this key would ask players who have already accepted once more.
constexpr const char* kConsentKey = "PrivacyPolicy";
}

void PrivacyPolicy::Awake() {
    // 1.
    if (engine::PlayerPrefs::GetInt(kConsentKey, 0) != 1) return;
    if (LoadingCanvas) LoadingCanvas->SetActive(true);
    gameObject().SetActive(false);
    GetEngine().LoadScene(Constants::SCENE_NAMES[0]);
}

void PrivacyPolicy::AcceptPolicy() {
    // 2. Written through at once: consent must not depend on the game ending cleanly.
    engine::PlayerPrefs::SetInt(kConsentKey, 1);
    engine::PlayerPrefs::Save();
    if (LoadingCanvas) LoadingCanvas->SetActive(true);
    GetEngine().LoadScene(Constants::SCENE_NAMES[0]);
    gameObject().SetActive(false);
}

void PrivacyPolicy::Exit() {
    // 3.
    engine::Application::Quit();
}

QW_COMPONENT(PrivacyPolicy) {
    type.Field("LoadingCanvas", &PrivacyPolicy::LoadingCanvas)
        .Op("AcceptPolicy", &PrivacyPolicy::AcceptPolicy)
        .Op("Exit", &PrivacyPolicy::Exit);
}

}  // namespace game
