#include "UiCoreFixture.h"

#include "platform/base/Calendar.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/DatePickerWheels.h"
#include "platform/ui/PickerView.h"

#include <gtest/gtest.h>

namespace {

// Province → city wheels from a fixed table.
struct RegionSource : ui::PickerViewDataSource, ui::PickerViewDelegate {
    std::vector<std::pair<std::string, std::vector<std::string>>> regions = {
        {"广东", {"广州", "深圳", "珠海"}}, {"北京", {"北京"}}};
    int province = 0;
    std::vector<std::pair<int, int>> selections;

    int numberOfComponents(ui::PickerView&) override { return 2; }
    int numberOfRows(ui::PickerView&, int component) override {
        return component == 0 ? static_cast<int>(regions.size())
                              : static_cast<int>(regions[static_cast<std::size_t>(province)].second.size());
    }
    std::optional<std::string> titleForRow(ui::PickerView&, int row, int component) override {
        auto r = static_cast<std::size_t>(row);
        return component == 0 ? regions[r].first : regions[static_cast<std::size_t>(province)].second[r];
    }
    void didSelectRow(ui::PickerView& picker, int row, int component) override {
        selections.emplace_back(row, component);
        if (component == 0) {
            province = row;
            picker.reloadComponent(1);
        }
    }
};

class UiPicker : public uitest::UiCoreTest {};

TEST_F(UiPicker, RowsTitlesSelectionAndReload) {
    auto source = std::make_shared<RegionSource>();
    auto picker = ui::PickerView::create();
    EXPECT_EQ(picker->bounds().size, (ui::Size{320, 216}));
    EXPECT_EQ(picker->numberOfComponents(), 0); // no data source yet
    picker->setDataSource(source);
    picker->setDelegate(source);
    EXPECT_EQ(picker->numberOfComponents(), 2);
    EXPECT_EQ(picker->numberOfRowsInComponent(1), 3);
    picker->selectRow(2, 1);
    EXPECT_EQ(picker->selectedRowInComponent(1), 2);
    EXPECT_EQ(picker->titleForRow(2, 1), "珠海");
    EXPECT_TRUE(source->selections.empty()); // selecting in code tells nobody
    picker->selectRow(9, 1);                 // out of range: ignored
    EXPECT_EQ(picker->selectedRowInComponent(1), 2);

    // The user picks 北京: the city wheel reloads and its selection moves to the last row there is.
    picker->selectRowAsUser(1, 0);
    EXPECT_EQ(source->selections, (std::vector<std::pair<int, int>>{{1, 0}}));
    EXPECT_EQ(picker->numberOfRowsInComponent(1), 1);
    EXPECT_EQ(picker->selectedRowInComponent(1), 0);
    EXPECT_EQ(picker->titleForRow(0, 1), "北京");
    EXPECT_EQ(picker->selectedRowInComponent(5), -1);
    EXPECT_EQ(picker->titleForRow(-1, 0), std::nullopt);
}

TEST_F(UiPicker, BrokenDataSourceCountsAreBounded) {
    struct Broken : ui::PickerViewDataSource {
        int numberOfComponents(ui::PickerView&) override { return 1'000'000'000; }
        int numberOfRows(ui::PickerView&, int) override { return -3; }
    };
    auto source = std::make_shared<Broken>();
    auto picker = ui::PickerView::create();
    picker->setDataSource(source);
    EXPECT_LE(picker->numberOfComponents(), 64);
    EXPECT_EQ(picker->numberOfRowsInComponent(0), 0);
    EXPECT_EQ(picker->selectedRowInComponent(0), -1);
}

TEST_F(UiPicker, DatePickerClampsAndReportsOnlyUserChoices) {
    auto picker = ui::DatePicker::create();
    EXPECT_EQ(picker->date(), clock->now()); // starts at now
    picker->setMode(ui::DatePickerMode::Date);
    const double day = 86400, today = clock->now();
    picker->setMinimumDate(today);
    picker->setMaximumDate(today + 30 * day);
    int changes = 0;
    picker->addAction(ui::ControlEvent::ValueChanged, [&](ui::Control&) { ++changes; });
    picker->setDate(today - day);
    EXPECT_EQ(picker->date(), today);
    picker->selectDateAsUser(today + 100 * day);
    EXPECT_EQ(picker->date(), today + 30 * day);
    picker->selectDateAsUser(today + 30 * day); // no change: no event
    picker->setDate(NAN);
    EXPECT_EQ(picker->date(), today + 30 * day);
    EXPECT_EQ(changes, 1);
    picker->setMaximumDate(today + day); // a tighter bound pulls the date in
    EXPECT_EQ(picker->date(), today + day);
}

// In date mode the picker shows year, month and day wheels within its bounds; turning one changes the date as the
// user would, keeping the day within the month, and code that sets the date turns the wheels.
TEST_F(UiPicker, DateModeWheelsFollowTheDateAndTurnItAsTheUser) {
    auto picker = ui::DatePicker::create();
    picker->setMode(ui::DatePickerMode::Date);
    picker->setLocale("zh");
    const double march31 = *base::Calendar::date({2000, 3, 31, 12, 0, 0, 0, 5});
    picker->setMinimumDate(*base::Calendar::date({1990, 1, 1, 0, 0, 0, 0, 5}));
    picker->setMaximumDate(*base::Calendar::date({2001, 6, 15, 23, 0, 0, 0, 5}));
    picker->setDate(march31);
    auto wheels = picker->wheels();
    ASSERT_TRUE(wheels);
    auto& view = *wheels->pickerView();
    EXPECT_EQ(view.numberOfComponents(), 3);
    EXPECT_EQ(view.numberOfRowsInComponent(0), 12) << "1990 to 2001";
    EXPECT_EQ(view.titleForRow(view.selectedRowInComponent(0), 0), "2000年");
    EXPECT_EQ(view.titleForRow(view.selectedRowInComponent(1), 1), "3月");
    EXPECT_EQ(view.titleForRow(view.selectedRowInComponent(2), 2), "31日");
    EXPECT_EQ(view.numberOfRowsInComponent(2), 31);

    int changes = 0;
    picker->addAction(ui::ControlEvent::ValueChanged, [&](ui::Control&) { ++changes; });
    // April has 30 days: the 31st becomes the 30th.
    view.selectRowAsUser(3, 1);
    auto fields = base::Calendar::components(picker->date());
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->month, 4);
    EXPECT_EQ(fields->day, 30);
    EXPECT_EQ(fields->hour, 12) << "the time of day stays";
    EXPECT_EQ(view.numberOfRowsInComponent(2), 30);
    view.selectRowAsUser(11, 0);
    fields = base::Calendar::components(picker->date());
    EXPECT_EQ(fields->year, 2001);
    EXPECT_EQ(fields->month, 4);
    // A day past the bound is pulled back to it, and the wheels show where it went.
    view.selectRowAsUser(6, 1);
    fields = base::Calendar::components(picker->date());
    EXPECT_EQ(fields->month, 6);
    EXPECT_EQ(fields->day, 15);
    EXPECT_EQ(view.titleForRow(view.selectedRowInComponent(1), 1), "6月");
    EXPECT_EQ(changes, 3);
    picker->setDate(*base::Calendar::date({1995, 8, 9, 12, 0, 0, 0, 5}));
    EXPECT_EQ(view.titleForRow(view.selectedRowInComponent(2), 2), "9日");
    EXPECT_EQ(changes, 3) << "code sets the date without an event";
    // Without a locale the wheels show plain numbers; other modes have no wheels.
    picker->setLocale("");
    EXPECT_EQ(view.titleForRow(view.selectedRowInComponent(0), 0), "1995");
    picker->setMode(ui::DatePickerMode::Time);
    EXPECT_FALSE(picker->wheels());
}

} // namespace
