/*
 * Sets up JUCE's file browser in tree mode and adjusts its tree: narrower indents, no selection
 * background and the description that its drags carry.
 */
#include "VFileBrowserComponent.h"

// The sum is 1 + 4 + 16 + 32 + 64, in the order the header lists the flags.
static_assert (VFileBrowserComponent::browserFlags == 117, "the browser's flag set");

VFileBrowserComponent::VFileBrowserComponent (const juce::File& initialFileOrDirectory)
    : juce::FileBrowserComponent (browserFlags, initialFileOrDirectory, nullptr, nullptr)
{
    if (auto* tree = getFileTree())
    {
        tree->setIndentSize (12);
        tree->setColour (juce::TreeView::selectedItemBackgroundColourId, juce::Colour (0x00000000));
        tree->setDragAndDropDescription (dragDescription);
    }
}

VFileBrowserComponent::~VFileBrowserComponent() = default;

juce::FileTreeComponent* VFileBrowserComponent::getFileTree() const
{
    return dynamic_cast<juce::FileTreeComponent*> (getDisplayComponent());
}
