/*
 * Builds bar items through factories that start from a default item and fill in only the fields
 * their kind needs. The system kind tells spacers from buttons, and a system item gets its title
 * from a table when it is made. A tap ends in trigger, which runs the stored action. Items must be
 * owned by a shared pointer, as the factories arrange, because trigger asks the item for one.
 */
#include "platform/ui/BarButtonItem.h"

#include "platform/base/Locale.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace ui {

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::string title, BarButtonItemStyle style, Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->title_ = std::move(title);
    item->style_ = style;
    item->action_ = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withImage(std::shared_ptr<Image> image, BarButtonItemStyle style,
                                                        Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->image_ = std::move(image);
    item->style_ = style;
    item->action_ = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view) {
    auto item = std::make_shared<BarButtonItem>();
    item->customView_ = std::move(view);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::systemItem(BarButtonSystemItem kind, Action action) {
    // The system's items speak the app's language, as the phone's own toolkit does.
    static const char* const english[] = {"", "", "", "Done", "Cancel", "Edit", "Save", "+", "Share"};
    // Both tables are indexed by the enum's value, so their order must follow BarButtonSystemItem:
    // Done is 3 and picks "Done" or "完成". A new kind needs an entry at the same position in each.
    static const char* const chinese[] = {"", "", "", "完成", "取消", "编辑", "保存", "+", "分享"};
    const bool inChinese = base::Locale::currentLanguage() == "zh";
    auto item = std::make_shared<BarButtonItem>();
    item->system_ = kind;
    // The title is stored as text, so a later change of language does not retitle an existing
    // item.
    item->title_ = (inChinese ? chinese : english)[static_cast<int>(kind)];
    item->style_ = kind == BarButtonSystemItem::Done ? BarButtonItemStyle::Done : BarButtonItemStyle::Plain;
    item->action_ = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::fixedSpace(double width) {
    auto item = std::make_shared<BarButtonItem>();
    item->system_ = BarButtonSystemItem::FixedSpace;
    item->width_ = width;
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::flexibleSpace() {
    auto item = std::make_shared<BarButtonItem>();
    item->system_ = BarButtonSystemItem::FlexibleSpace;
    return item;
}

void BarButtonItem::trigger() {
    if (!enabled_ || !action_) return;
    // The action may drop the last outside reference to this item, or replace the stored action
    // through setAction. The two local copies keep both alive until the call returns.
    auto keepAlive = shared_from_this();
    auto action = action_;
    action(*this);
}

} // namespace ui
