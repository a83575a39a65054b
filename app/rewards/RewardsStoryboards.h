#pragma once

// Registers what the member-rewards subsystem offers: the traffic wallet, extraction, history, invitation-code,
// share-for-gift and how-to scenes of the storyboard "MineSub" with their cells' nibs, and the traffic reward
// popup that the sign-in shows after a first login that granted traffic.
void registerRewardsStoryboards();
