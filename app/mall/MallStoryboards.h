#pragma once

// Registers the mall subsystem's storyboard scenes: "Filter" → "SearchViewController",
// "SearchResultViewController" and "FilterViewController".
void registerMallStoryboards();
