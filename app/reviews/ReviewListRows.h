#pragma once

#include <algorithm>
#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include "app/reviews/ReviewReplyValues.h"
#include "platform/base/Json.h"
#include "platform/ui/TableView.h"

// The rows of a review list: one per review, in the reply's order, or a single placeholder row while there is none.
namespace reviewrows {

inline int rowCount(const base::Json& reviews) {
    return reviews.empty() ? 1 : static_cast<int>(std::min<std::size_t>(reviews.size(), ui::TableView::kMaxRows));
}

// A reused (or `make`-made) cell of the row: filled with its review, or turned into the placeholder.
template <class Cell>
std::shared_ptr<ui::TableViewCell> cell(ui::TableView& table, const char* reuseIdentifier, const base::Json& reviews,
                                        const ui::IndexPath& indexPath,
                                        const std::function<std::shared_ptr<Cell>()>& make) {
    auto row = std::dynamic_pointer_cast<Cell>(table.dequeueReusableCell(reuseIdentifier));
    if (!row) row = make();
    if (const base::Json* review = reviewreply::entryAt(reviews, indexPath.row)) {
        row->loadDataLessStyleHidden();
        row->loadDataWith(*review);
    } else {
        row->loadDataLessStyle();
    }
    return row;
}

} // namespace reviewrows
