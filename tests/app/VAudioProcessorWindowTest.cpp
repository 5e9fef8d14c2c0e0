// The processor window and its frame: sizes and button places, the keys, "Last used" on every way
// of closing, the "Default" marker, Apply on the current file (and nothing without one), batch
// mode, a processor without editor and a real plug-in, and screenshots of both modes.
#include "../plugins/PluginTestSupport.h"
#include "processor_editors/FrameTestSupport.h"

#include "app/VFloatingWindows.h"
#include "app/VMainView.h"
#include "ui/commands/VProcessorOpener.h"

#include "processors/effects/VAmplification.h"
#include "ui/processor_editors/VAmplificationView.h"
#include "ui/processor_editors/VGenericPluginEditor.h"

#include "batch/VProcessorBatchJob.h"

using namespace klangorn::test;

namespace
{
juce::Rectangle<int> boundsIn (const juce::Component& c, const juce::Component& parent)
{
    // getBounds is relative to the direct parent, so the conversion starts there. This matters for
    // a scrolled editor, which sits inside a viewport and not directly in the view.
    return parent.getLocalArea (c.getParentComponent(), c.getBounds());
}
} // namespace

TEST (VAudioProcessorWindow, FrameSizeAndLayoutFollowTheEditor)
{
    // The expected frame is 52 higher than the editor and 2 wider, but at least as wide as the
    // preset bar's 381. An editor of 520 x 125 gives 522 x 177, one of 250 x 180 gives 381 x 232.
    // The pair 219 and 220 tests both sides of the centring limit: (381 - 219) / 2 = 81, while 220
    // stays at 1.
    struct Case { juce::Point<int> editor; juce::Point<int> frame; int editorX; };
    const Case cases[] = {
        { { 520, 125 }, { 522, 177 }, 1 },    // the Chorus editor's size
        { { 250, 180 }, { 381, 232 }, 1 },    // the Noise Generator's: the preset bar is wider
        { { 310, 230 }, { 381, 282 }, 1 },
        { { 219, 100 }, { 381, 152 }, 81 },   // narrower than 220: centred
        { { 220, 100 }, { 381, 152 }, 1 },
    };
    for (const auto& c : cases)
    {
        WindowCloser closer (openWindow (makeSizedProcessor (c.editor)));
        auto* window = closer.get();
        auto& view = *window->getProcessorView();
        const int w = c.frame.x, h = c.frame.y;
        EXPECT_EQ (view.getBounds().getWidth(), w) << c.editor.x;
        EXPECT_EQ (view.getHeight(), h) << c.editor.x;
        EXPECT_EQ (window->getContentComponent()->getBounds().getBottomRight(), juce::Point<int> (w, h))
            << "the window fits its content";
        // The editor reaches from 52 down to the frame's bottom, so the 32 high buttons share its
        // lowest strip: for 520 x 125 the editor ends at 177 and the buttons start at 145.
        EXPECT_EQ (view.getEditor()->getBounds(), juce::Rectangle<int> (c.editorX, 52, c.editor.x, c.editor.y));
        EXPECT_EQ (view.getApplyButton().getBounds(), juce::Rectangle<int> (w - 110, h - 32, 110, 32));
        EXPECT_EQ (view.getCloseButton().getBounds(), juce::Rectangle<int> (w - 220, h - 32, 110, 32));
        EXPECT_EQ (view.getApplyButton().getButtonText(), "Apply");
        EXPECT_EQ (view.getCloseButton().getButtonText(), "Close");
    }

    // The preset bar's items, and the frame following a change of the editor's size.
    WindowCloser closer (openWindow (makeSizedProcessor ({ 250, 180 })));
    auto* window = closer.get();
    auto& view = *window->getProcessorView();
    auto& bar = view.getToolbar();
    EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (0, 0, 381, 52));
    EXPECT_EQ (bar.getPreferredWidth(), 381);
    // The box follows the margin, the label and a gap: 23 + 64 + 2 = 89.
    EXPECT_EQ (presetBox (view).getBounds(), juce::Rectangle<int> (89, 12, 140, 28));
    // 59 is the margin of 23 plus the icon's 36; each further icon lies 36 + 2 = 38 more to the
    // left, hence 97 and 135.
    EXPECT_EQ (bar.getSwitchButton()->getBounds(), juce::Rectangle<int> (381 - 59, 8, 36, 36));
    EXPECT_EQ (bar.getRemoveButton()->getBounds(), juce::Rectangle<int> (381 - 97, 8, 36, 36));
    EXPECT_EQ (bar.getSaveButton()->getBounds(), juce::Rectangle<int> (381 - 135, 8, 36, 36));
    // Resizes the editor itself, not the window: the frame has to follow from the inside out, to
    // 600 + 2 by 300 + 52, and the buttons have to move with its new corner.
    view.getEditor()->setSize (600, 300);
    pumpMessages (50);
    EXPECT_EQ (view.getWidth(), 602);
    EXPECT_EQ (view.getHeight(), 352);
    EXPECT_EQ (window->getContentComponent()->getBounds().getBottomRight(), juce::Point<int> (602, 352));
    EXPECT_EQ (view.getApplyButton().getBounds(), juce::Rectangle<int> (492, 320, 110, 32));
}

TEST (VAudioProcessorWindow, BuiltInWindowsFollowTheDisplayScaleAndPluginsKeepScaleOne)
{
    // A window larger than the display at its scale (the Equalizer at scale 2) was drawn at scale
    // 1. It keeps the display's scale: its editor scrolls between the preset bar and the buttons,
    // and the window stays within the display's user area (1280 x 800 pixels, 640 x 400 units at
    // scale 2).
    struct Case { float scale; juce::Point<int> editor; bool scrolled; };
    // At scale 2 the frame of the first case, 381 x 232, fits into 640 x 400. The second is too
    // high with 552, the third too wide with 702, and the fourth exceeds both. The last repeats
    // the second at scale 1, where 552 fits into 800, so the scale alone makes the difference.
    const Case cases[] = {
        { 2.0f, { 250, 180 }, false },
        { 2.0f, { 300, 500 }, true },
        { 2.0f, { 700, 200 }, true },
        { 2.0f, { 890, 580 }, true },    // the Equalizer's size
        { 1.0f, { 300, 500 }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.editor.x) + " x " + juce::String (c.editor.y) + " at scale " + juce::String (c.scale));
        // Set before the window opens, so that the window chooses its size for this scale.
        juce::Desktop::getInstance().setGlobalScaleFactor (c.scale);
        WindowCloser closer (openWindow (makeSizedProcessor (c.editor)));
        auto* window = closer.get();
        auto& view = *window->getProcessorView();
        EXPECT_EQ (window->getDesktopScaleFactor(), c.scale);
        EXPECT_EQ (view.isEditorScrolled(), c.scrolled);

        const auto display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        EXPECT_LE (window->getWidth(), display.getWidth());
        // The title bar needs its own space, so the window's height may only use what is left of
        // the user area below it.
        EXPECT_LE (window->getHeight(), display.getHeight() - VAudioProcessorWindow::titleBarHeight);
        EXPECT_EQ (view.getApplyButton().getBounds().getBottomRight(), juce::Point<int> (view.getWidth(), view.getHeight()));
        auto* editor = view.getEditor();
        if (! c.scrolled)
        {
            EXPECT_EQ (boundsIn (*editor, view), juce::Rectangle<int> (1, 52, c.editor.x, c.editor.y));
            continue;
        }
        // The editor's top left shows below the bar and, scrolled to its end, its bottom right
        // above the buttons and beside the scroll bars.
        auto* viewport = editor->findParentComponentOfClass<juce::Viewport>();
        ASSERT_NE (viewport, nullptr);
        // In a scrolled frame the viewport ends where the buttons begin, unlike the plain frame,
        // where the buttons lie over the editor's lowest strip.
        EXPECT_EQ (viewport->getBottom(), view.getApplyButton().getY());
        EXPECT_EQ (boundsIn (*editor, view).getTopLeft(), juce::Point<int> (1, 52));
        // The editor's full size lies past the last possible position; the viewport limits it,
        // which scrolls to the end on both axes.
        viewport->setViewPosition (c.editor.x, c.editor.y);
        // The maximum visible size leaves out the scroll bars, so a pixel hidden behind one counts
        // as not shown.
        const auto shownArea = viewport->getBounds().withSize (viewport->getMaximumVisibleWidth(), viewport->getMaximumVisibleHeight());
        // A rectangle's bottom right is one past its last pixel, hence the step back by 1 in both
        // directions.
        EXPECT_TRUE (shownArea.contains (boundsIn (*editor, view).getBottomRight() - juce::Point<int> (1, 1)))
            << "the editor's last pixel at " << boundsIn (*editor, view).toString() << " lies outside " << shownArea.toString();
    }
    // The scale belongs to the whole desktop and would otherwise carry over into the tests that
    // run later.
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
}

TEST (VAudioProcessorWindow, AProcessorWithoutEditorGetsTheGenericOne)
{
    auto processor = makeSizedProcessor ({ 250, 180 });
    // An empty registration leaves the frame no editor to create for this identifier, so it has to
    // fall back on the generic one. Registrations outlive the test, which is why the sized editor
    // is registered again at the end.
    VInternalAudioProcessor::registerEditor (SizedProcessor::identifier, {});
    WindowCloser closer (openWindow (processor));
    auto* window = closer.get();
    auto& view = *window->getProcessorView();
    EXPECT_NE (dynamic_cast<VGenericPluginEditor*> (view.getEditor()), nullptr);
    // The generic editor gets the same frame as a built-in one: only the bar's 52 is added, with
    // no separate row for the buttons.
    EXPECT_EQ (view.getHeight(), 52 + view.getEditor()->getHeight());
    SizedProcessor::registerSizedEditor();
}

TEST (VAudioProcessorWindow, KeysReachTheMainCommandsOrTheWindow)
{
    CommandRecorder commands;
    WindowCloser closer (openWindow (makeSizedProcessor ({ 250, 180 })));
    auto* window = closer.get();

    struct Case { const char* name; juce::KeyPress key; int command; };
    // Space means play or pause with Shift or Ctrl held too, whereas Z depends on the exact
    // modifiers: Ctrl undoes, Ctrl+Shift redoes, and Ctrl+Alt or no modifier invokes nothing,
    // written as command 0.
    const Case cases[] = {
        { "Space", juce::KeyPress (juce::KeyPress::spaceKey, 0, ' '), VCommandIds::playPause },
        { "Shift+Space", juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, ' '), VCommandIds::playPause },
        { "Ctrl+Space", juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::ctrlModifier, 0), VCommandIds::playPause },
        { "Ctrl+Z", juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0), VCommandIds::undo },
        { "Ctrl+Shift+Z", juce::KeyPress ('Z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0), VCommandIds::redo },
        { "Ctrl+Alt+Z", juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier, 0), 0 },
        { "Z", juce::KeyPress ('z', 0, 'z'), 0 },
    };
    for (const auto& c : cases)
    {
        // Emptied for each key, so the comparison below sees this key's commands alone and also
        // fails if one key invokes its command twice.
        commands.invoked.clear();
        pressKey (*window, c.key);
        if (c.command == 0)
            EXPECT_TRUE (commands.invoked.isEmpty()) << c.name;
        else
            EXPECT_EQ (commands.invoked, juce::Array<int> ({ c.command })) << c.name;
    }
    // Stops the test here if the window has gone, because the raw window pointer is used again
    // below.
    ASSERT_NE (closer.window, nullptr) << "none of these keys closes the window";

    // Escape is consumed also while the window is hidden, and closes it only when shown.
    window->setVisible (false);
    // Sent through the peer because its return value tells whether the key was consumed, which the
    // state of the window alone cannot show.
    EXPECT_TRUE (window->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)));
    // Messages run before the check, so a close that was merely posted would be noticed as well.
    pumpMessages (20);
    ASSERT_NE (closer.window, nullptr);
    window->setVisible (true);
    pumpMessages (50);
    EXPECT_TRUE (window->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)));
    pumpMessages (20);
    EXPECT_EQ (closer.window, nullptr);
}

TEST (VAudioProcessorWindow, EveryWayOfClosingWritesTheStateAsLastUsedAndTheNextWindowLoadsIt)
{
    EngineWithDocument engine;
    ASSERT_NE (engine.file, nullptr);
    SizedPresetWindow sized;

    const char* ways[] = { "Apply", "Close", "Escape", "title bar" };
    // Rises by 1 for each way of closing, so the four written states differ and the state of an
    // earlier pass cannot match.
    float amount = 1.0f;
    for (const auto* way : ways)
    {
        // Removed before the window opens, so the file read below can only come from this pass's
        // closing.
        sized.presets["Last used"].deleteFile();
        WindowCloser closer (openWindow (sized.processor));
        auto* window = closer.get();
        auto& view = *window->getProcessorView();
        // Set after opening, since a window may load a preset when it opens and would replace an
        // earlier value.
        sized.internal->setParameterValue (0, amount, true);
        // Taken while the window is still open; the file must hold exactly these bytes.
        const auto expected = stateOf (*sized.processor);

        // As a juce::String the comparisons below go by text; two char pointers would be compared
        // by address.
        const juce::String w (way);
        if (w == "Apply")
            click (view.getApplyButton());
        else if (w == "Close")
            click (view.getCloseButton());
        else if (w == "Escape")
            pressKey (*window, juce::KeyPress (juce::KeyPress::escapeKey));
        else
            window->closeButtonPressed();
        pumpMessages (50);
        EXPECT_EQ (closer.window, nullptr) << way;

        juce::MemoryBlock written;
        ASSERT_TRUE (sized.presets["Last used"].loadFileAsData (written)) << way;
        EXPECT_EQ (written, expected) << way;
        amount += 1.0f;
    }
    // The pass that clicked Apply queued work on the file, which has to finish before the test
    // goes on.
    ASSERT_TRUE (waitForActions (*engine.file));

    // The next window loads it and shows its entry.
    sized.internal->setParameterValue (0, 9.0f, true);
    auto& view = sized.open();
    EXPECT_FLOAT_EQ (sized.internal->getParameterAt (0)->getPlainValue(), amount - 1.0f);
    EXPECT_EQ (presetBox (view).getText(), "Last used");
    EXPECT_EQ (presetBox (view).getSelectedId(), view.getLastUsedId());
    // Id 1 is the entry "Default", so "Last used" has to have a higher one.
    EXPECT_GT (view.getLastUsedId(), 1);
    EXPECT_FALSE (view.getToolbar().getRemoveButton()->isEnabled());
}

TEST (VAudioProcessorWindow, WithDefaultSelectedOnlyAChangeAwayFromTheDefaultShowsLastUsed)
{
    SizedPresetWindow sized;
    auto& box = presetBox (sized.open());
    // The test starts from "Default", id 1; without that, the checks below would say nothing about
    // leaving it.
    ASSERT_EQ (box.getSelectedId(), 1);
    ASSERT_EQ (box.getText(), "Default");

    // Sets the parameter to the value it already stands for under "Default". A frame that switched
    // to "Last used" on any parameter call, without comparing values, would fail here.
    sized.internal->setParameterValue (0, 5.0f, true);   // its default
    pumpMessages (20);
    EXPECT_EQ (box.getText(), "Default");
    EXPECT_EQ (box.getSelectedId(), 1);

    // 7 differs from the default of 5, so now the box has to change both its text and its id.
    sized.internal->setParameterValue (0, 7.0f, true);
    pumpMessages (20);
    EXPECT_EQ (box.getText(), "Last used");
    EXPECT_NE (box.getSelectedId(), 1);
}

TEST (VAudioProcessorWindow, ApplyChangesTheCurrentFileAndNothingWithoutOne)
{
    EngineWithDocument engine;
    ASSERT_NE (engine.file, nullptr);
    ProcessorInChain inChain (engine, "Amplification");
    auto& amplification = inChain.processor;
    auto* internal = amplification->getInternalProcessor();

    // Return applies -6 dB to the whole file and closes the window.
    WindowCloser closer (openWindow (amplification));
    auto* window = closer.get();
    ASSERT_NE (dynamic_cast<VAmplificationView*> (window->getProcessorView()->getEditor()), nullptr);
    EXPECT_TRUE (window->getProcessorView()->getApplyButton().isEnabled());
    // Both parameters are set, and both channels are checked below.
    internal->setParameterValue (0, -6.0f, false);
    internal->setParameterValue (1, -6.0f, false);
    pressKey (*window, juce::KeyPress (juce::KeyPress::returnKey));
    // Checked without pumping messages: the window closes within the key press, while the
    // processing of the file goes on and is awaited next.
    EXPECT_EQ (closer.window, nullptr);
    ASSERT_TRUE (waitForActions (*engine.file));
    EXPECT_TRUE (engine.file->canUndo());
    const auto samples = readAll (*engine.file);
    // The gain must leave the length as it was; the sample loop below also relies on this size.
    ASSERT_EQ (samples.getNumSamples(), EngineWithDocument::numFrames);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < samples.getNumSamples(); i += 97)
            ASSERT_NEAR (samples.getSample (c, i), testSample (c, i) * 0.501187f, 1.0e-4f) << c << "/" << i;

    // Without a current file the button is disabled and Return changes nothing.
    WindowCloser closeSecond (openWindow (amplification));
    auto* second = closeSecond.get();
    engine.engine->closeFile (engine.file, VAudioEngineObserver::closeWithoutSaving);
    pumpMessages (50);
    ASSERT_EQ (engine.engine->getCurrentFile(), nullptr);
    EXPECT_FALSE (second->getProcessorView()->getApplyButton().isEnabled());
    pressKey (*second, juce::KeyPress (juce::KeyPress::returnKey));
    // The window staying open shows that Return did not take the path of a successful Apply, which
    // closes it.
    EXPECT_NE (closeSecond.window, nullptr) << "Apply without a file does nothing";
}

TEST (VAudioProcessorWindow, BatchModeStoresTheStateInTheJobAndNeverTouchesTheFileOrLastUsed)
{
    EngineWithDocument engine;
    ASSERT_NE (engine.file, nullptr);
    ProcessorInChain inChain (engine, "Amplification");
    auto& amplification = inChain.processor;
    auto* internal = amplification->getInternalProcessor();

    // Return and a click on the button have to do the same, so both go through all the checks.
    for (const bool byReturn : { true, false })
    {
        // The window gets a plain pointer to the job. Declared before the closer, the job is
        // destroyed after it.
        auto job = std::make_shared<VProcessorBatchJob>();
        WindowCloser closer (openWindow (amplification, job.get()));
        auto* window = closer.get();
        auto& view = *window->getProcessorView();
        EXPECT_EQ (view.getApplyButton().getButtonText(), "Set for batch job");
        // The longer text makes this button 126 wide instead of 110, and Close moves left to 126 +
        // 110 = 236 from the edge.
        EXPECT_EQ (view.getApplyButton().getBounds(), juce::Rectangle<int> (view.getWidth() - 126, view.getHeight() - 32, 126, 32));
        EXPECT_EQ (view.getCloseButton().getBounds(), juce::Rectangle<int> (view.getWidth() - 236, view.getHeight() - 32, 110, 32));
        internal->setParameterValue (0, byReturn ? -9.0f : -3.0f, false);
        // Taken before the window closes, for comparison with what the job has stored and, further
        // down, with what a second window loads from it.
        const auto expected = stateOf (*amplification);
        if (byReturn)
            pressKey (*window, juce::KeyPress (juce::KeyPress::returnKey));
        else
            click (view.getApplyButton());
        pumpMessages (50);
        EXPECT_EQ (closer.window, nullptr);
        EXPECT_EQ (job->settings, expected) << byReturn;
        // With no action pending and nothing to undo, the settings went to the job alone, although
        // a current file was open.
        EXPECT_FALSE (engine.file->hasPendingActions());
        EXPECT_FALSE (engine.file->canUndo()) << "the current file's history is unchanged";
        EXPECT_FALSE (inChain.presets["Last used"].exists()) << "a batch-mode window never writes Last used";

        // Opened again for the job: its state comes back and the box says so.
        internal->setParameterValue (0, 0.0f, false);
        WindowCloser closeAgain (openWindow (amplification, job.get()));
        auto* again = closeAgain.get();
        EXPECT_EQ (stateOf (*amplification), expected);
        EXPECT_EQ (presetBox (*again->getProcessorView()).getText(), "(Batch)");
        // Id 0 means that "(Batch)" is just text shown in the box and not an entry that could be
        // chosen.
        EXPECT_EQ (presetBox (*again->getProcessorView()).getSelectedId(), 0);
        // Closing by the title bar is checked as well, since outside batch mode that way writes
        // "Last used".
        again->closeButtonPressed();
        EXPECT_FALSE (inChain.presets["Last used"].exists());
    }

    // A job that leaves the batch closes its window.
    auto job = std::make_shared<VProcessorBatchJob>();
    WindowCloser closer (openWindow (amplification, job.get()));
    auto* window = closer.get();
    // The job itself announces its removal; the window is not asked to close by the test, so it
    // must be listening to the job.
    job->notifyRemoved();
    pumpMessages (50);
    EXPECT_EQ (closer.window, nullptr);
}

TEST (VAudioProcessorWindow, BatchModeWarnsAndBypassesAProcessorThatCannotRunInABatch)
{
    // Differs from the sized processor in this one answer, so the warning and the bypass can only
    // come from it.
    struct NoBatch : SizedProcessor
    {
        bool supportsBatchProcessing() const override { return false; }
    };
    // This processor is built by hand, so the test itself makes sure that the sized editor is
    // registered.
    SizedProcessor::registerSizedEditor();
    VAudioProcessor::Ptr processor (new VAudioProcessor (new NoBatch(), "com.quellmooraudio.processor.test.FrameSize"));
    // In place before the window opens, so that it catches the warning shown on opening.
    BoxRecorder boxes;
    auto job = std::make_shared<VProcessorBatchJob>();
    WindowCloser closer (openWindow (processor, job.get()));
    auto* window = closer.get();
    pumpMessages (50);
    // Comparing the whole list also makes sure that exactly one box appeared.
    EXPECT_EQ (boxes.titles, juce::StringArray ({ "Quellmoor" }));
    EXPECT_EQ (boxes.messages, juce::StringArray ({ juce::String (SizedProcessor::processorName) + ": Plugin does not support batch for the moment. This processor will be bypassed even if it is listed in the batch." }));
    EXPECT_TRUE (processor->isBypassed());
    EXPECT_NE (closer.window, nullptr) << "the window stays open";
    // Bypass and switch disagree here: the toolbar creates its switch turned on and sends no event
    // for it, and the bypass for the batch does not move it.
    EXPECT_TRUE (window->getProcessorView()->getToolbar().getSwitchButton()->getToggleState()) << "the switch starts on all the same";
}

TEST (VAudioProcessorWindow, SwitchOffBypassesAndTheDevicePlaysTheFileUnchanged)
{
    EngineWithDocument engine;
    ASSERT_NE (engine.file, nullptr);
    ASSERT_NE (engine.device, nullptr);
    ProcessorInChain inChain (engine, "Amplification");
    auto& amplification = inChain.processor;
    // -12 dB would bring the signal down to about a quarter, so output equal to the document can
    // only mean that the processor was passed over.
    amplification->getInternalProcessor()->setParameterValue (0, -12.0f, false);
    amplification->getInternalProcessor()->setParameterValue (1, -12.0f, false);

    WindowCloser closer (openWindow (amplification));
    auto* window = closer.get();
    auto& toggle = *window->getProcessorView()->getToolbar().getSwitchButton();
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_FALSE (amplification->isBypassed());
    // The click toggles the button first; the toolbar then sends the new state, and off has to
    // arrive as bypassed.
    click (toggle);
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_TRUE (amplification->isBypassed());

    expectDevicePlaysTheDocumentUnchanged (engine, 1024);

    // Switching on again must lift the bypass, so the switch works in both directions on one open
    // window.
    click (toggle);
    EXPECT_FALSE (amplification->isBypassed());
}

TEST (VAudioProcessorWindow, ScreenshotsOfBothModesInEnglishAndChineseAtScaleOneAndTwo)
{
    EngineWithDocument engine;
    ASSERT_NE (engine.file, nullptr);
    ProcessorInChain inChain (engine, "Amplification");
    auto& amplification = inChain.processor;
    for (const bool chinese : { false, true })
    {
        // Held by pointer so that the language is changed in the second pass only, yet stays in
        // force until that pass ends. The windows are opened after it, as their texts are
        // translated.
        std::unique_ptr<ScopedChinese> language;
        if (chinese)
            language = std::make_unique<ScopedChinese>();
        for (const bool batch : { false, true })
        {
            auto job = std::make_shared<VProcessorBatchJob>();
            // A null job opens the window in its normal mode, so the unused job of that pass has
            // no effect.
            WindowCloser closer (openWindow (amplification, batch ? job.get() : nullptr));
            auto* window = closer.get();
            auto& view = *window->getProcessorView();
            for (const float scale : { 1.0f, 2.0f })
            {
                const auto shot = saveShot (view, scale, juce::String ("frame-amplification-") + (batch ? "batch-" : "")
                                                             + (chinese ? "zh" : "en") + "-x" + juce::String ((int) scale));
                // The point lies in the bar's empty left margin: x is below 23 and y above the
                // line at 51. At scale 2 it is the unit position (1, 15), so one colour holds for
                // both pictures.
                EXPECT_EQ (shot.getPixelAt (2, 30), juce::Colour (0xff33363a));
            }
            // Translated here under the same language as the window, so the check holds in both
            // passes without spelling out the Chinese text.
            EXPECT_EQ (view.getApplyButton().getButtonText(),
                       TRANS (batch ? "Set for batch job" : "Apply"));
        }
    }
}

TEST (VAudioProcessorWindow, ThePluginFrameAddsTheButtonRowBelowAndKeepsScaleOne)
{
    const auto eqFile = findInstalledPlugin ("3BandEQ-vst.so");
    KLANGORN_REQUIRE_PLUGIN (eqFile);
    auto eq = createThroughFactory (listPlugin (eqFile));
    ASSERT_NE (eq, nullptr);
    CleanPresetFolder presets (*eq);

    // A desktop scale of 2 is what gives the check for 1 its meaning: at 1 a plug-in window that
    // followed the display would pass too.
    juce::Desktop::getInstance().setGlobalScaleFactor (2.0f);
    WindowCloser closer (openWindow (eq));
    auto* window = closer.get();
    auto& view = *window->getProcessorView();
    auto* editor = view.getEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (window->getDesktopScaleFactor(), 1.0f);
    // A plug-in's editor is not overlaid: its buttons get a row of 32 of their own, where a
    // built-in frame adds only the bar's 52.
    EXPECT_EQ (view.getHeight(), 52 + editor->getHeight() + 32);
    // The width follows the same rule as for built-in editors: 2 more than the editor, and at
    // least the bar's 381.
    EXPECT_EQ (view.getWidth(), juce::jmax (381, editor->getWidth() + 2));
    EXPECT_EQ (view.getApplyButton().getBounds().getY(), 52 + editor->getHeight()) << "the buttons lie below the editor";
    saveShot (view, 1.0f, "frame-3BandEQ-en-x1");
    // Set back while the window is still open, as the remaining checks concern presets and not
    // sizes.
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);

    // "Default" to "Last used" by the framework's parameter values (a plug-in's own calls).
    auto& box = presetBox (view);
    ASSERT_EQ (box.getSelectedId(), 1);
    auto* low = eq->getProcessor()->getParameters()[0];
    // Writing the default value is a change call without a change, so the box has to stay on
    // "Default".
    low->setValueNotifyingHost (low->getDefaultValue());
    pumpMessages (20);
    EXPECT_EQ (box.getText(), "Default");
    // Picks a value on the other side of the middle, at least 0.4 from the default whatever that
    // is: a default of 0.5 gives 0.9, one of 0.7 gives 0.1.
    low->setValueNotifyingHost (low->getDefaultValue() > 0.5f ? 0.1f : 0.9f);
    pumpMessages (20);
    EXPECT_EQ (box.getText(), "Last used");

    // Closing writes exactly the plug-in's state.
    const auto expected = stateOf (*eq);
    click (view.getCloseButton());
    EXPECT_EQ (closer.window, nullptr);
    juce::MemoryBlock written;
    ASSERT_TRUE (presets["Last used"].loadFileAsData (written));
    EXPECT_EQ (written, expected);
}

TEST (VAudioProcessorWindow, TheMainViewTakesTheProcessorOutOfTheChainAndClosesWindowsWhenTheFileGoes)
{
    EngineWithDocument engine;
    ASSERT_NE (engine.file, nullptr);
    // Comes before the main view and the opener are used, so that the editors can be found when a
    // window opens.
    VProcessorEditorRegistry::registerBuiltInEditors (programUiContext().engine);
    VMainView view (programUiContext());
    auto& windows = view.getFloatingWindows();
    auto* track = engine.engine->getMainTrack();
    // The chain may already hold processors, so the checks compare with this count and not with
    // fixed numbers.
    const int chainBefore = track->getNumProcessors();
    const juce::String id = juce::String (VAudioProcessorFactory::identifierPrefix) + "Amplification";

    // Closed by its button: the processor leaves the chain.
    programUiContext().processorOpener.open (id);
    ASSERT_EQ (windows.getNumFloatingWindows(), 1);
    auto* window = dynamic_cast<VAudioProcessorWindow*> (windows.getFloatingWindow (0));
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (track->getNumProcessors(), chainBefore + 1);
    // The button is clicked only once the window is really on the screen, which takes messages
    // from the system.
    ASSERT_TRUE (pumpMessagesUntil ([window] { return window->isShowing(); }));
    pumpMessages (100);
    click (window->getProcessorView()->getCloseButton());
    // Checked right after the click with no messages pumped, so the window leaves the list and the
    // processor the chain within the click.
    EXPECT_EQ (windows.getNumFloatingWindows(), 0);
    EXPECT_EQ (track->getNumProcessors(), chainBefore);

    // The current file closes: so does the window, and its processor leaves the chain.
    programUiContext().processorOpener.open (id);
    ASSERT_EQ (windows.getNumFloatingWindows(), 1);
    // Closing the file deletes the window; a safe pointer turns null then, where a raw one would
    // be left dangling.
    juce::Component::SafePointer<juce::Component> open (windows.getFloatingWindow (0));
    engine.engine->closeFile (engine.file, VAudioEngineObserver::closeWithoutSaving);
    pumpMessages (100);
    EXPECT_EQ (open, nullptr);
    EXPECT_EQ (windows.getNumFloatingWindows(), 0);
    // Back at the starting count, so closing the file has not left the processor behind in the
    // track.
    EXPECT_EQ (track->getNumProcessors(), chainBefore);
}
