/*
 * Creates the single shared pasteboard on first use and returns it by reference.
 */
#include "platform/ui/Pasteboard.h"

namespace ui {

Pasteboard& Pasteboard::general() {
    static Pasteboard pasteboard;
    return pasteboard;
}

} // namespace ui
