#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/chat/FacialView.h"
#include "platform/ui/View.h"

// What the emoji panel reports to the input toolbar.
class DXFaceDelegate {
public:
    virtual ~DXFaceDelegate() = default;
    // An emoji to add (`isDelete` NO), or a deletion (YES; no string from the delete key).
    virtual void selectedFacialView(const std::optional<std::string>& face, bool isDelete) = 0;
    virtual void sendFace() = 0;
};

// The emoji panel below the input toolbar: the emoji grid inset by 5 points, passing its keys on to the toolbar.
class DXFaceView : public ui::View, public FacialViewDelegate {
public:
    explicit DXFaceView(const ui::Rect& frame);
    static std::shared_ptr<DXFaceView> initWithFrame(const ui::Rect& frame);
    std::string typeName() const override { return "DXFaceView"; }

    void setDelegate(std::weak_ptr<DXFaceDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<DXFaceDelegate> delegate() const { return delegate_.lock(); }
    const std::shared_ptr<FacialView>& facialView() const { return facialView_; }

    // Whether the text is exactly one of the grid's emoji.
    bool stringIsFace(const std::string& text) const;

    void selectedFacialView(const std::string& face) override;
    void deleteSelected(const std::optional<std::string>& face) override;
    void sendFace() override;

private:
    std::weak_ptr<DXFaceDelegate> delegate_;
    std::shared_ptr<FacialView> facialView_;
};
