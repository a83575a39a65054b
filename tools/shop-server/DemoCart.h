#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/Json.h"
#include "tools/shop-server/DemoCatalogue.h"
#include "tools/shop-server/DemoStoreShared.h"

class DemoOrders;
class DemoPrices;

// The demo shop's carts ("version_three/cart_…", "select_update"): every user has one of their own, and every answer's
// data is that whole cart. A line costs what its product sells at when the cart is read (DemoPrices); a line made to
// a prescription ("optometry_id") carries its name ("eye_examine_name"). A cart holds at most kMostLines lines (one
// choice to a line). A guest's cart joins the member's at sign-in, as far as the member's cart has room.
class DemoCart {
public:
    using Answer = DemoStoreShared::Answer;
    using Form = DemoStoreShared::Form;

    // The tables this unit keeps; a line is ticked ("checked" 1) or not (2).
    static constexpr const char* kTables = R"(
CREATE TABLE cart_items (
  cart_item_id INTEGER PRIMARY KEY AUTOINCREMENT, owner INTEGER NOT NULL, product_id INTEGER NOT NULL,
  color_id INTEGER NOT NULL, size TEXT NOT NULL, count INTEGER NOT NULL, lens_id INTEGER NOT NULL,
  optometry_id INTEGER NOT NULL, checked INTEGER NOT NULL);
)";

    // The most lines one cart holds; one more is refused with fullText().
    static constexpr std::int64_t kMostLines = 50;
    static std::string fullText();

    // `orders` closes the orders whose time to pay is up, which gives their goods back.
    DemoCart(DemoStoreShared& shared, DemoPrices& prices, DemoOrders& orders);

    // --- The routes' operations on the shopper's own cart; each takes the store's lock. A line id that is not one
    // of the shopper's lines is refused as one the cart does not have.
    Answer detail(const DemoShopper& shopper);
    // A choice of the product's own, never more than its stock, a lens only for a product that takes lenses, a
    // prescription only of the shopper's own.
    Answer add(const DemoShopper& shopper, const Form& form);
    Answer updateCount(const DemoShopper& shopper, const Form& form);
    Answer updateSelection(const DemoShopper& shopper, const Form& form);
    Answer remove(const DemoShopper& shopper, const Form& form);
    // At sign-in: the lines of the cart of `from` join the cart of `to` (a line of the same choice there is added to
    // the arriving one); lines for which the cart of `to` has no room stay where they are.
    void moveCart(const DemoShopper& from, const DemoShopper& to);

private:
    base::Json cartData(const DemoShopper& owner);
    bool ownsLine(std::int64_t owner, std::int64_t itemId);
    // Refused (with its message) when `count` units of the choice cannot go into a cart; nothing when they can.
    std::optional<std::string> refusal(const DemoCatalogue::Product& product, std::int64_t colourId,
                                       const std::string& size, std::int64_t count, std::int64_t lensId);

    DemoStoreShared& shared_;
    DemoPrices& prices_;
    DemoOrders& orders_;
};
