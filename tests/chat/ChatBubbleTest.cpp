// Message bubbles: their sizes, what they show and the events their taps raise.

#include "tests/chat/ChatRowsTestSupport.h"

#include <nlohmann/json.hpp>

#include "app/chat/EMChatAudioBubbleView.h"
#include "app/chat/EMChatImageBubbleView.h"
#include "app/chat/EMChatLocationBubbleView.h"
#include "app/chat/EMChatTextBubbleView.h"
#include "app/chat/EMChatVideoBubbleView.h"
#include "platform/base/Utf16Text.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace chattest {
namespace {

// Checks chat message bubbles on a simulated 320 by 480 window: their measured sizes, the layout
// of their contents and the events that taps send up the view tree. A test builds a message model,
// puts it in a bubble through the fixture, then reads subview frames or sends a touch at a
// computed window point. Bubbles become children of one catcher view covering the window, and its
// list of caught events is what the tap tests inspect. That list keeps growing, so tests that send
// several taps clear it between them. Bubbles are also placed on the same spot, so the order of
// siblings decides which one a tap reaches.
class ChatBubbleTest : public ChatRowsTest {
protected:
    // The base set-up and sign-in run before any view exists. The catcher takes the window's
    // bounds, so a bubble added to it at (20, 20) has an ancestor that can receive its events.
    void SetUp() override {
        ChatRowsTest::SetUp();
        signIn();
        window = ui::Window::create({0, 0, 320, 480});
        catcher = std::make_shared<EventCatcher>();
        catcher->setFrame(window->bounds());
        window->addSubview(catcher);
        window->makeKeyAndVisible();
    }

    // Shows `model` in `bubble` at (20, 20), sized as the cell sizes it.
    template <class Bubble>
    std::shared_ptr<Bubble> show(std::shared_ptr<MessageModel> model, std::shared_ptr<Bubble> bubble = nullptr) {
        if (!bubble) bubble = std::make_shared<Bubble>();
        // The model has to be set before the bubble is measured, because the size follows from the
        // content. The empty proposed size puts no limit on the result, and the layout pass
        // afterwards gives the subviews their frames before a test reads or taps them.
        bubble->setModel(std::move(model));
        bubble->setFrame({{20, 20}, bubble->sizeThatFits({})});
        catcher->addSubview(bubble);
        window->layoutIfNeeded();
        return bubble;
    }

    // Where the character at `index` of a text bubble is drawn, in window coordinates (the middle of its box).
    static ui::Point characterPoint(const EMChatTextBubbleView& bubble, std::size_t index) {
        // Walks the laid-out lines, adding up their heights until one holds the index, then
        // measures the text before the character and adds half the character's own width. If a
        // line starts at 14 and the index is 17, the three units from 14 to 16 are measured first.
        // Indexes count UTF-16 units, like the ranges of the lines.
        const auto& label = *bubble.textLabel();
        const ui::TextLayout layout = label.textLayout();
        const ui::Rect textRect = label.textRectForBounds(label.bounds(), label.numberOfLines());
        double top = textRect.y();
        for (const auto& line : layout.lines) {
            // A line's range is half-open: an index equal to its end belongs to the next line.
            if (index >= line.range.location && index < line.range.end()) {
                const std::string before =
                    base::utf16Substring(line.text, {0, index - line.range.location});
                const std::string character = base::utf16Substring(line.text, {index - line.range.location, 1});
                const double x = ui::TextMetrics::width(before, label.font()) +
                                 ui::TextMetrics::width(character, label.font()) / 2;
                return label.convertPointTo({textRect.x() + x, top + line.height / 2}, nullptr);
            }
            top += line.height;
        }
        // ADD_FAILURE marks the test as failed but does not stop it, so the caller goes on with
        // the point (0, 0).
        ADD_FAILURE() << "no character " << index;
        return {};
    }

    std::vector<std::string> caughtNames() const {
        std::vector<std::string> names;
        for (const auto& event : catcher->caught) names.push_back(event.name);
        return names;
    }
    // Gives null when the event has no "message" of this exact type, so a comparison with the
    // bubble's model fails cleanly instead of dereferencing null. An index past the caught events
    // throws from at().
    std::shared_ptr<MessageModel> caughtModel(std::size_t i) const {
        const auto* model = routerValue<std::shared_ptr<MessageModel>>(catcher->caught.at(i).userInfo, "message");
        return model ? *model : nullptr;
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<EventCatcher> catcher;
};

// Leaves both pictures unset, so a test that cares which one is shown fills them in itself. The
// video cases use it too, since they need just a size and a side.
std::shared_ptr<MessageModel> pictureModel(ui::Size size, bool own) {
    auto made = std::make_shared<MessageModel>();
    made->type = MessageModel::kTypePicture;
    made->isSender = own;
    made->size = size;
    return made;
}

TEST_F(ChatBubbleTest, SizesAndPlannedHeightsPerKind) {
    const ui::Font font = EMChatTextBubbleView::textLabelFont();
    const std::string shortText = "好的";
    const std::string longText = std::string(40, 'w'); // wraps within 200 points
    const ui::Size shortSize = ui::TextMetrics::boundingSize(shortText, font, {200, 0}, ui::LineBreakMode::CharWrap);
    const ui::Size longSize = ui::TextMetrics::boundingSize(longText, font, {200, 0}, ui::LineBreakMode::CharWrap);
    // The expected numbers below rest on these measurements. One line of 17 plus 16 of vertical
    // margin gives the planned 33, although the bubble itself measures 40; wrapped text has the
    // same planned and measured height.
    ASSERT_EQ(shortSize.height, 17);
    ASSERT_GT(longSize.height, 17);
    ASSERT_LE(longSize.width, 200);

    auto textModel = [](const std::string& content) {
        auto made = std::make_shared<MessageModel>();
        made->type = MessageModel::kTypeText;
        made->content = content;
        return made;
    };
    auto location = [](const std::string& address) {
        auto made = std::make_shared<MessageModel>();
        made->type = MessageModel::kTypeLocation;
        made->address = address;
        return made;
    };
    auto voice = std::make_shared<MessageModel>();
    voice->type = MessageModel::kTypeVoice;

    struct Case {
        const char* name;
        std::shared_ptr<EMChatBaseBubbleView> bubble;
        std::shared_ptr<MessageModel> model;
        ui::Size size;
        double planned;
    };
    // Picture sizes are a content box plus 21 across and 16 down. The longer side becomes 120, so
    // 400 by 300 turns into 120 by 90 and the bubble into 141 by 106, while 300 by 400 gives 90 by
    // 120 and so 111 by 136. Sizes with a zero, negative or NaN side get the square 120 by 120
    // box. The two addresses have content 95 and 130 wide, both 95 high.
    const Case cases[] = {
        {"one short line", std::make_shared<EMChatTextBubbleView>(), textModel(shortText),
         {shortSize.width + 24, 40}, 33},
        {"wrapped text", std::make_shared<EMChatTextBubbleView>(), textModel(longText),
         {longSize.width + 24, longSize.height + 16}, longSize.height + 16},
        {"landscape picture", std::make_shared<EMChatImageBubbleView>(), pictureModel({400, 300}, true), {141, 106}, 106},
        {"portrait picture", std::make_shared<EMChatImageBubbleView>(), pictureModel({300, 400}, true), {111, 136}, 136},
        {"square picture", std::make_shared<EMChatImageBubbleView>(), pictureModel({200, 200}, false), {141, 136}, 136},
        {"picture without a width", std::make_shared<EMChatImageBubbleView>(), pictureModel({0, 50}, false),
         {141, 136}, 136},
        {"picture of no size at all", std::make_shared<EMChatImageBubbleView>(), pictureModel({-3, NAN}, false),
         {141, 136}, 136},
        {"landscape video", std::make_shared<EMChatVideoBubbleView>(), pictureModel({400, 300}, true), {141, 106}, 106},
        {"voice", std::make_shared<EMChatAudioBubbleView>(), voice, {81, 41}, 41},
        {"short address", std::make_shared<EMChatLocationBubbleView>(), location("上海"), {116, 111}, 111},
        {"long address", std::make_shared<EMChatLocationBubbleView>(),
         location("上海市黄浦区南京东路一百号眼镜城三楼三百零一室旁边的小店"), {151, 111}, 111},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.bubble->setModel(c.model);
        EXPECT_EQ(c.bubble->sizeThatFits({}), c.size);
        // The planned height comes from a static function that is not dispatched through the
        // object, so the casts pick the class to ask. Video has no branch of its own and expects
        // the same 106 as the landscape picture. A new kind of bubble needs its own branch here,
        // or it may fall through to the location's height.
        double planned = 0;
        if (dynamic_cast<EMChatTextBubbleView*>(c.bubble.get())) {
            planned = EMChatTextBubbleView::heightForBubbleWithObject(*c.model);
        } else if (dynamic_cast<EMChatImageBubbleView*>(c.bubble.get())) {
            planned = EMChatImageBubbleView::heightForBubbleWithObject(*c.model);
        } else if (dynamic_cast<EMChatAudioBubbleView*>(c.bubble.get())) {
            planned = EMChatAudioBubbleView::heightForBubbleWithObject(*c.model);
        } else {
            planned = EMChatLocationBubbleView::heightForBubbleWithObject(*c.model);
        }
        EXPECT_EQ(planned, c.planned);
    }
    // Asked through the base class, the same voice model gives 30 rather than the 41 of the audio
    // bubble, so callers have to name the concrete class.
    EXPECT_EQ(EMChatBaseBubbleView::heightForBubbleWithObject(*voice), 30);
}

TEST_F(ChatBubbleTest, ContentSitsInsideTheMarginsAwayFromTheTail) {
    auto own = show<EMChatTextBubbleView>(model(text(kMe, "看看")));
    auto received = show<EMChatTextBubbleView>(model(text(kMerchant, "看看")));
    const double w = own->bounds().width();
    // The margin is 13 on the tail's side and 8 on the other, which makes the 21 taken from the
    // width. The height of 24 is the 40-point bubble less 8 above and 8 below. Only the left
    // offset differs between the two sides.
    EXPECT_EQ(own->textLabel()->frame(), ui::Rect(8, 8, w - 21, 24));
    EXPECT_EQ(received->textLabel()->frame(), ui::Rect(13, 8, w - 21, 24));
    EXPECT_EQ(own->backImageView()->frame(), own->bounds());
    // Own bubbles keep their tail at the right, received ones at the left.
    ASSERT_TRUE(own->backImageView()->image() && received->backImageView()->image());
    EXPECT_EQ(own->backImageView()->image()->capInsets()->left, 5);
    EXPECT_EQ(received->backImageView()->image()->capInsets()->left, 35);
    EXPECT_EQ(received->backImageView()->image()->capInsets()->top, 35);
}

TEST_F(ChatBubbleTest, ATapOnALinkRaisesItsUrlAndATapElsewhereNothing) {
    // The web, telephone and mail links open; another scheme in a message is only text.
    const std::string content =
        "看 https://kelvora.example/a 和 tel:4008201234 javascript:alert(1) 或 mailto:kf@kelvora.example";
    auto bubble = show<EMChatTextBubbleView>(model(text(kMerchant, content)));
    // An ASSERT, because the next lines index three matches and must not run with fewer.
    ASSERT_EQ(bubble->urlMatches().size(), 3u);
    EXPECT_EQ(bubble->urlMatches()[0].url, "https://kelvora.example/a");
    EXPECT_EQ(bubble->urlMatches()[1].url, "tel:4008201234");
    EXPECT_EQ(bubble->urlMatches()[2].url, "mailto:kf@kelvora.example");
    // The links are blue and underlined, the rest of the text is not.
    const auto& shown = bubble->textLabel()->attributedText();
    ASSERT_TRUE(shown);
    // Character 4 is the second "t" of "https": the link starts at 2, after one Chinese character
    // and a space. Character 0 is that Chinese character, outside any link.
    EXPECT_EQ(shown->attributesAt(4).foregroundColor, ui::Color::blue());
    EXPECT_TRUE(shown->attributesAt(4).underline);
    EXPECT_FALSE(shown->attributesAt(0).underline);
    // The length of a prefix is the index of the character just after it. "看 https" has 7 units,
    // so this index is 7, still inside the link. Counting bytes would go wrong here, since a
    // Chinese character takes three bytes in UTF-8 but one UTF-16 unit.
    const std::size_t web = base::utf16Length("看 https");                                 // its "s"
    const std::size_t phone = base::utf16Length("看 https://kelvora.example/a 和 tel:40"); // a digit
    const std::size_t script = base::utf16Length("看 https://kelvora.example/a 和 tel:4008201234 javas");
    const std::size_t mail =
        base::utf16Length("看 https://kelvora.example/a 和 tel:4008201234 javascript:alert(1) 或 mai");
    EXPECT_FALSE(shown->attributesAt(script).underline);
    struct Tap {
        std::size_t index;
        std::optional<std::string> url;
    };
    const Tap taps[] = {{0, std::nullopt},
                        {web, "https://kelvora.example/a"},
                        {phone, "tel:4008201234"},
                        {script, std::nullopt},
                        {mail, "mailto:kf@kelvora.example"}};
    for (const auto& tap : taps) {
        // Without this, the event of an earlier tap would still be in the list when a plain-text
        // tap expects it empty.
        catcher->caught.clear();
        window->sendTouch({characterPoint(*bubble, tap.index)});
        if (!tap.url) {
            EXPECT_TRUE(catcher->caught.empty()) << tap.index;
            continue;
        }
        ASSERT_EQ(caughtNames(), std::vector<std::string>{kRouterEventTextURLTapEventName}) << tap.index;
        // Compares shared pointers, so the event must carry the very model the bubble holds, not
        // an equal one.
        EXPECT_EQ(caughtModel(0), bubble->model());
        const auto* url = routerValue<std::string>(catcher->caught[0].userInfo, "url");
        ASSERT_TRUE(url);
        EXPECT_EQ(*url, *tap.url);
    }
    // In the bubble's margin and below the text: nothing.
    catcher->caught.clear();
    // Both points lie inside the bubble but outside its label: the first is above and left of (13,
    // 8), the second is 2 points from the right and bottom edges, where the margin is 8.
    window->sendTouch({bubble->convertPointTo({3, 3}, nullptr)});
    window->sendTouch({bubble->convertPointTo({bubble->bounds().width() - 2, bubble->bounds().height() - 2}, nullptr)});
    EXPECT_TRUE(catcher->caught.empty());
}

TEST_F(ChatBubbleTest, ALinkAtTheStartOrOnALaterLineIsFoundWhereItIsDrawn) {
    // The link begins at index 0, the boundary where no text is measured before the tapped
    // character.
    auto first = show<EMChatTextBubbleView>(model(text(kMe, "https://k.cn 优惠")));
    window->sendTouch({characterPoint(*first, 0)});
    ASSERT_EQ(caughtNames(), std::vector<std::string>{kRouterEventTextURLTapEventName});
    // The next bubble is placed at the same position, so the first one is taken away before it is
    // shown.
    first->removeFromSuperview();

    // Fourteen Chinese characters fill a 200-point line, so the link starts the second line.
    catcher->caught.clear();
    auto wrapped = show<EMChatTextBubbleView>(model(text(kMerchant, "这是一段很长的文字用来把链接挤到 https://k.cn/2")));
    const auto lines = wrapped->textLabel()->textLayout().lines;
    ASSERT_GE(lines.size(), 2u);
    // Sixteen Chinese characters and a space precede the link, so it starts at 17. The check below
    // asks that this is at or past the start of the second line, without fixing where the line
    // breaks.
    const std::size_t link = wrapped->urlMatches().at(0).range.location;
    EXPECT_GE(link, lines[1].range.location);
    window->sendTouch({characterPoint(*wrapped, link + 3)});
    ASSERT_EQ(caughtNames(), std::vector<std::string>{kRouterEventTextURLTapEventName});
    EXPECT_EQ(*routerValue<std::string>(catcher->caught[0].userInfo, "url"), "https://k.cn/2");
    // The same place on the first line is ordinary text.
    catcher->caught.clear();
    // Keeps x and moves up by the height of the first line. A hit test that looked at the
    // horizontal position alone would wrongly report the link here.
    const ui::Point onLink = characterPoint(*wrapped, link + 3);
    window->sendTouch({{onLink.x, onLink.y - lines[0].height}});
    EXPECT_TRUE(catcher->caught.empty());
}

TEST_F(ChatBubbleTest, EachKindRaisesItsEventWithTheModel) {
    auto picture = show<EMChatImageBubbleView>(pictureModel({400, 300}, false));
    auto video = show<EMChatVideoBubbleView>(pictureModel({400, 300}, true));
    auto voice = show<EMChatAudioBubbleView>(model(message(kMerchant, kMe, sdk::im::VoiceBody{{}, 3})));
    sdk::im::LocationBody place{31.2, 121.5, "南京东路"};
    auto location = show<EMChatLocationBubbleView>(model(message(kMe, kMerchant, place)));
    // Each bubble in turn on top, so a tap lands on it.
    struct Case {
        std::shared_ptr<EMChatBaseBubbleView> bubble;
        ui::Point point; // in the bubble
        const char* event;
    };
    // Points are relative to each bubble. The play button covers x from 45.5 to 95.5 and y from 28
    // to 78, so (20, 20) on the video raises the image event and (70.5, 53), the middle of the
    // button, raises the video one.
    const Case cases[] = {
        {picture, {30, 30}, kRouterEventImageBubbleTapEventName},
        {video, {20, 20}, kRouterEventImageBubbleTapEventName}, // outside the play button
        {video, {70.5, 53}, kRouterEventChatCellVideoTapEventName},
        {voice, {40, 20}, kRouterEventAudioBubbleTapEventName},
        {location, {50, 50}, kRouterEventLocationBubbleTapEventName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        // The four bubbles overlap at (20, 20) and the location was added last, so without this it
        // would lie over the others.
        catcher->bringSubviewToFront(c.bubble);
        catcher->caught.clear();
        window->sendTouch({c.bubble->convertPointTo(c.point, nullptr)});
        ASSERT_EQ(caughtNames(), std::vector<std::string>{c.event});
        EXPECT_EQ(caughtModel(0), c.bubble->model());
    }
    // The play button is centred on the bubble.
    EXPECT_EQ(video->videoPlayButton()->frame(), ui::Rect(45.5, 28, 50, 50));
}

TEST_F(ChatBubbleTest, PicturesFallBackToThumbnailImageAndTheFailurePicture) {
    // The own model has both pictures, in different colours, so the check shows that the full
    // image wins over the thumbnail. The received models have one picture or none, and show
    // whichever they have before falling back to the failure picture.
    auto own = pictureModel({400, 300}, true);
    own->image = ui::Image::solid(ui::Color::red(), {4, 3});
    own->thumbnailImage = ui::Image::solid(ui::Color::blue(), {4, 3});
    auto received = pictureModel({400, 300}, false);
    received->thumbnailImage = own->thumbnailImage;
    auto receivedWithImageOnly = pictureModel({400, 300}, false);
    receivedWithImageOnly->image = own->image;
    auto none = pictureModel({400, 300}, false);
    EXPECT_EQ(show<EMChatImageBubbleView>(own)->imageView()->image(), own->image);
    EXPECT_EQ(show<EMChatImageBubbleView>(received)->imageView()->image(), own->thumbnailImage);
    EXPECT_EQ(show<EMChatImageBubbleView>(receivedWithImageOnly)->imageView()->image(), own->image);
    auto failed = show<EMChatImageBubbleView>(none);
    ASSERT_TRUE(failed->imageView()->image());
    EXPECT_EQ(failed->imageView()->image(), ui::Image::named("imageDownloadFail.png"));
    // The picture fills the content frame.
    EXPECT_EQ(failed->imageView()->frame(), ui::Rect(13, 8, 120, 90));
}

TEST_F(ChatBubbleTest, VoiceShowsItsLengthTheUnplayedDotAndThePlayingAnimation) {
    auto received = model(message(kMerchant, kMe, sdk::im::VoiceBody{{}, 7}));
    auto bubble = show<EMChatAudioBubbleView>(received);
    EXPECT_EQ(bubble->timeLabel()->text(), "7'");
    EXPECT_FALSE(bubble->isReadView()->isHidden());
    EXPECT_FALSE(bubble->animationImageView()->isAnimating());
    // The content of the 81-wide bubble runs from 13 to 73. The icon ends at 38 and the label
    // starts 10 further on. The dot starts at the content's right edge, and its y of -5 puts half
    // of its 10 points above the bubble.
    EXPECT_EQ(bubble->animationImageView()->frame(), ui::Rect(13, 8, 25, 25));
    EXPECT_EQ(bubble->timeLabel()->frame(), ui::Rect(48, 13, 30, 15));
    EXPECT_EQ(bubble->isReadView()->frame(), ui::Rect(73, -5, 10, 10));
    EXPECT_EQ(bubble->animationImageView()->animationImages().size(), 4u);
    EXPECT_EQ(bubble->animationImageView()->image(), ui::Image::named("chat_receiver_audio_playing_full"));

    // Played and playing: the chat screen reloads the row with a fresh model.
    received->isPlayed = true;
    received->isPlaying = true;
    // The same model object is changed and set again, so setModel has to read the flags anew even
    // when the pointer is the one it already holds.
    bubble->setModel(received);
    EXPECT_TRUE(bubble->isReadView()->isHidden());
    EXPECT_TRUE(bubble->animationImageView()->isAnimating());
    // Animation time follows the test's clock, so advancing it by 0.3 seconds moves to frame 1
    // without any real waiting.
    clock->advance(0.3);
    EXPECT_EQ(bubble->animationImageView()->currentAnimationFrame(), 1u);
    received->isPlaying = false;
    bubble->setModel(received);
    EXPECT_FALSE(bubble->animationImageView()->isAnimating());

    auto own = show<EMChatAudioBubbleView>(model(message(kMe, kMerchant, sdk::im::VoiceBody{{}, 12})));
    EXPECT_EQ(own->timeLabel()->text(), "12'");
    EXPECT_TRUE(own->isReadView()->isHidden());
    // Mirrored for an own message: the icon ends at the content's right edge, 8 + 60 = 68, so it
    // starts at 43, and the label moves to the left margin.
    EXPECT_EQ(own->animationImageView()->frame(), ui::Rect(43, 8, 25, 25));
    EXPECT_EQ(own->timeLabel()->frame(), ui::Rect(8, 13, 30, 15));
    EXPECT_EQ(own->animationImageView()->image(), ui::Image::named("chat_sender_audio_playing_full"));
}

TEST_F(ChatBubbleTest, LocationWritesItsAddressOverThePreview) {
    sdk::im::LocationBody place{31.2, 121.5, "上海市黄浦区南京东路"};
    auto bubble = show<EMChatLocationBubbleView>(model(message(kMerchant, kMe, place)));
    EXPECT_EQ(bubble->addressLabel()->text(), "上海市黄浦区南京东路");
    const ui::Rect image = bubble->locationImageView()->frame();
    EXPECT_EQ(image, ui::Rect(13, 8, bubble->bounds().width() - 21, 95));
    // The label is a child of the preview image, so its frame is relative to the image. It is
    // inset 5 on each side, and 65 + 25 = 90 leaves 5 below it in the 95-high image.
    EXPECT_EQ(bubble->addressLabel()->frame(), ui::Rect(5, 65, image.width() - 10, 25));
    EXPECT_EQ(bubble->addressLabel()->superview(), bubble->locationImageView());
    ASSERT_TRUE(bubble->locationImageView()->image());
    EXPECT_TRUE(bubble->locationImageView()->image()->capInsets());
}

TEST_F(ChatBubbleTest, AnEventNoResponderHandlesIsDropped) {
    // This bubble has no superview, so the event runs out of responders and the call returns
    // false.
    auto bubble = std::make_shared<EMChatAudioBubbleView>();
    bubble->setModel(model(message(kMerchant, kMe, sdk::im::VoiceBody{{}, 1})));
    EXPECT_FALSE(routerEventWithName(*bubble, kRouterEventAudioBubbleTapEventName, {}));
    // The user info reaches the handler as the very dictionary raised, not a copy.
    const RouterUserInfo info{{"message", bubble->model()}};
    // Accepts any event name and keeps the address of the dictionary it receives. That pointer is
    // good only while the sender's dictionary lives, which holds here because info outlasts the
    // comparison.
    struct Same : ui::View {
        const RouterUserInfo* seen = nullptr;
        bool handleRoutedEvent(const std::string&, const std::any& payload) override {
            seen = routerUserInfo(payload);
            return true;
        }
    };
    auto root = std::make_shared<Same>();
    root->addSubview(bubble);
    EXPECT_TRUE(routerEventWithName(*bubble, "anything", info));
    EXPECT_EQ(root->seen, &info);
    // A payload holding another type, here an int, yields null rather than an exception.
    EXPECT_FALSE(routerUserInfo(std::any(5)));
}

} // namespace
} // namespace chattest
