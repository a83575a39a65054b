#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace ui {
class Button;
}

// What the emoji grid reports; every method is optional.
class FacialViewDelegate {
public:
    virtual ~FacialViewDelegate() = default;
    virtual void selectedFacialView(const std::string& face) { (void)face; }
    // The delete key passes no string.
    virtual void deleteSelected(const std::optional<std::string>& face) { (void)face; }
    virtual void sendFace() {}
};

// The grid of the emoji panel: 8 columns and 5 rows of keys, the 35 emoji the chat turns into text codes, then a
// send key and a delete key at the end of the last row.
class FacialView : public ui::View {
public:
    static constexpr int kColumns = 8;
    static constexpr int kRows = 5;
    static constexpr int kDeleteTag = 10000;
    static constexpr double kFaceFontSize = 29;

    explicit FacialView(const ui::Rect& frame = {});
    std::string typeName() const override { return "FacialView"; }

    const std::vector<std::string>& faces() const { return faces_; }
    void setDelegate(std::weak_ptr<FacialViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // Builds the keys for the view's size; the page and key size are not used.
    void loadFacialView(int page, ui::Size size);
    // A key's tap: the delete key (tag 10000) or the emoji of the key's tag.
    void selected(ui::Button& key);
    void sendAction();

    std::shared_ptr<ui::Button> deleteKey() const;
    std::shared_ptr<ui::Button> sendKey() const { return sendKey_; }

private:
    std::vector<std::string> faces_;
    std::weak_ptr<FacialViewDelegate> delegate_;
    std::shared_ptr<ui::Button> sendKey_;
};
