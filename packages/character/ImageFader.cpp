/*
 * Runs a timed fade on a UI image. Fade shows the image in the full fade colour and sets a
 * countdown, and OnFrame turns the time left into opacity until it hides the image again. The
 * image is looked up on creation, or built by the first fade that finds none and then reused.
 */
#include "packages/character/ImageFader.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"

namespace character {

QW_COMPONENT(ImageFader) {
    type.Field("image", &ImageFader::image)
        .Field("fadeDuration", &ImageFader::fadeDuration)
        .Field("fadeColor", &ImageFader::fadeColor)
        .Field("fadeOnStart", &ImageFader::fadeOnStart)
        .Op("Fade", &ImageFader::Fade);
}

void ImageFader::OnCreate() {
    if (!image) image = Get<engine::UiImage>();
    if (engine::UiImage* img = image.Get()) {
        img->takesPointer = false;
        img->SetEnabled(false);
    }
}

void ImageFader::OnFirstRun() {
    if (fadeOnStart) Fade();
}

engine::UiImage* ImageFader::Image() {
    if (engine::UiImage* img = image.Get()) return img;
    // No image given: a canvas of our own over everything else.
    engine::Entity* o = GetEngine().CreateObject("Screen Fade", &entity());
    auto* canvas = o->Add<engine::Canvas>();
    canvas->sortOrder = 30000;
    auto* rect = o->Add<engine::UiRect>();
    rect->SetAnchors({0, 0}, {1, 1});
    rect->size = {0, 0};
    auto* img = o->Add<engine::UiImage>();
    img->takesPointer = false;
    img->color = fadeColor;
    img->SetEnabled(false);
    image = img;
    return img;
}

float ImageFader::Opacity() const {
    const engine::UiImage* img = image.Get();
    // A hidden image still holds its last alpha, so the enabled flag decides first.
    return img && img->enabled() ? img->color.a : 0.f;
}

void ImageFader::Fade() {
    engine::UiImage* img = Image();
    if (!img) return;
    // The small minimum keeps a duration of 0 from leaving the countdown at 0, where OnFrame would
    // return early and the image would stay on screen.
    remaining_ = std::max(fadeDuration, 0.001f);
    img->color = fadeColor;
    img->SetEnabled(true);
}

void ImageFader::OnFrame() {
    if (remaining_ <= 0) return;
    engine::UiImage* img = image.Get();
    if (!img) {
        remaining_ = 0;
        return;
    }
    remaining_ -= GetEngine().UnscaledDeltaTime();
    // With a duration of 0.8 and 0.6 seconds left the share is 0.75, which scales the fade
    // colour's own alpha.
    const float share = std::clamp(remaining_ / std::max(fadeDuration, 0.001f), 0.f, 1.f);
    img->color.a = fadeColor.a * share;
    if (remaining_ <= 0) img->SetEnabled(false);
}

}  // namespace character
