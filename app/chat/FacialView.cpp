/*
 * Lays out emoji keys on a fixed grid and turns their taps into delegate calls. The constructor
 * takes the emoji from the emoticon table once; loadFacialView then builds the keys from that list
 * and the current bounds, so it has to run once the view has its size. An emoji key carries its
 * index in the list as its tag, and selected reads the tag back. Without a live delegate a tap
 * does nothing.
 */
#include "app/chat/FacialView.h"

#include "app/chat/ConvertToCommonEmoticonsHelper.h"
#include "app/kit/KVRLocalizedStrings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

FacialView::FacialView(const ui::Rect& frame) : ui::View(frame) {
    // The emoji that have text codes, in the panel's order.
    for (const auto& entry : ConvertToCommonEmoticonsHelper::emoticonTable()) faces_.emplace_back(entry.first);
}

// Can run again after a resize: the old keys are removed first, so none is left under the new
// ones.
void FacialView::loadFacialView(int, ui::Size) {
    while (!subviews().empty()) subviews().back()->removeFromSuperview();
    const double w = bounds().width() / kColumns;
    const double h = bounds().height() / kRows;

    auto deleteKey = ui::Button::create(ui::ButtonType::Custom, {7 * w, 4 * h, w, h});
    deleteKey->setBackgroundColor(ui::Color::clear());
    deleteKey->setImage(ui::Image::named("faceDelete"));
    deleteKey->setTag(kDeleteTag);
    deleteKey->setAccessibilityIdentifier("faceDelete");
    deleteKey->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control& control) {
        selected(static_cast<ui::Button&>(control));
    });
    addSubview(deleteKey);

    // Widened by 10 points to the left, so the right edge still meets the delete key: 6w - 10 + w
    // + 10 = 7w.
    sendKey_ = ui::Button::create(ui::ButtonType::Custom, {6 * w - 10, 4 * h + 5, w + 10, h - 10});
    sendKey_->setTitle(KVRLocalizedStrings::text("send"));
    sendKey_->setBackgroundColor(ui::Color::fromRGB255(10, 82, 104));
    sendKey_->setAccessibilityIdentifier("sendFace");
    sendKey_->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control&) { sendAction(); });
    addSubview(sendKey_);

    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const int index = row * kColumns + column;
            // With 35 faces the last key is index 34, at row 4, column 2, which leaves the cells
            // of the send and delete keys free.
            if (index >= static_cast<int>(faces_.size())) break;
            auto key = ui::Button::create(ui::ButtonType::Custom, {column * w, row * h, w, h});
            key->setBackgroundColor(ui::Color::clear());
            key->titleLabel()->setFont(ui::Font::named("AppleColorEmoji", kFaceFontSize));
            key->setTitle(faces_[static_cast<std::size_t>(index)]);
            key->setTag(index);
            key->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control& control) {
                selected(static_cast<ui::Button&>(control));
            });
            addSubview(key);
        }
    }
}

std::shared_ptr<ui::Button> FacialView::deleteKey() const {
    for (const auto& view : subviews()) {
        if (view->tag() == kDeleteTag) return std::dynamic_pointer_cast<ui::Button>(view);
    }
    return nullptr;
}

void FacialView::selected(ui::Button& key) {
    auto delegate = delegate_.lock();
    if (!delegate) return;
    // Tested before the range check, because 10000 lies outside the list of faces and would be
    // dropped there.
    if (key.tag() == kDeleteTag) {
        delegate->deleteSelected(std::nullopt);
        return;
    }
    // A tag is an index into the faces only when a key of the grid carries it.
    if (key.tag() < 0 || key.tag() >= static_cast<int>(faces_.size())) return;
    delegate->selectedFacialView(faces_[static_cast<std::size_t>(key.tag())]);
}

void FacialView::sendAction() {
    if (auto delegate = delegate_.lock()) delegate->sendFace();
}
