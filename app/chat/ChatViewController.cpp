// The chat screen's life cycle, its rows and the chat library's events (sending is in ChatViewControllerSending.cpp,
// the reactions to taps and presses on messages in ChatViewControllerActions.cpp).

#include "app/chat/ChatViewController.h"

#include <cmath>

#include "app/chat/EMChatTimeCell.h"
#include "app/chat/EMChatViewCell.h"
#include "app/chat/MessageModel.h"
#include "app/chat/MessageModelManager.h"
#include "app/chat/UIViewControllerHUD.h"
#include "app/kit/KVRLocalizedStrings.h"
#include "app/kit/TTBarButtons.h"
#include "platform/base/Clock.h"
#include "platform/base/Dispatch.h"
#include "platform/sdk/im/Client.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Event.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/RefreshHeader.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace {

// Used for the screen's view and for the table on it, so the two show no seam.
const ui::Color kBackgroundColor = ui::Color::fromRGB255(248, 248, 248);

const ui::Color kMorePanelColor = ui::Color::fromRGB255(240, 242, 247);

// The screen's tap that hides the keyboard takes only taps outside the toolbar and outside controls, which handle
// their own taps (a tap on a panel's button must not close the panel before the button hears it).
class ChatKeyboardTapFilter : public ui::GestureRecognizerDelegate {
public:
    // Held weakly, so the filter does not keep the toolbar alive.
    explicit ChatKeyboardTapFilter(std::weak_ptr<ui::View> toolBar) : toolBar_(std::move(toolBar)) {}
    bool shouldReceiveTouch(ui::GestureRecognizer&, const ui::Touch& touch) override {
        auto toolBar = toolBar_.lock();
        // Climbs from the touched view to the root, so a tap on a label inside a button is refused
        // because the button is found among its ancestors. If the toolbar is gone, its null
        // pointer matches nothing, since the loop stops before the view becomes null.
        for (auto view = touch.view.lock(); view; view = view->superview()) {
            if (view == toolBar || std::dynamic_pointer_cast<ui::Control>(view)) return false;
        }
        return true;
    }

private:
    std::weak_ptr<ui::View> toolBar_;
};

// Decides by the first body alone. A null message or one without bodies counts as no attachment,
// which also keeps front() from being called on an empty list.
bool isAttachmentKind(const sdk::im::MessagePtr& message) {
    if (!message || message->bodies.empty()) return false;
    const auto kind = sdk::im::bodyType(message->bodies.front());
    return kind == sdk::im::MessageBodyType::Image || kind == sdk::im::MessageBodyType::Video ||
           kind == sdk::im::MessageBodyType::Voice;
}

} // namespace

ChatViewController::ChatViewController(std::string chatter, std::int64_t conversationType)
    : chatter_(std::move(chatter)), conversationType_(conversationType) {
    // Numbers other than 1 and 2 open a one-to-one conversation, in line with messageType(), which
    // reports them as 0.
    auto type = sdk::im::ConversationType::Chat;
    if (conversationType_ == 1) type = sdk::im::ConversationType::GroupChat;
    if (conversationType_ == 2) type = sdk::im::ConversationType::ChatRoom;
    conversation_ = sdk::im::Client::shared().conversationForChatter(chatter_, type);
    // Opening the chat already counts as reading it, before any view is loaded. The library may
    // give no conversation, so the other methods test the pointer before they use it.
    if (conversation_) conversation_->markAllMessagesAsRead();
}

std::shared_ptr<ChatViewController> ChatViewController::initWithChatter(const std::string& chatter, bool isGroup) {
    // Covers one-to-one and group chats; a chat room needs the constructor with type 2. The screen
    // has to be owned by a shared_ptr, because sharedSelf() depends on it.
    return std::make_shared<ChatViewController>(chatter, isGroup ? 1 : 0);
}

ChatViewController::~ChatViewController() {
    closed_ = true;
    if (tableView_) {
        // The table can outlive the screen, for instance inside the animation block of
        // didChangeFrameToHeight, so it must not be left pointing here.
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
    if (chatToolBar_) {
        chatToolBar_->setDelegate({});
        if (auto more = std::dynamic_pointer_cast<DXChatBarMoreView>(chatToolBar_->moreView())) more->setDelegate({});
    }
    // The device services outlive every chat: stop this chat's playback and let go of them.
    auto& device = EMCDDeviceManager::sharedInstance();
    device.stopPlaying();
    // Weak pointers to this screen have expired by now, so a null answer means that no living chat
    // is registered. If another chat has since taken the place, its registration stays.
    if (!device.delegate()) device.setDelegate({});
    // Goes by the raw pointer, since shared_from_this() can no longer produce an owner while the
    // destructor runs.
    sdk::im::Client::shared().removeDelegate(this);
    if (imagePicker_) imagePicker_->dismissViewController(false);
    hideMenu();
    // Queued store reads finish on their own thread; nothing they post back finds the screen.
    messageQueue_.reset();
}

std::shared_ptr<ChatViewController> ChatViewController::sharedSelf() {
    // Throws when no shared_ptr owns the screen, so it must not be called from the constructor or
    // the destructor.
    return std::static_pointer_cast<ChatViewController>(shared_from_this());
}

std::int64_t ChatViewController::messageType() const {
    // Clamps a stray type to one-to-one: 5 or -1 gives 0, while 0, 1 and 2 pass unchanged.
    return conversationType_ >= 0 && conversationType_ <= 2 ? conversationType_ : 0;
}

std::int64_t ChatViewController::nowMilliseconds() const {
    // The clock gives seconds and the store wants milliseconds. The extra one puts the bound just
    // past the present: at 1000.5 s the result is 1000501, so a message stamped 1000500 still lies
    // before it.
    return static_cast<std::int64_t>(base::Clock::current().now() * 1000.0 + 1.0);
}

bool ChatViewController::hasLocalFile(const sdk::im::Attachment* attachment) {
    if (!attachment || attachment->localPath.empty()) return false;
    // The overload with an error code does not throw. A path that cannot be examined, like a
    // folder, reads as no local file, and the attachment is then a candidate for download.
    std::error_code error;
    return std::filesystem::is_regular_file(attachment->localPath, error);
}

void ChatViewController::onQueue(std::function<void()> task) {
    // Work is dropped without a word before viewDidLoad has made the queue and after the chat was
    // closed. A task runs away from the main thread, so it should capture what it needs and leave
    // the screen's members alone.
    if (!messageQueue_ || closed_) return;
    messageQueue_->async(std::move(task));
}

void ChatViewController::waitForMessageQueueForTesting() {
    // The queue is serial, so an empty synchronous task returns once the tasks queued earlier have
    // run. Results they posted to the main thread may still be waiting.
    if (messageQueue_) messageQueue_->sync([] {});
}

// Life cycle -------------------------------------------------------------------------------------------------

void ChatViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    closeOnUserChange(*this);
    registerBecomeActive();
    view()->setBackgroundColor(kBackgroundColor);
    EMCDDeviceManager::sharedInstance().setDelegate(std::weak_ptr<EMCDDeviceManagerDelegate>(sharedSelf()));

    auto& client = sdk::im::Client::shared();
    // Removing first keeps the screen from being registered twice, and so hearing each event
    // twice, if the view is loaded again.
    client.removeDelegate(this);
    client.addDelegate(sharedSelf());
    // Has to exist before the first page is requested at the end of this method, because onQueue
    // drops tasks while there is no queue.
    messageQueue_ = std::make_shared<base::dispatch::SerialQueue>(kQueueLabel);
    isScrollToBottom_ = true;

    setUpBarButtons();
    setUpTable();

    std::weak_ptr<ChatViewController> weakSelf = sharedSelf();
    auto tap = std::make_shared<ui::TapGestureRecognizer>([weakSelf](ui::GestureRecognizer&) {
        if (auto self = weakSelf.lock()) self->keyBoardHidden();
    });
    // Lets the touch travel on to the view under the finger, so hiding the keyboard does not
    // swallow a tap on a message.
    tap->setCancelsTouchesInView(false);
    // Must come after setUpTable, which creates the toolbar; made earlier, the filter would hold
    // an empty pointer and let taps on the toolbar's plain areas close the keyboard.
    keyboardTapFilter_ = std::make_shared<ChatKeyboardTapFilter>(chatToolBar_);
    tap->setDelegate(keyboardTapFilter_);
    view()->addGestureRecognizer(tap);

    // The first load asks for the newest messages before the present moment and replaces the rows,
    // which are still empty.
    loadMoreMessagesFrom(nowMilliseconds(), kPageSize, false);
}

void ChatViewController::setUpBarButtons() {
    // The screen owns its navigation item and through it the buttons, so a strong capture in their
    // handlers would form a cycle and the screen would not be freed.
    std::weak_ptr<ChatViewController> weakSelf = sharedSelf();
    auto backButton = TTBarButtons::iconButton("back.png", [weakSelf] {
        if (auto self = weakSelf.lock()) self->back();
    });
    backButton->setAccessibilityIdentifier("back");
    TTBarButtons::install(*navigationItem(), TTBarButtons::Side::Left, backButton);
    auto deleteButton = TTBarButtons::iconButton("delete", [weakSelf] {
        if (auto self = weakSelf.lock()) self->removeAllMessages();
    });
    deleteButton->setAccessibilityIdentifier("removeAllMessages");
    TTBarButtons::install(*navigationItem(), TTBarButtons::Side::Right, deleteButton);
}

void ChatViewController::setUpTable() {
    const ui::Rect bounds = view()->bounds();
    // A starting layout with the toolbar's default height; viewDidLayoutSubviews later goes by the
    // height the toolbar really has.
    const double toolBarHeight = DXMessageToolBar::defaultHeight();
    tableView_ = ui::TableView::create({0, 0, bounds.width(), bounds.height() - toolBarHeight},
                                       ui::TableViewStyle::Plain);
    tableView_->setAccessibilityIdentifier("tableView");
    tableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(sharedSelf()));
    tableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(sharedSelf()));
    tableView_->setBackgroundColor(kBackgroundColor);
    tableView_->setTableFooterView(ui::View::create());
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);

    std::weak_ptr<ChatViewController> weakSelf = sharedSelf();
    auto press = std::make_shared<ui::LongPressGestureRecognizer>([weakSelf](ui::GestureRecognizer& recognizer) {
        if (auto self = weakSelf.lock()) self->handleLongPress(recognizer);
    });
    press->setMinimumPressDuration(kLongPressDuration);
    tableView_->addGestureRecognizer(press);
    longPress_ = press;
    view()->addSubview(tableView_);

    // Pulling the table down asks for an earlier page. The handler is weak for the same reason as
    // the bar buttons' handlers.
    loader_ = ui::RefreshHeader::attach(*tableView_, [weakSelf] {
        if (auto self = weakSelf.lock()) self->loadEarlierMessages();
    });
    loader_->setAccessibilityIdentifier("slimeView");

    chatToolBar_ = DXMessageToolBar::initWithFrame({0, bounds.height() - toolBarHeight, bounds.width(), toolBarHeight});
    chatToolBar_->setAccessibilityIdentifier("chatToolBar");
    chatToolBar_->setDelegate(std::weak_ptr<DXMessageToolBarDelegate>(sharedSelf()));
    // The panel is placed just below the toolbar's default height, in the toolbar's own
    // coordinates, so it comes into view when the toolbar grows.
    auto more = DXChatBarMoreView::initWithFrame({0, DXMessageToolBar::kDefaultHeight, bounds.width(),
                                                  DXChatBarMoreView::kHeight},
                                                 isChatGroup() ? 1 : 0);
    more->setBackgroundColor(kMorePanelColor);
    more->setDelegate(std::weak_ptr<DXChatBarMoreViewDelegate>(sharedSelf()));
    chatToolBar_->setMoreView(more);
    view()->addSubview(chatToolBar_);
}

void ChatViewController::viewDidLayoutSubviews() {
    // The toolbar keeps its height and its bottom on the screen's bottom; the table fills what is above it.
    const ui::Rect bounds = view()->bounds();
    // Takes the current height, not the default, so a layout pass while a panel is open does not
    // fold it. In a view 800 high with a toolbar of 250, the table gets 550 and the toolbar starts
    // at 550.
    const double toolBarHeight = chatToolBar_ ? chatToolBar_->frame().height() : DXMessageToolBar::defaultHeight();
    if (chatToolBar_) chatToolBar_->setFrame({0, bounds.height() - toolBarHeight, bounds.width(), toolBarHeight});
    if (tableView_) tableView_->setFrame({0, 0, bounds.width(), bounds.height() - toolBarHeight});
}

// Called by the toolbar with its new height; only the table is resized here. With a view 800 high
// and toHeight 250 the table shrinks to 550, and once the animation is over the newest rows are
// scrolled back above the toolbar. The block holds the table itself, so it can finish without the
// screen.
void ChatViewController::didChangeFrameToHeight(double toHeight) {
    if (!tableView_) return;
    const ui::Rect bounds = view()->bounds();
    const ui::Rect frame = tableView_->frame();
    std::weak_ptr<ChatViewController> weakSelf = sharedSelf();
    auto table = tableView_;
    ui::View::animate(
        0.3, [table, frame, bounds, toHeight] { table->setFrame({frame.x(), 0, frame.width(), bounds.height() - toHeight}); },
        [weakSelf](bool) {
            if (auto self = weakSelf.lock()) self->scrollViewToBottom(false);
        });
}

void ChatViewController::registerBecomeActive() {
    std::weak_ptr<ChatViewController> weakSelf = sharedSelf();
    becomeActiveObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        ui::Application::kDidBecomeActiveNotification, nullptr, [weakSelf](const base::Notification&) {
            if (auto self = weakSelf.lock()) self->didBecomeActive();
        });
}

// Rows are made again on return to the foreground, and the read acknowledgements that
// shouldAckMessage withheld in the background go out now, provided the screen is showing.
void ChatViewController::didBecomeActive() { reloadData(); }

void ChatViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    // The flag works once: code that clears it keeps the reader's place for the next appearance,
    // after which scrolling to the newest row is on again.
    if (isScrollToBottom_) {
        scrollViewToBottom(false);
    } else {
        isScrollToBottom_ = true;
    }
    setIsInvisible(false);
    if (auto navigation = navigationController()) {
        auto bar = navigation->navigationBar();
        bar->setTintColor(ui::Color::white());
        bar->setTranslucent(true);
        bar->setBarStyle(ui::BarStyle::Default);
    }
}

void ChatViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    base::NotificationCenter::defaultCenter().post(kMessageStateNotification);
    // Messages that arrived while the chat was open are marked before it leaves the screen.
    markAllMessagesRead();
    hideMenu();
    EMCDDeviceManager::sharedInstance().disableProximitySensor();
    // From here until the next appearance, arriving messages are neither acknowledged nor marked
    // one by one.
    setIsInvisible(true);
}

void ChatViewController::setIsInvisible(bool invisible) {
    // Set before anything else, because shouldAckMessage reads it. With the order reversed, a
    // screen coming into view would still count as hidden and would acknowledge nothing.
    isInvisible_ = invisible;
    if (invisible) return;
    acknowledgeShownMessages(rows_.messages());
    markAllMessagesRead();
}

void ChatViewController::back() {
    // A second tap while the screen is still sliding away stops here, so it cannot pop the screen
    // beneath as well.
    if (closed_) return;
    // A conversation without a single message is removed on leaving, so opening a chat and writing
    // nothing leaves no empty entry.
    if (conversation_ && !conversation_->latestMessage()) {
        sdk::im::Client::shared().removeConversation(chatter_, false, true);
    }
    auto navigation = navigationController();
    // As the first screen of its navigation controller the chat has nothing to pop back to, so the
    // whole controller is dismissed.
    if (navigation && !navigation->viewControllers().empty() && navigation->viewControllers().front().get() == this) {
        navigation->dismissViewController(true);
    } else if (navigation) {
        navigation->popViewController(true);
    }
    // From here on, answers and events for this chat change nothing.
    closed_ = true;
}

// Rows -------------------------------------------------------------------------------------------------------

void ChatViewController::loadMoreMessagesFrom(std::int64_t timestamp, int count, bool append) {
    // Reads on the queue and applies the result on the main thread. With append true the page is
    // an earlier one and goes before the loaded messages; with false it replaces them. An empty
    // page posts nothing back, so the rows stay as they are.
    if (!conversation_ || count <= 0) return;
    std::weak_ptr<ChatViewController> weakSelf = sharedSelf();
    // The task keeps the conversation alive until the read is over, but holds the screen weakly
    // and locks it on the main thread, so the screen is not destroyed from the queue.
    auto conversation = conversation_;
    onQueue([weakSelf, conversation, timestamp, count, append] {
        auto page = conversation->loadMessagesBefore(timestamp, count);
        if (page.empty()) return;
        base::dispatch::onMain([weakSelf, page = std::move(page), append]() mutable {
            auto self = weakSelf.lock();
            if (self && !self->closed_) self->applyPage(std::move(page), append);
        });
    });
}

void ChatViewController::applyPage(std::vector<sdk::im::MessagePtr> page, bool append) {
    // Stays 0 for a replaced page, where all rows are new, so the scroll below then aims at the
    // last row.
    std::size_t kept = 0;
    if (append) {
        kept = rows_.insertEarlierPage(page);
    } else {
        rows_.replaceWithPage(page);
    }
    if (tableView_) {
        tableView_->reloadData();
        const std::size_t count = rows_.size();
        // An earlier page that held nothing new leaves both numbers equal. The test skips the
        // scroll then and also keeps the unsigned subtraction from wrapping around.
        if (count > kept) {
            // The lowest of the new rows. With 50 rows of which 30 were kept, this is row 19,
            // directly above the old ones, so the reader stays near the place where the pull
            // began.
            const auto row = static_cast<int>(count - kept - 1);
            tableView_->scrollToRow({0, row}, ui::TableViewScrollPosition::Top, false);
        }
    }
    // Comes after the rows are in place, since a finished download looks up its message's row and
    // does nothing when there is none.
    for (const auto& message : page) downloadMessageAttachments(message);
    acknowledgeShownMessages(page);
}

void ChatViewController::loadEarlierMessages() {
    // Without a reference the first message of the earlier page gets a time row of its own,
    // instead of being measured against a time further down the chat.
    rows_.clearChatTagDate();
    if (!rows_.messages().empty()) {
        // Messages are kept oldest first, so the front one marks where the earlier page has to
        // end. With nothing loaded there is no such bound and no read.
        const auto& oldest = rows_.messages().front();
        loadMoreMessagesFrom(oldest->timestamp, kPageSize, true);
    }
    // The header is closed at once, without waiting for the read, so it does not stay open when
    // the page turns out to be empty.
    if (loader_) loader_->endRefreshing();
}

void ChatViewController::addMessage(const sdk::im::MessagePtr& message) {
    if (closed_ || !message) return;
    // No added rows means the message was already loaded. Stopping here spares the reader a jump
    // to the bottom for a repeated event.
    if (rows_.append(message).empty()) return;
    if (!tableView_) return;
    // The table must learn of the new rows before it is told to scroll to one of them.
    tableView_->reloadData();
    if (!rows_.empty()) {
        tableView_->scrollToRow({0, static_cast<int>(rows_.size() - 1)}, ui::TableViewScrollPosition::Bottom, true);
    }
}

void ChatViewController::reloadData() {
    if (closed_) return;
    // Makes new models for all loaded messages, so a model taken from a row earlier no longer
    // belongs to the list.
    rows_.rebuild();
    if (tableView_) tableView_->reloadData();
    if (!isInvisible_) {
        // Messages acknowledged before are filtered out, so repeated reloads do not acknowledge
        // them again.
        acknowledgeShownMessages(rows_.messages());
        markAllMessagesRead();
    }
}

void ChatViewController::reloadNewestPage(std::size_t extra) {
    rows_.clearChatTagDate();
    // Asks for enough to cover what is loaded plus what has come in: 20 loaded and 3 new make a
    // page of 23, so the history already opened is not cut back to a single page. A total of 0 is
    // ignored by the loader.
    loadMoreMessagesFrom(nowMilliseconds(), static_cast<int>(rows_.messages().size() + extra), false);
}

void ChatViewController::scrollViewToBottom(bool animated) {
    if (!tableView_) return;
    const double contentHeight = tableView_->contentSize().height;
    const double height = tableView_->bounds().height();
    // Content of 900 in a table of 550 is moved to offset 350. Shorter content is left alone, as
    // the offset would turn negative and push the rows down.
    if (contentHeight > height) tableView_->setContentOffset({0, contentHeight - height}, animated);
}

void ChatViewController::keyBoardHidden() {
    if (chatToolBar_) chatToolBar_->endEditing(true);
}

void ChatViewController::reloadRow(std::size_t index) {
    if (!tableView_ || index >= rows_.size()) return;
    tableView_->beginUpdates();
    tableView_->reloadRows({{0, static_cast<int>(index)}}, ui::TableViewRowAnimation::None);
    tableView_->endUpdates();
}

void ChatViewController::reloadTableViewDataWithMessage(const sdk::im::MessagePtr& message) {
    // Library events are not limited to this chat, so messages of other conversations are turned
    // away here.
    if (closed_ || !message || message->conversationChatter != chatter_) return;
    const auto index = rows_.indexOfMessage(message->messageId);
    if (!index) return;
    // The row gets a new model made from the message as it is now, for example with its thumbnail
    // downloaded. If none can be made, the old row stays.
    auto model = MessageModelManager::modelWithMessage(message);
    if (!model) return;
    // A new model starts without the name the screen shows, so it is filled in again after each
    // replacement.
    model->nickName = model->username;
    rows_.replaceModel(*index, std::move(model));
    reloadRow(*index);
}

// Table ------------------------------------------------------------------------------------------------------

int ChatViewController::numberOfRows(ui::TableView&, int) { return static_cast<int>(rows_.size()); }

std::shared_ptr<ui::TableViewCell> ChatViewController::cellForRow(ui::TableView& tableView,
                                                                  const ui::IndexPath& indexPath) {
    const auto index = static_cast<std::size_t>(indexPath.row);
    // A row is either a time text or a model, so the text is tried first and a null answer leads
    // on to the message branch.
    if (const std::string* time = rows_.timeTextAt(index)) {
        auto cell = std::dynamic_pointer_cast<EMChatTimeCell>(tableView.dequeueReusableCell(kTimeCellIdentifier));
        if (!cell) cell = EMChatTimeCell::create(kTimeCellIdentifier);
        cell->textLabel()->setText(*time);
        return cell;
    }
    const auto model = rows_.modelAt(index);
    // An index without text and model lies outside the rows. The table still gets a cell, an empty
    // one, because it needs something to show.
    if (!model) return EMChatTimeCell::create(kTimeCellIdentifier);
    const std::string identifier = EMChatViewBaseCell::cellIdentifierForMessageModel(*model);
    auto cell = std::dynamic_pointer_cast<EMChatViewCell>(tableView.dequeueReusableCell(identifier));
    if (!cell) {
        // These settings are made once per cell. A reused cell keeps them, the head picture
        // included, and receives just the new model below.
        cell = EMChatViewCell::create(model, identifier);
        cell->setBackgroundColor(ui::Color::clear());
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        cell->headImageView()->setImage(ui::Image::named(model->isSender ? "people" : "customer"));
    }
    // Goes before the model is given to the cell, so pictures that can be restored at once are
    // there when the cell draws them.
    keepPicturesOf(model);
    cell->setMessageModel(model);
    return cell;
}

void ChatViewController::keepPicturesOf(const std::shared_ptr<MessageModel>& model) {
    // Without a local thumbnail path the model has nothing to bring back from disk, so it takes no
    // place in the list.
    if (!model->thumbnailLocalPath) return;
    std::weak_ptr<ChatViewController> weakSelf = sharedSelf();
    // Pictures may become ready after the cell was filled; the callback then refreshes it. Both
    // captures are weak, so a pending restore keeps neither the screen nor a replaced model alive.
    MessageModelManager::restorePictures(model, [weakSelf, weakModel = std::weak_ptr<MessageModel>(model)] {
        const auto self = weakSelf.lock();
        const auto shown = weakModel.lock();
        if (self && shown && !self->closed_) self->showPicturesOf(shown);
    });
    // Together with the push below this keeps the list in order of last use: with C, B, A in it,
    // showing B gives B, C, A. Dropping the old entry first stops a model from being listed twice
    // and having its pictures released while it is the newest. Entries whose model is gone leave
    // too.
    std::erase_if(rowsWithPictures_, [&](const std::weak_ptr<MessageModel>& kept) {
        const auto held = kept.lock();
        return !held || held == model;
    });
    rowsWithPictures_.push_front(model);
    while (rowsWithPictures_.size() > kRowsWithPictures) {
        // The model shown longest ago gives up its pictures but remains in its row; cellForRow
        // asks for them again when it next appears.
        if (const auto oldest = rowsWithPictures_.back().lock()) MessageModelManager::releasePictures(*oldest);
        rowsWithPictures_.pop_back();
    }
}

void ChatViewController::showPicturesOf(const std::shared_ptr<MessageModel>& model) {
    if (!tableView_) return;
    for (const auto& visible : tableView_->visibleCells()) {
        const auto cell = std::dynamic_pointer_cast<EMChatViewCell>(visible);
        // Compared by identity, because a cell may have been reused for another message since the
        // restore began. A row that has scrolled away needs nothing here.
        if (cell && cell->messageModel() == model) cell->setMessageModel(model);
    }
}

std::optional<double> ChatViewController::heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    const auto index = static_cast<std::size_t>(indexPath.row);
    if (const auto model = rows_.modelAt(index)) return EMChatViewCell::tableView(&tableView, indexPath, *model);
    // Anything without a model gets this height, an index past the end included.
    return kTimeRowHeight;
}

// Read acknowledgements and read marks ----------------------------------------------------------------------

bool ChatViewController::shouldMarkMessageAsRead() const {
    // An inactive application, such as one with a system panel over it, still counts as being
    // read; just the background and a hidden screen do not.
    return ui::Application::shared().applicationState() != ui::ApplicationState::Background && !isInvisible_;
}

bool ChatViewController::shouldAckMessage(const sdk::im::MessagePtr& message, bool read) const {
    // Read acknowledgements exist for one-to-one chats alone, so messages of groups and rooms stop
    // here, as do those already acknowledged.
    if (!message || message->chatType != sdk::im::ChatType::Chat || message->isReadAcked) return false;
    const auto& login = sdk::im::Client::shared().loginInfo();
    // One's own messages need no acknowledgement, also when they were sent from the same account
    // elsewhere and so are not marked outgoing.
    if (message->isOutgoing || (login && message->from == login->username)) return false;
    if (ui::Application::shared().applicationState() == ui::ApplicationState::Background || isInvisible_) return false;
    // Showing the row of a picture, video or recording does not count as reading it. Callers pass
    // read as true once the content was opened; the calls for shown rows pass false, so such a
    // message stays unacknowledged until then.
    if (isAttachmentKind(message) && !read) return false;
    return true;
}

void ChatViewController::acknowledgeShownMessages(const std::vector<sdk::im::MessagePtr>& messages) {
    std::vector<sdk::im::MessagePtr> unacked;
    for (const auto& message : messages) {
        // Nulls are rejected by the check as well, so the queued list holds real messages.
        if (shouldAckMessage(message, false)) unacked.push_back(message);
    }
    if (!unacked.empty()) sendHasReadResponseForMessages(unacked);
}

void ChatViewController::sendHasReadResponseForMessages(const std::vector<sdk::im::MessagePtr>& messages) {
    // Sent on the serial queue, in the order given, so a long list does not hold up the main
    // thread.
    onQueue([messages] {
        for (const auto& message : messages) sdk::im::Client::shared().sendReadAckForMessage(message);
    });
}

void ChatViewController::markMessagesAsRead(const std::vector<sdk::im::MessagePtr>& messages) {
    auto conversation = conversation_;
    if (!conversation) return;
    // Ids are collected here, on the calling thread, so the task needs just strings and the
    // conversation and reads no message while the main thread may be changing it.
    std::vector<std::string> ids;
    for (const auto& message : messages) {
        if (message) ids.push_back(message->messageId);
    }
    onQueue([conversation, ids = std::move(ids)] {
        for (const auto& id : ids) conversation->markMessageAsRead(id);
    });
}

void ChatViewController::markAllMessagesRead() {
    // Done directly, not on the queue, so it also works before viewDidLoad and after the chat was
    // closed.
    if (conversation_) conversation_->markAllMessagesAsRead();
}

void ChatViewController::downloadMessageAttachments(const sdk::im::MessagePtr& message) {
    if (closed_ || !message || message->bodies.empty()) return;
    const auto& body = message->bodies.front();
    const auto kind = sdk::im::bodyType(body);
    // Fetched only when not on this device and neither fetched nor being fetched.
    const auto missing = [](const sdk::im::Attachment* attachment) {
        // A file on disk wins over the status. Of the statuses, just Failed and Pending ask for a
        // fetch, so a download under way is not started twice and a failed one is tried again when
        // its message next comes through here.
        return attachment && !hasLocalFile(attachment) &&
               (attachment->downloadStatus == sdk::im::AttachmentDownloadStatus::Failed ||
                attachment->downloadStatus == sdk::im::AttachmentDownloadStatus::Pending);
    };
    auto& client = sdk::im::Client::shared();
    if (kind == sdk::im::MessageBodyType::Image || kind == sdk::im::MessageBodyType::Video) {
        // Rows show a small picture, so only the thumbnail is fetched for images and videos, with
        // the full file left for later. A recording has its main file fetched, and its row is
        // refreshed through didMessageAttachmentsStatusChanged.
        if (missing(sdk::im::thumbnailAttachment(body))) fetchThumbnail(message);
    } else if (kind == sdk::im::MessageBodyType::Voice) {
        if (missing(sdk::im::mainAttachment(body))) client.fetchMessageAttachment(message);
    }
}

void ChatViewController::fetchThumbnail(const sdk::im::MessagePtr& message) {
    std::weak_ptr<ChatViewController> weakSelf = sharedSelf();
    sdk::im::Client::shared().fetchMessageThumbnail(
        message, [weakSelf, message](const sdk::im::MessagePtr&, const std::optional<sdk::im::Error>& error) {
            auto self = weakSelf.lock();
            if (!self || self->closed_) return;
            if (error) {
                self->showHint(KVRLocalizedStrings::text("message.thumImageFail"));
            } else {
                // Works with the message the fetch was started for. If its row was removed in the
                // meantime, the reload finds no index and ends quietly.
                self->reloadTableViewDataWithMessage(message);
            }
        });
}

// Chat library events ----------------------------------------------------------------------------------------

void ChatViewController::didSendMessage(const sdk::im::MessagePtr& message, const std::optional<sdk::im::Error>&) {
    if (closed_ || !message) return;
    const auto index = rows_.indexOfMessage(message->messageId);
    if (!index) return;
    // The event may bring another object with the same id as the one in the row; its state is then
    // copied over. When both are the same object, there is nothing to carry across.
    if (const auto model = rows_.modelAt(*index); model && model->message && model->message != message) {
        model->message->deliveryState = message->deliveryState;
    }
    if (tableView_) tableView_->reloadData();
}

void ChatViewController::didRefuseMessage(const std::string& messageId, const std::string& chatter,
                                          const sdk::im::Error& error) {
    if (closed_ || chatter != chatter_) return;
    const auto index = rows_.indexOfMessage(messageId);
    if (!index) return;
    const auto old = rows_.modelAt(*index);
    if (!old || !old->message) return;
    // The event names the message by id alone, so the failure is written on the message the row
    // holds, before the new model is made from it.
    old->message->deliveryState = sdk::im::DeliveryState::Failed;
    auto model = MessageModelManager::modelWithMessage(old->message);
    if (model) {
        model->nickName = model->username;
        rows_.replaceModel(*index, std::move(model));
    }
    // Runs even when no new model could be made; the old one shares the changed message.
    reloadRow(*index);
    if (static_cast<int>(error.code) == kForbiddenWordsErrorCode) {
        const double toolBarHeight = chatToolBar_ ? chatToolBar_->frame().height() : DXMessageToolBar::defaultHeight();
        // The offset follows the toolbar's height: a toolbar of 50 gives 0, and one opened to 250
        // gives -200.
        UIViewControllerHUD::showHint(*this, KVRLocalizedStrings::text("message.forbiddenWords"),
                                      static_cast<float>(50 - toolBarHeight));
    }
}

void ChatViewController::didReceiveHasReadResponse(const sdk::im::ReadReceipt& receipt) {
    if (closed_) return;
    // The receipt's chatId is looked up as a message id, despite its name. A receipt for a message
    // that is not loaded is dropped.
    const auto index = rows_.indexOfMessage(receipt.chatId);
    if (!index) return;
    if (const auto model = rows_.modelAt(*index); model && model->message) model->message->isReadAcked = true;
    if (tableView_) tableView_->reloadData();
}

void ChatViewController::didMessageAttachmentsStatusChanged(const sdk::im::MessagePtr& message,
                                                            const std::optional<sdk::im::Error>& error) {
    if (closed_ || error || !message || message->bodies.empty()) return;
    const auto& body = message->bodies.front();
    const sdk::im::Attachment* attachment = nullptr;
    switch (sdk::im::bodyType(body)) {
    // The same choice as in downloadMessageAttachments: the thumbnail for images and videos, the
    // main file for recordings. Other kinds have nothing to wait for.
    case sdk::im::MessageBodyType::Image:
    case sdk::im::MessageBodyType::Video: attachment = sdk::im::thumbnailAttachment(body); break;
    case sdk::im::MessageBodyType::Voice: attachment = sdk::im::mainAttachment(body); break;
    default: return;
    }
    // Progress and other changes in between are passed over, so the row is rebuilt once its file
    // is there.
    if (attachment && attachment->downloadStatus == sdk::im::AttachmentDownloadStatus::Succeeded) {
        reloadTableViewDataWithMessage(message);
    }
}

void ChatViewController::didReceiveMessage(const sdk::im::MessagePtr& message) {
    if (closed_ || !message || message->conversationChatter != chatter_) return;
    // The row comes first, because the download started below looks for it when it completes.
    addMessage(message);
    // Acknowledging tells the sender, marking clears the local unread state. The two are decided
    // apart: a group message on a visible screen is marked but not acknowledged.
    if (shouldAckMessage(message, false)) sendHasReadResponseForMessages({message});
    if (shouldMarkMessageAsRead()) markMessagesAsRead({message});
    downloadMessageAttachments(message);
}

void ChatViewController::didReceiveCmdMessage(const sdk::im::MessagePtr& message) {
    if (closed_ || !message || message->conversationChatter != chatter_) return;
    // A command message leaves just a hint; it gets no row and is not acknowledged here.
    showHint(KVRLocalizedStrings::text("receiveCmd"));
}

void ChatViewController::didReceiveOfflineMessages(const std::vector<sdk::im::MessagePtr>& messages) {
    if (closed_ || messages.empty()) return;
    if (shouldMarkMessageAsRead()) markAllMessagesRead();
    // The list is not filtered by conversation, so its size is an upper limit for what is new in
    // this chat. Asking for too many is harmless, since the store returns what it has.
    reloadNewestPage(messages.size());
}

void ChatViewController::didFinishedReceiveOfflineMessages(const std::vector<sdk::im::MessagePtr>& messages) {
    if (closed_) return;
    if (shouldMarkMessageAsRead()) markAllMessagesRead();
    // The end of the offline delivery can come with no messages. The chat is then still marked as
    // read, but the rows are not loaded again.
    if (!messages.empty()) reloadNewestPage(messages.size());
}
