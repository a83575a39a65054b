#pragma once

#include <memory>
#include <string>

#include "platform/ui/ScrollView.h"

class KVRWaitCommentLeftView;
class KVRWaitCommentRightView;

// The review centre's two pages side by side, one screen width each, paged sideways.
class KVRWaitCommentScrollView : public ui::ScrollView {
public:
    explicit KVRWaitCommentScrollView(const ui::Rect& frame);
    static std::shared_ptr<KVRWaitCommentScrollView> create(const ui::Rect& frame);
    std::string typeName() const override { return "KVRWaitCommentScrollView"; }

    std::shared_ptr<KVRWaitCommentLeftView> leftView;
    std::shared_ptr<KVRWaitCommentRightView> rightView;
};
