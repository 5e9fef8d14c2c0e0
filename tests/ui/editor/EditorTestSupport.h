// Shared pieces of the time-axis view tests: the engine on the device without hardware, a
// generated document, a minimal view derived from VTimeBasedFeatureView, an owner that applies
// range updates to the views as the editor does, and a window holding a ruler above the view.
#pragma once

#include "PeerInput.h"
#include "DocumentTestHelpers.h"
#include "EngineTestSupport.h"
#include "UiTestSupport.h"

#include "document/VAudioFile.h"
#include "document/engine/VAudioEngine.h"
#include "platform/VTestAudioDevice.h"
#include "platform/VTestAudioDeviceType.h"
#include "ui/editor/VRangeUpdateManager.h"
#include "ui/editor/VTimeBasedFeatureView.h"
#include "ui/editor/VTimeRulerView.h"
#include "ui/editor/VUiPeakBuffer.h"

#include <cmath>
#include <memory>

namespace klangorn::test
{
/** Channel c, frame i of the generated documents: a slow sine whose level differs per channel. */
inline float editorTestSample (int channel, int frame)
{
    return (channel == 0 ? 0.8f : 0.5f) * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frame / 4410.0);
}

/** The engine on the paused test device (no real audio device is opened). */
class ScopedTestEngine
{
public:
    /** The device runs blocks of blockSize frames, only through runBlocks; input empty: its sine. */
    explicit ScopedTestEngine (int blockSize = 512, VTestAudioDevice::InputSignal input = {})
    {
        ::setenv (VTestAudioDeviceType::environmentVariable, "44100", 1);
        auto& options = VTestAudioDevice::getDefaultOptions();
        options = {};
        options.startPaused = true;
        options.bufferSizes = { blockSize };
        options.input = std::move (input);
        options.captureCapacity = 20 * 48000;
        engine = VAudioEngine::getInstance();
        device = dynamic_cast<VTestAudioDevice*> (engine->getDeviceManager().getCurrentAudioDevice());
    }

    ~ScopedTestEngine()
    {
        engine->stopPlayback();
        shutdownSingletons();
        klangorn::test::useTestAudioDeviceByDefault();
        VTestAudioDevice::getDefaultOptions() = {};
    }

    /** Writes a WAV of editorTestSample (or the given values), opens it and waits until it is
        ready; null on failure. */
    VAudioFile* openDocument (int numFrames, int numChannels = 2,
                              const std::function<float (int, int)>& value = editorTestSample)
    {
        TestDocumentOptions options;
        options.numChannels = numChannels;
        options.sampleRate = 44100.0;
        options.sample = value;
        options.fileName = "signal-" + juce::String (documents++) + ".wav";
        options.requireReady = true;
        options.makeCurrent = true;
        return openTestDocument (folder, numFrames, options);
    }

    VAudioEngine* engine = nullptr;
    VTestAudioDevice* device = nullptr;
    TempFolder folder;

private:
    int documents = 0;
};

/** The smallest real view: draws the peak buffer of its visible range, the selection and a
    play-head line. */
class MinimalFeatureView : public VTimeBasedFeatureView
{
public:
    explicit MinimalFeatureView (VRangeUpdateManager& manager) : VTimeBasedFeatureView (manager)
    {
        auto head = std::make_unique<juce::Component>();
        head->setInterceptsMouseClicks (false, false);
        setPlayHeadMarker (std::move (head));
    }

    void audioFileChanged() override { rebuild(); }
    void visibleRangeChanged (juce::int64, juce::int64) override { rebuild(); }
    bool keepsPlayHeadCentred() const override { return true; }
    void audioDataChanged() override { rebuild(); }
    void selectionChanged() override
    {
        ++selectionChanges;
        repaint();
    }
    void setPlayHeadPosition (float x) override
    {
        playHeadX = x;
        if (auto* head = getPlayHeadMarker())
            head->setBounds ((int) x, 0, 1, getHeight());
    }
    void resized() override { rebuild(); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff1b1c1e));
        if (peaks == nullptr)
            return;
        const auto sel = fileToViewRange (getSelection());
        if (! getSelection().isEmpty())
        {
            g.setColour (juce::Colour (0xff3a4f6b));
            g.fillRect (juce::Rectangle<double> (sel.getStart() * getWidth(), 0.0, sel.getLength() * getWidth(),
                                                 (double) getHeight()).toFloat());
        }
        g.setColour (juce::Colour (0xff6fbf73));
        for (int c = 0; c < peaks->getNumChannels(); ++c)
        {
            const auto lane = getChannelLane (c, peaks->getNumChannels());
            const float mid = (float) (lane.getStart() + lane.getEnd()) / 2.0f;
            const float half = (float) lane.getLength() / 2.0f;
            for (int k = 0; k < peaks->getNumColumns() && k < getWidth(); ++k)
            {
                const auto& e = peaks->getColumn (c, k);
                g.drawVerticalLine (k, mid - e.maximum * half, mid - e.minimum * half + 1.0f);
            }
        }
    }

    int selectionChanges = 0;
    float playHeadX = -1.0f;

private:
    void rebuild()
    {
        auto* file = getAudioFile();
        if (file == nullptr || getWidth() <= 0 || file->getLength() <= 0)
        {
            peaks.reset();
            return;
        }
        const auto range = getVisibleRange();
        peaks = VUiPeakBuffer::create (getWidth(), range.getStart(), range.getEnd(), *file, file->getLength());
        repaint();
    }

    std::unique_ptr<VUiPeakBuffer> peaks;
};

/** Applies each coalesced update to the ruler and the view as the editor does, and keeps a log. */
class TestEditorOwner : public VRangeUpdateManager::Owner
{
public:
    void applyRangeUpdate (const VRangeUpdateManager::RangeUpdate& update) override
    {
        applied.add (update);
        switch (update.type)
        {
            case VRangeUpdateManager::HoverPosition:
                if (ruler != nullptr)
                    ruler->setHoverPosition (update.range.getStart());
                break;
            case VRangeUpdateManager::Selection:
                if (update.source != nullptr)
                    for (auto* v : views())
                        if (v != update.source)
                            v->showSelection (update.source->getSelection());
                for (auto* v : views())
                    v->setVisibleRange (update.range);
                break;
            default:
                for (auto* v : views())
                    v->setVisibleRange (update.range);
                break;
        }
        if (view != nullptr && view->getAudioFile() != nullptr)
        {
            const auto length = (double) view->getAudioFile()->getLength();
            const auto start = (juce::int64) (length * view->getVisibleRange().getStart());
            view->getAudioFile()->setViewRange ({ start, juce::jmax (start, (juce::int64) (length * view->getVisibleRange().getEnd())) });
        }
    }

    juce::Array<VTimeBasedFeatureView*> views() const
    {
        juce::Array<VTimeBasedFeatureView*> all;
        if (ruler != nullptr)
            all.add (ruler);
        if (view != nullptr)
            all.add (view);
        return all;
    }

    VTimeRulerView* ruler = nullptr;
    VTimeBasedFeatureView* view = nullptr;
    juce::Array<VRangeUpdateManager::RangeUpdate> applied;
};

/** A window with a ruler above a minimal view, on the desktop, bound to a document. */
class TimeAxisTestWindow : public juce::Component
{
public:
    static constexpr int rulerHeight = 30;

    explicit TimeAxisTestWindow (int width = 800, int height = 230)
    {
        owner.ruler = &ruler;
        owner.view = &view;
        ruler.setTickSource (&ruler);
        view.setTickSource (&ruler);
        addAndMakeVisible (ruler);
        addAndMakeVisible (view);
        setBounds (30, 30, width, height);
        setOpaque (true);
        addToDesktop (0);
        setVisible (true);
    }

    ~TimeAxisTestWindow() override { removeFromDesktop(); }

    void resized() override
    {
        ruler.setBounds (0, 0, getWidth(), rulerHeight);
        view.setBounds (0, rulerHeight, getWidth(), getHeight() - rulerHeight);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    void setAudioFile (VAudioFile* file)
    {
        ruler.setAudioFile (file);
        view.setAudioFile (file);
    }

    /** Applies a range to both views at once, as an applied VisibleRange update does. */
    void showRange (juce::Range<double> range)
    {
        ruler.setVisibleRange (range);
        view.setVisibleRange (range);
    }

    //==============================================================================
    // Real mouse input through the peer, in the coordinates of a child.
    void mouse (juce::Component& child, juce::Point<int> p, juce::ModifierKeys mods, juce::int64 time = 0)
    {
        sendMouse (child, p, mods, time);
    }

    void press (juce::Component& child, juce::Point<int> p, bool right = false)
    {
        mouse (child, p, {});
        mouse (child, p, juce::ModifierKeys (right ? juce::ModifierKeys::rightButtonModifier
                                                   : juce::ModifierKeys::leftButtonModifier));
    }

    void dragTo (juce::Component& child, juce::Point<int> p, bool right = false)
    {
        mouse (child, p, juce::ModifierKeys (right ? juce::ModifierKeys::rightButtonModifier
                                                   : juce::ModifierKeys::leftButtonModifier));
    }

    void release (juce::Component& child, juce::Point<int> p) { mouse (child, p, {}); }

    void wheel (juce::Component& child, juce::Point<int> p, float deltaX, float deltaY)
    {
        sendWheel (child, p, deltaX, deltaY);
    }

    TestEditorOwner owner;
    VRangeUpdateManager manager { owner, programUiContext() };
    VTimeRulerView ruler { manager };
    MinimalFeatureView view { manager };
};

/** Pumps messages until the manager has applied everything queued. */
inline bool waitForUpdates (VRangeUpdateManager& manager, int timeoutMs = 2000)
{
    return pumpMessagesUntil ([&manager] { return ! manager.hasPendingUpdates(); }, timeoutMs);
}

/** The image of a component as the display draws it at a scale. */
inline juce::Image renderComponentAt (juce::Component& c, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * scale),
                       juce::roundToInt ((float) c.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, true);
    return image;
}
} // namespace klangorn::test
