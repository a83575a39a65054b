/*
 * Checks a multi-photo picker against a small picture library written to disk, covering picks by
 * index, by grid taps and by script, as well as cancelling. The fixture fills the library and
 * shows a root controller, then each picker is presented on it with a shared delegate that records
 * the answer and dismisses the picker. Pictures are told apart by pixel width, so the order of the
 * delivered widths shows which photos came back and in what order.
 */
#include "tests/platform/media/MediaTestSupport.h"

#include <fstream>

#include "platform/base/Bitmap.h"
#include "platform/media/MultiPhotoPicker.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"

namespace {

using media::MultiPhotoPicker;

class RecordingMultiPickerDelegate : public media::MultiPhotoPickerDelegate {
public:
    // Dismissing without animation leaves the root free to present the next picker in the same
    // test.
    void didFinishPickingPhotos(MultiPhotoPicker& picker, const std::vector<media::PickedPhoto>& photos) override {
        picks.push_back(photos);
        picker.dismissViewController(false);
    }
    void didCancel(MultiPhotoPicker& picker) override {
        ++cancels;
        picker.dismissViewController(false);
    }
    std::vector<std::vector<media::PickedPhoto>> picks;
    int cancels = 0;
};

// Returns void because ASSERT_TRUE needs it; a failed assertion leaves only this helper, and the
// calling SetUp carries on.
void writeLibraryPng(const std::string& name, int width) {
    const auto folder = media::ImagePicker::photoLibraryFolder();
    std::filesystem::create_directories(folder);
    const auto png = base::Bitmap::filled(width, 2, 0x3366ccff).encodePng();
    ASSERT_TRUE(png);
    std::ofstream(folder / name, std::ios::binary) << *png;
}

class MultiPhotoPickerTest : public mediatest::MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        MultiPhotoPicker::resetForTesting();
        showRoot();
        delegate_ = std::make_shared<RecordingMultiPickerDelegate>();
        // Written as c, a, b while the picker's indexes follow the names: 0 is a (width 1), 1 is b
        // (width 2), 2 is broken.png and 3 is c (width 3).
        writeLibraryPng("c.png", 3);
        writeLibraryPng("a.png", 1);
        writeLibraryPng("b.png", 2);
        std::ofstream(media::ImagePicker::photoLibraryFolder() / "clip.mp4") << "not decoded";
        std::ofstream(media::ImagePicker::photoLibraryFolder() / "broken.png") << "not a picture";
    }
    void TearDown() override {
        MultiPhotoPicker::resetForTesting();
        MediaTest::TearDown();
    }
    // The maximum and delegate are set before presenting because a scripted answer has already
    // reached the delegate when this returns. The check is EXPECT_TRUE since ASSERT_TRUE cannot be
    // used in a function that returns a value.
    std::shared_ptr<MultiPhotoPicker> present(std::size_t maximum) {
        auto picker = MultiPhotoPicker::create();
        picker->setMaximumNumberOfSelection(maximum);
        picker->setDelegate(delegate_);
        EXPECT_TRUE(root_->presentViewController(picker, false));
        clock_->advance(1);
        return picker;
    }
    // A photo without an image becomes -1, so one that slipped through shows up as a mismatch
    // instead of a null dereference.
    static std::vector<int> widths(const std::vector<media::PickedPhoto>& photos) {
        std::vector<int> result;
        for (const auto& photo : photos) result.push_back(photo.image ? photo.image->pixelWidth() : -1);
        return result;
    }
    // One recorder serves every picker of a test, so its picks and cancels add up across
    // successive calls to present.
    std::shared_ptr<RecordingMultiPickerDelegate> delegate_;
};

TEST_F(MultiPhotoPickerTest, PicksComeInPickOrderUpToTheMaximum) {
    auto picker = present(2);
    // Pictures in name order: a, b, broken, c; the video is not offered.
    ASSERT_EQ(MultiPhotoPicker::libraryItems(media::PhotoPickerFilter::Pictures).size(), 4u);
    EXPECT_EQ(MultiPhotoPicker::libraryItems(media::PhotoPickerFilter::PicturesAndVideos).size(), 5u);
    EXPECT_TRUE(delegate_->picks.empty()) << "without a script the picker waits";
    // The picked list goes {3}, {3, 0}, back to {3}, then {3, 1}; refused toggles leave it as it
    // was.
    EXPECT_TRUE(picker->togglePhotoAt(3));
    EXPECT_FALSE(picker->togglePhotoAt(2)) << "an unreadable picture cannot be picked";
    EXPECT_TRUE(picker->togglePhotoAt(0));
    EXPECT_FALSE(picker->togglePhotoAt(1)) << "the maximum is reached";
    EXPECT_TRUE(picker->togglePhotoAt(0)) << "a picked photo goes back";
    EXPECT_TRUE(picker->togglePhotoAt(1));
    EXPECT_FALSE(picker->togglePhotoAt(9));
    EXPECT_EQ(picker->pickedIndexes(), (std::vector<std::size_t>{3, 1}));

    // The grid's tiles and the done button work by taps, as a person (or a script) picks.
    auto grid = std::dynamic_pointer_cast<ui::CollectionView>(picker->view()->subviews()[1]);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->numberOfItems(0), 4);
    // Item 1 is already picked, so this tap removes it and makes room under the maximum of 2 for
    // item 0.
    grid->userTapItem(ui::IndexPath::forItem(1, 0));
    EXPECT_EQ(picker->pickedIndexes(), (std::vector<std::size_t>{3}));
    grid->userTapItem(ui::IndexPath::forItem(0, 0));
    ASSERT_TRUE(picker->finish());
    ASSERT_EQ(delegate_->picks.size(), 1u);
    // These are widths, not indexes: c is 3 wide and a is 1 wide, from picks {3, 0}.
    EXPECT_EQ(widths(delegate_->picks[0]), (std::vector<int>{3, 1}));
    EXPECT_FALSE(picker->finish()) << "a picker answers once";
    EXPECT_FALSE(root_->presentedViewController());
}

TEST_F(MultiPhotoPickerTest, ScriptedAnswersArriveAfterThePickerAppears) {
    // Index 2 is the broken picture and takes no place in the maximum, so 3 and 0 fill both places
    // and 1 is dropped.
    MultiPhotoPicker::setNextPicks({2, 3, 0, 1});
    present(2);
    ASSERT_EQ(delegate_->picks.size(), 1u);
    EXPECT_EQ(widths(delegate_->picks[0]), (std::vector<int>{3, 1})) << "unreadable skipped, cut to the maximum";

    // The null image is left out of the answer; had it been delivered, widths would end in -1.
    MultiPhotoPicker::setNextPickImages({ui::Image::solid(ui::Color::white(), {7, 7}), nullptr});
    present(6);
    ASSERT_EQ(delegate_->picks.size(), 2u);
    EXPECT_EQ(widths(delegate_->picks[1]), (std::vector<int>{7}));

    MultiPhotoPicker::setNextCancel();
    present(3);
    EXPECT_EQ(delegate_->cancels, 1);
    // The cancel script was used up by the picker before, so this one stays open until cancelled
    // by hand.
    auto waiting = present(3);
    EXPECT_EQ(delegate_->picks.size(), 2u) << "a script answers one picker only";
    EXPECT_TRUE(waiting->cancel());
    EXPECT_EQ(delegate_->cancels, 2);
}

} // namespace
