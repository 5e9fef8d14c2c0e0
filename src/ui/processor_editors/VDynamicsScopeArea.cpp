/*
 * Switches an editor between a scrolling trace and a spectrum that share one rectangle, and draws
 * the spectrum's frequency grid. The two toggles are the single record of which view is on:
 * buttonClicked turns their state into view visibility and the processor's spectrum mode, and
 * paintGrid reads the same state. The grid is kept as two images, one at scale 1 that gives the
 * logical size and one at the display's scale that is drawn. The owner calls layout before
 * painting, since no grid exists until then.
 */
#include "VDynamicsScopeArea.h"

#include "processors/dynamics/VDynamicsProcessor.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"

VDynamicsScopeArea::VDynamicsScopeArea (juce::Component& e, VDynamicsProcessor& p)
    : editor (e), processor (p)
{
    scrollscopeToggle.setButtonText (TRANS ("Scrollscope"));
    spectrumToggle.setButtonText (TRANS ("Spectrum"));
    for (auto* toggle : { &scrollscopeToggle, &spectrumToggle })
    {
        toggle->setRadioGroupId (radioGroup);
        toggle->addListener (this);
        editor.addAndMakeVisible (*toggle);
    }
    // No notification is sent because the views do not exist yet and buttonClicked would
    // dereference them.
    scrollscopeToggle.setToggleState (true, juce::dontSendNotification);

    scrollscope = std::make_unique<VScrollscopeView> (processor);
    editor.addAndMakeVisible (*scrollscope);

    const int w = scrollscope->getWidth(), h = scrollscope->getHeight();
    spectrum = std::make_unique<VSpectrumView> (processor, w, h, floorDb, VSpectrumView::zeroLineFor (h, topDb, floorDb));
    // Added hidden, to match the toggle state set above.
    editor.addChildComponent (*spectrum);
}

VDynamicsScopeArea::~VDynamicsScopeArea()
{
    editor.removeChildComponent (spectrum.get());
    editor.removeChildComponent (scrollscope.get());
    for (auto* toggle : { &scrollscopeToggle, &spectrumToggle })
    {
        toggle->removeListener (this);
        editor.removeChildComponent (toggle);
    }
}

float VDynamicsScopeArea::getMaxFrequency() const
{
    // The axis ends at half the sample rate: 44100 Hz gives 22050 Hz.
    return (float) (processor.getSpectrumSampleRate() / 2.0);
}

void VDynamicsScopeArea::layout (int designWidth)
{
    const int w = scrollscope->getWidth(), h = scrollscope->getHeight();
    // A trace 500 pixels wide in a 700 pixel design starts at 350 - 250 = 100.
    const int x = designWidth / 2 - w / 2;
    scrollscope->setBounds (x, scopeTop, w, h);
    spectrum->setBounds (x, scopeTop, spectrum->getWidth(), spectrum->getHeight());
    scrollscopeToggle.setBounds (x, toggleTop, toggleWidth, toggleHeight);
    spectrumToggle.setBounds (x + toggleWidth + toggleGap, toggleTop, toggleWidth, toggleHeight);

    gridMaxFrequency = getMaxFrequency();
    grid = renderGrid ({ w, h }, gridMaxFrequency, 1.0f);
    scaledGrid = {};
    // No display has a scale of 0, so the next paintGrid renders the scaled image again.
    scaledGridScale = 0.0f;
}

juce::Image VDynamicsScopeArea::renderGrid (juce::Rectangle<int> scopeSize, float maxFrequency, float scale)
{
    // The margins hold the labels: a scope 400 pixels wide needs 10 + 400 + 40 = 450, or 675 image
    // pixels at scale 1.5.
    const int width = gridLeft + scopeSize.getWidth() + gridRight, height = gridTop + scopeSize.getHeight() + gridBottom;
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) width * scale), juce::roundToInt ((float) height * scale), true);
    juce::Graphics g (image);
    // From here on drawing uses unscaled coordinates, whatever the image's pixel size.
    g.addTransform (juce::AffineTransform::scale (scale));

    // Lines at 10, 0, -10 and so on down to -100, both ends included.
    juce::Array<int> levels;
    for (int level = (int) topDb; level >= (int) floorDb; level -= 10)
        levels.add (level);
    drawFrequencyGrid (g, juce::Rectangle<int> (gridLeft, gridTop, scopeSize.getWidth(), scopeSize.getHeight()).toFloat(),
                       levels, maxFrequency);
    return image;
}

bool VDynamicsScopeArea::isSpectrumShown() const
{
    // Both toggles are tested, so a state with both or neither on counts as not shown.
    return ! scrollscopeToggle.getToggleState() && spectrumToggle.getToggleState();
}

void VDynamicsScopeArea::paintGrid (juce::Graphics& g) const
{
    if (! isSpectrumShown() || ! grid.isValid())
        return;

    // The sample rate may have changed since the layout (the processor was prepared for another
    // document): the axis follows it.
    const float maxFrequency = getMaxFrequency();
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (scale != scaledGridScale || maxFrequency != scaledGridFrequency)
    {
        scaledGrid = renderGrid (scrollscope->getLocalBounds(), maxFrequency, scale);
        scaledGridScale = scale;
        scaledGridFrequency = maxFrequency;
    }

    const auto scope = scrollscope->getBounds();
    // The image starts left of and above the scope by its margins: a scope at (100, 40) puts it at
    // (90, 20). The size comes from the scale 1 grid, so the scaled image lands on matching
    // physical pixels.
    const juce::Rectangle<float> area ((float) (scope.getX() - gridLeft), (float) (scope.getY() - gridTop),
                                       (float) grid.getWidth(), (float) grid.getHeight());
    g.drawImage (scaledGrid, area);
}

void VDynamicsScopeArea::buttonClicked (juce::Button* button)
{
    if (button != &scrollscopeToggle && button != &spectrumToggle)
        return;

    // With both or neither toggle on, the views and the mode stay as they are.
    const bool scrollscopeOn = scrollscopeToggle.getToggleState(), spectrumOn = spectrumToggle.getToggleState();
    if (scrollscopeOn && ! spectrumOn)
    {
        scrollscope->setVisible (true);
        processor.setSpectrumMode (false);
        spectrum->setVisible (false);
    }
    else if (! scrollscopeOn && spectrumOn)
    {
        scrollscope->setVisible (false);
        processor.setSpectrumMode (true);
        spectrum->setVisible (true);
    }
    // The grid belongs to the editor's own painting, so changing the views' visibility is not
    // enough to show or clear it.
    editor.repaint();
}
