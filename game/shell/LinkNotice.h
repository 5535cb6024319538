#pragma once
// A brief notice that a link went to the browser: off a phone, the store and social buttons
// send the store's web pages there, and without a word the player would not know anything
// happened (the browser may open behind the window). It sits on the game-wide manager's
// object, so it outlives the screen whose button asked (the rate-us popup closes at once).
#include <cstddef>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Text.h"

namespace game {

class LinkNotice : public engine::Component {
public:
    // The notice itself (a child shown while it is up) and how long it stays, in seconds of
    // real time (popups freeze game time).
    engine::Ref<engine::Entity> panel;
    engine::Ref<engine::Text> label;
    std::string pageText = "Opening the page in your web browser…";
    std::string mailText = "Opening your mail program…";  // for a share's mail link
    float seconds = 2.5f;

    void OnFirstRun() override;
    void OnFrame() override;

    bool Showing() const { return left_ > 0; }

private:
    std::size_t seen_ = 0;
    float left_ = 0;
};

}  // namespace game
