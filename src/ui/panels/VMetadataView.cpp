/*
 * Shows the current file's properties and lets the user edit three of its tags. Engine
 * notifications run the view's refresh, which has the holder reload its rows and then records the
 * file they belong to. Edits travel the other way: a tag editor writes into its shared text value,
 * the TagSource behind it calls storeTag, and that changes the document. Both directions pass
 * through the same shared values, so the refreshing flag and shownFile decide whether a written
 * text is a user's edit of the file on show.
 */
#include "VMetadataView.h"

#include "document/VAudioFile.h"
#include "document/engine/VAudioEngine.h"
#include "document/formats/VAudioFormatManager.h"
#include "ui/lookandfeel/VLookAndFeel.h"

namespace
{
constexpr float captionFontHeight = 14.0f;
constexpr float chineseCaptionFontHeight = 18.0f;
// The order must match the array in getValue and the valueHeights table, which use the same row
// numbers. The texts are translation keys and also give the labels their component names.
constexpr const char* captionTexts[] = { "Name", "Location", "Codec", "Format", "Sample Rate", "Title", "Artist", "Album" };

VAudioFile* getReadyFile (VAudioEngine& engine)
{
    auto* file = engine.getCurrentFile();
    return file != nullptr && file->getStatus() == statusReady ? file : nullptr;
}
} // namespace

//==============================================================================
VMetadataView::ComponentHolder::ComponentHolder (VMetadataView& owner)
    : view (owner)
{
    setWantsKeyboardFocus (true);
    const auto font = VLookAndFeel::getInstance()->languageFont (captionFontHeight, chineseCaptionFontHeight);

    for (int row = 0; row < numRows; ++row)
    {
        auto caption = std::make_unique<juce::Label> (juce::String (captionTexts[row]) + "Caption",
                                                      TRANS (captionTexts[row]));
        caption->setColour (juce::Label::textColourId, juce::Colours::white);
        caption->setJustificationType (juce::Justification::centredRight);
        caption->setFont (font);
        addAndMakeVisible (*caption);
        captions[(size_t) row] = std::move (caption);
        addAndMakeVisible (getValue (row));
    }

    for (auto* label : { &codecValue, &formatValue, &sampleRateValue })
        label->setColour (juce::Label::textColourId, juce::Colour (valueColour));
    for (auto* editor : { &titleEditor, &artistEditor, &albumEditor })
        editor->setMultiLine (false);

    // Comes last because a size change runs resized at once, which needs the captions made above.
    setSize (initialWidth, contentHeight);
}

VMetadataView::ComponentHolder::~ComponentHolder() = default;

// Maps a row number to its value component. A number out of range is clamped, so 9 gives the album
// editor.
juce::Component& VMetadataView::ComponentHolder::getValue (int row) noexcept
{
    juce::Component* values[numRows] = { &nameEditor,  &locationEditor, &codecValue,   &formatValue,
                                         &sampleRateValue, &titleEditor, &artistEditor, &albumEditor };
    return *values[juce::jlimit (0, numRows - 1, row)];
}

void VMetadataView::ComponentHolder::resized()
{
    // At the initial width of 320 this leaves 320 - 102 - 10 = 208 pixels.
    const int valueWidth = getWidth() - valueX - valueRightMargin;
    int y = top;
    for (int row = 0; row < numRows; ++row)
    {
        captions[(size_t) row]->setBounds (0, y, captionWidth, captionHeight);
        getValue (row).setBounds (valueX, y, valueWidth, valueHeights[row]);
        // The rows stack by the height of their values, not of their captions: they start at 10,
        // 70, 144 and so on.
        y += valueHeights[row] + gap;
    }
    for (auto* editor : { &titleEditor, &artistEditor, &albumEditor })
        editor->setColour (juce::TextEditor::backgroundColourId, juce::Colour (tagBackgroundColour));
    // The line breaks depend on the width, so the path is wrapped anew from the unbroken
    // locationPath.
    showLocation();
}

// Fills lines greedily with pieces that end after a slash. If 12 characters fit,
// "/music/live/a.wav" gives "/music/live/" and then "a.wav", as adding the last piece would make
// 17.
juce::String VMetadataView::ComponentHolder::wrapPath (const juce::String& path, const juce::Font& font, float width)
{
    juce::StringArray lines;
    juce::String line;
    for (int start = 0; start < path.length();)
    {
        // The slash stays with the piece before it, so the end lies beyond start and the loop
        // moves on. Without a further slash the rest of the path is the last piece.
        const int slash = path.indexOfChar (start, '/');
        const int end = slash < 0 ? path.length() : slash + 1;
        const auto piece = path.substring (start, end);
        // A piece too wide by itself still goes onto an empty line whole, and no blank line is put
        // before it.
        if (line.isNotEmpty() && font.getStringWidthFloat (line + piece) > width)
        {
            lines.add (line);
            line.clear();
        }
        line << piece;
        start = end;
    }
    if (line.isNotEmpty())
        lines.add (line);
    return lines.joinIntoString ("\n");
}

void VMetadataView::ComponentHolder::showLocation()
{
    // The editor breaks a line only at blanks: a path would be cut inside a folder's name.
    const auto usable = (float) (locationEditor.getWidth() - locationEditor.getLeftIndent() - 2 * locationEditor.getBorder().getLeftAndRight() - 4);
    // Before the layout the usable width can be negative, hence the lower bound of 10.
    locationEditor.setText (wrapPath (locationPath, locationEditor.getFont(), juce::jmax (10.0f, usable)), false);
}

// Must run through the view's refresh: setText writes into the shared tag values even when told to
// send no change message, and without the refreshing flag storeTag would take the texts for edits.
void VMetadataView::ComponentHolder::refresh()
{
    auto* file = getReadyFile (view.engine);
    if (file == nullptr)
    {
        for (auto* editor : std::initializer_list<VMLTextEditor*> { &nameEditor, &locationEditor, &titleEditor, &artistEditor, &albumEditor })
            editor->setText ({}, false);
        // Cleared as well as the editor, or the next resize would show the old path again.
        locationPath.clear();
        for (auto* label : { &codecValue, &formatValue, &sampleRateValue })
            label->setText ({}, juce::dontSendNotification);
        return;
    }

    const auto& formats = view.engine.getFormatManager();
    const auto info = file->getInfo();
    // Just the first line of the extension text is used. If it is empty the label stays empty too,
    // without a lone dot.
    const auto extension = juce::StringArray::fromLines (formats.getFileExtension (info.format))[0];

    nameEditor.setText (file->getFileName(), false);
    locationPath = file->getFilePath();
    showLocation();
    codecValue.setText (TRANS (formats.getCodecName (info.codec)), juce::dontSendNotification);
    formatValue.setText (extension.isNotEmpty() ? "." + extension : juce::String(), juce::dontSendNotification);
    sampleRateValue.setText (juce::String (file->getSampleRate()) + " Hz", juce::dontSendNotification);

    // Without notification: an announcement arriving after the file went busy and ready again
    // would store whatever the editor showed meanwhile as the file's tag.
    const auto tags = file->getTags();
    titleEditor.setText (tags.title, false);
    artistEditor.setText (tags.artist, false);
    albumEditor.setText (tags.album, false);
}

//==============================================================================
/** The text value a tag editor shares with the view. The framework editor assigns a shared text
    value inside every edit (typing, deleting, pasting, undoing) and inside setText, so the edit
    reaches the document before any input or message queued behind it: a close, a quit or a save
    that follows the last keystroke at once sees the tag. Its own announcement, a posted message,
    came too late for those. It never announces a change back, so the editor is not set again. */
class VMetadataView::TagSource : public juce::Value::ValueSource
{
public:
    std::function<void (const juce::String&)> onEdit;

    juce::var getValue() const override { return text; }
    void setValue (const juce::var& newValue) override
    {
        // Stored before the callback, so a reader of the value during onEdit already gets the new
        // text.
        text = newValue;
        if (onEdit)
            onEdit (text.toString());
    }

private:
    juce::var text;
};

//==============================================================================
VMetadataView::VMetadataView (VAudioEngine& engineToUse) : engine (engineToUse)
{
    setName (componentName);
    setOpaque (true);
    engine.addObserver (this);

    holder = new ComponentHolder (*this);
    // The true hands the holder over to the viewport, which deletes it; the view's own pointer is
    // for access.
    viewport.setViewedComponent (holder, true);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    using Tag = juce::String VAudioFileTags::*;
    const std::pair<VMLTextEditor*, Tag> editors[] = { { &holder->titleEditor, &VAudioFileTags::title },
                                                       { &holder->artistEditor, &VAudioFileTags::artist },
                                                       { &holder->albumEditor, &VAudioFileTags::album } };
    // The member pointer tells storeTag which tag to replace, so one loop wires all three editors.
    // shownFile is still null here, so a text written during the wiring is not stored.
    for (size_t i = 0; i < std::size (editors); ++i)
    {
        tagSources[i] = new TagSource();
        tagSources[i]->onEdit = [this, tag = editors[i].second] (const juce::String& text) { storeTag (tag, text); };
        tagValues[i].referTo (juce::Value (tagSources[i].get()));
        editors[i].first->getTextValue().referTo (tagValues[i]);
    }
    refresh();
}

VMetadataView::~VMetadataView()
{
    // The editors are destroyed with the viewport, after tagSources and tagValues, and their text
    // values still hold the sources until then. Without its callback a source can no longer call
    // into the view.
    for (auto& source : tagSources)
        source->onEdit = nullptr;
    engine.removeObserver (this);
}

void VMetadataView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

void VMetadataView::resized()
{
    viewport.setBounds (getLocalBounds());
    // The scroll bar's width is left free even when no bar shows, so the rows keep their width
    // when it appears. The height is fixed at 366, and a lower panel scrolls.
    holder->setBounds (0, 0, getWidth() - viewport.getScrollBarThickness(), ComponentHolder::contentHeight);
}

void VMetadataView::refresh()
{
    const juce::ScopedValueSetter<bool> settingTexts (refreshing, true);
    holder->refresh();
    // Set once the texts are in place; it becomes null when no file is ready, which makes storeTag
    // drop edits.
    shownFile = getReadyFile (engine);
}

void VMetadataView::storeTag (juce::String VAudioFileTags::* tag, const juce::String& text)
{
    auto* file = getReadyFile (engine);
    // If the engine has switched files and the rows have not been refreshed yet, the text still
    // belongs to the old file and must not land in the new one.
    if (refreshing || file == nullptr || file != shownFile)
        return;

    // The file's present tags are the starting point, so the two tags not being edited keep their
    // values.
    auto tags = file->getTags();
    tags.*tag = text;
    file->changeTags (tags);
}

// The file passed in is ignored here and below: the holder asks the engine for the current one.
void VMetadataView::audioEngineFileLoaded (VAudioFile*) { refresh(); }
void VMetadataView::audioEngineFileStatusChanged (VAudioFile*) { refresh(); }
void VMetadataView::audioEngineFileDataChanged (VAudioFile*) { refresh(); }
void VMetadataView::audioEngineCurrentFileChanged() { refresh(); }
