#pragma once

// Registers the common kit's storyboard scenes and nibs ("Home" → "HomeWebViewController", "TTPickerCell",
// "LvInputView") and installs the app-wide repeat-tap guard. Called once at start-up.
void registerKitStoryboards();
