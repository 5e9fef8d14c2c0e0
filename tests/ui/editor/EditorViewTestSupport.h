// The editor on the desktop over generated documents, driven by real input through its window's
// peer, and the helpers its tests share.
#pragma once

#include "EditorTestSupport.h"
#include "PeerInput.h"

#include "document/actions/VAction.h"
#include "document/engine/VAudioTrack.h"
#include "document/settings/VSettings.h"
#include "ui/editor/VAudioEditorView.h"

namespace klangorn::test
{
/** Sets a boolean setting for the lifetime of the object. */
class ScopedBoolSetting
{
public:
    ScopedBoolSetting (const char* keyToSet, bool value) : key (keyToSet)
    {
        auto* settings = VSettings::getInstance();
        had = settings->containsKey (key);
        old = settings->getValue (key);
        settings->setValue (key, value);
    }

    ~ScopedBoolSetting()
    {
        if (auto* settings = VSettings::getInstanceWithoutCreating())
        {
            if (had)
                settings->setValue (key, old);
            else
                settings->removeValue (key);
        }
    }

private:
    juce::String key, old;
    bool had = false;
};

/** Posts a visible range to an editor as its views do and waits until it is applied. */
inline void showEditorRange (VAudioEditorView& editor, juce::Range<double> range)
{
    VRangeUpdateManager::RangeUpdate update;
    update.range = range;
    update.type = VRangeUpdateManager::VisibleRange;
    update.source = &editor.getWaveformView();
    editor.getRangeUpdateManager().postUpdate (update);
    waitForUpdates (editor.getRangeUpdateManager());
    pumpMessages (20);
}

/** The engine on the paused test device and an editor on the desktop. */
class EditorFixture : public ::testing::Test
{
protected:
    static constexpr int editorWidth = 900;
    static constexpr int editorHeight = 500;

    /** Opens a document, makes it current and waits until the editor shows it. */
    VAudioFile* open (int numFrames, int numChannels = 2,
                      const std::function<float (int, int)>& value = editorTestSample)
    {
        auto* file = engine.openDocument (numFrames, numChannels, value);
        if (file != nullptr)
            pumpMessagesUntil ([this, file] { return editor.getWaveformView().getAudioFile() == file
                                                      && editor.getWaveformView().getPeakBuffer() != nullptr; });
        return file;
    }

    /** Posts a visible range as the views do and waits until it is applied. */
    void showRange (juce::Range<double> range) { showEditorRange (editor, range); }

    juce::Image snapshot (juce::Component& c, float scale = 1.0f)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), true, scale);
    }

    /** Waits until the file has no queued or running action. */
    bool settle (VAudioFile& file)
    {
        const bool done = waitForActions (file);
        pumpMessages (60);
        return done;
    }

    ScopedTestEngine engine;
    VAudioEditorView editor { programUiContext() };
    PeerInput input { editor, { 20, 20, editorWidth, editorHeight } };
};
} // namespace klangorn::test
