#pragma once

// Registers the home subsystem's storyboard scenes ("Home_Dec" → "KVRHomeViewController").
void registerHomeStoryboards();
