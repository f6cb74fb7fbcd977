#pragma once

// The keyboard's table: which edit of a text input a key press asks for.

#include "ui/widgets/text_input.h"

#include <optional>

class QKeyEvent;

namespace ui {

// The edit a key asks for, where it asks for one: the platform's shortcuts first, then the keys
// of a field, then typed text (a paste brings the clipboard's text with it).
std::optional<KeyInput> key_input(const QKeyEvent* e);

} // namespace ui
