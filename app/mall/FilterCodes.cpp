/*
 * Holds the option table and turns the chosen codes into the dictionaries that carry them, and
 * back again. The choice is kept as one number per group, so the table in options() is the only
 * link between a button's index and the group and code it stands for. resultDict() and
 * fromResultDict() share the keys of resultKey(), so a result can be read back;
 * addServerParameters() writes the same codes under the server's names.
 */
#include "app/mall/FilterCodes.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "platform/base/ValueReading.h"

// A row's position is the index that isChosen() and toggle() take. Codes start at 1 because 0
// means no choice. kOptionCount has to match the number of rows: with fewer rows the rest would
// hold null names, which indexOfOutlet() would then compare.
const std::array<FilterCodes::Option, FilterCodes::kOptionCount>& FilterCodes::options() {
    static const std::array<Option, kOptionCount> kOptions = {{
        {"maleButton", "maleButton:", "男款", Gender, 1},
        {"femaleButton", "femaleButton:", "女款", Gender, 2},
        {"glassButton", "glassButton:", "太阳镜", GoodsKinds, 1},
        {"opticalFrameButton", "opticalFrameButton:", "光学镜架", GoodsKinds, 2},
        {"fullFrameButton", "fullFrameButton:", "全框", FrameType, 1},
        {"halfFrameButton", "halfFrameButton:", "半框", FrameType, 2},
        {"rimlessButton", "rimlessButton:", "无框", FrameType, 3},
        {"titaniumSteelButton", "titaniumSteelButton:", "钛钢", FrameMaterial, 1},
        {"sheetButton", "sheetButton:", "板材", FrameMaterial, 2},
        {"metalButton", "metalButton:", "金属", FrameMaterial, 3},
        {"plasitcButton", "plasticButton:", "塑料", FrameMaterial, 4},
        {"titaniumButton", "titaniumButton:", "纯钛", FrameMaterial, 5},
        {"otherMaterialButton", "otherMaterialButton:", "其他材质", FrameMaterial, 6},
        {"redButton", "redButton:", "红色", Color, 1},
        {"blueButton", "blueButton:", "蓝色", Color, 2},
        {"greenButton", "greenButton:", "绿色", Color, 3},
        {"blownButton", "brownButton:", "棕色", Color, 4},
        {"blackButton", "blackButton:", "黑色", Color, 5},
        {"gunColorButton", "gunColorButton:", "枪色", Color, 6},
        {"goldenButton", "goldenButton:", "金色", Color, 7},
        {"silverButton", "silverButton:", "银色", Color, 8},
        {"otherColorButton", "otherColorButton:", "其他颜色", Color, 9},
    }};
    return kOptions;
}

std::size_t FilterCodes::indexOfOutlet(std::string_view outlet) {
    for (std::size_t i = 0; i < kOptionCount; ++i) {
        if (outlet == options()[i].outlet) return i;
    }
    return kOptionCount;
}

// The names stand in the order of the Group enum, as in the two functions below, so a change to
// the enum has to be made in all three arrays.
const char* FilterCodes::resultKey(Group group) {
    static constexpr const char* kKeys[GroupCount] = {"gender", "goodsKinds", "frameType", "frameMaterial", "color"};
    return group >= 0 && group < GroupCount ? kKeys[group] : "";
}

const char* FilterCodes::serverParameter(Group group) {
    static constexpr const char* kKeys[GroupCount] = {"gender", "goods_type", "frame_type", "frame_material", "color"};
    return group >= 0 && group < GroupCount ? kKeys[group] : "";
}

const char* FilterCodes::groupTitle(Group group) {
    static constexpr const char* kTitles[GroupCount] = {"性别", "类型", "镜框", "材质", "颜色"};
    return group >= 0 && group < GroupCount ? kTitles[group] : "";
}

bool FilterCodes::isChosen(std::size_t index) const {
    if (index >= kOptionCount) return false;
    const Option& option = options()[index];
    return codes[option.group] == option.code;
}

// With Color at 5, toggle(13), the red option, sets it to 1; a second toggle(13) sets it to 0.
void FilterCodes::toggle(std::size_t index) {
    if (index >= kOptionCount) return;
    const Option& option = options()[index];
    codes[option.group] = isChosen(index) ? 0 : option.code;
}

base::Json FilterCodes::resultDict() const {
    base::Json dict = base::Json::object();
    for (int group = 0; group < GroupCount; ++group) dict[resultKey(static_cast<Group>(group))] = codes[group];
    return dict;
}

FilterCodes FilterCodes::fromResultDict(const base::Json& dict) {
    FilterCodes result;
    if (!dict.is_object()) return result;
    for (int group = 0; group < GroupCount; ++group) {
        const base::Json* value = base::objectForKeyNotNull(dict, resultKey(static_cast<Group>(group)));
        if (!value) continue;
        // The range is checked on the signed 64-bit value, before narrowing: 4294967297 would
        // otherwise turn into 1. The code is not checked against the table, so a 42 is kept and
        // simply matches no option.
        const long long number = base::integerValue(*value);
        if (number > 0 && number <= static_cast<long long>(std::numeric_limits<unsigned>::max()))
            result.codes[group] = static_cast<unsigned>(number);
    }
    return result;
}

void FilterCodes::addServerParameters(base::Json& parameters) const {
    // Anything but an object is replaced and its content lost; an object keeps its other entries.
    if (!parameters.is_object()) parameters = base::Json::object();
    for (int group = 0; group < GroupCount; ++group) parameters[serverParameter(static_cast<Group>(group))] = codes[group];
}
