#pragma once

#include "app/kit/TTSettingItem.h"

// A row with a switch.
class TTSettingSwitchItem : public TTSettingItem {};
