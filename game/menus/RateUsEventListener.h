#pragma once
// The rate-us popup, shown in place of every third level-complete popup.
#include "engine/core/Component.h"

namespace game {

class RateUsEventListener : public engine::Component {
public:
    void OnLive() override;
    void YesRateUs();
    void NoRateUs();
    void LaterRateUs();

private:
    void Close();
};

}  // namespace game
