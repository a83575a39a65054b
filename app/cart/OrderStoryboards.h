#pragma once

// Registers the order screens: "MyOrder" → "MyOrderController"; "Cart3.0" → the order detail, the waiting-for-receipt
// list and the parcel tracking.
void registerOrderStoryboards();
