#pragma once

// Registers the account subsystem's storyboard scenes ("Mine" → "MineViewController").
void registerAccountStoryboards();
