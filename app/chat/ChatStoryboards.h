#pragma once

// Registers the chat subsystem's storyboard scenes ("Message" → "MessageCenterViewController") and the chat
// sign-in that the account screens use after a sign-in.
void registerChatStoryboards();
