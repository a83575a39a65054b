#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/base/Json.h"

// The five filter groups of the mall and of the filter search, each one unsigned code with 0 for "any", and the
// 22 option buttons that choose them. Both filter panels, the mall grid and the filter search read this one table.
struct FilterCodes {
    enum Group { Gender, GoodsKinds, FrameType, FrameMaterial, Color, GroupCount };

    // One option button: its outlet name (also its accessibility identifier), its action, its title, its group and
    // the code it chooses.
    struct Option {
        const char* outlet;
        const char* action;
        const char* title;
        Group group;
        unsigned code;
    };
    static constexpr std::size_t kOptionCount = 22;

    // The 22 options in the fixed button order (the order of clearing and of the keyword text).
    static const std::array<Option, kOptionCount>& options();
    // The index of the option named by its outlet; kOptionCount for an unknown name.
    static std::size_t indexOfOutlet(std::string_view outlet);
    // Result keys: "gender", "goodsKinds", "frameType", "frameMaterial", "color".
    static const char* resultKey(Group group);
    // Server parameters: "gender", "goods_type", "frame_type", "frame_material", "color".
    static const char* serverParameter(Group group);
    // The panels' heading of the group.
    static const char* groupTitle(Group group);

    std::array<unsigned, GroupCount> codes{};

    unsigned code(Group group) const { return group < GroupCount ? codes[group] : 0; }
    // Whether the option at `index` is the chosen one of its group.
    bool isChosen(std::size_t index) const;
    // The option rule: a tap on the chosen option sets its group back to 0, any other option of the group takes
    // its place. Other groups keep their codes. Out of range does nothing.
    void toggle(std::size_t index);
    void clear() { codes.fill(0); }

    // The five result keys, each with its code as a number (0 included).
    base::Json resultDict() const;
    // Codes read from a result dictionary: each key's integer value; a missing, negative or oversized entry, or a
    // value that is not a dictionary, gives 0.
    static FilterCodes fromResultDict(const base::Json& dict);
    // Puts the five server parameters, as numbers, into `parameters` (an object).
    void addServerParameters(base::Json& parameters) const;

    bool operator==(const FilterCodes&) const = default;
};
