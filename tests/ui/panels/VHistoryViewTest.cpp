// The History panel against the real engine: rows follow the current file's history, the row of
// the history position is selected, undone entries are struck through (checked in painted rows),
// a busy file shows no rows, and a click on a row changes nothing in the file.
#include "TestProcessorFactory.h"
#include "PeerInput.h"
#include "ShellTestSupport.h"

#include "processors/core/VAudioProcessorFactory.h"
#include "ui/panels/VHistoryView.h"

using namespace klangorn::test;

namespace
{
juce::StringArray rowNames (VHistoryView& view, VAudioFile& file)
{
    juce::StringArray names;
    for (int row = 0; row < view.getNumRows(); ++row)
        names.add (VHistoryView::getEntryName (file, row));
    return names;
}

juce::Image paintRow (VHistoryView& view, int row, bool selected)
{
    auto image = blankImage (view.getList().getVisibleRowWidth(), VHistoryView::rowHeight, juce::Colour (0xff000000));
    juce::Graphics g (image);
    view.paintListBoxItem (row, g, image.getWidth(), image.getHeight(), selected);
    return image;
}

/** True when the row's middle line holds the text colour from x 3 up to end and not next to
    that run. Names start at x 5, so x 3 and 4 hold the line colour only where a line is drawn. */
bool hasStrike (const juce::Image& rowImage, int end)
{
    const int y = VHistoryView::rowHeight / 2;
    const juce::Colour line (VHistoryView::textColour);
    if (rowImage.getPixelAt (2, y) == line || rowImage.getPixelAt (end, y) == line)
        return false;
    for (int x = 3; x < end; ++x)
        if (rowImage.getPixelAt (x, y) != line)
            return false;
    return true;
}

bool startsWithLine (const juce::Image& rowImage)
{
    const int y = VHistoryView::rowHeight / 2;
    return rowImage.getPixelAt (3, y) == juce::Colour (VHistoryView::textColour)
        || rowImage.getPixelAt (4, y) == juce::Colour (VHistoryView::textColour);
}

void waitFor (VAudioFile& file)
{
    ASSERT_TRUE (waitForActions (file));
    pumpMessages (50);
}
} // namespace

TEST (VHistoryView, RowsSelectionAndStrikeThroughFollowTheHistory)
{
    TempFolder folder;
    ClosesDocuments closes;
    VHistoryView view { programUiContext().engine };
    PeerInput input (view, { 30, 30, 300, 240 });
    EXPECT_EQ (view.getNumRows(), 0);

    auto* file = openCurrentDocument (folder["a.wav"]);
    ASSERT_NE (file, nullptr);
    pumpMessages (50);
    EXPECT_EQ (rowNames (view, *file), juce::StringArray ({ "Load" }));

    VAudioProcessor::Ptr amp (processorFactory().createProcessor ("com.quellmooraudio.processor.Amplification"));
    ASSERT_NE (amp, nullptr);
    file->normalize (false, false, 0.5f);
    waitFor (*file);
    file->process (amp.get(), { 0, 1000 });
    waitFor (*file);
    file->removeRange ({ 100, 200 });
    waitFor (*file);
    EXPECT_EQ (view.getList().getSelectedRow(), 3);
    ASSERT_TRUE (file->undo());
    waitFor (*file);
    ASSERT_TRUE (file->undo());
    waitFor (*file);

    EXPECT_EQ (rowNames (view, *file), juce::StringArray ({ "Load", "Normalize", "Amplification", "Remove" }));
    EXPECT_EQ (view.getList().getSelectedRow(), 1);
    EXPECT_EQ (view.getList().getNumSelectedRows(), 1);
    EXPECT_EQ (VHistoryView (programUiContext().engine).getList().getSelectedRow(), 1);   // a panel made now starts there too

    // Rows 2 and 3 lie beyond the position: a line in the text colour at y = h / 2 from x 3 to the
    // name's width rounded up + 7. Rows 0 and 1 have none.
    for (int row = 0; row < 4; ++row)
    {
        SCOPED_TRACE (row);
        const auto image = paintRow (view, row, row == 1);
        if (row < 2)
        {
            EXPECT_FALSE (startsWithLine (image));
            continue;
        }
        const auto name = VHistoryView::getEntryName (*file, row);
        const int end = (int) std::ceil (juce::Font (14.0f).getStringWidthFloat (name)) + 7;
        EXPECT_TRUE (hasStrike (image, end)) << end;
        EXPECT_NE (image.getPixelAt (3, VHistoryView::rowHeight / 2 - 1), juce::Colour (VHistoryView::textColour));
        EXPECT_NE (image.getPixelAt (3, VHistoryView::rowHeight / 2 + 1), juce::Colour (VHistoryView::textColour));
    }
    // The selected row is filled; its text turns white.
    const auto selected = paintRow (view, 1, true);
    EXPECT_EQ (selected.getPixelAt (1, 1), juce::Colour (VHistoryView::selectedRowColour));
    bool white = false;
    for (int x = 5; x < 60 && ! white; ++x)
        for (int y = 4; y < 20 && ! white; ++y)
            white = selected.getPixelAt (x, y) == juce::Colours::white;
    EXPECT_TRUE (white);

    // A click on a struck row selects it and leaves the file where it was.
    input.click (view.getList(), view.getList().getRowPosition (3, true).getCentre());
    EXPECT_EQ (view.getList().getSelectedRow(), 3);
    EXPECT_EQ (file->getHistoryIndex(), 1);
    EXPECT_TRUE (file->canRedo());
    // A click below the rows clears the selection.
    input.click (view.getList(), { 50, 4 * VHistoryView::rowHeight + 30 });
    EXPECT_EQ (view.getList().getNumSelectedRows(), 0);
    EXPECT_EQ (file->getHistoryIndex(), 1);

    // A new edit drops the undone entries and selects the last row.
    file->removeRange ({ 0, 50 });
    waitFor (*file);
    EXPECT_EQ (rowNames (view, *file), juce::StringArray ({ "Load", "Normalize", "Remove" }));
    EXPECT_EQ (view.getList().getSelectedRow(), 2);
    EXPECT_FALSE (startsWithLine (paintRow (view, 2, false)));
}

TEST (VHistoryView, BusyFileShowsNoRowsAndSwitchingFilesKeepsTheSelection)
{
    TempFolder folder;
    ClosesDocuments closes;
    VHistoryView view { programUiContext().engine };
    PeerInput input (view, { 30, 30, 300, 240 });

    auto* first = openCurrentDocument (folder["a.wav"]);
    ASSERT_NE (first, nullptr);
    first->removeRange ({ 0, 10 });
    waitFor (*first);
    EXPECT_EQ (view.getNumRows(), 2);
    EXPECT_EQ (view.getList().getSelectedRow(), 1);

    {
        GatedEdit busy (*first);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return first->getStatus() == statusBusy; }));
        pumpMessages (50);
        EXPECT_EQ (view.getNumRows(), 0);
        EXPECT_EQ (view.getList().getNumSelectedRows(), 0);
        // Nothing is painted for a row that is not there.
        EXPECT_TRUE (imagesEqual (paintRow (view, 0, false), blankImage (view.getList().getVisibleRowWidth(), VHistoryView::rowHeight)));
    }
    waitFor (*first);
    EXPECT_EQ (view.getNumRows(), 3);
    EXPECT_EQ (view.getList().getSelectedRow(), 2);

    // Another file becomes current: the selection is clipped to its one row. Its edit selects its
    // last row, which stays selected when the first file becomes current again.
    auto* second = openCurrentDocument (folder["b.wav"]);
    ASSERT_NE (second, nullptr);
    pumpMessages (50);
    EXPECT_EQ (view.getNumRows(), 1);
    EXPECT_EQ (view.getList().getNumSelectedRows(), 0);
    second->removeRange ({ 0, 10 });
    waitFor (*second);
    EXPECT_EQ (view.getList().getSelectedRow(), 1);
    VAudioEngine::getInstance()->setCurrentFile (first);
    pumpMessages (50);
    EXPECT_EQ (view.getNumRows(), 3);
    EXPECT_EQ (view.getList().getSelectedRow(), 1);
    EXPECT_EQ (view.getList().getNumSelectedRows(), 1);
}
