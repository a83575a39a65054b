#pragma once

#include <memory>
#include <string>

#include "platform/ui/Label.h"

// A label that draws a review text in the 14-point system font, its first four characters red, wrapped at any
// character with 4 points between lines, as one frame from the top of its bounds.
class commentLable : public ui::Label {
public:
    static constexpr double kLineSpacing = 4;

    explicit commentLable(std::string str);
    static std::shared_ptr<commentLable> initWithStr(std::string str);
    std::string typeName() const override { return "commentLable"; }

    const std::string& str() const { return str_; }
    void setStr(std::string str);

    // The text fills the bounds from their top rather than sitting in their middle.
    ui::Rect textRectForBounds(const ui::Rect& bounds, int numberOfLines) const override;

private:
    std::string str_;
};
