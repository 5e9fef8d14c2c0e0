/*
 * Shows a folder search path as a list and edits it in place. Row numbers are indices into the
 * path, so the position of a row is the position of the folder in the search order. Buttons, keys,
 * double clicks and drops edit the path and then call changed(), which refreshes the rows and the
 * button states together. The folder chooser blocks, so code that runs after it first checks that
 * the component still exists.
 */
#include "ui/preferences/VFileSearchPathListComponent.h"

#include "ui/dialogs/VFileChoice.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"
#include "ui/lookandfeel/VPalette.h"
#include "ui/lookandfeel/VTimeDisplayLookAndFeel.h"

namespace
{
const juce::Colour selectedRowColour (VPalette::accent);
const juce::Colour rowTextColour (VPalette::text);

constexpr int margin = 2;
// The list starts at 2 and is h - 31 high, so it ends at h - 29. The buttons start at h - 26,
// which leaves a gap of 3 pixels.
constexpr int listBottomSpace = 31;
constexpr int buttonRowFromBottom = 26;
} // namespace

VFileSearchPathListComponent::VFileSearchPathListComponent()
    : addButton (TRANS ("Add")), removeButton (TRANS ("Remove")), changeButton (TRANS ("change..."))
{
    listBox.setModel (this);
    listBox.setColour (juce::ListBox::backgroundColourId, juce::Colours::black.withAlpha (0.02f));
    listBox.setColour (juce::ListBox::outlineColourId, juce::Colours::black.withAlpha (0.1f));
    listBox.setOutlineThickness (1);
    addAndMakeVisible (listBox);

    for (auto* button : { &addButton, &removeButton, &changeButton })
    {
        addAndMakeVisible (button);
        button->addListener (this);
        VTimeDisplayLookAndFeel::styleOutlinedButton (*button);
    }
    updateButtons();
}

VFileSearchPathListComponent::~VFileSearchPathListComponent()
{
    // The buttons let go of their look and feel before they are destroyed, so none of them still
    // refers to it.
    for (auto* button : { &addButton, &removeButton, &changeButton })
        button->setLookAndFeel (nullptr);
    // The model is this object, whose list box outlives the destructor body. Without this the list
    // could call into a half-destroyed model.
    listBox.setModel (nullptr);
}

void VFileSearchPathListComponent::setPath (const juce::FileSearchPath& newPath)
{
    // Compared as text; an equal path leaves rows and selection untouched.
    if (newPath.toString() == path.toString())
        return;
    path = newPath;
    changed();
}

void VFileSearchPathListComponent::changed()
{
    // The list has to take the new row count first, since updateButtons() reads the selection,
    // which may have shrunk with the rows.
    listBox.updateContent();
    listBox.repaint();
    updateButtons();
}

void VFileSearchPathListComponent::updateButtons()
{
    const bool anySelected = listBox.getNumSelectedRows() > 0;
    removeButton.setEnabled (anySelected);
    changeButton.setEnabled (anySelected);
}

void VFileSearchPathListComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::FileSearchPathListComponent::backgroundColourId));
}

void VFileSearchPathListComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    listBox.setBounds (margin, margin, w - 2 * margin, h - listBottomSpace);
    // At least as wide as the text in the button's font, so "change..." and translations fit.
    const auto widthOf = [] (juce::TextButton& button) { return juce::jmax (buttonWidth, button.getBestWidthForHeight (buttonHeight)); };
    addButton.setBounds (margin, h - buttonRowFromBottom, widthOf (addButton), buttonHeight);
    removeButton.setBounds (addButton.getRight(), h - buttonRowFromBottom, widthOf (removeButton), buttonHeight);
    const int changeWidth = widthOf (changeButton);
    changeButton.setBounds (w - margin - changeWidth, h - buttonRowFromBottom, changeWidth, buttonHeight);
}

int VFileSearchPathListComponent::getNumRows()
{
    return path.getNumPaths();
}

void VFileSearchPathListComponent::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (selected)
        g.fillAll (selectedRowColour);

    // The text starts at 4 and is width - 6 wide, so 2 pixels stay free on the right.
    drawAttributedText (g, path[row].getFullPathName(), selected ? juce::Colours::white : rowTextColour, rowFontHeight,
                        { 4.0f, 0.0f, (float) (width - 6), (float) height }, juce::Justification::centredLeft, false);
}

void VFileSearchPathListComponent::deleteKeyPressed (int row)
{
    // Also catches -1, which buttonClicked() passes when no row is selected.
    if (juce::isPositiveAndBelow (row, path.getNumPaths()))
    {
        path.remove (row);
        changed();
    }
}

void VFileSearchPathListComponent::returnKeyPressed (int row)
{
    juce::Component::SafePointer<VFileSearchPathListComponent> self (this);
    const auto chosen = chooseFolder (TRANS ("Change") + " " + TRANS ("folder") + "...", path[row]);
    if (self == nullptr || chosen == juce::File())
        return;

    // Removing first and inserting at the same index keeps the search order: changing row 1 of A,
    // B, C gives A, C and then A, X, C.
    path.remove (row);
    path.add (chosen, row);
    changed();
}

void VFileSearchPathListComponent::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    returnKeyPressed (row);
}

void VFileSearchPathListComponent::selectedRowsChanged (int)
{
    updateButtons();
}

void VFileSearchPathListComponent::buttonClicked (juce::Button* button)
{
    const int row = listBox.getSelectedRow();
    // The folder choosers below block; the component may be gone when they return.
    juce::Component::SafePointer<VFileSearchPathListComponent> self (this);

    if (button == &removeButton)
    {
        deleteKeyPressed (row);
    }
    else if (button == &addButton)
    {
        // When defaultBrowseTarget is empty the chooser opens at the first folder of the path, or
        // at the working directory when the path is empty too.
        auto start = defaultBrowseTarget;
        if (start == juce::File())
            start = path[0];
        if (start == juce::File())
            start = juce::File::getCurrentWorkingDirectory();

        const auto chosen = chooseFolder (TRANS ("Add a folder..."), start);
        // The new folder goes above the selected row; with no selection row is -1, which appends
        // it.
        if (self != nullptr && chosen != juce::File())
            path.add (chosen, row);
    }
    else if (button == &changeButton)
    {
        returnKeyPressed (row);
    }

    if (self != nullptr)
        changed();
}

bool VFileSearchPathListComponent::isInterestedInFileDrag (const juce::StringArray&)
{
    return true;
}

void VFileSearchPathListComponent::filesDropped (const juce::StringArray& files, int, int y)
{
    // Walking backwards keeps the dropped order at a row: A and B dropped on row 1 insert B at 1,
    // then A at 1, giving A, B.
    for (int i = files.size(); --i >= 0;)
    {
        const juce::File folder (files[i]);
        if (! folder.isDirectory())
            continue;
        // Below the last row the folder is appended (row -1).
        path.add (folder, listBox.getRowContainingPosition (0, y - listBox.getY()));
        // Called inside the loop so that the row lookup for the next folder works with the new row
        // count.
        changed();
    }
}

// Static, so the call itself uses nothing of the component after the blocking chooser returns.
juce::File VFileSearchPathListComponent::chooseFolder (const juce::String& title, const juce::File& start)
{
    VFileChoice::Request request;
    request.title = title;
    request.initialFileOrFolder = start;
    request.pattern = "*";
    request.mode = VFileChoice::Mode::chooseFolder;
    return VFileChoice::chooseFile (request);
}
