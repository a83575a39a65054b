#pragma once

// Registers the order screens: "MyOrder" → "MyOrderController"; "Cart3.0" → the order detail, the waiting-for-receipt
// list and the parcel tracking; the pay screen's stand-in when no pay screen is registered.
void registerOrderStoryboards();
