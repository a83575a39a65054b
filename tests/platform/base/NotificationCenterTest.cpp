#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/NotificationCenter.h"

namespace {

struct Listener {
    std::vector<std::string> heard;
    void onNote(const base::Notification& n) { heard.push_back(n.name); }
};

TEST(NotificationCenter, DeliversByNameAndSenderToBlockObserversUntilTheTokenGoes) {
    base::NotificationCenter centre;
    int sender = 0, otherSender = 0;
    std::vector<std::string> anySender, fromSender, everything;
    {
        auto a = centre.addObserver("refresh", nullptr, [&](const auto& n) { anySender.push_back(n.name); });
        auto b = centre.addObserver("refresh", &sender, [&](const auto& n) { fromSender.push_back(n.name); });
        auto c = centre.addObserver("", nullptr, [&](const auto& n) { everything.push_back(n.name); });
        centre.post("refresh", &sender);
        centre.post("refresh", &otherSender);
        centre.post("other");
    }
    centre.post("refresh", &sender);
    EXPECT_EQ(anySender.size(), 2u);
    EXPECT_EQ(fromSender.size(), 1u);
    EXPECT_EQ(everything, (std::vector<std::string>{"refresh", "refresh", "other"}));
}

TEST(NotificationCenter, UserInfoValuesAreReadByType) {
    base::NotificationCenter centre;
    int count = -1;
    std::string text;
    auto token = centre.addObserver("n", nullptr, [&](const base::Notification& n) {
        if (auto c = n.get<int>("count")) count = *c;
        if (auto t = n.get<std::string>("text")) text = *t;
        EXPECT_EQ(n.get<std::string>("count"), nullptr);
        EXPECT_EQ(n.get<int>("missing"), nullptr);
    });
    centre.post("n", nullptr, {{"count", 3}, {"text", std::string("hi")}});
    EXPECT_EQ(count, 3);
    EXPECT_EQ(text, "hi");
}

TEST(NotificationCenter, TargetObserversStopWhenRemovedOrDestroyed) {
    base::NotificationCenter centre;
    auto kept = std::make_shared<Listener>();
    auto removed = std::make_shared<Listener>();
    auto destroyed = std::make_shared<Listener>();
    centre.addObserver(kept, &Listener::onNote, "n");
    centre.addObserver(removed, &Listener::onNote, "n");
    centre.addObserver(destroyed, &Listener::onNote, "n");
    centre.post("n");
    centre.removeObserver(removed.get());
    destroyed.reset();
    centre.post("n");
    EXPECT_EQ(kept->heard.size(), 2u);
    EXPECT_EQ(removed->heard.size(), 1u);
}

TEST(NotificationCenter, ObserversMayAddAndRemoveObserversWhilePosting) {
    base::NotificationCenter centre;
    int second = 0, added = 0;
    base::ObserverToken secondToken, addedToken;
    auto first = centre.addObserver("n", nullptr, [&](const auto&) {
        secondToken.reset(); // removed before its turn: not called
        if (!addedToken) addedToken = centre.addObserver("n", nullptr, [&](const auto&) { ++added; });
    });
    secondToken = centre.addObserver("n", nullptr, [&](const auto&) { ++second; });
    centre.post("n");
    EXPECT_EQ(second, 0);
    EXPECT_EQ(added, 0); // joined after the post began
    centre.post("n");
    EXPECT_EQ(added, 1);
}

TEST(NotificationCenter, TokenOutlivingTheCentreIsHarmless) {
    base::ObserverToken token;
    {
        base::NotificationCenter centre;
        token = centre.addObserver("n", nullptr, [](const auto&) {});
    }
    token.reset();
    EXPECT_FALSE(token);
}

} // namespace
