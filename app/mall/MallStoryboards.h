#pragma once

// Registers the mall subsystem's storyboard scenes: "Filter" → "SearchViewController",
// "SearchResultViewController", "FilterViewController" and "FilterMallViewController".
void registerMallStoryboards();
