#pragma once
// A soft blip when the mouse pointer moves onto a button that can be pressed, on any screen
// (it sits with the sound manager, so it lives as long as the game); arriving with the
// button held, or pressing as it arrives, is the click's business. Touches have no hover:
// while a finger is down nothing plays. It plays on the sound manager's effects source, so
// the master sound switch (the global pause) silences it like every other sound.
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {
class Button;
}

namespace game {

class ButtonHoverSound : public engine::Component {
public:
    std::shared_ptr<engine::AudioClip> hoverSound;
    float volume = 0.5f;
    int hovers = 0;  // blips played so far

    void OnAfterFrame() override;

private:
    engine::Ref<engine::Button> over_;
    engine::Vec2 last_{-1, -1};
};

}  // namespace game
