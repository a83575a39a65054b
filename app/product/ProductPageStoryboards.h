#pragma once

// Registers the product pages with the screens that open them by factory (the accessory goods list).
void registerProductPageStoryboards();
