#include "VEditorAndMeterComposite.h"

#include "document/engine/VAudioEngine.h"
#include "document/engine/VAudioTrack.h"
#include "document/settings/VSettings.h"
#include "processors/core/VAudioProcessorFactory.h"
#include "processors/core/VProcessorIds.h"
#include "ui/processor_editors/VLevelMeterView.h"

namespace
{
constexpr int initialWidth = 600, initialHeight = 400;
} // namespace

VMainView::EditorAndMeterComposite::EditorAndMeterComposite (VUiContext& context)
{
    setName (componentName);

    editor = std::make_unique<VAudioEditorView> (context);
    editor->setName ("VAudioEditorView");
    addAndMakeVisible (*editor);

    levelMeter = context.processorFactory.createProcessor (VProcessorIds::levelMeter);
    if (levelMeter != nullptr && levelMeter->getProcessor() != nullptr)
    {
        // Processors previewed later run before it: the meter measures what is played.
        context.engine.getMainTrack()->addProcessor (levelMeter, VAudioTrack::Placement::meter);
        levelMeterView = levelMeter->getProcessor()->createEditorIfNeeded();
        if (levelMeterView != nullptr)
            addAndMakeVisible (levelMeterView);
    }

    borderManager = std::make_unique<VResizableBorderManager> (*this, context.settings);
    borderManager->addLeftComponent (editor.get());
    borderManager->addRightComponent (levelMeterView);
    borderManager->leftStackProportion = editorProportion;
    borderManager->rightStackProportion = meterProportion;
    // The meter's outer edge is the window's; the editor and the meter are one row.
    borderManager->showsRightOuterCursor = false;
    borderManager->showsFirstTopCursor = false;
    borderManager->restoreLayout();

    setOpaque (true);
    setSize (initialWidth, initialHeight);
}

VMainView::EditorAndMeterComposite::~EditorAndMeterComposite()
{
    if (levelMeterView != nullptr)
    {
        removeChildComponent (levelMeterView);
        if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (levelMeterView))
        {
            levelMeter->getProcessor()->editorBeingDeleted (editor);
            delete editor;
        }
    }
    // Writes the proportions to the settings; it hears no more of the mouse.
    removeMouseListener (borderManager.get());
    borderManager.reset();
}

void VMainView::EditorAndMeterComposite::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void VMainView::EditorAndMeterComposite::resized()
{
    if (borderManager == nullptr)
        return;
    // Each keeps its least width: the editor's waveform its 35 pixels beside the rulers.
    int editorWidth = borderManager->getLeftColumnWidth (getWidth(), 0);
    // In the default layout the meter keeps room for its dB scale, whatever the language's digits
    // and the channels need; a border the user dragged stays where it was left.
    if (auto* meterView = dynamic_cast<VLevelMeterView*> (levelMeterView); meterView != nullptr && borderManager->leftStackProportion == editorProportion)
    {
        const auto editorMinimum = juce::jmin (getWidth(), VResizableBorderManager::getMinimumSize (*editor).x);
        editorWidth = juce::jmax (editorMinimum, juce::jmin (editorWidth, getWidth() - meterView->getWidthWithScale()));
    }
    editor->setBounds (0, 0, editorWidth, getHeight());
    if (levelMeterView != nullptr)
        levelMeterView->setBounds (editorWidth, 0, getWidth() - editorWidth, getHeight());
}

juce::Point<int> VMainView::EditorAndMeterComposite::getMinimumPartSize() const
{
    // The editor and the meter are laid out without a gap between them.
    return borderManager != nullptr ? borderManager->getMinimumLayoutSize (0) : juce::Point<int>();
}

juce::Rectangle<int> VMainView::EditorAndMeterComposite::getWaveformBounds() const
{
    return editor->getWaveformBounds() + editor->getPosition();
}

void VMainView::EditorAndMeterComposite::scrollStep (bool left) { editor->scrollStep (left); }
void VMainView::EditorAndMeterComposite::zoomStep (bool in) { editor->zoomStep (in); }
void VMainView::EditorAndMeterComposite::setSpectralViewVisible (bool visible)
{
    editor->setSpectralViewVisible (visible);
    // The spectrogram's minimum adds to the editor's: the layout around makes room for it.
    if (auto* parent = getParentComponent())
        parent->resized();
}
void VMainView::EditorAndMeterComposite::stepSpectralResolution (bool up) { editor->stepFftSize (up); }

bool VMainView::EditorAndMeterComposite::setMeterChannels (int numChannels, bool reset)
{
    auto* processor = levelMeter != nullptr ? levelMeter->getProcessor() : nullptr;
    if (processor == nullptr || numChannels < 1)
        return false;

    juce::AudioProcessor::BusesLayout layout;
    const auto set = juce::AudioChannelSet::discreteChannels (numChannels);
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (processor->getBusCount (true) != 1 || processor->getBusCount (false) != 1
        || ! processor->checkBusesLayoutSupported (layout))
        return false;

    // The chain element fits the processor to the played file; the lock keeps the audio thread
    // out while the layout changes.
    {
        const juce::ScopedLock sl (processor->getCallbackLock());
        processor->setBusesLayout (layout);
    }
    if (reset)
        processor->reset();
    return true;
}

void VMainView::EditorAndMeterComposite::setMeterRunning (bool running)
{
    if (auto* view = dynamic_cast<VLevelMeterView*> (levelMeterView))
    {
        if (running)
            view->start();
        else
            view->stop();
    }
}

void VMainView::EditorAndMeterComposite::setMeterMeasuresInput (bool input)
{
    if (auto* view = dynamic_cast<VLevelMeterView*> (levelMeterView))
        view->setMeasuresInput (input);
}
