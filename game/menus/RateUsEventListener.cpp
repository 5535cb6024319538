/*
 * Holds the game frozen while the rating question is up; each of the three answers ends in Close,
 * which leads to the level-complete popup. Only a yes opens links and sets RateUsDone, while no
 * and later do the same thing.
 */
#include "game/menus/RateUsEventListener.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/Platform.h"
#include "game/menus/Adidspack.h"
#include "game/shell/Constants.h"
#include "game/shell/Show.h"
#include "game/shell/GameManager.h"
#include "game/shell/UserPrefs.h"

namespace game {

void RateUsEventListener::OnLive() {
    // Freeze and silence the game under the question.
    FreezeGame(GetEngine());
}

void RateUsEventListener::YesRateUs() {
    // Saved with the next save, at the latest when the level-complete popup closes.
    engine::Platform::OpenURL("market://details?id=" + Adidspack::PACKAGE_NAME);
    engine::Platform::OpenURL(Constants::ANDROID_RATEUS_LINK);
    UserPrefs::RateUsDone = true;
    Close();
}

void RateUsEventListener::NoRateUs() { Close(); }

void RateUsEventListener::LaterRateUs() { Close(); }

// The counterpart of the freeze in OnLive. Nothing else in this class thaws the game, so a new
// answer must also end here.
void RateUsEventListener::Close() {
    ThawGame(GetEngine());
    GameManager::Instance()->ChangeState(GameManager::GameStates::LevelCompletePopup);
}

QW_COMPONENT(RateUsEventListener) {
    type.Op("YesRateUs", &RateUsEventListener::YesRateUs)
        .Op("NoRateUs", &RateUsEventListener::NoRateUs)
        .Op("LaterRateUs", &RateUsEventListener::LaterRateUs);
}

}  // namespace game
