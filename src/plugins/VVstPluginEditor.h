#pragma once

#include "platform/VNativeChildWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

class VVstPluginInstance;

/** A plug-in's own editor: the plug-in's X11 window, opened inside a native window of ours that
    covers this component. The component has the size of the plug-in's editor in device pixels and
    follows the plug-in's later requests for another size. While it lives the plug-in's idle call
    runs on a timer; the plug-in closes its editor before the native window goes, whichever way the
    component is deleted. Message thread, apart from requestSize. */
class VVstPluginEditor : public juce::AudioProcessorEditor,
                         private juce::Timer,
                         private juce::AsyncUpdater
{
public:
    /** Opens the plug-in's editor; null, with the reason, when the plug-in refused to open it or
        showed no window (it has then closed it again). */
    static std::unique_ptr<VVstPluginEditor> open (VVstPluginInstance& plugin, juce::String& failure);
    ~VVstPluginEditor() override;

    /** The plug-in asks for a new size of its editor, in device pixels; from any thread. */
    void requestSize (int width, int height);

    void resized() override;
    void childBoundsChanged (juce::Component*) override;

    /** The interval of the plug-in's idle call. */
    static constexpr int idleIntervalMs = 30;
    /** How long a plug-in may take to create its window after the open call. */
    static constexpr int windowWaitMs = 1000;
    /** Overrides windowWaitMs (tests on a loaded machine, whose plug-ins must not be taken for
        ones that show no window). */
    static constexpr const char* windowWaitVariable = "KLANGORN_EDITOR_WINDOW_WAIT_MS";
    /** windowWaitMs, or the positive value of that environment variable. */
    static int getWindowWaitMs();
    /** The X server's name of the native window. */
    static constexpr const char* nativeWindowName = "Klangorn plug-in editor";

private:
    explicit VVstPluginEditor (VVstPluginInstance& plugin);

    void setSizeInPixels (int width, int height);
    void timerCallback() override;
    void handleAsyncUpdate() override;

    VVstPluginInstance& plugin;
    VNativeChildWindow nativeWindow { nativeWindowName };
    bool opened = false;
    std::atomic<int> requestedWidth { 0 }, requestedHeight { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VVstPluginEditor)
};
