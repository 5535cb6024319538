#pragma once
// The screen fade: a full-screen image that starts opaque (black) and clears over
// `fadeDuration` seconds, hiding the jump when the character reappears (leaving a vehicle,
// spawning). It uses the image on its own object when there is one, else builds its own
// full-screen canvas above everything. The fade runs on unscaled time, so a fade under a
// paused game still ends, and it never takes pointer events.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class UiImage;
}

namespace character {

class ImageFader : public engine::Component {
public:
    engine::Ref<engine::UiImage> image;
    float fadeDuration = 0.8f;
    engine::Color fadeColor{0, 0, 0, 1};
    bool fadeOnStart = false;

    // Starts the fade from `fadeColor` to clear.
    void Fade();
    bool Fading() const { return remaining_ > 0; }
    // The image's opacity right now (0 when idle).
    float Opacity() const;

    void OnCreate() override;
    void OnFirstRun() override;
    void OnFrame() override;

private:
    engine::UiImage* Image();
    float remaining_ = 0;
};

}  // namespace character
