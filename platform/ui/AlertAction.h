/*
 * Holds an alert button's title, style, enabled flag and handler, and runs the handler on request.
 * The enabled flag is not looked at by run, so the caller checks it first.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ui {

enum class AlertActionStyle { Default, Cancel, Destructive };

// A button of an alert controller and what it does once the alert has gone.
class AlertAction : public std::enable_shared_from_this<AlertAction> {
public:
    using Handler = std::function<void(AlertAction& action)>;

    AlertAction(std::string title, AlertActionStyle style, Handler handler)
        : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}
    // Actions with a handler must be owned by a shared_ptr, as made here: run calls
    // shared_from_this, which throws otherwise.
    static std::shared_ptr<AlertAction> create(std::string title, AlertActionStyle style, Handler handler = {}) {
        return std::make_shared<AlertAction>(std::move(title), style, std::move(handler));
    }

    const std::string& title() const { return title_; }
    AlertActionStyle style() const { return style_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    void run() {
        if (!handler_) return;
        // The handler may drop the last other reference to this action; this one keeps the
        // argument valid until it returns.
        auto keepAlive = shared_from_this();
        auto handler = handler_;
        handler(*this);
    }

private:
    std::string title_;
    AlertActionStyle style_;
    Handler handler_;
    bool enabled_ = true;
};

} // namespace ui
