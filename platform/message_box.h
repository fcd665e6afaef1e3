#pragma once
// MessageBoxW for code below the user interface (the cryptographic engine's
// fallback box at start-up and after the Options dialog). The user interface
// installs the handler that shows the box on its own toolkit; without one the
// text goes to standard error and the box counts as answered with IDOK, so
// the engine never needs a display.

#include <cstdint>

namespace qvn {

using MessageBoxHandler = int32_t (*)(void* owner, const char16_t* text, const char16_t* caption,
                                      uint32_t style);

// Installs the handler (null: back to standard error); returns the old one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// Shows the box through the handler and returns the button pressed.
int32_t MessageBoxW(void* owner, const char16_t* text, const char16_t* caption, uint32_t style);

}  // namespace qvn
