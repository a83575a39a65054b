#pragma once

// Told by a detail web panel when a drag ends pulled past the page's bottom (next panel) or top (previous
// panel). Held weakly by the panel.
class KVRDetailWebViewScrollDelegate {
public:
    virtual ~KVRDetailWebViewScrollDelegate() = default;
    virtual void webViewDragingFromBottomToTop() = 0;
    virtual void webViewDragingFromTopToBottom() = 0;
};
