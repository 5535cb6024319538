#include "game/menus/sharetext.h"

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Settings.h"
#include "game/menus/Adidspack.h"

namespace game {

std::string sharetext::StoreAppsUrl() {
    return engine::Setting("STORE_APPS_URL", "https://play.google.com/store/apps/details");
}

sharetext::sharetext() {
    // The message: the game's name and where to get it.
    subject = Adidspack::GAME_FULLNAME;
    // The query is appended here, so the setting must hold an address without one.
    body = "PLAY THIS AWESOME GAME. GET IT ON THE PLAYSTORE AT LINK " + StoreAppsUrl() + "?id=" + Adidspack::PACKAGE_NAME;
}

void sharetext::OnFirstRun() { sm = GetEngine().FindFirst<SoundManager>(); }

void sharetext::shareText() {
    // The share sheet on Android; the platform's own share mechanism elsewhere.
    engine::Platform::Share(subject, body);
    if (sm) sm->PlayClickSound();
}

QW_COMPONENT(sharetext) {
    type.Field("subject", &sharetext::subject)
        .Field("body", &sharetext::body)
        .Field("sm", &sharetext::sm)
        .Op("shareText", &sharetext::shareText);
}

}  // namespace game
