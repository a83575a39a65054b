#pragma once

// Registers the chat subsystem's storyboard scenes ("Message" → "MessageCenterViewController").
void registerChatStoryboards();
