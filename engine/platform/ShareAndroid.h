#pragma once
// The Android share sheet (only built for Android).
#include <string>

namespace engine::android {

// Starts the platform's "send text" chooser from the current activity with the subject
// and the text as extras. False (with a logged warning) when it could not be started.
bool ShareText(const std::string& subject, const std::string& text);

}  // namespace engine::android
