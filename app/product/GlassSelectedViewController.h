/*
 * Lets a user choose a prescription and a lens, or fill in and save a new prescription first, with
 * the state for both held in one controller. The form works on a single draft record, optometry_:
 * buildForm makes the controls, p_initAddOptometryView creates the draft, showTableView and
 * didSelectRow write picked values into it, and setupOptometryUI shows them.
 * sureOptometryButtonClicked asks for a login before p_requestAddOptometry sends the draft, and a
 * successful save calls p_getOptometryList. currentTag_ ties the one shared value list to the
 * field being edited, while optometryImageString_ decides whether a save makes a photo record or a
 * typed one.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/ImageViewer.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "app/kit/KVRUserRecordsScreen.h"
#include "app/kit/TTHiddenNavigationBar.h"

// Forward declarations are enough here because these types appear only behind shared_ptr or as
// references; a source file that uses their members has to include their headers itself.
class CheckButton;
class KVRGlassSelectedInfo;
class KVROptometry;

// The lens-with-prescription chooser: the user's prescriptions as cards (or, without any or on request, a form for
// a new one, typed or from a photo), the product's lenses as cards, and a confirm bar that hands the chosen lens,
// stamped with the chosen prescription's id, back to the opener. Draws its own title bar.
class GlassSelectedViewController : public ui::ViewController,
                                    public ui::CollectionViewDataSource,
                                    public ui::CollectionViewDelegate,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate,
                                    public ui::TextFieldDelegate,
                                    public ui::ImageViewerDataSource,
                                    public KVRUserRecordsScreen {
public:
    static constexpr const char* kStoryboardName = "Glass";
    static constexpr const char* kIdentifier = "GlassSelectedViewController";
    static constexpr int kOptometryTag = 100;
    static constexpr int kGlassTag = 200;
    static constexpr double kOptometryItemHeight = 85;
    static constexpr double kGlassItemHeight = 65;
    static constexpr double kFooterHeight = 50;
    // Counted in UTF-16 units, not characters, so a character outside the basic plane uses up two
    // of the ten.
    static constexpr std::size_t kNameLimit = 10;
    // Serves as a marker as well as a prompt: p_requestAddOptometry compares the pdLabel text with
    // it and refuses a typed save while they are equal.
    static constexpr const char* kChoosePD = "请选择";

    using GlassSelectedBlock = std::function<void(std::shared_ptr<KVRGlassSelectedInfo> lens)>;

    GlassSelectedViewController();
    ~GlassSelectedViewController() override;
    std::string typeName() const override { return "GlassSelectedViewController"; }

    std::string productId;
    // Holds one callback at a time; a second call replaces the first.
    void glassSelectedBlock(GlassSelectedBlock block) { glassSelectedBlock_ = std::move(block); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // --- Lists and choices.
    const base::Json& optometryArray() const { return *optometryArray_; }
    // Dereferences the owned pointer, so glassArray_ must be set before the call; optometryArray
    // has the same precondition.
    const base::Json& glassArray() const { return *glassArray_; }
    // Empty means that no prescription card is chosen, which is the state
    // addOptometryButtonClicked puts it in.
    const std::optional<int>& optometryIndexPath() const { return optometryIndexPath_; }
    const std::optional<int>& glassIndexPath() const { return glassIndexPath_; }
    void p_getOptometryList();
    void p_getGlassList();
    bool p_isLogin() const;
    // Card mode: prescriptions present and no form asked for.
    void p_refreshUIIsAddOptometryView(bool addOptometry);
    void p_recalculateHeightIsAddOptometryView(bool addOptometry);
    // Has to follow a change of the chosen prescription, as in addOptometryButtonClicked, or the
    // button would still reflect the earlier choice.
    void p_updateSureButtonState();
    bool isCardMode() const { return cardMode_; }
    // A prescription is a photo one when its picture address has 8 or more characters.
    static bool isPhotoPrescription(const KVROptometry& optometry);

    // --- Actions.
    void backButtonClicked();
    void back();
    void sureButtonClicked();
    void howToFillOptometryButtonClicked();
    void howSelectedGlassButtonClicked();
    void cameraButtonClicked();
    void p_goToWebViewControllerWithURLString(const std::string& url, const std::string& title);
    void p_zoomPhoto();
    static std::string helpPageURL(const std::string& path);

    // --- The new-prescription form.
    const std::shared_ptr<KVROptometry>& optometry() const { return optometry_; }
    bool isOptometryEditable() const { return isOptometryEditable_; }
    const std::string& optometryImageString() const { return optometryImageString_; }
    // An address of 8 or more UTF-16 units turns the next save into a photo record with all its
    // measurements zeroed; a shorter or empty one leaves it a typed record.
    void setOptometryImageString(std::string url) { optometryImageString_ = std::move(url); }
    // Needs the controls from buildForm, since it uses the check buttons, the labels and the name
    // field without null checks.
    void p_initAddOptometryView();
    void addOptometryButtonClicked();
    void sureOptometryButtonClicked();
    // Does not look at the login itself; sureOptometryButtonClicked is the entry that does.
    void p_requestAddOptometry();
    void p_namedForTextField();
    void p_clearOptometryInfo();
    void setupOptometryUI();
    // Tags 1, 3 and 5 are the right eye's sphere, cylinder and axis, 2, 4 and 6 the left eye's,
    // and 7 is the pupillary distance.
    void showTableView(int tag);
    void maskButtonClicked();
    bool isValueListOpen() const;
    // Returns null for a tag outside 1 to 7, and for every tag until buildForm has filled the
    // list.
    std::shared_ptr<ui::Button> valueControl(int tag) const;
    // Looks a label up by the name that is also its accessibility identifier, such as "pdLabel";
    // an unknown name gives null.
    std::shared_ptr<ui::Label> formLabel(const std::string& name) const;

    // --- Views.
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<ui::View>& howToFillOPtometryView() const { return howToFillOPtometryView_; }
    const std::shared_ptr<ui::View>& addOptometryView() const { return addOptometryView_; }
    const std::shared_ptr<ui::Button>& cameraButton() const { return cameraButton_; }
    const std::shared_ptr<ui::CollectionView>& optometryCollectionView() const { return optometryCollectionView_; }
    const std::shared_ptr<ui::CollectionView>& glassCollectionView() const { return glassCollectionView_; }
    const std::shared_ptr<ui::Button>& sureButton() const { return sureButton_; }
    const std::shared_ptr<ui::TextField>& optometryTextField() const { return optometryTextField_; }
    const std::shared_ptr<CheckButton>& myopiaCheckButton() const { return myopiaCheckButton_; }
    const std::shared_ptr<CheckButton>& plainCheckButton() const { return plainCheckButton_; }
    const std::shared_ptr<ui::TableView>& categoryTableView() const { return categoryTableView_; }
    const std::shared_ptr<ui::ImageViewer>& photoBrowser() const { return photoBrowser_; }

    // --- Grids.
    int numberOfItems(ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collectionView,
                                                        const ui::IndexPath& indexPath) override;
    std::shared_ptr<ui::CollectionReusableView> viewForSupplementaryElement(ui::CollectionView& collectionView,
                                                                            const std::string& kind,
                                                                            const ui::IndexPath& indexPath) override;
    void didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

    // --- Value list.
    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // --- Name field.
    void textFieldDidBeginEditing(ui::TextField& field) override;
    void textFieldDidEndEditing(ui::TextField& field) override;
    bool textFieldShouldReturn(ui::TextField& field) override;
    // Not a delegate callback: buildForm connects it to the field's EditingChanged event.
    void textFieldDidChange(ui::TextField& field);

    // --- Touches and drags: a touch on the screen closes the value list and ends editing; dragging the scroll
    // view puts the keyboard away.
    void touchesBegan(const std::vector<ui::Touch>& touches, const ui::Event& event) override;
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;

    // --- Photo viewer.
    std::shared_ptr<ui::Image> placeholderImageForIndex(ui::ImageViewer& viewer, int index) override;
    std::optional<std::string> highQualityImageURLForIndex(ui::ImageViewer& viewer, int index) override;

private:
    void buildScreen();
    void buildForm();
    std::shared_ptr<ui::CollectionView> makeGrid(int tag);
    std::shared_ptr<KVROptometry> optometryAt(int index) const;
    void setMyopia(bool myopia);
    // Closes the list but keeps currentTag_; maskButtonClicked is the variant that also resets it
    // to 0.
    void hideValueList();

    GlassSelectedBlock glassSelectedBlock_;
    std::unique_ptr<base::Json> optometryArray_;
    std::unique_ptr<base::Json> glassArray_;
    std::optional<int> optometryIndexPath_;
    std::optional<int> glassIndexPath_;
    int photoBrowserIndexPath_ = 0;
    std::string optometryImageString_;
    bool cardMode_ = false;
    std::uint64_t optometryRequest_ = 0;
    std::uint64_t glassRequest_ = 0;

    // The draft behind the form. p_initAddOptometryView replaces it with a new record, and the
    // methods that fill, show or save it return early or skip their work while it is null.
    std::shared_ptr<KVROptometry> optometry_;
    // While false, showTableView does nothing, so the measurements cannot be changed. Editing the
    // name and choosing plain glass both turn it off.
    bool isOptometryEditable_ = true;
    // True from the moment a save is sent until its reply arrives, so that repeated taps do not
    // create the same prescription twice.
    bool saving_ = false;
    // Tag of the field the value list serves, 0 for none. The table callbacks read it, so it must
    // be set before the table is reloaded.
    int currentTag_ = 0;

    std::shared_ptr<ui::View> titleView_;
    std::shared_ptr<ui::View> howToFillOPtometryView_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::View> addOptometryView_;
    std::shared_ptr<ui::Button> cameraButton_;
    std::shared_ptr<ui::View> sureView_;
    std::shared_ptr<ui::Button> sureButton_;
    std::shared_ptr<ui::CollectionView> optometryCollectionView_;
    std::shared_ptr<ui::CollectionView> glassCollectionView_;
    std::shared_ptr<ui::ImageViewer> photoBrowser_;

    std::shared_ptr<ui::TextField> optometryTextField_;
    std::shared_ptr<CheckButton> myopiaCheckButton_;
    std::shared_ptr<CheckButton> plainCheckButton_;
    // Indexed directly by tag, which leaves slot 0 null.
    std::vector<std::shared_ptr<ui::Button>> valueControls_;
    std::vector<std::pair<std::string, std::shared_ptr<ui::Label>>> formLabels_;
    std::shared_ptr<ui::Button> sureAddOptometryButton_;
    // Created on the first showTableView call and then reused for all seven fields, so its width
    // stays the one worked out for the field opened first.
    std::shared_ptr<ui::TableView> categoryTableView_;
    std::shared_ptr<ui::Button> maskButton_;
    TTHiddenNavigationBar hiddenBar_;
};
