/*
 * Puts the emoji grid in a panel and reduces its three callbacks to the two of DXFaceDelegate: a
 * chosen emoji and the delete key both go out as selectedFacialView, told apart by the flag.
 */
#include "app/chat/DXFaceView.h"

#include <algorithm>

DXFaceView::DXFaceView(const ui::Rect& frame) : ui::View(frame) {
    facialView_ = std::make_shared<FacialView>(ui::Rect{5, 5, frame.width() - 10, frame.height() - 10});
    facialView_->loadFacialView(1, {30, 30});
    addSubview(facialView_);
}

// The grid's delegate needs a shared pointer to the panel, which the constructor cannot give; a
// panel made without this factory reports no keys.
std::shared_ptr<DXFaceView> DXFaceView::initWithFrame(const ui::Rect& frame) {
    auto view = std::make_shared<DXFaceView>(frame);
    // The grid reports to its panel, which outlives it.
    view->facialView_->setDelegate(std::static_pointer_cast<FacialViewDelegate>(view));
    return view;
}

bool DXFaceView::stringIsFace(const std::string& text) const {
    const auto& faces = facialView_->faces();
    return std::find(faces.begin(), faces.end(), text) != faces.end();
}

void DXFaceView::selectedFacialView(const std::string& face) {
    if (auto delegate = delegate_.lock()) delegate->selectedFacialView(face, false);
}

void DXFaceView::deleteSelected(const std::optional<std::string>& face) {
    if (auto delegate = delegate_.lock()) delegate->selectedFacialView(face, true);
}

void DXFaceView::sendFace() {
    if (auto delegate = delegate_.lock()) delegate->sendFace();
}
