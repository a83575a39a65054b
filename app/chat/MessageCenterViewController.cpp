/*
 * Lists server messages and chat conversations in two table sections, with a placeholder when both
 * are empty. Each appearance starts a request; its outcome reaches finishLoad, which stores the
 * server messages together with freshly loaded conversations and reloads the table. While the
 * screen is registered with the chat client, a change of the unread count refreshes the
 * conversations alone. The table methods read the shared messages_, which is unset until the first
 * load finishes.
 */
#include "app/chat/MessageCenterViewController.h"

#include <nlohmann/json.hpp>

#include "app/api/APIClient.h"
#include "app/api/Response.h"
#include "app/api/records/KVRLogisticMessage.h"
#include "app/chat/KVRChatTableViewCell.h"
#include "app/chat/KVRLogisticMessageTableViewCell.h"
#include "app/chat/TTInstantMessage.h"
#include "platform/sdk/im/Client.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

// Covers a screen destroyed while still registered. Removal takes the raw pointer, which works
// here, whereas shared_from_this no longer would.
MessageCenterViewController::~MessageCenterViewController() { sdk::im::Client::shared().removeDelegate(this); }

void MessageCenterViewController::viewDidLoad() {
    TTBaseViewController::viewDidLoad();
    closeOnUserChange(*this);
    setTitle(kTitle);
    view()->setBackgroundColor(ui::Color::fromRGB255(240, 240, 240));
    setBackButton();

    tableView_ = ui::TableView::create(view()->bounds(), ui::TableViewStyle::Grouped);
    tableView_->setAccessibilityIdentifier("tableView");
    auto self = std::static_pointer_cast<MessageCenterViewController>(shared_from_this());
    tableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    tableView_->setTableFooterView(ui::View::create());
    view()->addSubview(tableView_);
    // Added after the table, so the placeholder lies on top and covers it while visible.
    initEmptyView();
}

void MessageCenterViewController::initEmptyView() {
    const ui::Rect bounds = view()->bounds();
    auto empty = ui::View::create(bounds);
    empty->setBackgroundColor(ui::Color::white());
    empty->setAccessibilityIdentifier("emptyView");
    // The text is centred on the screen and the picture sits 26 points above it. With a height of
    // 568 the label starts at (568 - 18) / 2 = 275, and a picture 100 high starts at 275 - 26 -
    // 100 = 149.
    auto label = ui::Label::create({0, (bounds.height() - 18) / 2, bounds.width(), 18});
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setTextColor(ui::Color::fromRGB255(172, 172, 172));
    label->setBackgroundColor(ui::Color::clear());
    label->setFont(ui::Font::systemFont(13));
    label->setText(kEmptyText);
    empty->addSubview(label);
    auto image = ui::ImageView::create(ui::Image::named(kEmptyImage));
    ui::Rect frame = image->frame();
    frame.origin = {label->frame().x() + (label->frame().width() - frame.width()) / 2,
                    label->frame().y() - 26 - frame.height()};
    image->setFrame(frame);
    empty->addSubview(image);
    view()->addSubview(empty);
    // The parent view owns the placeholder and this member only observes it, so its users lock it
    // and stop if it is gone.
    emptyView_ = empty;
}

void MessageCenterViewController::viewDidLayoutSubviews() {
    TTBaseViewController::viewDidLayoutSubviews();
    const ui::Rect bounds = view()->bounds();
    if (tableView_) tableView_->setFrame(bounds);
    auto empty = emptyView_.lock();
    if (!empty) return;
    // The old frame is read before it is overwritten, because the children move by half the
    // difference. From 480 to 568 high, dy is 44 and the label goes from 231 to 275, the place
    // initEmptyView would give it. With an unchanged size both shifts are 0, so repeated layout
    // passes do not make the children drift.
    const ui::Rect old = empty->frame();
    empty->setFrame(bounds);
    // Keep the picture and its text in the middle of the screen as the screen's size settles.
    const double dx = (bounds.width() - old.width()) / 2;
    const double dy = (bounds.height() - old.height()) / 2;
    for (const auto& child : empty->subviews()) {
        ui::Rect frame = child->frame();
        if (std::dynamic_pointer_cast<ui::Label>(child)) {
            // The label spans the full width and centres its own text, so it is widened instead of
            // shifted sideways.
            frame.size.width = bounds.width();
            frame.origin.y += dy;
        } else {
            frame.origin.x += dx;
            frame.origin.y += dy;
        }
        child->setFrame(frame);
    }
}

void MessageCenterViewController::viewWillAppear(bool animated) {
    TTBaseViewController::viewWillAppear(animated);
    loadMessages();
    registerNotifications();
    base::NotificationCenter::defaultCenter().post(kMessageStateNotification);
    // Works on the lists held at this moment: before the first load finishes there are none, and
    // the placeholder shows.
    refreshEmptyView();
}

void MessageCenterViewController::viewDidDisappear(bool animated) {
    TTBaseViewController::viewDidDisappear(animated);
    unregisterNotifications();
}

void MessageCenterViewController::registerNotifications() {
    auto& client = sdk::im::Client::shared();
    // The screen can appear twice without disappearing in between, so an earlier registration is
    // removed first to avoid being notified twice.
    client.removeDelegate(this);
    client.addDelegate(std::static_pointer_cast<MessageCenterViewController>(shared_from_this()));
}

void MessageCenterViewController::unregisterNotifications() { sdk::im::Client::shared().removeDelegate(this); }

// Loading ----------------------------------------------------------------------------------------------------

void MessageCenterViewController::loadMessages() {
    showLoadingView();
    // Numbers the request so that only the newest one is answered. If the screen reappears while
    // request 1 is running, the counter becomes 2, and the late reply to request 1 finds 1 != 2
    // and is dropped, leaving the loading view to request 2.
    const std::uint64_t generation = ++requestGeneration_;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Gives the screen to a callback only if it still exists and no newer load has started;
    // otherwise null, and the callback returns at once.
    const auto screen = [weak, generation]() -> std::shared_ptr<MessageCenterViewController> {
        auto self = std::static_pointer_cast<MessageCenterViewController>(weak.lock());
        return self && self->requestGeneration_ == generation ? self : nullptr;
    };
    // The same page size and last id are sent on every load, so a reply replaces the list and does
    // not extend it.
    const base::Json parameters = {{"page_size", kPageSize}, {"last_id", kLastId}};
    APIClient::sharedClient().request(
        kListPath, parameters,
        [screen](const net::HttpTask*, const base::Json& reply) {
            auto self = screen();
            if (!self) return;
            self->hideLoadingView();
            std::vector<std::shared_ptr<KVRLogisticMessage>> list;
            const auto response = Response::responseWithDict(reply);
            // Code 1 means success. Other codes show the server's own message if it is a string,
            // or else a general text.
            if (response->code == 1) {
                if (response->data && response->data->is_array()) {
                    for (const auto& entry : *response->data) {
                        // Entries that are not objects, or that give no record, are skipped, so
                        // the rest of the list still appears.
                        if (!entry.is_object()) continue;
                        if (auto message = KVRLogisticMessage::logisticMessageWithDict(entry)) list.push_back(message);
                    }
                } else {
                    // A success without a list is no answer.
                    self->showToast(std::string(kLoadFailedText));
                }
            } else if (response->message && response->message->is_string()) {
                self->showToast(response->message->get<std::string>());
            } else {
                self->showToast(std::string(Response::kServerErrorText));
            }
            // Runs after a refused request too, with an empty list, so the conversations are shown
            // even without server messages.
            self->finishLoad(std::move(list));
        },
        [screen](const net::HttpTask*, const net::HttpError&) {
            auto self = screen();
            if (!self) return;
            self->finishLoad({});
            self->hideLoadingView();
            self->showNetworkNotAvailable();
        });
}

void MessageCenterViewController::finishLoad(std::vector<std::shared_ptr<KVRLogisticMessage>> logisticMessages) {
    // Setting messages_ takes the table from no sections to two, so the reload has to come after
    // it.
    messages_ = Sections{std::move(logisticMessages), TTInstantMessage::sharedInstantMessage().loadConversations()};
    if (tableView_) tableView_->reloadData();
    refreshEmptyView();
}

void MessageCenterViewController::refreshDataSource() {
    // Before the first load finishes there is nothing to refresh; finishLoad fetches the
    // conversations itself.
    if (!messages_) return;
    messages_->conversations = TTInstantMessage::sharedInstantMessage().loadConversations();
    if (tableView_) tableView_->reloadData();
    refreshEmptyView();
}

void MessageCenterViewController::didUnreadMessagesCountChanged() { refreshDataSource(); }

void MessageCenterViewController::refreshEmptyView() {
    auto empty = emptyView_.lock();
    if (!empty) return;
    // One entry in either list is enough to hide the placeholder.
    const bool hasEntries = messages_ && (!messages_->logisticMessages.empty() || !messages_->conversations.empty());
    empty->setHidden(hasEntries);
}

// Table ------------------------------------------------------------------------------------------------------

std::size_t MessageCenterViewController::rowCount(int section) const {
    // Section 0 holds the server messages and section 1 the conversations. The count is 0 when
    // messages_ is unset or the section is unknown, so an index checked against it also proves
    // that messages_ is set.
    if (!messages_) return 0;
    if (section == 0) return messages_->logisticMessages.size();
    if (section == 1) return messages_->conversations.size();
    return 0;
}

int MessageCenterViewController::numberOfSections(ui::TableView&) { return messages_ ? 2 : 0; }

int MessageCenterViewController::numberOfRows(ui::TableView&, int section) {
    return static_cast<int>(rowCount(section));
}

std::shared_ptr<ui::TableViewCell> MessageCenterViewController::cellForRow(ui::TableView& tableView,
                                                                           const ui::IndexPath& indexPath) {
    // A negative row is ruled out before the cast, which would turn it into a huge number. The
    // cast value below is used only when this check has passed.
    const bool inRange = indexPath.row >= 0 && static_cast<std::size_t>(indexPath.row) < rowCount(indexPath.section);
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (indexPath.section == 0) {
        auto cell = std::dynamic_pointer_cast<KVRLogisticMessageTableViewCell>(
            tableView.dequeueReusableCell(KVRLogisticMessageTableViewCell::kReuseIdentifier));
        if (!cell) cell = KVRLogisticMessageTableViewCell::create();
        // Set even for an index out of range: null clears what a reused cell showed before.
        cell->setLogisticMessage(inRange ? messages_->logisticMessages[row] : nullptr);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<KVRChatTableViewCell>(
        tableView.dequeueReusableCell(KVRChatTableViewCell::kReuseIdentifier));
    if (!cell) cell = KVRChatTableViewCell::create();
    cell->setConversation(inRange && indexPath.section == 1 ? messages_->conversations[row] : nullptr);
    return cell;
}

std::optional<double> MessageCenterViewController::heightForRow(ui::TableView&, const ui::IndexPath&) {
    return KVRMessageCentreCell::kRowHeight;
}

// Leaves practically no gap above a section.
std::optional<double> MessageCenterViewController::heightForHeader(ui::TableView&, int) { return 0.1; }

std::optional<double> MessageCenterViewController::heightForFooter(ui::TableView&, int section) {
    // Sets a section with rows apart from what follows and lets an empty one take up almost no
    // space: with 3 server messages and no conversations the footers are 20 and 0.1.
    return rowCount(section) > 0 ? 20 : 0.1;
}

void MessageCenterViewController::didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRow(indexPath, true);
    // Only conversations open something; a tap on a server message just loses its highlight. The
    // range check comes before messages_ is read.
    if (indexPath.section != 1 || indexPath.row < 0 ||
        static_cast<std::size_t>(indexPath.row) >= rowCount(indexPath.section)) {
        return;
    }
    const auto& conversation = messages_->conversations[static_cast<std::size_t>(indexPath.row)];
    if (!conversation) return;
    TTInstantMessage::sharedInstantMessage().chatWithChatter(conversation->chatter(), std::nullopt,
                                                             shared_from_this());
}
