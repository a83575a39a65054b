#pragma once

// Registers the mall subsystem's storyboard scenes: "Filter" → "SearchViewController",
// "SearchResultViewController" and "FilterViewController"; "Home" → "HomeViewController", "HomeSearchViewController"
// and "HomeResultViewController" (the older price-tier family).
void registerMallStoryboards();
