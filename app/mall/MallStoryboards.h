#pragma once

// Registers the mall subsystem's storyboard scenes: "Filter" → "SearchViewController",
// "SearchResultViewController", "FilterViewController" and "FilterMallViewController"; "Home" → "HomeViewController",
// "HomeSearchViewController" and "HomeResultViewController" (the older price-tier family).
void registerMallStoryboards();
