// The login and bound-phone gates: which users pass at once, which meet the login or binding screen, what the
// caller's block receives and when the user centre is told to reload.

#include "tests/account/AccountTestApp.h"

#include "app/account/KVRBindingPhoneNumVController.h"
#include "app/account/KVRLoginViewController.h"

namespace accounttest {
namespace {

// Runs the two gates from the root screen as different users and compares the visible screen, the
// values the block received and the reload counter. One table of users feeds both gates: a row
// installs its user, calls the gate, lets the driver settle, compares, and then dismisses what was
// presented so that the next row starts from the root again. The remaining tests call the phone
// check directly, go back from both screens, and pass empty blocks.
enum class Holder { None, SignedIn, SignedOut };

// The sign-in gate's outcome follows from holder alone. For the binding gate, boundPhone decides
// whether the screen appears and holder decides the value handed to the block.
struct GateCase {
    const char* name;
    Holder holder;
    std::optional<std::string> mobile;
    bool boundPhone; // the number passes the phone check
};

// The row "138, signed out" tells the gates apart: the sign-in gate presents the login screen,
// while the binding gate passes and hands the block false.
const GateCase kGateCases[] = {
    {"no user", Holder::None, std::nullopt, false},
    {"138, signed in", Holder::SignedIn, "13812345678", true},
    {"138, signed out", Holder::SignedOut, "13812345678", true},
    {"146", Holder::SignedIn, "14612345678", false},
    {"154", Holder::SignedIn, "15412345678", false},
    {"empty", Holder::SignedIn, "", false},
    {"absent", Holder::SignedIn, std::nullopt, false},
    {"10 digits", Holder::SignedIn, "1381234567", false},
    {"12 digits", Holder::SignedIn, "138123456789", false},
    {"blank inside", Holder::SignedIn, "138 1234 5678", false},
    {"country code", Holder::SignedIn, "+8613812345678", false},
    {"signed out, 146", Holder::SignedOut, "14612345678", false},
};

class LoginGateTest : public AccountScreenTest {
protected:
    void install(const GateCase& gate) {
        if (gate.holder == Holder::None) {
            // A bare nullptr gives the template nothing to deduce the user type from, so the type
            // is named here.
            app->setUser<KVRUser>(nullptr);
        } else {
            app->setUser(makeUser(42, gate.holder == Holder::SignedIn, gate.mobile));
        }
    }
    void dismissAll() {
        root->dismissViewController(false);
        driver->settle();
    }
};

TEST_F(LoginGateTest, LoginGateTable) {
    for (const auto& gate : kGateCases) {
        SCOPED_TRACE(gate.name);
        install(gate);
        // The counter belongs to the fixture and would otherwise carry over from the previous row.
        mineReloads = 0;
        std::vector<bool> calls;
        KVRLoginMaster::executionWithCurrentVC(root, [&](bool isLogin) { calls.push_back(isLogin); });
        driver->settle();
        const bool signedIn = gate.holder == Holder::SignedIn;
        EXPECT_EQ(std::dynamic_pointer_cast<KVRLoginViewController>(driver->visibleViewController()) != nullptr,
                  !signedIn);
        // An empty list means the block is still waiting behind the login screen; it has not been
        // told false.
        EXPECT_EQ(calls, signedIn ? std::vector<bool>{true} : std::vector<bool>{});
        EXPECT_EQ(mineReloads, signedIn ? 1 : 0);
        // The block refers to this row's vector, so the screen that may still call it has to go
        // before the vector does.
        dismissAll();
    }
}

TEST_F(LoginGateTest, BoundPhoneGateTable) {
    for (const auto& gate : kGateCases) {
        SCOPED_TRACE(gate.name);
        install(gate);
        mineReloads = 0;
        std::vector<bool> calls;
        KVRLoginMaster::bingdingPhoneNumWithCurrentVC(root, [&](bool isLogin) { calls.push_back(isLogin); });
        driver->settle();
        const bool presented =
            std::dynamic_pointer_cast<KVRBindingPhoneNumVController>(driver->visibleViewController()) != nullptr;
        EXPECT_EQ(presented, !gate.boundPhone);
        // The block gets isLogin, which may be false: the gate does not ask for a signed-in user.
        if (gate.boundPhone) {
            // The braces make a vector of one element, the expected value; parentheses would take
            // it as a length.
            EXPECT_EQ(calls, std::vector<bool>{gate.holder == Holder::SignedIn});
        } else {
            EXPECT_TRUE(calls.empty());
        }
        // Passing this gate does not reload the user centre, unlike passing the sign-in gate.
        EXPECT_EQ(mineReloads, 0);
        dismissAll();
    }
}

TEST_F(LoginGateTest, PhoneCheckAcceptsOnlyOneWholeMainlandNumber) {
    // Near misses sit beside accepted numbers: 145 and 147 pass but 146 does not, and a final
    // letter fails although the text has eleven characters.
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {"13012345678", true},  {"13912345678", true},  {"14512345678", true},  {"14712345678", true},
        {"15012345678", true},  {"15312345678", true},  {"15512345678", true},  {"17012345678", true},
        {"17612345678", true},  {"17812345678", true},  {"18012345678", true},  {"18912345678", true},
        {"14612345678", false}, {"15412345678", false}, {"17112345678", false}, {"17912345678", false},
        {"12012345678", false}, {"1381234567", false},  {"138123456789", false}, {"138 12345678", false},
        {"+8613812345678", false}, {"", false},         {std::nullopt, false},  {"1381234567a", false},
    };
    for (const auto& [text, accepted] : cases) {
        EXPECT_EQ(KVRLoginMaster::judgmentUserPhoneNum(text), accepted) << text.value_or("(none)");
    }
}

TEST_F(LoginGateTest, BackFromEitherScreenCallsTheBlockOnceWithNoAndNothingElse) {
    app->setUser<KVRUser>(nullptr);
    std::vector<bool> calls;
    KVRLoginMaster::executionWithCurrentVC(root, [&](bool isLogin) { calls.push_back(isLogin); });
    driver->settle();
    ASSERT_TRUE(std::dynamic_pointer_cast<KVRLoginViewController>(driver->visibleViewController()));
    ASSERT_TRUE(driver->tapById("backBtn"));
    driver->advance(1);
    EXPECT_EQ(calls, std::vector<bool>{false});
    EXPECT_EQ(mineReloads, 0);
    EXPECT_EQ(driver->visibleViewController(), root);

    calls.clear();
    KVRLoginMaster::bingdingPhoneNumWithCurrentVC(root, [&](bool isLogin) { calls.push_back(isLogin); });
    driver->settle();
    ASSERT_TRUE(std::dynamic_pointer_cast<KVRBindingPhoneNumVController>(driver->visibleViewController()));
    ASSERT_TRUE(driver->tapById("backBtn"));
    driver->advance(1);
    EXPECT_EQ(calls, std::vector<bool>{false});
    EXPECT_EQ(driver->visibleViewController(), root);
}

TEST_F(LoginGateTest, EmptyBlocksAreNotCalled) {
    // This user passes both gates at once, so the empty blocks are reached without a screen in
    // between.
    app->setUser(makeUser(5, true, "13812345678"));
    KVRLoginMaster::executionWithCurrentVC(root, {});
    KVRLoginMaster::bingdingPhoneNumWithCurrentVC(root, {});
    app->setUser<KVRUser>(nullptr);
    KVRLoginMaster::executionWithCurrentVC(root, {});
    driver->settle();
    ASSERT_TRUE(driver->tapById("backBtn"));
    driver->advance(1);
    // A screen made without a gate has no continuation either.
    auto login = std::make_shared<KVRLoginViewController>();
    root->presentViewController(login, false);
    driver->settle();
    // The second press comes before the clock moves, so it reaches a screen that has already been
    // told to close.
    login->backBtnPress();
    login->backBtnPress();
    driver->advance(1);
    EXPECT_EQ(driver->visibleViewController(), root);
}

} // namespace
} // namespace accounttest
