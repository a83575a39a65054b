#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace ui {

class Label;

// The default view of a titled section header or footer: the title in a label inset from the left edge.
class TableViewHeaderFooterView : public View {
public:
    explicit TableViewHeaderFooterView(bool grouped = false);
    static std::shared_ptr<TableViewHeaderFooterView> create(bool grouped = false);
    std::string typeName() const override { return "TableViewHeaderFooterView"; }

    std::shared_ptr<Label> textLabel();
    void layoutSubviews() override;
    void setFrame(const Rect& frame) override;

private:
    bool grouped_;
    std::shared_ptr<Label> textLabel_;
};

} // namespace ui
