/*
 * Draws the progress of a running job over the editor and lets the user cancel it. The overlay
 * owns the progress value; the box's bar holds a reference to it, so setProgress only has to store
 * the number for the bar to follow. The box reports its button to the overlay, which passes a
 * cancel on to the engine's current file.
 */
#include "ui/dialogs/VProgressView.h"

#include "document/VAudioFile.h"
#include "document/engine/VAudioEngine.h"
#include "ui/lookandfeel/VPalette.h"
#include "ui/lookandfeel/VTimeDisplayLookAndFeel.h"

namespace
{
constexpr int labelHeight = 20;
constexpr int barHeight = 28;
constexpr int cancelWidth = 60;
} // namespace

VProgressView::ProgressBarComposite::ProgressBarComposite (double& progressValue, juce::Button::Listener* listener)
    : bar (progressValue)
{
    label.setColour (juce::Label::textColourId, juce::Colour (VPalette::text));
    label.setColour (juce::Label::backgroundColourId, juce::Colour (VPalette::panelBackground));
    label.setColour (juce::Label::outlineColourId, juce::Colour (VPalette::progressOutline));
    label.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (label);

    addAndMakeVisible (bar);

    cancelButton.setLookAndFeel (VTimeDisplayLookAndFeel::getInstance());
    cancelButton.setColour (juce::TextButton::textColourOffId, juce::Colour (VPalette::buttonText));
    cancelButton.setColour (juce::TextButton::buttonColourId, juce::Colour (VPalette::button));
    cancelButton.addShortcut (juce::KeyPress (juce::KeyPress::escapeKey));
    addAndMakeVisible (cancelButton);
    cancelButton.addListener (listener);
}

VProgressView::ProgressBarComposite::~ProgressBarComposite()
{
    cancelButton.setLookAndFeel (nullptr);
}

void VProgressView::ProgressBarComposite::resized()
{
    const int w = getWidth();
    label.setBounds (0, 0, w, labelHeight);
    // In a box 210 wide the bar gets 210 - 60 = 150, and the button fills the rest of the row.
    bar.setBounds (0, labelHeight, w - cancelWidth, barHeight);
    cancelButton.setBounds (bar.getRight(), labelHeight, cancelWidth, barHeight);
}

// The box keeps a reference to progress, so that member must stay declared before the box.
VProgressView::VProgressView (VAudioEngine& engineToUse, const juce::String& jobName)
    : engine (engineToUse), box (progress, this)
{
    addAndMakeVisible (box);
    box.label.setText (TRANS (jobName), juce::dontSendNotification);
}

VProgressView::~VProgressView()
{
    box.cancelButton.removeListener (this);
}

// The overlay's own size may stay the same when the area changes, so resized is called directly to
// move the box.
void VProgressView::setTargetArea (juce::Rectangle<int> area)
{
    targetArea = area;
    repaint();
    resized();
}

void VProgressView::setProgress (double newProgress, const juce::String& jobName)
{
    progress = newProgress;
    box.label.setText (TRANS (jobName), juce::dontSendNotification);
    repaint();
}

void VProgressView::resized()
{
    // Centres the box in the area: one 800 wide starting at 0 puts it at 400 - 105 = 295.
    box.setBounds (targetArea.getX() + targetArea.getWidth() / 2 - boxWidth / 2,
                   targetArea.getY() + targetArea.getHeight() / 2 - boxHeight / 2, boxWidth, boxHeight);
}

void VProgressView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.3f));
    g.setColour (juce::Colour (VPalette::progressFill).withAlpha (0.2f));
    // The fill grows from the left edge: at 0.25 an area 800 wide is tinted over 200.
    g.fillRect (targetArea.getX(), targetArea.getY(), (int) (targetArea.getWidth() * progress), targetArea.getHeight());
}

void VProgressView::buttonClicked (juce::Button* button)
{
    if (button != &box.cancelButton)
        return;
    // The file is looked up at the click, so the cancel goes to whichever file is current then,
    // and does nothing when there is none.
    if (auto* file = engine.getCurrentFile())
        file->cancelAllActions();
}
