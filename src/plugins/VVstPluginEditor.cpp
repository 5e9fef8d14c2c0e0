#include "plugins/VVstPluginEditor.h"

#include "plugins/VVstPluginInstance.h"
#include "platform/VPlatform.h"

namespace
{
/** The size of an editor whose plug-in reports none, until its window or a request says more. */
constexpr int fallbackWidth = 400, fallbackHeight = 300;
constexpr int windowPollMs = 10;
} // namespace

VVstPluginEditor::VVstPluginEditor (VVstPluginInstance& pluginToUse)
    : juce::AudioProcessorEditor (pluginToUse), plugin (pluginToUse)
{
    setOpaque (true);
    addAndMakeVisible (nativeWindow);
}

std::unique_ptr<VVstPluginEditor> VVstPluginEditor::open (VVstPluginInstance& plugin, juce::String& failure)
{
    std::unique_ptr<VVstPluginEditor> editor (new VVstPluginEditor (plugin));
    const auto parent = editor->nativeWindow.getWindowId();
    if (parent == 0)
    {
        failure = "had no X display to open in";
        return {};
    }

    const auto before = plugin.getEditorRectangle();
    editor->setSizeInPixels (before.isEmpty() ? fallbackWidth : before.getWidth(), before.isEmpty() ? fallbackHeight : before.getHeight());

    const bool accepted = plugin.openEditorWindow (parent, *editor);
    editor->opened = true;

    // The plug-in creates its window through its own connection to the X server; one that
    // finishes the work in its idle call is given a moment.
    auto shown = editor->nativeWindow.getChildWindowSize();
    for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) getWindowWaitMs();
         shown.isEmpty() && juce::Time::getMillisecondCounter() < end;)
    {
        plugin.idleEditorWindow();
        juce::Thread::sleep (windowPollMs);
        shown = editor->nativeWindow.getChildWindowSize();
    }
    if (shown.isEmpty())
    {
        // The destructor closes the editor again.
        failure = accepted ? "showed no window" : "did not open";
        return {};
    }

    const auto after = plugin.getEditorRectangle();
    const auto size = after.isEmpty() ? shown : after;
    editor->setSizeInPixels (size.getWidth(), size.getHeight());
    editor->startTimer (idleIntervalMs);
    return editor;
}

int VVstPluginEditor::getWindowWaitMs()
{
    return VPlatform::getPositiveEnvironmentValue (windowWaitVariable, windowWaitMs);
}

VVstPluginEditor::~VVstPluginEditor()
{
    stopTimer();
    // Before the native window goes (with this object's members): the plug-in destroys its own
    // window while its parent still exists. From then on no request reaches this editor.
    if (opened)
        plugin.closeEditorWindow();
    cancelPendingUpdate();
}

void VVstPluginEditor::requestSize (int width, int height)
{
    requestedWidth = width;
    requestedHeight = height;
    // A request from the message thread (the plug-in's idle or event handling) is followed at
    // once: the plug-in may rely on its parent's new size when the call returns.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        cancelPendingUpdate();
        handleAsyncUpdate();
    }
    else
    {
        triggerAsyncUpdate();
    }
}

void VVstPluginEditor::handleAsyncUpdate()
{
    setSizeInPixels (requestedWidth.load(), requestedHeight.load());
}

void VVstPluginEditor::setSizeInPixels (int width, int height)
{
    nativeWindow.setSizeInPixels (width, height);
    setSize (nativeWindow.getWidth(), nativeWindow.getHeight());
}

void VVstPluginEditor::resized()
{
    nativeWindow.setTopLeftPosition (0, 0);
}

void VVstPluginEditor::childBoundsChanged (juce::Component* child)
{
    // In a window of another pixel scale the native window keeps its pixels and changes its size.
    if (child == &nativeWindow)
        setSize (nativeWindow.getWidth(), nativeWindow.getHeight());
}

void VVstPluginEditor::timerCallback()
{
    plugin.idleEditorWindow();
}
