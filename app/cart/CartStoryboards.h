#pragma once

// Registers the cart subsystem's storyboard scenes ("Cart3.0" → the cart, the checkout and the goods list; "MyOrder" →
// "MyOrderController").
void registerCartStoryboards();
