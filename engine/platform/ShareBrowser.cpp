#include "engine/platform/ShareBrowser.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The sheet opens asynchronously; a refusal or a cancel by the player is no error of ours.
EM_JS(int, qw_share_text, (const char* subject, const char* text), {
    if (typeof navigator === 'undefined' || typeof navigator.share !== 'function') return 0;
    var data = {title : UTF8ToString(subject), text : UTF8ToString(text)};
    if (typeof navigator.canShare === 'function' && !navigator.canShare(data)) return 0;
    navigator.share(data).catch(function() {});
    return 1;
});
#endif

namespace engine::browser {

bool ShareText(const std::string& subject, const std::string& text) {
#ifdef __EMSCRIPTEN__
    return qw_share_text(subject.c_str(), text.c_str()) != 0;
#else
    (void)subject;
    (void)text;
    return false;
#endif
}

}  // namespace engine::browser
