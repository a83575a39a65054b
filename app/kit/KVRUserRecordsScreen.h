#pragma once

#include "platform/base/NotificationCenter.h"

namespace ui {
class ViewController;
}

// What a screen that shows nothing but the signed-in shopper's own records (an order, the wallet, a chat, a list of
// addresses or prescriptions, a record being edited) does when another shopper is held: it closes, as that
// shopper's files are removed, so the next shopper never sees the records nor picks from them. Its navigation stack
// goes back to the screen below it, taking whatever was pushed over it; a presented stack whose root it is goes away.
// A screen at the root of a tab stays and drops what it holds itself.
class KVRUserRecordsScreen {
public:
    // Closes `screen` as above; nothing when it is in no stack and not presented, or at a tab's root.
    static void close(ui::ViewController& screen);

protected:
    // From the screen's viewDidLoad: the screen closes on every change of user from then on.
    void closeOnUserChange(ui::ViewController& screen);

private:
    base::ObserverToken userChange_;
};
