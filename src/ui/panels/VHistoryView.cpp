/*
 * Shows the undo history of the engine's current file as a list box whose model is the view
 * itself. No rows are stored here: the count, the names and the history position are read from the
 * file whenever the list asks. Engine notifications lead to refreshRows, which updates the row
 * count, moves the selection if that is due and repaints. followHistoryIndex carries a due move
 * from construction or a change of the data to the first refresh that finds the file ready.
 */
#include "VHistoryView.h"

#include "document/VAudioFile.h"
#include "document/engine/VAudioEngine.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"

#include <cmath>

namespace
{
constexpr int textInset = 5;
constexpr float strikeStart = 3.0f;
// Measured from the row's left edge, as the text starts at textInset: a name 40 pixels wide covers
// 5 to 45 and its line runs from 3 to 47, two pixels past either end.
constexpr float strikeOverhang = 7.0f;
} // namespace

VHistoryView::VHistoryView (VAudioEngine& engineToUse) : engine (engineToUse)
{
    setName (componentName);
    historyList.setName ("historyList");
    historyList.setModel (this);
    historyList.setRowHeight (rowHeight);
    historyList.setMultipleSelectionEnabled (false);
    historyList.setColour (juce::ListBox::backgroundColourId, juce::Colour (backgroundColour));
    addAndMakeVisible (historyList);
    engine.addObserver (this);
    // A panel made after the current file's edits starts at its history position.
    followHistoryIndex = true;
    refreshRows();
}

VHistoryView::~VHistoryView()
{
    engine.removeObserver (this);
    // The list keeps a plain pointer to its model, so it is cleared while the view still exists.
    historyList.setModel (nullptr);
}

VAudioFile* VHistoryView::getReadyFile() const
{
    auto* file = engine.getCurrentFile();
    return file != nullptr && file->getStatus() == statusReady ? file : nullptr;
}

juce::String VHistoryView::getEntryName (VAudioFile& file, int index)
{
    // The entry stays alive while the name is copied: entries are dropped under this lock.
    const juce::ScopedLock sl (file.getStateLock());
    auto* entry = file.getHistoryEntry (index);
    return entry != nullptr ? juce::translate (entry->getJobName()) : juce::String();
}

float VHistoryView::getStrikeEnd (const juce::String& text)
{
    return std::ceil (juce::Font (rowFontHeight).getStringWidthFloat (text)) + strikeOverhang;
}

int VHistoryView::getNumRows()
{
    auto* file = getReadyFile();
    return file != nullptr ? file->getNumHistoryEntries() : 0;
}

void VHistoryView::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    auto* file = getReadyFile();
    // A list box may paint rows past the last entry, and the history may have shrunk since the
    // list last counted it.
    if (file == nullptr || row < 0 || row >= file->getNumHistoryEntries())
        return;
    const auto name = getEntryName (*file, row);

    auto colour = juce::Colour (textColour);
    if (selected)
    {
        g.fillAll (juce::Colour (selectedRowColour));
        colour = juce::Colour (selectedTextColour);
    }
    drawAttributedText (g, name, colour, rowFontHeight,
                        juce::Rectangle<int> (textInset, 0, width - 2 * textInset, height).toFloat(),
                        juce::Justification::centredLeft, false);

    // With five entries and the position at 2, rows 3 and 4 are struck through.
    if (row > file->getHistoryIndex())
    {
        g.setColour (juce::Colour (textColour));
        g.drawHorizontalLine (height / 2, strikeStart, getStrikeEnd (name));
    }
}

void VHistoryView::backgroundClicked (const juce::MouseEvent&)
{
    historyList.deselectAllRows();
}

void VHistoryView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

void VHistoryView::resized()
{
    historyList.setBounds (getLocalBounds());
}

void VHistoryView::refreshRows()
{
    historyList.updateContent();   // clips the selection to the new row count
    if (followHistoryIndex)
        if (auto* file = getReadyFile())
        {
            // A change of the audio may be announced before the document reports ready again:
            // the selection follows the history position once the rows can be read.
            followHistoryIndex = false;
            // A position outside the rows, such as -1, leaves nothing selected.
            const int index = file->getHistoryIndex();
            if (index >= 0 && index < getNumRows())
                historyList.selectRow (index);
            else
                historyList.deselectAllRows();
        }
    // Undo and redo can move the position without changing the row count, so the strike-through
    // needs a repaint of its own.
    historyList.repaint();
}

void VHistoryView::audioEngineFileLoaded (VAudioFile*) { refreshRows(); }
void VHistoryView::audioEngineFileStatusChanged (VAudioFile*) { refreshRows(); }

void VHistoryView::audioEngineCurrentFileChanged()
{
    // A move still due for the previous file must not be applied to the new one.
    followHistoryIndex = false;
    refreshRows();
}

void VHistoryView::audioEngineFileDataChanged (VAudioFile* file)
{
    if (file == nullptr || file != engine.getCurrentFile())
        return;
    followHistoryIndex = true;
    refreshRows();
}
