#include "VFileBrowserView.h"

#include "document/engine/VAudioEngine.h"
#include "ui/commands/VFileOpener.h"
#include "ui/controls/VFileBrowserComponent.h"
#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/panels/VFileView.h"

VFileBrowserView::VFileBrowserView (VUiContext& contextToUse) : context (contextToUse), audioFileFilter (contextToUse.engine)
{
    setName (componentName);
    setOpaque (true);

    // The folder is never stored: every start opens the documents folder again.
    browser = std::make_unique<VFileBrowserComponent> (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                                       &audioFileFilter);
    browser->addListener (this);
    if (auto* tree = browser->getFileTree())
    {
        tree->setColour (juce::DirectoryContentsDisplayComponent::textColourId, juce::Colour (treeTextColour));
        tree->setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, juce::Colour (treeHighlightColour));
    }
    addAndMakeVisible (*browser);
}

VFileBrowserView::~VFileBrowserView()
{
    // The browser (and its scanning thread, which reads the filter) goes before the filter. The
    // filter is not unset first: that would race the scanning thread and start a new scan.
    browser->removeListener (this);
    browser.reset();
}

void VFileBrowserView::paint (juce::Graphics& g)
{
    VFileView::paintPanelBackground (g, *this);
}

void VFileBrowserView::resized()
{
    browser->setBounds (0, 0, getWidth(), juce::jmax (0, getHeight() - VFileView::bottomStripHeight));
}

juce::Point<int> VFileBrowserView::getMinimumPartSize() const
{
    auto* tree = browser->getFileTree();
    const int row = tree != nullptr ? tree->getItemHeight() : VFileView::rowHeight;
    return { 0, VLookAndFeel::fileListTop + row + VFileView::bottomStripHeight };
}

void VFileBrowserView::selectionChanged()
{
    // The Files panel and the waveform editor take a drag whose source is the file tree.
    if (auto* tree = browser->getFileTree())
        tree->setDragAndDropDescription (internalDragDescription);
}

void VFileBrowserView::fileDoubleClicked (const juce::File& file)
{
    if (file.isDirectory())
        return;
    context.fileOpener.open (VOpenPaths::picked (file.getFullPathName()), VOpenRule::lastOpened);
}
