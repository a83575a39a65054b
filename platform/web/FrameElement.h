#pragma once

// Internal to the web library.

#include <litehtml/litehtml.h>

#include <memory>
#include <string>

namespace web {

class PageContainer;

// An <iframe>: a box of its own size (300 × 150 unless its width and height say otherwise) in which the frame's
// document is drawn. What the element holds between its tags is not shown.
class FrameElement : public litehtml::html_tag {
public:
    FrameElement(const std::shared_ptr<litehtml::document>& doc, PageContainer& container);

    // The address in its "src", as written.
    std::string source() const;

    void parse_attributes() override;
    bool appendChild(const litehtml::element::ptr& el) override;
    void draw(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip) override;

private:
    PageContainer& container_;
};

} // namespace web
