#pragma once

// Registers the cart subsystem's storyboard scenes ("Cart3.0" → "Cart3ViewController", "MyOrder" →
// "MyOrderController").
void registerCartStoryboards();
