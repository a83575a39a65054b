#pragma once

#include <string_view>

// The names the shop uses for itself, which no shopper may take as a nickname (a review would pose as the shop or as
// the demo member): any name holding the shop's own ("Kelvora", as in its merchant, its messages and a member without
// a name, DemoMembers::kNoNameText), the demo member's (DemoMembers::kDemoMemberName) and a guest's
// (DemoGuests::kNickName). Names are compared as a person reads them: letter case, full-width and other compatibility
// forms, small capitals, marks on letters, look-alike letters and digits of any script (ICU's confusable skeleton:
// Кеlvоrа, KeIvora, Kelv0ra), traditional characters for simplified ones (演示會員, 遊客), spaces, punctuation and
// invisible characters do not tell two names apart.
class DemoShopNames {
public:
    static bool isShops(std::string_view name);
};
