#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ui {

// A view a grid reuses: supplementary views directly, cells through CollectionViewCell.
class CollectionReusableView : public View {
public:
    explicit CollectionReusableView(const Rect& frame = {}) : View(frame) {}
    std::string typeName() const override { return "CollectionReusableView"; }

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    void setReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }
    // Called when the grid hands the view out again.
    virtual void prepareForReuse() {}

private:
    std::string reuseIdentifier_;
};

} // namespace ui
