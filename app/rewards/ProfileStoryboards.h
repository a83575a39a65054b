#pragma once

// Registers the profile side of the member subsystem: the scenes of the storyboard "Mine" that the user centre
// opens (the profile editor with its nickname and gender screens, the settings screen, the user's shares), the nib
// of the profile's avatar row, and the share list's cache as one user's file.
void registerProfileStoryboards();
