/*
 * Builds the store and social links once, during static initialization, from settings and the
 * platform identifier, so a setting changed later leaves them as they were.
 */
#include "game/shell/Constants.h"

#include "engine/platform/Platform.h"
#include "engine/platform/Settings.h"

namespace game {

// Looked up again on each call, so unlike the links it does not depend on initialization order.
std::string Constants::StudioName() { return engine::Setting("STUDIO_NAME", "Kestrelby"); }

// Static initializers in other files must not read these links: order between files is
// unspecified, so the strings may not be constructed yet.
const std::string Constants::FACEBOOK_LINK = engine::Setting("FACEBOOK_LINK", "https://www.facebook.com/kestrelby");
const std::string Constants::TWITTER_LINK = engine::Setting("TWITTER_LINK", "https://twitter.com/kestrelby");
const std::string Constants::AMAZON_RATEUS_LINK = "amzn://apps/android?p=" + engine::Platform::Identifier();
const std::string Constants::IOS_RATEUS_LINK =
    engine::Setting("IOS_RATEUS_LINK", "itms-apps://itunes.apple.com/app/id0000000000?action=write-review");
const std::string Constants::ANDROID_RATEUS_LINK = "market://details?id=" + engine::Platform::Identifier();
const std::string Constants::ANDROID_MOREGAMES_LINK = "market://search?q=pub: " + Constants::StudioName();
const std::string Constants::AMAZON_MOREGAMES_LINK =
    " amzn://apps/android?s=" + engine::Platform::PercentEncode(Constants::StudioName());

}  // namespace game
