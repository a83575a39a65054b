#pragma once

#include <string>

class KVRProduct;

// The texts both older mall cells show for a product.
struct KVRMallProductTexts {
    // The price in the one-decimal shape, kept exact, without a currency sign: 99 shows "99.0", 99.95 "99.95".
    static std::string priceText(const KVRProduct& product);
    // "月销量:" and the monthly sales.
    static std::string salesText(const KVRProduct& product);
    // Material and lens with one blank between them.
    static std::string materialText(const KVRProduct& product);
};
