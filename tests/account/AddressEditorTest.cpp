#include <memory>
#include <string>

#include "MineTestApp.h"
#include "app/account/EditAddressViewController.h"
#include "app/account/TTAdressTool.h"
#include "app/api/records/KVRAddress.h"
#include "app/api/records/KVRArea.h"
#include "app/api/records/KVRCity.h"
#include "app/api/records/KVRDistrict.h"
#include "app/api/records/KVRProvince.h"
#include "app/api/records/KVRRegionTree.h"
#include "platform/base/Utf16Text.h"
#include "platform/ui/PickerView.h"

namespace {

std::string repeated(const std::string& character, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += character;
    return text;
}

base::Json addressJson() {
    return {{"address_id", 900}, {"real_name", "林晓"}, {"mobile", "13812345678"}, {"address_detail", "衡山路 88 号"}};
}

struct TreeFirst {
    std::shared_ptr<KVRProvince> province;
    std::shared_ptr<KVRCity> city;
};

TreeFirst KVRRegionTreeFirst() {
    auto tree = KVRRegionTree::shared();
    TreeFirst first;
    if (!tree || !tree->provinces || tree->provinces->empty()) return first;
    first.province = tree->provinces->front();
    if (first.province->cities && !first.province->cities->empty()) first.city = first.province->cities->front();
    return first;
}

class AddressEditorTest : public MineScreenTest {
protected:
    void SetUp() override {
        MineScreenTest::SetUp();
        signIn(42, "林晓", "13812345678");
        TTAdressTool::sharedAdressTool().setDefaultAddress(nullptr);
    }

    std::shared_ptr<EditAddressViewController> openEditor(int action, std::shared_ptr<KVRAddress> address = nullptr) {
        auto editor = std::make_shared<EditAddressViewController>();
        editor->action = action;
        editor->address = std::move(address);
        push(editor);
        return editor;
    }
    void fill(EditAddressViewController& editor, const std::string& name, const std::string& mobile,
              const std::string& detail) {
        editor.nameTextField->setText(name);
        editor.mobileTextField->setText(mobile);
        editor.detailAddressTextView->setText(detail);
    }
};

TEST_F(AddressEditorTest, ChecksRunInOrderWithTheirTexts) {
    auto editor = openEditor(EditAddressViewController::kActionAdd);
    EXPECT_EQ(editor->title(), "新增收货地址");
    struct Case {
        std::string name, mobile, detail;
        std::optional<std::string> failure;
    };
    const std::string ok = "13812345678";
    const Case cases[] = {
        {"", ok, "路", std::string("收货人姓名不能为空")},
        {repeated("林", 20), ok, "路", std::nullopt},
        {repeated("林", 21), ok, "路", std::string("收货人姓名最多为20字")},
        {"林", "abcdefg", "路", std::string("手机号码输入错误")},
        {"林", ok, "", std::string("具体地址不能为空")},
        {"林", ok, repeated("路", 40), std::nullopt},
        {"林", ok, repeated("路", 41), std::string("具体地址不能超过40个字符")},
    };
    for (const auto& c : cases) {
        fill(*editor, c.name, c.mobile, c.detail);
        EXPECT_EQ(editor->firstFailedCheck(), c.failure) << c.name.size() << " " << c.detail.size();
    }
    // An empty region is refused before the detail is looked at.
    fill(*editor, "林", ok, "");
    editor->province.reset();
    editor->city.reset();
    editor->district.reset();
    editor->loadAddressTextField();
    EXPECT_EQ(editor->firstFailedCheck(), std::string("所在区域不能为空"));
}

TEST_F(AddressEditorTest, AddModeSavesTheTreesFirstRegionAndExactFields) {
    server().replyJson("address/save", addressJson(), 1, "保存成功");
    auto editor = openEditor(EditAddressViewController::kActionAdd);
    ASSERT_TRUE(editor->province && editor->city && editor->district);
    EXPECT_FALSE(editor->addressTextField->text().empty());
    fill(*editor, "林晓", "13812345678", "衡山路 88 号");
    editor->zipCodeTextField->setText("any text");
    editor->manageAddressAcrion();
    ASSERT_TRUE(until([&] { return requestsTo("address/save") == 1; }));
    auto request = server().lastRequest("address/save");
    EXPECT_EQ(request->field("address_id"), "0");
    EXPECT_EQ(request->field("real_name"), "林晓");
    EXPECT_EQ(request->field("mobile"), "13812345678");
    EXPECT_EQ(request->field("zip_code"), "any text");
    EXPECT_EQ(request->field("province"), std::to_string(editor->province->provinceID));
    EXPECT_EQ(request->field("city"), std::to_string(editor->city->cityID));
    EXPECT_EQ(request->field("district"), std::to_string(editor->district->districtID));
    EXPECT_EQ(request->field("address_detail"), "衡山路 88 号");
    ASSERT_TRUE(until([&] { return driver.navigationStack().size() == 1; }));
}

TEST_F(AddressEditorTest, EditModeWithADistrictMissingFromTheTreeSendsAnEmptyDistrict) {
    auto tree = KVRRegionTreeFirst();
    ASSERT_TRUE(tree.province && tree.city);
    auto address = std::make_shared<KVRAddress>();
    address->addressID = 801;
    address->realName = "林晓";
    address->mobile = "13812345678";
    address->detailAddress = "衡山路";
    address->proviceID = tree.province->provinceID;
    address->cityID = tree.city->cityID;
    address->districtID = 123456789; // not in the tree
    TTAdressTool::sharedAdressTool().setDefaultAddress(address);
    server().replyJson("address/save", {{"address_id", 801}, {"real_name", "新名字"}, {"mobile", "13812345678"},
                                        {"address_detail", "新地址"}}, 1, "保存成功");
    auto editor = openEditor(EditAddressViewController::kActionEdit, address);
    EXPECT_EQ(editor->title(), "编辑收货地址");
    EXPECT_FALSE(editor->district);
    EXPECT_EQ(editor->rowIndex, (std::vector<std::string>{"0", "0", "0"}));
    EXPECT_EQ(editor->addressTextField->text(),
              tree.province->provinceName.value_or("") + tree.city->cityName.value_or(""));
    // The picker opens at the first rows, within bounds.
    editor->beginRegionEditing();
    ASSERT_TRUE(editor->pickerView);
    EXPECT_EQ(editor->pickerView->selectedRowInComponent(0), 0);
    editor->manageAddressAcrion();
    ASSERT_TRUE(until([&] { return requestsTo("address/save") == 1; }));
    EXPECT_EQ(server().lastRequest("address/save")->field("district"), "");
    EXPECT_EQ(server().lastRequest("address/save")->field("address_id"), "801");
    // The saved copy replaced the default.
    ASSERT_TRUE(until([&] { return TTAdressTool::sharedAdressTool().defaultAddress()->realName == "新名字"; }));
}

TEST_F(AddressEditorTest, AMissingCityOpensItsWheelAtTheFirstRowAndKeepsTheProvinceWheel) {
    auto tree = KVRRegionTree::shared();
    ASSERT_TRUE(tree && tree->provinces && tree->provinces->size() > 1);
    auto second = tree->provinces->at(1);
    auto address = std::make_shared<KVRAddress>();
    address->addressID = 5;
    address->proviceID = second->provinceID;
    address->cityID = -7; // not in the tree
    address->districtID = -8;
    auto editor = openEditor(EditAddressViewController::kActionEdit, address);
    EXPECT_EQ(editor->province, second);
    EXPECT_FALSE(editor->city);
    EXPECT_FALSE(editor->district);
    EXPECT_EQ(editor->rowIndex, (std::vector<std::string>{"1", "0", "0"}));
    EXPECT_EQ(editor->addressTextField->text(), second->provinceName.value_or(""));
    editor->beginRegionEditing();
    EXPECT_EQ(editor->pickerView->selectedRowInComponent(0), 1);
    EXPECT_EQ(editor->saveParameters()["city"], "");
}

TEST_F(AddressEditorTest, TheWheelsShowUnderTheRegionFieldAndATapChoosesARow) {
    auto editor = openEditor(EditAddressViewController::kActionAdd);
    ASSERT_TRUE(driver.tap(editor->addressTextField));
    driver.runUntilIdle();
    ASSERT_TRUE(editor->pickerView);
    auto second = editor->area->provinces->at(1);
    const std::string name = second->provinceName.value_or("");
    ASSERT_TRUE(driver.isShowing(name));
    ASSERT_TRUE(driver.tap(name));
    EXPECT_EQ(editor->province, second);
    EXPECT_EQ(editor->rowIndex[0], "1");
    EXPECT_EQ(editor->addressTextField->text().rfind(name, 0), 0u);
    ASSERT_TRUE(driver.tap("完成"));
    driver.runUntilIdle();
    EXPECT_FALSE(driver.findById("regionPanel"));
}

TEST_F(AddressEditorTest, TheDetailTakesNoMoreThanTwoLines) {
    auto editor = openEditor(EditAddressViewController::kActionAdd);
    EXPECT_TRUE(editor->acceptsDetailEdit("衡山路", "路"));
    EXPECT_TRUE(editor->acceptsDetailEdit("衡山路\n", "\n"));
    // A line break typed on the second line would start a third.
    EXPECT_FALSE(editor->acceptsDetailEdit("衡山路\n88 号\n", "\n"));
    EXPECT_FALSE(editor->acceptsDetailEdit(repeated("路", 200), "路"));
    // Through the text view's delegate, as typed.
    editor->detailAddressTextView->setText("衡山路\n88 号");
    EXPECT_FALSE(editor->shouldChangeText(*editor->detailAddressTextView, {base::utf16Length("衡山路\n88 号"), 0}, "\n"));
}

TEST_F(AddressEditorTest, ChangingTheProvinceResetsTheLowerWheels) {
    auto editor = openEditor(EditAddressViewController::kActionAdd);
    editor->beginRegionEditing();
    auto picker = editor->pickerView;
    ASSERT_TRUE(picker);
    ASSERT_GT(picker->numberOfRowsInComponent(0), 1);
    picker->selectRowAsUser(1, 0);
    EXPECT_EQ(editor->rowIndex, (std::vector<std::string>{"1", "0", "0"}));
    EXPECT_EQ(editor->province, editor->area->provinces->at(1));
    EXPECT_EQ(editor->city, editor->province->cities && !editor->province->cities->empty()
                                ? editor->province->cities->front()
                                : nullptr);
    // Rows past the end of a wheel change nothing.
    const auto district = editor->district;
    editor->didSelectRow(*picker, 100000, 2);
    editor->didSelectRow(*picker, -1, 0);
    EXPECT_EQ(editor->district, district);
    EXPECT_EQ(editor->rowIndex, (std::vector<std::string>{"1", "0", "0"}));
}

} // namespace
