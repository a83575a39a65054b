#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Color.h"

namespace ui {

class Image;
class View;

enum class BarButtonItemStyle { Plain, Bordered, Done };
enum class BarButtonSystemItem { None, FixedSpace, FlexibleSpace, Done, Cancel, Edit, Save, Add, Action };

// An entry of a navigation bar: a title or image button, a custom view, or a spacer.
class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
public:
    using Action = std::function<void(BarButtonItem& item)>;

    BarButtonItem() = default;
    static std::shared_ptr<BarButtonItem> withTitle(std::string title, BarButtonItemStyle style, Action action);
    static std::shared_ptr<BarButtonItem> withImage(std::shared_ptr<Image> image, BarButtonItemStyle style,
                                                    Action action);
    // The view is shown as it is and handles its own touches (a button with its own target-actions).
    static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> view);
    // A system item, titled in the current locale's language: Chinese ("完成", "取消", "分享" …) or else English.
    static std::shared_ptr<BarButtonItem> systemItem(BarButtonSystemItem item, Action action);
    // A gap of `width` points; a negative width pulls the next item towards the bar's edge.
    static std::shared_ptr<BarButtonItem> fixedSpace(double width);
    static std::shared_ptr<BarButtonItem> flexibleSpace();

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    std::shared_ptr<Image> image() const { return image_; }
    void setImage(std::shared_ptr<Image> image) { image_ = std::move(image); }
    std::shared_ptr<View> customView() const { return customView_; }
    void setCustomView(std::shared_ptr<View> view) { customView_ = std::move(view); }
    BarButtonItemStyle style() const { return style_; }
    void setStyle(BarButtonItemStyle style) { style_ = style; }
    BarButtonSystemItem systemItemKind() const { return system_; }
    bool isSpace() const { return system_ == BarButtonSystemItem::FixedSpace || system_ == BarButtonSystemItem::FlexibleSpace; }
    // The width of a fixed space, or of a button (0: sized to fit).
    double width() const { return width_; }
    void setWidth(double width) { width_ = width; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    const std::optional<Color>& tintColor() const { return tintColor_; }
    void setTintColor(std::optional<Color> color) { tintColor_ = color; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    void setAction(Action action) { action_ = std::move(action); }
    // What a tap on the item's button does; nothing for a disabled item.
    void trigger();

private:
    std::string title_;
    std::shared_ptr<Image> image_;
    std::shared_ptr<View> customView_;
    BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
    BarButtonSystemItem system_ = BarButtonSystemItem::None;
    double width_ = 0;
    bool enabled_ = true;
    std::optional<Color> tintColor_;
    int tag_ = 0;
    Action action_;
};

} // namespace ui
