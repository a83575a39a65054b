#pragma once

// Registers what the member-rewards subsystem offers the screens below it: the traffic reward popup that the
// sign-in shows after a first login that granted traffic.
void registerRewardsStoryboards();
