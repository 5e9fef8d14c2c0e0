#include "VTestProbe.h"

#include "document/VAudioFile.h"
#include "document/engine/VAudioEngine.h"
#include "platform/VTestAudioDevice.h"
#include "ui/controls/VResizableBorderManager.h"
#include "ui/editor/VSpectralView.h"
#include "ui/editor/VTimeBasedFeatureView.h"
#include "ui/editor/VTimeBasedViewRuler.h"
#include "ui/editor/VTimeRulerView.h"
#include "ui/preferences/SimpleDeviceManagerInputLevelMeter.h"
#include "ui/processor_editors/VLevelMeterView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace
{
constexpr int intervalMs = 100;
constexpr int maxListedRows = 200;

juce::String bounds (juce::Rectangle<int> r)
{
    return juce::String (r.getX()) + "\t" + juce::String (r.getY()) + "\t" + juce::String (r.getWidth()) + "\t"
         + juce::String (r.getHeight());
}

/** Tabs and line breaks would split a record. */
juce::String field (const juce::String& text)
{
    return text.replaceCharacters ("\t\r\n", "   ");
}

/** What a test knows a control by: its name, else its component ID, else its button text, else
    the title it gives assistive technology (menu bar and pop-up menu items have only that). */
juce::String labelOf (juce::Component& c)
{
    if (c.getName().isNotEmpty())
        return c.getName();
    if (c.getComponentID().isNotEmpty())
        return c.getComponentID();
    if (auto* button = dynamic_cast<juce::Button*> (&c); button != nullptr && button->getButtonText().isNotEmpty())
        return button->getButtonText();
    if (auto* handler = c.getAccessibilityHandler())
        return handler->getTitle();
    return {};
}

/** A ruler's labels as it draws them, the unlabelled ticks left out. */
juce::String rulerLabels (juce::StringArray labels)
{
    labels.removeEmptyStrings();
    return "Ruler\tlabels=" + field (labels.joinIntoString ("|"));
}

/** The frames of the file a time view draws as selected ("start-end"). */
juce::String drawnSelection (const VTimeBasedFeatureView& view)
{
    auto* file = view.getAudioFile();
    const auto length = file != nullptr ? (double) file->getLength() : 0.0;
    const auto fractions = view.getSelection();
    return "\tselection=" + juce::String ((juce::int64) std::llround (fractions.getStart() * length)) + "-"
         + juce::String ((juce::int64) std::llround (fractions.getEnd() * length));
}

/** For a text of many lines: which of its characters are in view, from the first line shown to
    the end of the last line shown whole (a text taller than its field scrolls). */
juce::String shownText (const juce::TextEditor& editor)
{
    if (! editor.isMultiLine())
        return {};
    const auto view = editor.getBorder().subtractedFrom (editor.getLocalBounds());
    const int first = editor.getTextIndexAt (view.getX(), view.getY());
    int last = editor.getTextIndexAt (view.getRight() - 1, view.getBottom() - 1);
    if (const auto line = editor.getCaretRectangleForCharIndex (last); line.getBottom() > view.getBottom())
        last = editor.getTextIndexAt (view.getRight() - 1, line.getY() - 1);
    return "\tshown=" + juce::String (first) + "-" + juce::String (last);
}

/** The kind of control and, for the ones a test reads or chooses from, its state. */
juce::String kindAndState (juce::Component& c)
{
    if (auto* ruler = dynamic_cast<VTimeRulerView*> (&c))
        return rulerLabels (ruler->getTickLabels()) + drawnSelection (*ruler);
    if (auto* ruler = dynamic_cast<VTimeBasedViewRuler*> (&c))
        return rulerLabels (ruler->getTickLabels());
    if (auto* spectral = dynamic_cast<VSpectralView*> (&c))
        return "Spectrogram\tfftSize=" + juce::String (spectral->getFftSize()) + "\tdrawn="
             + juce::String ((int) spectral->isPictureCurrent()) + "\tpasses=" + juce::String (spectral->getNumPassesRun())
             + drawnSelection (*spectral);
    if (auto* view = dynamic_cast<VTimeBasedFeatureView*> (&c))
        return "Component" + drawnSelection (*view);
    if (auto* meter = dynamic_cast<VLevelMeterView*> (&c))
    {
        // What the bars show (linear) and which clip indicators are lit.
        const juce::ScopedLock sl (meter->getLock());
        const auto& strip = meter->getStrip();
        juce::StringArray levels, clips;
        for (int channel = 0; channel < strip.getNumChannels(); ++channel)
        {
            levels.add (juce::String (strip.getLevel (channel), 4));
            auto* clip = strip.getClipButton (channel);
            clips.add (juce::String ((int) (clip != nullptr && clip->getToggleState())));
        }
        // Its heading, the one label it holds.
        juce::String heading;
        for (auto* child : meter->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                heading = label->getText();
        return "LevelMeter\tlevels=" + levels.joinIntoString (",") + "\tclips=" + clips.joinIntoString (",") + "\theading=" + field (heading);
    }
    if (auto* meter = dynamic_cast<SimpleDeviceManagerInputLevelMeter*> (&c))
        return "InputLevelMeter\tlevel=" + juce::String (meter->getLevel(), 4);
    if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
    {
        juce::StringArray items;
        for (int i = 0; i < box->getNumItems(); ++i)
            items.add (box->getItemText (i));
        return "ComboBox\tselected=" + field (box->getText()) + "\titems=" + field (items.joinIntoString ("|"));
    }
    if (auto* editor = dynamic_cast<juce::TextEditor*> (&c))
        return "TextEditor\ttext=" + field (editor->getText()) + shownText (*editor);
    if (auto* slider = dynamic_cast<juce::Slider*> (&c))
        return "Slider\tvalue=" + juce::String (slider->getValue());
    if (auto* button = dynamic_cast<juce::Button*> (&c))
        return "Button\tenabled=" + juce::String ((int) button->isEnabled()) + "\ttoggled=" + juce::String ((int) button->getToggleState());
    if (auto* label = dynamic_cast<juce::Label*> (&c))
    {
        // Whether the text fits its field at the label's font size (it would be squeezed or
        // shrunk otherwise).
        const auto room = label->getBorderSize().subtractedFrom (label->getLocalBounds()).getWidth();
        const bool fits = label->getFont().getStringWidthFloat (label->getText()) <= (float) room;
        return "Label\ttext=" + field (label->getText()) + "\tfits=" + juce::String ((int) fits);
    }
    if (auto* list = dynamic_cast<juce::ListBox*> (&c); list != nullptr && list->getModel() != nullptr)
    {
        // A list's rows are painted, not components: listed by the names the model gives them,
        // and the highlighted ones again.
        auto* model = list->getModel();
        juce::StringArray rows, selected;
        for (int row = 0, n = juce::jmin (model->getNumRows(), maxListedRows); row < n; ++row)
        {
            rows.add (model->getNameForRow (row));
            if (list->isRowSelected (row))
                selected.add (rows[row]);
        }
        return "Component\trows=" + field (rows.joinIntoString ("|")) + "\tselectedRows=" + field (selected.joinIntoString ("|"));
    }
    return "Component";
}

void addComponents (juce::Component& c, const juce::String& windowName, juce::StringArray& lines)
{
    for (auto* child : c.getChildren())
    {
        if (! child->isVisible())
            continue;
        const auto label = labelOf (*child);
        // Text fields, sliders and meters are listed even without a label (a chooser's file name
        // box, a processor's faders, the device page's input level). A part of a resizable layout
        // also gives the least size it keeps.
        const auto minimum = dynamic_cast<VResizableBorderManager::Part*> (child) != nullptr
                                 ? "\tminimum=" + juce::String (VResizableBorderManager::getMinimumSize (*child).x) + ","
                                       + juce::String (VResizableBorderManager::getMinimumSize (*child).y)
                                 : juce::String();
        if (label.isNotEmpty() || dynamic_cast<juce::TextEditor*> (child) != nullptr || dynamic_cast<juce::Slider*> (child) != nullptr
            || dynamic_cast<SimpleDeviceManagerInputLevelMeter*> (child) != nullptr)
            lines.add ("component\t" + field (windowName) + "\t" + field (label) + "\t" + kindAndState (*child) + minimum + "\tbounds="
                       + bounds (child->getScreenBounds()).replaceCharacters ("\t", ","));
        addComponents (*child, windowName, lines);
    }
}
} // namespace

VTestProbe::VTestProbe (const juce::File& output, VAudioEngine& engineToUse) : file (output), engine (engineToUse)
{
    startTimer (intervalMs);
}

VTestProbe::~VTestProbe()
{
    stopTimer();
}

juce::String VTestProbe::describe (VAudioEngine& engine)
{
    juce::StringArray lines;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isVisible())
            lines.add ("window\t" + c->getName() + "\t" + c->getComponentID() + "\t" + bounds (c->getScreenBounds())
                       + "\ton-top=" + juce::String ((int) c->isAlwaysOnTop())
                       // A message box's text, which it paints instead of showing in a control.
                       + (dynamic_cast<juce::AlertWindow*> (c) != nullptr ? "\tdescription=" + field (c->getDescription()) : juce::String()));

    if (auto* modal = juce::Component::getCurrentlyModalComponent())
    {
        // The native window of the modal's window, which a test checks the X server has mapped
        // before it clicks there (a message box may share its title with the main window).
        auto* peer = modal->getPeer();
        lines.add ("modal\t" + modal->getName() + "\t" + modal->getComponentID() + "\tnative="
                   + juce::String ((juce::int64) (juce::pointer_sized_int) (peer != nullptr ? peer->getNativeHandle() : nullptr)));
    }
    if (auto* kiosk = desktop.getKioskModeComponent())
        lines.add ("kiosk\t" + kiosk->getName());
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        lines.add ("focus\t" + field (labelOf (*focused)) + "\t" + kindAndState (*focused) + "\twindow="
                   + field (focused->getTopLevelComponent()->getName()));

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::ResizableWindow*> (desktop.getComponent (i)))
            if (auto* content = window->getContentComponent(); content != nullptr && content->getName() == "VMainView")
                lines.add ("mainview\t" + bounds (content->getScreenBounds()));

    auto* current = engine.getCurrentFile();
    for (int i = 0; i < engine.getNumFiles(); ++i)
        if (auto* f = engine.getFile (i))
        {
            const auto selection = f->getSelection();
            lines.add ("file\t" + f->getFileName (false) + "\tstatus=" + juce::String ((int) f->getStatus())
                       + "\tlength=" + juce::String (f->getLength()) + "\tselection=" + juce::String (selection.getStart())
                       + "-" + juce::String (selection.getEnd()) + "\tmodified=" + juce::String ((int) f->isModified())
                       + "\tcurrent=" + juce::String ((int) (f == current)) + "\tpath=" + f->getFilePath()
                       + "\tpending=" + juce::String ((int) f->hasPendingActions())
                       + "\trecording=" + juce::String ((int) (f->getRecording() != nullptr)) + "\thistory="
                       + juce::String (f->getHistoryIndex()) + "/" + juce::String (f->getNumHistoryEntries()));
        }

    // The position playback starts from and the cursor is drawn at.
    lines.add ("transport\tposition=" + juce::String (engine.getPlayPosition()));
    // When the report was taken (milliseconds since 1970): a test that changed something outside
    // the program (the X focus) waits for a report taken after it.
    lines.add ("taken\t" + juce::String (juce::Time::currentTimeMillis()));

    // The controls of every window, for tests that click and type like a user.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isShowing())
            addComponents (*c, c->getName(), lines);
    return lines.joinIntoString ("\n") + "\n";
}

juce::String VTestProbe::takeOutputPeak()
{
    auto* device = dynamic_cast<VTestAudioDevice*> (engine.getDeviceManager().getCurrentAudioDevice());
    if (device == nullptr)
        return {};
    const auto output = device->getCapturedOutput();
    device->clearCapturedOutput();
    float peak = 0.0f;
    for (int channel = 0; channel < output.getNumChannels(); ++channel)
        peak = juce::jmax (peak, output.getMagnitude (channel, 0, output.getNumSamples()));
    for (int i = 0; i < output.getNumSamples(); ++i)
        for (int channel = 0; channel < output.getNumChannels(); ++channel)
            if (std::abs (output.getSample (channel, i)) > loudLevel)
            {
                ++loudFrames;
                break;
            }
    // The play position when the output was taken: the frames just before it are what was heard.
    // Unless playback ended since: the silence after a stop is no frame of the document.
    const auto position = engine.getPlayPosition();
    if (engine.isPlaying() && position != lastPosition)
        addHeardPieces (output, position);
    lastPosition = position;
    return "output\tpeak=" + juce::String (peak, 4) + "\tframes=" + juce::String (output.getNumSamples())
         + "\tloud=" + juce::String (loudFrames) + "\tposition=" + juce::String (position) + "\n" + describeHeardPieces();
}

void VTestProbe::addHeardPieces (const juce::AudioBuffer<float>& output, juce::int64 position)
{
    const int numFrames = output.getNumSamples();
    for (int from = 0; from < numFrames; from += heardPieceFrames)
    {
        const int length = juce::jmin (heardPieceFrames, numFrames - from);
        float peak = 0.0f;
        for (int channel = 0; channel < output.getNumChannels(); ++channel)
            peak = juce::jmax (peak, output.getMagnitude (channel, from, length));
        const auto start = position - numFrames + from;
        heardPieces.push_back ({ ++piecesHeard, start, start + length, peak });
    }
    while (heardPieces.size() > maxHeardPieces)
        heardPieces.pop_front();
}

juce::String VTestProbe::describeHeardPieces() const
{
    // number:first frame:end:peak, negative frames included (played before playback started).
    juce::String record ("heard");
    for (const auto& piece : heardPieces)
        record << "\t" << piece.number << ":" << piece.start << ":" << piece.end << ":" << juce::String (piece.peak, 4);
    return record + "\n";
}

void VTestProbe::timerCallback()
{
    file.replaceWithText (describe (engine) + takeOutputPeak());
}
