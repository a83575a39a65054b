#pragma once

// Told by a review panel when a drag ends pulled past the list's top, so the page can go back a panel. Held
// weakly by the panel.
class KVRDetailCommentViewScrollDelegate {
public:
    virtual ~KVRDetailCommentViewScrollDelegate() = default;
    virtual void commentViewDragingFromTopToBottom() = 0;
};
