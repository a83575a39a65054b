#pragma once

#include <string_view>

// The names the shop uses for itself, which no shopper may take as a nickname (a review would pose as the shop or as
// the demo member): any name holding the shop's own ("Kelvora", as in its merchant, its messages and a member without
// a name, DemoMembers::kNoNameText), the demo member's (DemoMembers::kDemoMemberName) and a guest's
// (DemoGuests::kNickName). Names are compared as a person reads them: letter case, full-width forms, spaces,
// punctuation and invisible characters do not tell two names apart.
class DemoShopNames {
public:
    static bool isShops(std::string_view name);
};
