#pragma once

#include "platform/base/Json.h"

// Told by the browsed-products strip which product was picked: its "product_id" as the reply gave it (nullptr
// when the entry has none). Held weakly by the strip.
class historyDidSelect {
public:
    virtual ~historyDidSelect() = default;
    virtual void historyDidSelectWithProId(const base::Json* productId) = 0;
};
