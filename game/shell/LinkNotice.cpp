/*
 * Compares the length of the platform's list of browser links with the count from the previous
 * frame and, off a phone, shows the panel for `seconds` when the list has grown.
 */
#include "game/shell/LinkNotice.h"

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/Platform.h"

namespace game {

void LinkNotice::OnFirstRun() {
    // Only links asked for from now on.
    seen_ = engine::Platform::BrowserLinks().size();
    if (panel) panel->SetLive(false);
}

void LinkNotice::OnFrame() {
    const auto& links = engine::Platform::BrowserLinks();
    const std::size_t count = links.size();
    if (count > seen_ && !engine::Platform::IsPhone()) {
        // A new link during the countdown starts it again at the full time.
        left_ = seconds;
        // Several links in one frame give a single notice, worded for the last of them.
        if (engine::Text* t = label.Get()) t->text = links.back().rfind("mailto:", 0) == 0 ? mailText : pageText;
        if (panel) panel->SetLive(true);
    }
    seen_ = count;
    if (left_ <= 0) return;
    left_ -= GetEngine().UnscaledDeltaTime();
    if (left_ <= 0 && panel) panel->SetLive(false);
}

QW_COMPONENT(LinkNotice) {
    type.Field("panel", &LinkNotice::panel)
        .Field("label", &LinkNotice::label)
        .Field("pageText", &LinkNotice::pageText)
        .Field("mailText", &LinkNotice::mailText)
        .Field("seconds", &LinkNotice::seconds);
}

}  // namespace game
