/*
 * Runs the transport bar: it shows the play position, the selection and the view range of the
 * engine's current file, and turns clicks and typed values into calls on the engine and the file.
 * News arrives from two observer lists, the engine's and the interface hub's. Each callback picks
 * the frames to show, formatPosition turns them into text in the current time unit, and the labels
 * take it. Typed text goes the other way, through labelTextChanged and applyTypedValue, which
 * clamps ranges to the file. Most paths first ask for a current file that is ready and otherwise
 * show zeros. The layout depends on the text too: a longer file widens the value fields, which can
 * stack the two rows and raise the minimum size.
 */
#include "ui/editor/VTransportView.h"

#include "document/VAudioFile.h"
#include "document/VSettingKeys.h"
#include "document/engine/VAudioEngine.h"
#include "document/settings/VSettings.h"
#include "processors/core/VAudioProcessorFactory.h"
#include "ui/commands/VMenuCommands.h"
#include "ui/commands/VProcessorOpener.h"
#include "ui/controls/VEditableLabel.h"
#include "ui/editor/VUiChangeObserverHub.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"
#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/lookandfeel/VPalette.h"
#include "ui/lookandfeel/VSelectionTimeDisplayLookAndFeel.h"
#include "ui/lookandfeel/VTimeDisplayLookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace
{
// The order is shared with the owners array in the constructor, which pairs each name with its
// button by index. It also decides the layout in resized: with two rows, the first three stand
// above the last three.
constexpr const char* iconNames[VTransportView::numTransportButtons] = { "play", "stop", "loop", "rec", "prev", "next" };
constexpr const char* timeCharacters = ":.0123456789";
constexpr const char* frameCharacters = "0123456789";
/** The time display's editor keeps its text this far below the field's top. */
constexpr int timeDisplayEditorTop = 13;
constexpr float infoFontHeight = 13.0f;
constexpr float infoChineseFontHeight = 15.0f;
constexpr int minimumSelectionWidth = 330;
constexpr int maximumSelectionWidth = 410;
constexpr int quickButtonsMargin = 36;
/** Between the bar's middle and each of the two rows side by side. */
constexpr int rowsGap = 8;
/** The captions in the bar's grey: the label's default black does not read on the dark bar. */
constexpr juce::uint32 captionColour = VPalette::transportCaption;

/** The file's view range; one never set (negative) is the whole file, as the views show it then. */
juce::Range<juce::int64> getShownViewRange (VAudioFile& file)
{
    const auto range = file.getViewRange();
    // The whole-file range is only returned, not stored, so the file's own view range stays unset
    // until something sets it.
    return range.getStart() < 0 ? juce::Range<juce::int64> (0, file.getLength()) : range;
}

// The start is limited first and the end then to what lies between that start and the length, so
// the result never runs backwards. With a length of 1000, 900 to 1500 becomes 900 to 1000, and
// 1200 to 1500 becomes the empty range at 1000.
juce::Range<juce::int64> clampToFile (juce::int64 start, juce::int64 end, juce::int64 length)
{
    start = juce::jlimit ((juce::int64) 0, juce::jmax ((juce::int64) 0, length), start);
    return { start, juce::jlimit (start, juce::jmax (start, length), end) };
}
} // namespace

//==============================================================================
VTransportView::SelectionInfoView::SelectionInfoView (const juce::String& title, juce::Label::Listener& listener,
                                                      VMenuCommands& commands)
{
    auto* lookAndFeel = VLookAndFeel::getInstance();
    const auto font = lookAndFeel->languageFont (infoFontHeight, infoChineseFontHeight);

    titleLabel.setText (TRANS (title), juce::dontSendNotification);
    titleLabel.setLookAndFeel (lookAndFeel);
    titleLabel.setFont (font);
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (displayTextColour));
    addAndMakeVisible (titleLabel);

    const char* captionTexts[] = { "Start", "End", "Length" };
    for (int i = 0; i < 3; ++i)
    {
        auto& caption = captions[(size_t) i];
        caption.setText (TRANS (captionTexts[i]), juce::dontSendNotification);
        caption.setLookAndFeel (lookAndFeel);
        caption.setFont (font);
        caption.setColour (juce::Label::textColourId, juce::Colour (captionColour));
        addAndMakeVisible (caption);

        // The component name is built from the untranslated words, such as "Selection Start", so
        // it stays the same in every language, unlike the caption.
        auto value = std::make_unique<VEditableLabel> (commands, title + " " + captionTexts[i]);
        value->setLookAndFeel (VSelectionTimeDisplayLookAndFeel::getInstance());
        value->setFont (juce::Font (infoFontHeight));
        value->setJustificationType (juce::Justification::centred);
        value->setColour (juce::Label::textColourId, juce::Colour (displayTextColour));
        // The listener is the transport view itself, so an edit in any of these fields reaches its
        // editorShown, editorHidden and labelTextChanged.
        value->addListener (&listener);
        addAndMakeVisible (*value);
        values[(size_t) i] = std::move (value);
    }
}

VTransportView::SelectionInfoView::~SelectionInfoView()
{
    // The look and feel objects are shared instances that this view does not own. Each label lets
    // go of its one before it is destroyed.
    titleLabel.setLookAndFeel (nullptr);
    for (auto& caption : captions)
        caption.setLookAndFeel (nullptr);
    for (auto& value : values)
        value->setLookAndFeel (nullptr);
}

void VTransportView::SelectionInfoView::setValues (const juce::String& start, const juce::String& end,
                                                   const juce::String& length)
{
    // Setting a label's text closes its editor, even to the same text: a field that Tab has just
    // opened would lose it, and the focus with it, when the news of the entry committed in the
    // field before arrives.
    const juce::String texts[] = { start, end, length };
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i]->getText() != texts[i])
            values[i]->setText (texts[i], juce::dontSendNotification);
}

// Returns 0, 1 or 2 for start, end and length, or -1 for a label that is not in this row.
// applyTypedValue relies on the -1 to tell the two rows apart.
int VTransportView::SelectionInfoView::indexOfValueLabel (const juce::Label* label) const
{
    for (int i = 0; i < 3; ++i)
        if (values[(size_t) i].get() == label)
            return i;
    return -1;
}

void VTransportView::SelectionInfoView::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (separatorColour));
    g.fillRect (titleWidth + 5, 0, 1, rowHeight);
}

// Takes the widest text the fields must hold and lays the row out again. The result tells the
// caller whether anything changed, so that the bar is laid out only when needed. Texts are
// compared, not widths.
bool VTransportView::SelectionInfoView::setLongestValue (const juce::String& text)
{
    if (text == longestValue)
        return false;
    longestValue = text;
    resized();
    return true;
}

int VTransportView::SelectionInfoView::getCaptionWidth (int field) const
{
    const auto& caption = captions[(size_t) field];
    // Rounded up, because a field even a fraction of a pixel too narrow would not hold its text.
    return (int) std::ceil (caption.getFont().getStringWidthFloat (caption.getText())) + caption.getBorderSize().getLeftAndRight();
}

int VTransportView::SelectionInfoView::getValueWidth() const
{
    // The start field can stand for all three, since the constructor gives every value label the
    // same font.
    const auto& value = *values[startField];
    return (int) std::ceil (value.getFont().getStringWidthFloat (longestValue)) + value.getBorderSize().getLeftAndRight()
         + valueMargin;
}

int VTransportView::SelectionInfoView::getMinimumWidth() const
{
    // This is the width at which the narrow layout in resized has nothing left to share out. The
    // bar uses it to choose between rows side by side and stacked.
    return valuesX + getCaptionWidth (startField) + getCaptionWidth (endField) + getCaptionWidth (lengthField)
         + 3 * getValueWidth();
}

void VTransportView::SelectionInfoView::resized()
{
    titleLabel.setBounds (0, 0, titleWidth, rowHeight);
    // The usual split gives each field a third of the width right of the title, with 4/11 of that
    // for the caption. If a third is 110 pixels, the caption gets 40 and the value 70. The split
    // is used only if every caption and the longest value fit into their parts.
    const int a = (getWidth() - valuesX) / 3;
    const int b = 4 * a / 11;
    const int valueWidth = getValueWidth();
    bool proportionsFit = a - b >= valueWidth;
    for (int i = 0; i < 3; ++i)
        proportionsFit = proportionsFit && b >= getCaptionWidth (i);
    if (proportionsFit)
    {
        for (int i = 0; i < 3; ++i)
        {
            captions[(size_t) i].setBounds (valuesX + i * a, 0, b, rowHeight);
            values[(size_t) i]->setBounds (valuesX + b + i * a, 0, a - b, rowHeight);
        }
        return;
    }

    // Too narrow for the usual split: each caption as wide as its text, each value field as wide
    // as the longest value, and what is left shared by the value fields.
    const int spare = juce::jmax (0, getWidth() - getMinimumWidth()) / 3;
    int x = valuesX;
    for (int i = 0; i < 3; ++i)
    {
        const int captionWidth = getCaptionWidth (i);
        captions[(size_t) i].setBounds (x, 0, captionWidth, rowHeight);
        values[(size_t) i]->setBounds (x + captionWidth, 0, valueWidth + spare, rowHeight);
        x += captionWidth + valueWidth + spare;
    }
}

//==============================================================================
VTransportView::VTransportView (VUiContext& contextToUse) : context (contextToUse)
{
    setName ("VTransportView");
    // Both registrations are undone in the destructor. The engine reports on files, playback and
    // ranges, the hub on a selection while it is being dragged.
    VUiChangeObserverHub::getInstance().addObserver (this);
    context.engine.addObserver (this);

    std::unique_ptr<juce::Button>* owners[] = { &playButton, &stopButton, &loopButton, &recordButton, &previousButton, &nextButton };
    for (int i = 0; i < numTransportButtons; ++i)
    {
        auto button = createIconOrTextButton (iconNames[i]);
        button->addListener (this);
        addAndMakeVisible (*button);
        // The plain pointer has to be taken before the move on the next line leaves the local one
        // empty. The members own the buttons, and this array gives access to them by index.
        transportButtons[(size_t) i] = button.get();
        *owners[i] = std::move (button);
    }
    // The button flips its own state on a click. updateButtons then sets it from the engine, so
    // what is shown in the end is what the engine says.
    loopButton->setClickingTogglesState (true);

    // Read before any text is made, because formatPosition uses it for everything shown below.
    timeUnit = context.commands.getTimeUnit();

    timeDisplay = std::make_unique<VEditableLabel> (context.commands, "TimeDisplay");
    timeDisplay->setLookAndFeel (VTimeDisplayLookAndFeel::getInstance());
    timeDisplay->setColour (juce::Label::backgroundColourId, juce::Colour (displayBackgroundColour));
    timeDisplay->setColour (juce::Label::textColourId, juce::Colour (displayTextColour));
    timeDisplay->setFont (juce::Font (timeDisplayFontHeight, juce::Font::bold));
    timeDisplay->setJustificationType (juce::Justification::centred);
    timeDisplay->addListener (this);
    addAndMakeVisible (*timeDisplay);

    selectionInfo = std::make_unique<SelectionInfoView> ("Selection", *this, context.commands);
    viewScopeInfo = std::make_unique<SelectionInfoView> ("View Scope", *this, context.commands);
    addAndMakeVisible (*selectionInfo);
    addAndMakeVisible (*viewScopeInfo);

    for (int i = 0; i < numQuickButtons; ++i)
    {
        // The setting keys count from 1, the array from 0: the first button reads the prefix
        // followed by "1".
        const auto identifier = context.settings.getValue (VSettingKeys::quickButtonPrefix + juce::String (i + 1));
        quickButtonProcessors[(size_t) i] = identifier;
        auto button = std::make_unique<juce::TextButton> (TRANS (VAudioProcessorFactory::getShortNameFor (identifier)));
        button->setLookAndFeel (VTimeDisplayLookAndFeel::getInstance());
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (quickButtonTextColour));
        button->setColour (juce::TextButton::textColourOnId, juce::Colour (quickButtonTextColour));
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (quickButtonColour));
        button->addListener (this);
        // Added without being made visible. resized shows a button only when it has a processor
        // and its column fits.
        addChildComponent (*button);
        quickButtons[(size_t) i] = std::move (button);
    }

    setOpaque (true);
    setWantsKeyboardFocus (true);
    // This can already call resized through updateLongestValue, and resized touches the rows, the
    // time display and all the buttons. Every control must therefore exist by now, so add new ones
    // above this line.
    showEmptyRanges();
    updateTimeDisplay();
    // Everything stays disabled until the engine reports a file that can be played.
    setButtonsEnabled (false);
    setSize (900, 150);
}

VTransportView::~VTransportView()
{
    // The observers are removed first, so that no callback reaches a view whose controls are
    // already going away.
    context.engine.removeObserver (this);
    VUiChangeObserverHub::getInstance().removeObserver (this);
    stopTimer();
    timeDisplay->setLookAndFeel (nullptr);
    for (auto& button : quickButtons)
        button->setLookAndFeel (nullptr);
}

//==============================================================================
VAudioFile* VTransportView::getReadyCurrentFile() const
{
    // The check nearly every action goes through. It gives null both when there is no current file
    // and when that file has not reached the ready status, so callers need only one test.
    auto* file = context.engine.getCurrentFile();
    return file != nullptr && file->getStatus() == statusReady ? file : nullptr;
}

juce::String VTransportView::getQuickButtonProcessor (int index) const
{
    // An index out of range gives an empty string, the same answer as for a button without a
    // processor.
    return juce::isPositiveAndBelow (index, numQuickButtons) ? quickButtonProcessors[(size_t) index] : juce::String();
}

void VTransportView::setTimeUnit (TimeUnit unit)
{
    if (unit == timeUnit)
        return;
    // Set before the texts are made again, since formatPosition reads it. The frames themselves do
    // not change, only how they are written.
    timeUnit = unit;
    updateTimeDisplay();
    if (auto* file = getReadyCurrentFile())
    {
        showRangesOf (*file);
    }
    else
    {
        showEmptyRanges();
    }
}

juce::String VTransportView::formatPosition (juce::int64 frames, double sampleRate, bool spaced) const
{
    return formatPosition (frames, sampleRate, spaced, timeUnit);
}

juce::String VTransportView::formatPosition (juce::int64 frames, double sampleRate, bool spaced, TimeUnit unit)
{
    // Frames divided by the rate give the seconds, written with three decimals: 66150 frames at
    // 44100 are 1.5 seconds. A rate of zero or less would make the division meaningless and gives
    // a plain zero. Spacing has no effect in this unit.
    if (unit == VMenuItemIds::unitTime)
        return sampleRate > 0.0 ? formatTimeLabel ((double) frames / sampleRate, 3, false) : "0:00.000";
    if (unit != VMenuItemIds::unitSamples)
        return {};
    // Negative positions also end here, so the digits grouped below never begin with a minus sign.
    if (sampleRate <= 0.0 || frames < 1)
        return "0";
    // Groups of three digits from the right.
    const auto digits = juce::String (frames);
    juce::String text;
    for (int i = 0; i < digits.length(); ++i)
    {
        // A space goes before a digit when the number of digits from there to the end is a
        // multiple of three. 1234567 gets one before the 2, with six digits to go, and one before
        // the 5, with three: "1 234 567". The test for i > 0 keeps a number such as 123456 from
        // starting with a space.
        if (spaced && i > 0 && (digits.length() - i) % 3 == 0)
            text << ' ';
        text << digits[i];
    }
    return text;
}

// Reads seconds, minutes:seconds or hours:minutes:seconds and returns seconds. "90" gives 90,
// "2:30" gives 150, and "1:02:03.5" gives 3600 + 120 + 3.5 = 3723.5. Only the last part may have a
// fraction.
double VTransportView::parseTimeText (const juce::String& text)
{
    if (text.isEmpty())
        return 0.0;
    const auto parts = juce::StringArray::fromTokens (text, ":", "");
    // Hours and minutes must be whole numbers. A part with a decimal point counts as 0, so
    // "1.5:30" is 30 seconds.
    const auto whole = [] (const juce::String& part)
    {
        return part.containsAnyOf (":.") ? 0.0 : (double) part.getLargeIntValue();
    };
    const int n = parts.size();
    if (n == 1)
        return parts[0].getDoubleValue();
    if (n == 2)
        return whole (parts[0]) * 60.0 + parts[1].getDoubleValue();
    // Counted from the end, so with more than three parts the ones in front are ignored.
    return whole (parts[n - 3]) * 3600.0 + whole (parts[n - 2]) * 60.0 + parts[n - 1].getDoubleValue();
}

void VTransportView::updateTimeDisplay()
{
    // A position being typed is not overwritten by playback.
    if (timeDisplay->isBeingEdited())
        return;
    auto* engine = &context.engine;
    auto* file = engine != nullptr ? engine->getCurrentFile() : nullptr;
    // Any current file counts here, whether or not it is ready. Without one, a fallback rate still
    // gives the zero of the chosen unit.
    const auto text = file != nullptr ? formatPosition (engine->getPlayPosition(), file->getSampleRate(), true)
                                      : formatPosition (0, fallbackSampleRate, true);
    timeDisplay->setText (text, juce::dontSendNotification);
}

void VTransportView::updateLongestValue (double sampleRate)
{
    // Every value of the rows lies within the current file (or the recording's growing length).
    juce::int64 longest = 0;
    if (auto* file = context.engine.getCurrentFile())
        longest = file->getLength();
    // Written without spaces, as the rows write their values, so that the measured width matches
    // what they show.
    const auto text = formatPosition (longest, sampleRate, false);
    // Taken before the rows learn the new text, because the minimum size is computed from it. The
    // comparison at the end needs the size from before.
    const auto minimumBefore = getMinimumPartSize();
    const bool changed = selectionInfo->setLongestValue (text);
    // The call for the second row stands left of the || so that it always runs. The other way
    // round, a change in the first row would skip it and leave the second row with an old width.
    if (! (viewScopeInfo->setLongestValue (text) || changed))
        return;
    resized();
    // Longer values can ask for a wider or higher bar: the layout holding it gives it the room.
    if (auto* parent = getParentComponent(); parent != nullptr && getMinimumPartSize() != minimumBefore)
        parent->resized();
}

void VTransportView::showSelectionRange (juce::Range<juce::int64> frames, double sampleRate)
{
    // The fields are sized before the texts go in, so a value that has just become longer finds
    // its room.
    updateLongestValue (sampleRate);
    selectionInfo->setValues (formatPosition (frames.getStart(), sampleRate, false),
                              formatPosition (frames.getEnd(), sampleRate, false),
                              formatPosition (frames.getLength(), sampleRate, false));
}

void VTransportView::showRangesOf (VAudioFile& file)
{
    showSelectionRange (file.getSelection(), file.getSampleRate());
    showViewRange (getShownViewRange (file), file.getSampleRate());
}

void VTransportView::showViewRange (juce::Range<juce::int64> frames, double sampleRate)
{
    updateLongestValue (sampleRate);
    viewScopeInfo->setValues (formatPosition (frames.getStart(), sampleRate, false),
                              formatPosition (frames.getEnd(), sampleRate, false),
                              formatPosition (frames.getLength(), sampleRate, false));
}

void VTransportView::showEmptyRanges()
{
    // An empty range writes zeros into all three fields of a row.
    showSelectionRange ({}, fallbackSampleRate);
    showViewRange ({}, fallbackSampleRate);
}

void VTransportView::setButtonsEnabled (bool enabled)
{
    // Sets all the transport buttons alike. updateButtons then refines this for stop and record,
    // so it has to come second.
    for (auto* button : transportButtons)
        button->setEnabled (enabled);
    updateButtons();
}

void VTransportView::updateButtons()
{
    auto* engine = &context.engine;
    const bool playing = engine != nullptr && engine->isPlaying();
    const bool looping = engine != nullptr && engine->isLooping();
    playButton->setToggleState (playing, juce::dontSendNotification);
    // Stop can be pressed only during playback. While play is disabled, stop is left alone and
    // keeps the disabled state given by setButtonsEnabled.
    if (playButton->isEnabled())
        stopButton->setEnabled (playing);
    loopButton->setToggleState (looping, juce::dontSendNotification);
    // A recording runs as playback: its button stays enabled so that it can end it.
    if (getReadyCurrentFile() != nullptr)
        recordButton->setEnabled ((! playing && ! looping) || (engine != nullptr && engine->isRecording()));
}

//==============================================================================
void VTransportView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

int VTransportView::getSideBySideRowWidth (int w) const
{
    // Wider than usual when a long file's values need it, as far as the bar's half allows.
    const int needed = juce::jmax (selectionInfo->getMinimumWidth(), viewScopeInfo->getMinimumWidth());
    // The usual width is half the bar less 15, kept between 330 and 410. A larger need of the
    // values raises it, and half the bar less 8 caps it, though never below 330. At a bar width of
    // 900 the usual width is 410; values needing 430 get 430, and values needing 460 get only 442,
    // which makes the rows stack.
    return juce::jmin (juce::jmax (needed, juce::jmin (maximumSelectionWidth, juce::jmax (minimumSelectionWidth, w / 2 - 15))),
                       juce::jmax (minimumSelectionWidth, w / 2 - 8));
}

bool VTransportView::stacksRowsAt (int width) const
{
    // Side by side the rows would start left of the bar, or be narrower than their fields need.
    const int c = getSideBySideRowWidth (width);
    const int needed = juce::jmax (selectionInfo->getMinimumWidth(), viewScopeInfo->getMinimumWidth());
    // At a width of 600 a row is 330 wide and would start at 300 - 330 - 8 = -38, so the rows
    // stack. If the values need no more than 330, the rows fit side by side from a width of 676,
    // where the left one starts at 0.
    return width / 2 - c - rowsGap < 0 || c < needed;
}

int VTransportView::getTimeDisplayXAt (int width)
{
    // Centred, unless that leaves too little room right of it for two rows of the transport
    // buttons: then as far left as they need, at most to the bar's margin.
    const int centred = width / 2 - timeDisplayWidth / 2;
    // The left limit is the margin of 8, or the centred position where that is smaller: a display
    // whose centred position is 3 stays at 3 and is not pushed to the right.
    return juce::jmax (juce::jmin (rowsGap, centred), juce::jmin (centred, width - timeDisplayWidth - twoButtonRowsWidth));
}

int VTransportView::getMinimumWidth() const
{
    // A margin left of the time display and either side of the rows, clear of the column's border.
    return std::max ({ (int) VResizableBorderManager::minimumSize, rowsGap + timeDisplayWidth + twoButtonRowsWidth,
                       2 * rowsGap + selectionInfo->getMinimumWidth(), 2 * rowsGap + viewScopeInfo->getMinimumWidth() });
}

int VTransportView::getMinimumHeightAt (int width) const
{
    const int displayRight = getTimeDisplayXAt (width) + timeDisplayWidth;
    // The same test as in resized. The two must stay alike, or the height asked for would not suit
    // the number of button rows laid out.
    const bool buttonsInOneRow = (width - displayRight) / transportButtonPitch >= numTransportButtons;
    if (! stacksRowsAt (width))
    {
        // With the middle m = h / 2 the rows lie at (m - 34) / 2 - 10 and are 20 high: their top
        // is at 0 from m = 54; a first row of two rows of transport buttons (at m - 43) clears
        // them from m = 72.
        return 2 * (buttonsInOneRow ? 54 : 72);
    }
    // Below the rows the time display and the transport buttons, centred on the middle of the
    // rest of the bar: two rows of buttons need 43 pixels above the middle and 42 below it.
    const int rowsBottom = stackedRowsTop + 2 * infoRowHeight + stackedRowsGap;
    return rowsBottom + 2 * (buttonsInOneRow ? timeDisplayHeight / 2 : transportButtonSize + 1);
}

juce::Point<int> VTransportView::getMinimumPartSize() const
{
    // The height belongs to the present width, so a holder that changes the width has to ask
    // again.
    return { getMinimumWidth(), getMinimumHeightAt (getWidth()) };
}

void VTransportView::resized()
{
    const int w = getWidth(), h = getHeight();
    int h2 = h / 2;
    if (! stacksRowsAt (w))
    {
        const int c = getSideBySideRowWidth (w);
        // Centres the row in the space above the time display. At a height of 150, h2 is 75 and
        // the display begins at 41; the row's top is then 41 / 2 - 10 = 10.
        const int infoY = (h2 - 34) / 2 - 10;
        selectionInfo->setBounds (w / 2 - c - rowsGap, infoY, c, infoRowHeight);
        viewScopeInfo->setBounds (w / 2 + rowsGap, infoY, c, infoRowHeight);
    }
    else
    {
        // Too narrow for the rows side by side: one above the other, each as wide as the values
        // need and the bar allows, and the rest below them.
        const int needed = juce::jmax (selectionInfo->getMinimumWidth(), viewScopeInfo->getMinimumWidth());
        // With a width of 500 and values needing 300 the rows are 410 wide. The outer limit keeps
        // them inside the bar even when the values need more than it has.
        const int c = juce::jmin (w, juce::jmax (needed, juce::jmin (maximumSelectionWidth, w - 2 * rowsGap)));
        selectionInfo->setBounds ((w - c) / 2, stackedRowsTop, c, infoRowHeight);
        viewScopeInfo->setBounds ((w - c) / 2, selectionInfo->getBottom() + stackedRowsGap, c, infoRowHeight);
        const int rowsBottom = viewScopeInfo->getBottom();
        // From here h2 is the middle of what lies below the rows. Everything placed further down
        // is relative to h2, so it moves along: rows ending at 60 in a bar 160 high give 110.
        h2 = rowsBottom + (h - rowsBottom) / 2;
    }

    const auto display = juce::Rectangle<int> (getTimeDisplayXAt (w), h2 - 34, timeDisplayWidth, timeDisplayHeight);
    timeDisplay->setBounds (display);

    // The transport buttons centred right of the time display, in one row or two.
    const int space = w - display.getRight();
    const bool oneRow = space / transportButtonPitch >= numTransportButtons;
    const int perRow = oneRow ? numTransportButtons : numTransportButtons / 2;
    const int rowX = display.getRight() + (space - perRow * transportButtonPitch) / 2;
    for (int i = 0; i < numTransportButtons; ++i)
    {
        const int row = i / perRow, column = i % perRow;
        // One row is centred on the middle line. Of two rows, the lower begins on that line and
        // the upper starts 43 above it, which leaves one pixel between them.
        const int y = oneRow ? h2 - 21 : (row == 0 ? h2 - 43 : h2);
        transportButtons[(size_t) i]->setBounds (rowX + column * transportButtonPitch, y, transportButtonSize, transportButtonSize);
    }

    // The quick buttons in two rows of up to four, as many per row as fit left of the display.
    const int f = display.getX();
    int perQuickRow = 0;
    for (int j = 4; j > 0; --j)
    {
        // Tries four columns first and takes the largest number that leaves more than the margin
        // of 36 pixels free. If the pitch were 60 and the space 250, four would need 240 and three
        // 180; only the latter is below 214, so three are shown.
        if (j <= f / quickButtonPitch && j * quickButtonPitch < f - quickButtonsMargin)
        {
            perQuickRow = j;
            break;
        }
    }
    const int quickX = (f - perQuickRow * quickButtonPitch) / 2;
    for (int i = 0; i < numQuickButtons; ++i)
    {
        // The place in the grid does not depend on how many columns fit. When only three do, the
        // fourth and the eighth button are hidden, and no button moves into another's place.
        const int row = i / 4, column = i % 4;
        auto& button = *quickButtons[(size_t) i];
        button.setBounds (quickX + column * quickButtonPitch, row == 0 ? h2 - 33 : h2 + 2, quickButtonWidth, quickButtonHeight);
        button.setVisible (column < perQuickRow && quickButtonProcessors[(size_t) i].isNotEmpty());
    }
}

//==============================================================================
void VTransportView::buttonClicked (juce::Button* button)
{
    // The quick buttons come before the check for a ready file, so their click goes on to the
    // processor opener even without one.
    for (int i = 0; i < numQuickButtons; ++i)
    {
        if (button == quickButtons[(size_t) i].get())
        {
            openQuickProcessor (i);
            return;
        }
    }

    auto* file = getReadyCurrentFile();
    auto* engine = &context.engine;
    if (file == nullptr)
    {
        // The loop button has already flipped itself on the click. This sets it back to the
        // engine's state.
        updateButtons();
        return;
    }
    // Play and stop do the same: either one stops a running playback and starts one otherwise.
    // Stop is enabled only during playback, so in practice it stops.
    if (button == playButton.get() || button == stopButton.get())
    {
        if (engine->isPlaying())
            engine->stopPlayback();
        else
            engine->startPlayback();
    }
    else if (button == recordButton.get())
    {
        engine->toggleRecording();
    }
    else if (button == loopButton.get())
    {
        engine->setLooping (! engine->isLooping());
    }
    else if (button == previousButton.get() || button == nextButton.get())
    {
        jumpToPreviousOrNext (button == nextButton.get());
    }
    updateButtons();
}

// Moves the play position to the next or previous of four points: the file's start, the
// selection's start and end, and the file's last frame. Without a selection only the first and the
// last are used.
void VTransportView::jumpToPreviousOrNext (bool next)
{
    auto* file = getReadyCurrentFile();
    if (file == nullptr)
        return;
    auto* engine = &context.engine;
    const auto p = engine->getPlayPosition();
    const auto selection = file->getSelection();
    const auto s = selection.getStart(), e = selection.getEnd();
    // The last frame, not the length. The lower limit keeps an empty file at 0 where it would
    // otherwise give -1.
    const auto last = juce::jmax ((juce::int64) 0, file->getLength() - 1);

    // With a selection from 100 to 200 in 1000 frames, next goes from 50 to 100, from 150 to 200
    // and from 200 to 999. Previous goes from 250 to 200, from 200 to 100 and from 100 to 0. The
    // comparisons are chosen so that standing exactly on a point moves on to the one after it.
    juce::int64 target;
    if (selection.isEmpty())
        target = next ? last : 0;
    else if (next)
        target = p < s ? s : (p < e ? e : last);
    else
        target = p <= e ? (s < p ? s : 0) : e;

    engine->setPlayPosition (target);
    // Announced after the engine has the new position, so an observer that asks the engine finds
    // the target.
    VUiChangeObserverHub::getInstance().sendPlayStartChanged (file);
}

void VTransportView::openQuickProcessor (int index)
{
    // The index is not checked here; buttonClicked passes one from its loop over the buttons.
    context.processorOpener.open (quickButtonProcessors[(size_t) index]);
}

//==============================================================================
void VTransportView::editorShown (juce::Label* label, juce::TextEditor& editor)
{
    editor.setFont (label->getFont());
    // The 0 sets no limit on the length. The allowed characters follow the unit in use when the
    // editor opens: digits only for samples, also colon and point for times.
    editor.setInputRestrictions (0, timeUnit == VMenuItemIds::unitSamples ? frameCharacters : timeCharacters);
    centreEditorText (*label, editor, 3);
    // Makes textEditorTextChanged run on every keystroke so that the text stays centred.
    // editorHidden removes the listener again.
    editor.addListener (this);
}

void VTransportView::textEditorTextChanged (juce::TextEditor& editor)
{
    // A label's editor is its child component, so the parent tells which field is being typed in.
    if (auto* label = dynamic_cast<juce::Label*> (editor.getParentComponent()))
        centreEditorText (*label, editor, 0);
}

void VTransportView::centreEditorText (juce::Label& label, juce::TextEditor& editor, int extraInset) const
{
    const int textWidth = label.getFont().getStringWidth (editor.getText());
    // Centres the text by insets of equal size. In a label 100 wide, a text of 40 gets 30 on
    // either side while typing and 27 when the editor has just opened. A text wider than the label
    // gets no inset.
    const int side = juce::jmax (0, (label.getWidth() - textWidth) / 2 - extraInset);
    editor.setBorder (juce::BorderSize<int> (&label == timeDisplay.get() ? timeDisplayEditorTop : 0, side, 0, side));
}

void VTransportView::editorHidden (juce::Label*, juce::TextEditor& editor)
{
    editor.removeListener (this);
    if (getReadyCurrentFile() == nullptr)
    {
        showEmptyRanges();
        updateTimeDisplay();
    }
}

void VTransportView::labelTextChanged (juce::Label* label)
{
    // A typed entry arrives here once its editor closed with a changed text (Return or a focus
    // change; Escape leaves the text as it was).
    auto* file = getReadyCurrentFile();
    if (file == nullptr || label == nullptr)
        return;
    const auto text = label->getText();
    juce::int64 value = 0;
    if (timeUnit == VMenuItemIds::unitSamples)
        value = text.getLargeIntValue();
    else if (timeUnit == VMenuItemIds::unitTime)
        value = (juce::int64) (file->getSampleRate() * parseTimeText (text));
    // From here on a value is a frame count of at least 0. In time units, "0:01.500" at 44100
    // gives 66150; any fraction of a frame is cut off.
    applyTypedValue (*label, juce::jmax ((juce::int64) 0, value));
}

void VTransportView::applyTypedValue (juce::Label& label, juce::int64 value)
{
    auto* file = getReadyCurrentFile();
    if (file == nullptr)
        return;
    if (&label == timeDisplay.get())
    {
        context.engine.setPlayPosition (value);
        // Writes the position back in the usual form, so a typed "5" becomes "0:05.000" if that is
        // where the engine now stands.
        updateTimeDisplay();
        return;
    }

    const bool isSelection = selectionInfo->indexOfValueLabel (&label) >= 0;
    // The index within the row says which end was typed. A label in neither row gives -1 and
    // changes nothing.
    const int field = isSelection ? selectionInfo->indexOfValueLabel (&label) : viewScopeInfo->indexOfValueLabel (&label);
    if (field < 0)
        return;
    const auto range = isSelection ? file->getSelection() : getShownViewRange (*file);
    auto s = range.getStart(), e = range.getEnd();
    // The typed end wins and pushes the other along if they would cross. From 100 to 200, typing
    // 300 as the start gives the empty range at 300, and 50 as the end gives the one at 50. A
    // length of 40 keeps the start and gives 100 to 140.
    if (field == SelectionInfoView::startField)
    {
        s = value;
        e = juce::jmax (e, value);
    }
    else if (field == SelectionInfoView::endField)
    {
        e = value;
        s = juce::jmin (s, value);
    }
    else
    {
        e = s + value;
    }
    // Typed ends beyond the file would give fractions above 1 in the views.
    const auto clamped = clampToFile (s, e, file->getLength());
    if (isSelection)
    {
        file->setSelection (clamped, true);
        context.commands.commandStatesChanged();
        // Read back from the file, so the row shows what the file now holds and not what was
        // typed. All three fields are written again, since one entry can change the others.
        showSelectionRange (file->getSelection(), file->getSampleRate());
    }
    else
    {
        file->setViewRange (clamped, true);
        showViewRange (getShownViewRange (*file), file->getSampleRate());
    }
}

//==============================================================================
void VTransportView::audioEngineFileLoaded (VAudioFile* file)
{
    // Files can load without being the current one; their news must not enable the buttons here.
    if (file != nullptr && file == context.engine.getCurrentFile())
    {
        updateTimeDisplay();
        setButtonsEnabled (true);
    }
}

void VTransportView::audioEngineFileStatusChanged (VAudioFile* file)
{
    // The load announces its audio, and the editor the file's range, before the file is ready:
    // the ranges are shown again once it is.
    if (file != nullptr && file == getReadyCurrentFile())
    {
        showRangesOf (*file);
    }
}

void VTransportView::audioEnginePlaybackStateChanged()
{
    auto* engine = &context.engine;
    updateButtons();
    recordButton->setToggleState (engine->isRecording(), juce::dontSendNotification);
    context.commands.commandStatesChanged();
    // The timer keeps the time display moving and runs only during playback. The update after it
    // also shows the final position once playback has stopped.
    if (engine->isPlaying())
        startTimer (playbackTimerMs);
    else
        stopTimer();
    updateTimeDisplay();
}

void VTransportView::audioEngineCurrentFileChanged()
{
    auto* current = context.engine.getCurrentFile();
    if (current == nullptr)
    {
        showEmptyRanges();
        updateTimeDisplay();
        setButtonsEnabled (false);
        return;
    }
    if (current->getStatus() == statusReady)
    {
        setButtonsEnabled (true);
        updateTimeDisplay();
        showRangesOf (*current);
        return;
    }
    // The new file is not ready yet, so only the buttons change. The texts follow with the
    // callbacks for its loading and its status.
    setButtonsEnabled (false);
}

void VTransportView::audioEnginePlayHeadChanged()
{
    if (getReadyCurrentFile() != nullptr)
        updateTimeDisplay();
}

void VTransportView::audioEngineSelectionChanged (VAudioFile* file, bool)
{
    // Another open file's selection is not the one shown.
    if (file == nullptr || file != context.engine.getCurrentFile())
        return;
    // Any status but loading is enough here, whereas the view range below is shown only for a
    // ready file.
    if (file->getStatus() != statusLoading)
        showSelectionRange (file->getSelection(), file->getSampleRate());
    else
        showSelectionRange ({}, fallbackSampleRate);
}

void VTransportView::audioEngineViewRangeChanged (VAudioFile* file, bool)
{
    if (file == nullptr || file != context.engine.getCurrentFile())
        return;
    if (file->getStatus() == statusReady)
        showViewRange (getShownViewRange (*file), file->getSampleRate());
    else
        showViewRange ({}, fallbackSampleRate);
}

void VTransportView::uiSelectionDragged (VAudioFile* file, juce::Range<juce::int64> frames)
{
    if (file == nullptr || file != context.engine.getCurrentFile())
        return;
    if (file->getStatus() == statusReady)
        showSelectionRange (frames, file->getSampleRate());
    else
        showSelectionRange ({}, fallbackSampleRate);
}

void VTransportView::timerCallback()
{
    // Does nothing while a position is being typed, since updateTimeDisplay leaves an open editor
    // alone.
    updateTimeDisplay();
}
