// A plug-in's own editor in the processor window, on this test's X server: our fixture plug-in's
// X11 window inside the frame, at its size, through every replacement of the frame's native window
// and its size requests from any thread, closed without an X error and without a window left; a
// click in it reaching "Last used", Apply and a batch job; a press the framework counts on it
// without having got it; the generic list, with one log line, for an editor that does not open.
#include "../../plugins/PluginTestSupport.h"
#include "../PeerInput.h"
#include "FrameTestSupport.h"
#include "XServerWindows.h"

#include "batch/VProcessorBatchJob.h"
#include "plugins/VVstPluginEditor.h"
#include "plugins/VVstPluginInstance.h"
#include "ui/processor_editors/VGenericPluginEditor.h"

#include <atomic>
#include <fcntl.h>
#include <thread>

using namespace klangorn::test;

namespace
{
// The fixture's editor (tests/support/plugin-fixtures/VstFixturePlugin.cpp).
constexpr const char* fixtureWindowName = "Klangorn Fixture Editor";
constexpr int fixtureWidth = 320, fixtureHeight = 180;
constexpr float clickedGain = 0.25f;
constexpr int hostSizeWindow = 15;

juce::String display() { return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}); }

/** The fixture's window, when it is shown inside the window's current native window. */
bool pluginWindowShownIn (juce::Component& window)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return false;
    const auto windows = listServerWindows (display());
    for (const auto& w : windows)
        if (w.name == fixtureWindowName)
            return w.viewable && isInsideWindow (windows, w.id, (unsigned long) (juce::pointer_sized_int) peer->getNativeHandle());
    return false;
}

bool noEditorWindowLeft()
{
    return findServerWindows (display(), fixtureWindowName).empty()
        && findServerWindows (display(), VVstPluginEditor::nativeWindowName).empty();
}

/** A real click (XTEST) of a mouse button at the middle of the fixture's window. */
bool clickInPluginWindow (const char* button)
{
    const auto found = findServerWindows (display(), fixtureWindowName);
    if (found.empty())
        return false;
    const auto centre = found[0].bounds.getCentre();
    juce::ChildProcess xdotool;
    return xdotool.start (juce::StringArray { "xdotool", "mousemove", juce::String (centre.x), juce::String (centre.y), "click", button })
        && xdotool.waitForProcessToFinish (20000) && xdotool.getExitCode() == 0;
}

VAudioProcessor::Ptr createFixture (const char* variant)
{
    return createThroughFactory (listPlugin (fixturePlugin (variant)));
}

VVstPluginInstance& instanceOf (VAudioProcessor& processor)
{
    return *dynamic_cast<VVstPluginInstance*> (processor.getProcessor());
}

/** What this process writes on stderr (the log) while it lives. */
class CapturedLog
{
public:
    CapturedLog() : saved (::dup (2))
    {
        const int file = ::open (capture.getFile().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2 (file, 2);
        ::close (file);
    }
    ~CapturedLog() { restore(); }

    juce::StringArray lines()
    {
        restore();
        return juce::StringArray::fromLines (capture.getFile().loadFileAsString().trim());
    }

private:
    void restore()
    {
        std::cerr.flush();
        if (saved >= 0)
        {
            ::dup2 (saved, 2);
            ::close (saved);
            saved = -1;
        }
    }

    juce::TemporaryFile capture;
    int saved;
};
} // namespace

TEST (VVstPluginEditor, ThePluginsWindowOpensInTheFrameAndFollowsItUntilItClosesWithoutAnXError)
{
    XErrorCounter errors;
    auto processor = createFixture ("editor");
    ASSERT_NE (processor, nullptr);
    CleanPresetFolder presets (*processor);
    auto& plugin = instanceOf (*processor);
    EXPECT_TRUE (plugin.hasEditor());

    juce::Desktop::getInstance().setGlobalScaleFactor (2.0f);
    WindowCloser closer (openWindow (processor));
    auto* window = closer.get();
    auto& view = *window->getProcessorView();
    auto* editor = dynamic_cast<VVstPluginEditor*> (view.getEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (window->getDesktopScaleFactor(), 1.0f) << "a plug-in draws at its own pixel size";
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (1, 52, fixtureWidth, fixtureHeight));
    EXPECT_EQ (view.getWidth(), 381);
    EXPECT_EQ (view.getHeight(), 52 + fixtureHeight + 32);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return pluginWindowShownIn (*window); }));

    // The framework replaces the window's native window to change its always-on-top state, and
    // hides it while it closes: the plug-in's window goes along each time.
    for (const bool onTop : { true, false })
    {
        window->setAlwaysOnTop (onTop);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return pluginWindowShownIn (*window); })) << onTop;
    }
    window->setVisible (false);
    pumpMessages (50);
    EXPECT_FALSE (pluginWindowShownIn (*window));
    EXPECT_FALSE (findServerWindows (display(), fixtureWindowName).empty());
    window->setVisible (true);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return pluginWindowShownIn (*window); }));

    // Size requests: from a thread of the plug-in's own on a later message, from the message
    // thread (the plug-in's idle or event handling) at once; impossible sizes are refused.
    intptr_t answer = 0;
    std::thread request ([&] { answer = plugin.handleHostCall (hostSizeWindow, 400, 240, nullptr); });
    request.join();
    EXPECT_EQ (answer, 1);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return view.getWidth() == 402 && view.getHeight() == 52 + 240 + 32; }));
    EXPECT_EQ (window->getContentComponent()->getBounds().getBottomRight(), juce::Point<int> (402, 52 + 240 + 32));
    EXPECT_EQ (plugin.handleHostCall (hostSizeWindow, 200, 100, nullptr), 1);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (90, 52, 200, 100)) << "narrower than 220: centred";
    EXPECT_EQ (view.getHeight(), 52 + 100 + 32);
    for (const auto& [w, h] : { std::pair { 0, 100 }, std::pair { 100, -1 }, std::pair { 100000, 100 } })
        EXPECT_EQ (plugin.handleHostCall (hostSizeWindow, w, (intptr_t) h, nullptr), 0) << w << " x " << h;
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (90, 52, 200, 100));
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);

    closer.reset();
    pumpMessages (50);
    EXPECT_TRUE (noEditorWindowLeft());
    EXPECT_EQ (processor->getActiveEditor(), nullptr);
    EXPECT_EQ (plugin.handleHostCall (hostSizeWindow, 400, 240, nullptr), 0) << "no editor takes requests once it has closed";
    EXPECT_EQ (errors.count(), 0) << errors.descriptions().joinIntoString ("\n");
}

TEST (VVstPluginEditor, APluginWhoseWindowGoesFirstClosesWithoutAnXError)
{
    XErrorCounter errors;
    auto processor = createFixture ("editor");
    ASSERT_NE (processor, nullptr);
    CleanPresetFolder presets (*processor);
    WindowCloser closer (openWindow (processor));
    auto* window = closer.get();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return pluginWindowShownIn (*window); }));

    // The fixture destroys its own window on its right button (in its idle call).
    ASSERT_TRUE (clickInPluginWindow ("3"));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return findServerWindows (display(), fixtureWindowName).empty(); }));
    window->setAlwaysOnTop (true);
    pumpMessages (50);
    click (window->getProcessorView()->getCloseButton());
    pumpMessages (50);
    EXPECT_EQ (closer.window, nullptr);
    EXPECT_TRUE (noEditorWindowLeft());
    EXPECT_EQ (errors.count(), 0) << errors.descriptions().joinIntoString ("\n");
}

TEST (VVstPluginEditor, AClickInThePluginsWindowReachesLastUsedApplyAndTheBatchJob)
{
    EngineWithDocument engine;
    ASSERT_NE (engine.file, nullptr);
    auto processor = createFixture ("editor");
    ASSERT_NE (processor, nullptr);
    CleanPresetFolder presets (*processor);
    engine.addToChain (processor);
    auto& gain = *processor->getProcessor()->getParameters()[0];
    ASSERT_EQ (gain.getValue(), 1.0f);

    // The click sets the gain through the plug-in's automation call: "Default" becomes
    // "Last used", and closing stores the plug-in's state with that gain.
    {
        WindowCloser closer (openWindow (processor));
        auto& view = *closer.get()->getProcessorView();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return pluginWindowShownIn (*closer.get()); }));
        ASSERT_EQ (presetBox (view).getText(), "Default");
        ASSERT_TRUE (clickInPluginWindow ("1"));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return gain.getValue() == clickedGain; }));
        EXPECT_TRUE (pumpMessagesUntil ([&] { return presetBox (view).getText() == "Last used"; }));
        click (view.getCloseButton());
        pumpMessages (50);
        juce::MemoryBlock written;
        ASSERT_TRUE (presets["Last used"].loadFileAsData (written));
        EXPECT_EQ (written, stateOf (*processor));
    }

    // A batch job's window: "Set for batch job" stores the state the click left.
    {
        gain.setValueNotifyingHost (1.0f);
        auto job = std::make_shared<VProcessorBatchJob>();
        WindowCloser closer (openWindow (processor, job.get()));
        auto& view = *closer.get()->getProcessorView();
        ASSERT_NE (dynamic_cast<VVstPluginEditor*> (view.getEditor()), nullptr);
        EXPECT_EQ (view.getApplyButton().getButtonText(), "Set for batch job");
        ASSERT_TRUE (pumpMessagesUntil ([&] { return pluginWindowShownIn (*closer.get()); }));
        gain.setValueNotifyingHost (1.0f);
        ASSERT_TRUE (clickInPluginWindow ("1"));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return gain.getValue() == clickedGain; }));
        click (view.getApplyButton());
        pumpMessages (50);
        EXPECT_EQ (closer.window, nullptr);
        EXPECT_EQ (job->settings, stateOf (*processor));
    }

    // Apply processes the document with the gain the click set.
    WindowCloser closer (openWindow (processor));
    auto& view = *closer.get()->getProcessorView();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return pluginWindowShownIn (*closer.get()); }));
    gain.setValueNotifyingHost (1.0f);
    ASSERT_TRUE (clickInPluginWindow ("1"));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return gain.getValue() == clickedGain; }));
    click (view.getApplyButton());
    ASSERT_TRUE (waitForActions (*engine.file));
    EXPECT_EQ (closer.window, nullptr);
    const auto samples = readAll (*engine.file);
    ASSERT_EQ (samples.getNumSamples(), EngineWithDocument::numFrames);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < samples.getNumSamples(); i += 97)
            ASSERT_NEAR (samples.getSample (c, i), testSample (c, i) * clickedGain, 1.0e-5f) << c << "/" << i;
}

TEST (VVstPluginEditor, APressCountedOnThePluginsWindowLeavesItTheKeyboardAndHoldsNoButton)
{
    auto processor = createFixture ("editor");
    ASSERT_NE (processor, nullptr);
    CleanPresetFolder presets (*processor);
    WindowCloser closer (openWindow (processor));
    auto* editor = dynamic_cast<VVstPluginEditor*> (closer.get()->getProcessorView()->getEditor());
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return pluginWindowShownIn (*closer.get()); }));

    // The fixture takes the keyboard focus on its left button.
    const auto pluginWindow = findServerWindows (display(), fixtureWindowName)[0].id;
    ASSERT_TRUE (clickInPluginWindow ("1"));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return getFocusWindow (display()) == pluginWindow; }));

    // The framework counts a press on the plug-in's area that the plug-in got (it read the
    // pointer's buttons while the button was down there): no release of it will reach the frame.
    pressAt (*editor, editor->getLocalBounds().getCentre());
    pumpMessages (50);
    EXPECT_EQ (getFocusWindow (display()), pluginWindow) << "the keyboard went back to the frame";
    EXPECT_FALSE (juce::Desktop::getInstance().getMainMouseSource().isDragging()) << "the frame holds the button down";
    EXPECT_FALSE (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown());
}

TEST (VVstPluginEditor, TheFixturesReportReadsWholeWhileThePluginRewritesIt)
{
    // The end-to-end scenarios read the fixture's report (gain, peak, blocks, frames) from another
    // process while the plug-in rewrites it in each idle call of a playing editor.
    juce::TemporaryFile markers;
    ASSERT_TRUE (markers.getFile().createDirectory());
    const ScopedEnv markersFolder ("KLANGORN_FIXTURE_MARKERS", markers.getFile().getFullPathName().toRawUTF8());
    auto processor = createFixture ("editor");
    ASSERT_NE (processor, nullptr);
    CleanPresetFolder presets (*processor);
    WindowCloser closer (openWindow (processor));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return pluginWindowShownIn (*closer.get()); }));
    auto& plugin = instanceOf (*processor);
    constexpr int blockSize = 64;
    plugin.prepareToPlay (44100.0, blockSize);

    const auto report = markers.getFile().getChildFile ("Fixture Editor.output");
    std::atomic<bool> done { false };
    std::atomic<int> reads { 0 }, torn { 0 };
    juce::String tornText;
    std::thread reader ([&]
                        {
                            while (! done)
                            {
                                if (! report.existsAsFile())
                                    continue;
                                const auto text = report.loadFileAsString();
                                ++reads;
                                if (juce::StringArray::fromTokens (text.trim(), " ", {}).size() != 4 && torn++ == 0)
                                    tornText = text;
                            }
                        });
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int i = 0; i < 2000; ++i)
    {
        buffer.clear();
        plugin.processBlock (buffer, midi);
        plugin.idleEditorWindow();
    }
    done = true;
    reader.join();
    plugin.releaseResources();
    EXPECT_GT (reads.load(), 100);
    EXPECT_EQ (torn.load(), 0) << "of " << reads.load() << " reads, for one: \"" << tornText << "\"";
    EXPECT_EQ (juce::StringArray::fromTokens (report.loadFileAsString().trim(), " ", {})[2], "2000");
}

TEST (VVstPluginEditor, AnEditorThatDoesNotOpenGivesTheParameterListAndOneLogLine)
{
    struct Case { const char* variant; const char* name; const char* reason; };
    const Case cases[] = {
        { "editorrefuses", "Fixture Editor Refuses", "did not open" },
        { "editorwithoutwindow", "Fixture Editor Without Window", "showed no window" },
    };
    // The program's own wait for a window, not the tests' longer one.
    ScopedEnv programWait (VVstPluginEditor::windowWaitVariable, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.variant);
        XErrorCounter errors;
        auto processor = createFixture (c.variant);
        ASSERT_NE (processor, nullptr);
        CleanPresetFolder presets (*processor);
        auto& plugin = instanceOf (*processor);
        EXPECT_TRUE (plugin.declaresEditor());

        CapturedLog log;
        WindowCloser closer (openWindow (processor));
        auto& view = *closer.get()->getProcessorView();
        auto* generic = dynamic_cast<VGenericPluginEditor*> (view.getEditor());
        ASSERT_NE (generic, nullptr);
        EXPECT_EQ (generic->getNumRows(), 1);
        EXPECT_EQ (view.getHeight(), 52 + generic->getHeight() + 32);
        EXPECT_FALSE (plugin.hasEditor()) << "the window's editor stays the generic one";
        closer.reset();
        pumpMessages (50);

        juce::StringArray editorLines;
        for (const auto& line : log.lines())
            if (line.contains ("editor"))
                editorLines.add (line);
        ASSERT_EQ (editorLines.size(), 1) << editorLines.joinIntoString ("\n");
        EXPECT_TRUE (editorLines[0].endsWith (juce::String ("The editor of the plug-in ") + c.name + " " + c.reason
                                              + ": its parameters are shown instead"))
            << editorLines[0];
        EXPECT_TRUE (noEditorWindowLeft());
        EXPECT_EQ (errors.count(), 0) << errors.descriptions().joinIntoString ("\n");
    }
}
