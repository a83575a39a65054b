#pragma once

#include "app/shell/TTSettingItem.h"

// A row with a switch.
class TTSettingSwitchItem : public TTSettingItem {};
