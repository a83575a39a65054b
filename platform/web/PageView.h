#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace web {

class PageCanvas;
class PageDocument;

// A laid-out page inside its web view's scroll view, as large as the page: the renderer draws the part in sight
// (PageDocument::draw), and a tap on it goes to the tap handler, which follows the link there.
class PageView : public ui::View {
public:
    // A finger that moves farther than this is no tap.
    static constexpr double kTapSlop = 10;

    PageView();
    std::string typeName() const override { return "PageView"; }

    void setDocument(std::shared_ptr<PageDocument> document);
    const std::shared_ptr<PageDocument>& document() const { return document_; }
    // The part of the page inside `clip` (this view's coordinates).
    void draw(PageCanvas& canvas, const ui::Rect& clip) const;

    // Pictures of the page still on their way (what a screenshot waits for).
    std::size_t picturesArriving() const { return picturesArriving_; }
    void setPicturesArriving(std::size_t count) { picturesArriving_ = count; }

    // Called with the point of a tap (this view's coordinates).
    void setTapHandler(std::function<void(ui::Point)> handler) { onTap_ = std::move(handler); }

    void touchesBegan(const std::vector<ui::Touch>& touches, const ui::Event& event) override;
    void touchesMoved(const std::vector<ui::Touch>& touches, const ui::Event& event) override;
    void touchesEnded(const std::vector<ui::Touch>& touches, const ui::Event& event) override;
    void touchesCancelled(const std::vector<ui::Touch>& touches, const ui::Event& event) override;

private:
    std::shared_ptr<PageDocument> document_;
    std::size_t picturesArriving_ = 0;
    std::function<void(ui::Point)> onTap_;
    std::optional<ui::Point> touchStart_;
};

} // namespace web
