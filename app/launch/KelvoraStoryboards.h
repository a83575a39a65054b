#pragma once

// Registers every storyboard scene and nib of the app: the common kit's and each subsystem's. Called once at
// start-up, before the first screen is made.
void registerKelvoraStoryboards();
