#pragma once
// The browser's share sheet (the web build's; elsewhere it reports none).
#include <string>

namespace engine::browser {

// Hands the subject and the text to the browser's share sheet where it has one; false when
// it has none, so that the caller sends a mail link instead.
bool ShareText(const std::string& subject, const std::string& text);

}  // namespace engine::browser
