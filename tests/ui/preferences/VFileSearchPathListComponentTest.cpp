// The plug-in folder list: its layout, the buttons' enabling, the folder choosers of Add and
// change..., keys and dropped files, all through real input on its window.
#include "PeerInput.h"
#include "ui/preferences/VFileSearchPathListComponent.h"
#include "platform/VMessageBox.h"
#include "ui/dialogs/VFileChoice.h"

using namespace klangorn::test;

namespace
{
class VFileSearchPathListComponentTest : public ::testing::Test
{
protected:
    VFileSearchPathListComponentTest()
    {
        VFileChoice::setHook ([this] (const VFileChoice::Request& request)
        {
            requests.push_back (request);
            return answer;
        });
        for (auto* name : { "a", "b", "c", "d" })
            EXPECT_TRUE (temp[name].createDirectory().wasOk());
    }
    ~VFileSearchPathListComponentTest() override { VFileChoice::setHook (nullptr); }

    juce::FileSearchPath pathOf (std::initializer_list<const char*> names) const
    {
        juce::FileSearchPath path;
        for (auto* name : names)
            path.add (temp[name]);
        return path;
    }

    /** The centre of a row in the list box. */
    juce::Point<int> rowCentre (int row)
    {
        auto& box = list.getListBox();
        return box.getRowPosition (row, true).getCentre() + box.getPosition();
    }

    void clickRow (int row) { input.click (list, rowCentre (row)); }
    void clickButton (juce::Button& button) { input.click (button, button.getLocalBounds().getCentre()); }
    bool buttonsEnabled() { return list.getRemoveButton().isEnabled() && list.getChangeButton().isEnabled(); }
    bool buttonsDisabled() { return ! list.getRemoveButton().isEnabled() && ! list.getChangeButton().isEnabled(); }

    TempFolder temp;
    VFileSearchPathListComponent list;
    PeerInput input { list, { 40, 40, 500, 300 } };
    std::vector<VFileChoice::Request> requests;
    juce::File answer;
};
} // namespace

TEST_F (VFileSearchPathListComponentTest, LayoutFromTheSizeAndButtonsEnabledOnlyWithASelectedRow)
{
    EXPECT_EQ (list.getListBox().getBounds(), juce::Rectangle<int> (2, 2, 496, 269));
    EXPECT_EQ (list.getAddButton().getBounds(), juce::Rectangle<int> (2, 274, 50, 22));
    EXPECT_EQ (list.getRemoveButton().getPosition(), juce::Point<int> (52, 274));
    EXPECT_EQ (list.getChangeButton().getBounds().getBottomRight(), juce::Point<int> (498, 296));
    // Each text fits its button with room to spare, in the font the button draws it with.
    for (auto* button : { &list.getAddButton(), &list.getRemoveButton(), &list.getChangeButton() })
    {
        const auto font = button->getLookAndFeel().getTextButtonFont (*button, button->getHeight());
        EXPECT_GE (button->getWidth(), font.getStringWidthFloat (button->getButtonText()) + 8.0f) << button->getButtonText();
        EXPECT_GE (button->getWidth(), 50) << button->getButtonText();
    }
    EXPECT_EQ (list.getAddButton().getButtonText(), "Add");
    EXPECT_EQ (list.getRemoveButton().getButtonText(), "Remove");
    EXPECT_EQ (list.getChangeButton().getButtonText(), "change...");

    // Empty: no rows, nothing to remove or change.
    EXPECT_EQ (list.getListBox().getModel()->getNumRows(), 0);
    EXPECT_TRUE (buttonsDisabled());

    list.setPath (pathOf ({ "a", "b", "c" }));
    EXPECT_TRUE (buttonsDisabled());
    clickRow (2);
    EXPECT_EQ (list.getListBox().getSelectedRow(), 2);
    EXPECT_TRUE (buttonsEnabled());

    // A path equal in text refreshes nothing: the selection and the buttons stay.
    list.setPath (pathOf ({ "a", "b", "c" }));
    EXPECT_EQ (list.getListBox().getSelectedRow(), 2);
    EXPECT_TRUE (buttonsEnabled());

    // Remove takes the selected row; with the row gone nothing is selected.
    clickButton (list.getRemoveButton());
    EXPECT_EQ (list.getPath().toString(), pathOf ({ "a", "b" }).toString());
    EXPECT_TRUE (buttonsDisabled());

    // A shorter new path drops the selection beyond its end, and the buttons follow.
    clickRow (1);
    EXPECT_TRUE (buttonsEnabled());
    list.setPath (pathOf ({ "d" }));
    EXPECT_TRUE (buttonsDisabled());

    EXPECT_TRUE (requests.empty());
}

TEST_F (VFileSearchPathListComponentTest, AddAndChangeAskForAFolderAndPutItAtTheSelectedRow)
{
    // Add on an empty list starts in the working folder and appends.
    answer = temp["a"];
    clickButton (list.getAddButton());
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].title, "Add a folder...");
    EXPECT_EQ (requests[0].initialFileOrFolder, juce::File::getCurrentWorkingDirectory());
    EXPECT_EQ (requests[0].pattern, "*");
    EXPECT_EQ (requests[0].mode, VFileChoice::Mode::chooseFolder);
    EXPECT_EQ (list.getPath().toString(), pathOf ({ "a" }).toString());

    // With a row selected Add starts at the first folder and inserts before the row.
    answer = temp["b"];
    clickRow (0);
    clickButton (list.getAddButton());
    EXPECT_EQ (requests.back().initialFileOrFolder, temp["a"]);
    EXPECT_EQ (list.getPath().toString(), pathOf ({ "b", "a" }).toString());

    // change... opens at the row's folder and replaces it in place; a cancelled choice changes nothing.
    clickRow (1);
    answer = temp["c"];
    clickButton (list.getChangeButton());
    EXPECT_EQ (requests.back().title, "Change folder...");
    EXPECT_EQ (requests.back().initialFileOrFolder, temp["a"]);
    EXPECT_EQ (list.getPath().toString(), pathOf ({ "b", "c" }).toString());
    answer = juce::File();
    clickButton (list.getAddButton());
    clickButton (list.getChangeButton());
    EXPECT_EQ (list.getPath().toString(), pathOf ({ "b", "c" }).toString());

    // A double click and Return change the row too; the delete key removes it.
    const auto asked = requests.size();
    answer = temp["d"];
    input.doubleClick (list, rowCentre (0));
    EXPECT_EQ (requests.size(), asked + 1);
    EXPECT_EQ (list.getPath().toString(), pathOf ({ "d", "c" }).toString());
    clickRow (1);
    answer = temp["a"];
    input.key (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (list.getPath().toString(), pathOf ({ "d", "a" }).toString());
    clickRow (0);
    input.key (juce::KeyPress (juce::KeyPress::deleteKey));
    EXPECT_EQ (list.getPath().toString(), pathOf ({ "a" }).toString());
}

TEST_F (VFileSearchPathListComponentTest, AFileGivenToAddOrChangeIsRefusedWithWordsAboutAFolder)
{
    const auto file = temp["plugin.so"];
    ASSERT_TRUE (file.replaceWithText ("not a folder"));
    list.setPath (pathOf ({ "a" }));
    juce::StringArray boxes;
    VMessageBox::setHook ([&boxes] (int, const juce::String&, const juce::String& text) { boxes.add (text); return true; });
    answer = file;
    clickButton (list.getAddButton());
    clickRow (0);
    clickButton (list.getChangeButton());
    VMessageBox::setHook (nullptr);

    EXPECT_EQ (requests.size(), 2u);
    EXPECT_EQ (list.getPath().toString(), pathOf ({ "a" }).toString());
    const auto words = file.getFullPathName().quoted() + " is not a folder. Please choose a folder.";
    juce::StringArray twice;
    twice.add (words);
    twice.add (words);
    EXPECT_EQ (boxes, twice);
}

TEST_F (VFileSearchPathListComponentTest, DroppedFoldersGoWhereTheyAreDroppedAndFilesAreIgnored)
{
    const auto file = temp["plain.so"];
    ASSERT_TRUE (file.replaceWithText ("no folder"));
    list.setPath (pathOf ({ "a", "b" }));

    auto drop = [&] (juce::StringArray files, juce::Point<int> at)
    {
        juce::ComponentPeer::DragInfo info;
        info.files = files;
        info.position = input.getWindow().getLocalPoint (&list, at);
        input.peer().handleDragMove (info);
        input.peer().handleDragDrop (info);
        pumpMessages (20);
    };

    drop ({ file.getFullPathName() }, rowCentre (1));
    EXPECT_EQ (list.getPath().toString(), pathOf ({ "a", "b" }).toString());

    // Onto row 1: inserted before it, in the dropped order; below the rows: appended.
    drop ({ temp["c"].getFullPathName(), file.getFullPathName(), temp["d"].getFullPathName() }, rowCentre (1));
    EXPECT_EQ (list.getPath().toString(), pathOf ({ "a", "c", "d", "b" }).toString());
    drop ({ temp["c"].getFullPathName() }, { 100, 200 });
    EXPECT_EQ (list.getPath().toString(), pathOf ({ "a", "c", "d", "b", "c" }).toString());
}

TEST_F (VFileSearchPathListComponentTest, SelectedRowIsFilledAndItsPathDrawnWhite)
{
    list.setPath (pathOf ({ "a", "b" }));
    clickRow (1);
    const auto image = list.createComponentSnapshot (list.getLocalBounds());
    const auto selected = list.getListBox().getRowPosition (1, true).translated (2, 2);
    const auto other = list.getListBox().getRowPosition (0, true).translated (2, 2);

    auto count = [&] (juce::Rectangle<int> area, std::function<bool (juce::Colour)> wanted)
    {
        int n = 0;
        for (int y = area.getY() + 1; y < area.getBottom() - 1; ++y)
            for (int x = area.getX() + 1; x < area.getRight() - 1; ++x)
                n += wanted (image.getPixelAt (x, y)) ? 1 : 0;
        return n;
    };
    auto isFill = [] (juce::Colour c) { return sameColour (c, juce::Colour (0xff1993a9), 2); };
    auto isWhite = [] (juce::Colour c) { return sameColour (c, juce::Colours::white, 10); };
    auto isGreyText = [] (juce::Colour c) { return sameColour (c, juce::Colour (0xff9a9ca1), 10); };

    EXPECT_GT (count (selected, isFill), selected.getWidth() * selected.getHeight() / 2);
    EXPECT_GT (count (selected, isWhite), 10);
    EXPECT_EQ (count (other, isFill), 0);
    EXPECT_EQ (count (other, isWhite), 0);
    EXPECT_GT (count (other, isGreyText), 10);
}
