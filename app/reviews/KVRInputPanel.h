#pragma once

#include <memory>

namespace ui {
class TextView;
class View;
} // namespace ui

// Shows a text view's keyboard bar (its input accessory) and its input view (a picker), or the keyboard's place
// when it has none, along the bottom of the window while the text view edits: the platform's keyboard draws
// neither. One panel at a time; the forms call these from their begin- and end-editing callbacks.
struct KVRInputPanel {
    static constexpr const char* kIdentifier = "keyboardPanel";

    static void show(ui::TextView& input);
    // Takes the panel away when it is the input's.
    static void hide(ui::TextView& input);
    // The panel on screen, if any.
    static std::shared_ptr<ui::View> current();
};
