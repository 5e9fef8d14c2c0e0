// The editor: its layout, the container's split, the empty state, the clamped view range, the
// following of the play head during playback and the amplitude ruler's ticks whatever order what
// they need arrives in, on the device without hardware.
#include "EditorViewTestSupport.h"
#include "DocumentTestHelpers.h"
#include "EngineTestSupport.h"
#include "UiTestSupport.h"
#include "document/VPropertyNames.h"
#include "document/VSettingKeys.h"
#include "ui/editor/VAudioThumbnailRuler.h"
#include "ui/editor/VSpectralView.h"

#include <algorithm>
#include <array>

using namespace klangorn::test;

namespace
{
using Container = VAudioEditorView::VAudioThumbnailAndSpectralContainer;

// Adds one helper to the shared editor fixture, playFrom. The tests below place the play head by
// frame number and read the view back as fractions of the file: in a document of 441000 frames,
// frame 44100 stands at 0.1.
class AudioEditorView : public EditorFixture
{
protected:
    /** Starts playback at a position and waits until the editor has applied what it posted. */
    void playFrom (juce::int64 position)
    {
        // The position is set before the start so that the editor's first look at the playback
        // already finds the play head there. The frames only move on when a test runs blocks on
        // the device.
        engine.engine->setPlayPosition (position);
        engine.engine->startPlayback();
        // A failure here returns from this helper alone; the calling test goes on and fails at its
        // own expectations.
        ASSERT_TRUE (pumpMessagesUntil ([this] { return engine.engine->isPlaying(); }));
        // Pumping comes first so that the playback timer can tick and ask for a new range; the
        // wait after it then covers the update that was asked for.
        pumpMessages (150);
        waitForUpdates (editor.getRangeUpdateManager());
    }
};
} // namespace

TEST_F (AudioEditorView, LaysOutTitleOverviewRulerAndContainer)
{
    ASSERT_NE (open (441000), nullptr);
    const int h = editor.getHeight();
    // Truncated like every share here, so the rows meet without a gap. An editor 900 x 500 gives
    // an overview 25 high: title 0 to 33, overview to 58, time ruler to 91 and the container the
    // remaining 409.
    const int o = (int) (h * 0.05f);
    const int containerWidth = editor.getWidth() - 20;
    // The amplitude ruler takes 7 % of the container's width: of 880 pixels it gets 61, and the
    // strips above end at 819. The container itself keeps the full width, since that ruler lies
    // inside it.
    const int w = containerWidth - (int) (containerWidth * 0.07f);
    EXPECT_EQ (editor.getTitleLabel().getBounds(), juce::Rectangle<int> (20, 0, w, 33));
    EXPECT_EQ (editor.getOverview().getBounds(), juce::Rectangle<int> (20, 33, w, o));
    EXPECT_EQ (editor.getTimeRuler().getBounds(), juce::Rectangle<int> (20, 33 + o, w, 33));
    EXPECT_EQ (editor.getContainer().getBounds(), juce::Rectangle<int> (20, 66 + o, containerWidth, h - 66 - o));
    EXPECT_EQ (editor.getWaveformView().getWidth(), w) << "the strips end where the amplitude ruler begins";
    EXPECT_TRUE (editor.getTitleLabel().getText().startsWith ("signal-"));

    auto& container = editor.getContainer();
    editor.setSpectralViewVisible (false);
    EXPECT_EQ (container.getWaveformComposite().getBounds(), container.getLocalBounds());
    editor.setSpectralViewVisible (true);
    // 0.7 is the share of a divider that nobody has moved. The spectral part gets what is left
    // instead of its own 30 %, so rounding loses no row: a height of 409 splits into 286 and 123.
    const int b = (int) (container.getHeight() * 0.7);
    EXPECT_EQ (container.getWaveformComposite().getBounds(), juce::Rectangle<int> (0, 0, container.getWidth(), b));
    EXPECT_EQ (container.getSpectralComposite().getBounds(),
               juce::Rectangle<int> (0, b, container.getWidth(), container.getHeight() - b));
}

TEST_F (AudioEditorView, SamplesPerPixelFallsBackToTenWithoutFileWidthOrRange)
{
    // Has to come before the document is opened, as the missing file is the case under test.
    EXPECT_EQ (editor.getSamplesPerPixel ({ 0.0, 1.0 }, 100), 10.0) << "no file";
    ASSERT_NE (open (441000), nullptr);
    EXPECT_EQ (editor.getSamplesPerPixel ({ 0.0, 1.0 }, 0), 10.0) << "width 0";
    EXPECT_EQ (editor.getSamplesPerPixel ({ 0.5, 0.5 }, 100), 10.0) << "empty range";
    // Half of 441000 frames over 100 pixels: 220500 / 100 = 2205.
    EXPECT_DOUBLE_EQ (editor.getSamplesPerPixel ({ 0.0, 0.5 }, 100), 2205.0);
}

TEST_F (AudioEditorView, MovedDividerComesBackInANewEditor)
{
    ASSERT_NE (open (44100), nullptr);
    double moved = 0.0;
    {
        // The first editor lives in its own block and is gone before the second is made, so the
        // proportion can't be read from a living view.
        VAudioEditorView first { programUiContext() };
        PeerInput window (first, { 40, 40, 700, 450 });
        first.setSpectralViewVisible (true);
        auto& container = first.getContainer();
        // The waveform part starts at y = 0, so its height is also the y of the divider to grab.
        const int b = container.getWaveformComposite().getHeight();
        EXPECT_EQ (b, (int) (container.getHeight() * 0.7));
        const int x = container.getWidth() / 2;
        window.press (container, { x, b });
        window.drag (container, { x, b + 20 });
        window.drag (container, { x, b + 40 });
        window.release (container, { x, b + 40 });
        moved = container.getWaveformProportion();
        // The tolerance leaves room for rounding and for where in the divider the press landed: in
        // a container 362 high, 0.01 is about 3.6 pixels, far less than the 40 dragged.
        EXPECT_NEAR (moved, (double) (b + 40) / container.getHeight(), 0.01);
        EXPECT_EQ (container.getWaveformComposite().getHeight(), (int) (container.getHeight() * moved));
    }
    // Never given a size, so the proportion it reports does not come from a layout. It must equal
    // the dragged value exactly, not just nearly.
    VAudioEditorView second { programUiContext() };
    EXPECT_EQ (second.getContainer().getWaveformProportion(), moved);
}

TEST_F (AudioEditorView, EmptyStateOnlyWhileNoFileIsCurrent)
{
    // Reads the pixels as well as the flag, so that a state reported but not drawn, or drawn but
    // not reported, fails. The colour tolerance lets the text's smoothed edges count.
    const auto centreText = [this]
    {
        // The text's colour somewhere on the middle row, where only the empty state draws.
        const auto shot = snapshot (editor);
        const int y = editor.getHeight() / 2 + 8;
        for (int x = editor.getWidth() / 2 - 60; x < editor.getWidth() / 2 + 60; ++x)
            if (sameColour (shot.getPixelAt (x, y), juce::Colour (VAudioEditorView::titleColour), 40))
                return true;
        return false;
    };
    EXPECT_TRUE (editor.showsEmptyState());
    EXPECT_TRUE (centreText());

    auto* file = open (44100);
    ASSERT_NE (file, nullptr);
    EXPECT_FALSE (editor.showsEmptyState());
    EXPECT_FALSE (centreText());

    // Another file stays open, but none is current.
    engine.engine->setCurrentFile (nullptr);
    pumpMessages (60);
    EXPECT_EQ (engine.engine->getNumFiles(), 1);
    EXPECT_TRUE (editor.showsEmptyState());
    EXPECT_TRUE (centreText());
    EXPECT_EQ (editor.getWaveformView().getAudioFile(), nullptr);
    EXPECT_TRUE (editor.getTitleLabel().getText().isEmpty());
}

TEST_F (AudioEditorView, TitleFollowsTheDocumentToTheNameASaveAsGaveIt)
{
    auto* file = open (44100);
    ASSERT_NE (file, nullptr);
    TempFolder temp;
    const auto target = temp["renamed.flac"];
    // The save runs as an action of the document, so the file on disk is only checked once the
    // actions have ended. The title follows by message and is polled for.
    file->saveAs (target.getFullPathName(), VAudioFileInfo::make (codecFLAC, formatFLAC, 44100, 2, 16),
                  conversionQualityHigh, ditherOff);
    ASSERT_TRUE (waitForActions (*file));
    ASSERT_TRUE (target.existsAsFile());
    EXPECT_TRUE (pumpMessagesUntil ([this] { return editor.getTitleLabel().getText().startsWith ("renamed"); }))
        << editor.getTitleLabel().getText();
}

TEST_F (AudioEditorView, ATypedViewRangeBeyondTheFileIsClamped)
{
    auto* file = open (441000);
    ASSERT_NE (file, nullptr);
    struct Case
    {
        juce::int64 start, end;
        juce::Range<double> shown;
        juce::Range<juce::int64> stored;
    };
    // Each end is clamped to 0..441000 by itself: 900000 becomes 441000, which is 1.0, and -1000
    // becomes 0. In the last case both ends land on 441000, which leaves nothing to show.
    const Case cases[] = {
        { 220500, 900000, { 0.5, 1.0 }, { 220500, 441000 } },
        { -1000, 44100, { 0.0, 0.1 }, { 0, 44100 } },
        { 500000, 600000, {}, { 441000, 441000 } },   // empty once clamped: the view stays
    };
    for (const auto& c : cases)
    {
        // Every case starts from the same view, so none can pass on the range the one before it
        // left. It is also the range the empty case must still show.
        showRange ({ 0.2, 0.3 });
        file->setViewRange ({ c.start, c.end }, true);
        pumpMessages (60);
        const auto expected = c.shown.isEmpty() ? juce::Range<double> (0.2, 0.3) : c.shown;
        EXPECT_EQ (editor.getWaveformView().getVisibleRange(), expected) << c.start << ".." << c.end;
        EXPECT_EQ (editor.getOverview().getWindow(), expected);
        EXPECT_LE (editor.getTimeRuler().getVisibleRange().getEnd(), 1.0);
        // An empty `shown` marks the case whose view stays; its stored range is not compared.
        if (! c.shown.isEmpty())
            EXPECT_EQ (file->getViewRange(), c.stored);
    }
}

//==============================================================================
TEST_F (AudioEditorView, TurnPageStartsTheNextPageAtThePlayHead)
{
    ScopedBoolSetting turnPage (VSettingKeys::playbackTurnPage, true);
    const juce::int64 length = 441000;
    ASSERT_NE (open ((int) length), nullptr);
    showRange ({ 0.0, 0.1 });

    // The new page keeps the length of the old one, 0.1, and starts at 50000 / 441000, about
    // 0.113.
    playFrom (50000);   // beyond the view's end at 44100
    EXPECT_EQ (editor.getWaveformView().getVisibleRange(), juce::Range<double> (50000.0 / length, 50000.0 / length + 0.1));
    // Playback ends before the next range is shown: a range without the play head, set while
    // playing, would stop the following and no page would turn.
    engine.engine->stopPlayback();
    pumpMessages (60);

    showRange ({ 0.8, 0.9 });
    // 420000 is about 0.952, so a page starting there would end at 1.052. It is moved back to
    // 0.9..1.0 with its length unchanged.
    playFrom (420000);   // the page would end past the file: it ends at 1.0
    const auto range = editor.getWaveformView().getVisibleRange();
    EXPECT_DOUBLE_EQ (range.getEnd(), 1.0);
    EXPECT_NEAR (range.getLength(), 0.1, 1e-12);
}

TEST_F (AudioEditorView, ScrollMovesThePlayHeadToTheMiddleThenKeepsItThere)
{
    // Page turning is switched off so that only scrolling can move the view.
    ScopedBoolSetting turnPage (VSettingKeys::playbackTurnPage, false);
    ScopedBoolSetting scroll (VSettingKeys::playbackScroll, true);
    ASSERT_NE (open (441000), nullptr);
    showRange ({ 0.0, 0.2 });
    auto& waveform = editor.getWaveformView();

    // Centring a view 0.2 long on 0.05 would start it at -0.05. The play head then stands a
    // quarter of the way across, 0.05 / 0.2.
    playFrom (22050);   // 0.05: the centred range would start before 0, so the view stays
    EXPECT_EQ (waveform.getVisibleRange(), juce::Range<double> (0.0, 0.2));
    const int expectedX = juce::roundToInt (0.25 * waveform.getWidth());
    EXPECT_EQ (waveform.getPlayHeadBounds().getX(), expectedX) << "the play head moves across the view";

    // Centred on 0.3, the view reaches 0.1 to either side: 0.2..0.4.
    engine.engine->setPlayPosition (132300);   // 0.3
    pumpMessages (200);
    waitForUpdates (editor.getRangeUpdateManager());
    // Pumped once more after the range has changed, so that the play head is placed in the new
    // range before its x is read.
    pumpMessages (100);
    const auto range = waveform.getVisibleRange();
    EXPECT_NEAR (range.getStart(), 0.2, 1e-9);
    EXPECT_NEAR (range.getEnd(), 0.4, 1e-9);
    EXPECT_NEAR (waveform.getPlayHeadBounds().getX(), waveform.getWidth() / 2, 1) << "centred";
}

TEST_F (AudioEditorView, AZoomDuringPlaybackStopsFollowingUntilThePlayHeadIsBackInView)
{
    ScopedBoolSetting turnPage (VSettingKeys::playbackTurnPage, true);
    ASSERT_NE (open (441000), nullptr);
    showRange ({ 0.0, 0.5 });
    playFrom (44100);   // 0.1
    auto& manager = editor.getRangeUpdateManager();
    ASSERT_TRUE (manager.isFollowingPlayback());

    showRange ({ 0.3, 0.4 });   // the user zooms away from the play head
    EXPECT_FALSE (manager.isFollowingPlayback());
    engine.engine->setPlayPosition (88200);   // 0.2: still left of the view
    pumpMessages (150);
    EXPECT_FALSE (manager.isFollowingPlayback());
    EXPECT_EQ (editor.getWaveformView().getVisibleRange(), juce::Range<double> (0.3, 0.4));

    // 130000 is about 0.295, and the view starts at 0.3, frame 132300. Playing has to carry the
    // play head over the remaining 2300 frames.
    engine.engine->setPlayPosition (130000);   // just left of the view
    pumpMessages (150);
    EXPECT_FALSE (manager.isFollowingPlayback());
    runBlocksPaced (*engine.device, 12);   // plays across the left edge at 132300
    pumpMessages (150);
    // Makes sure the blocks did cross the edge; otherwise the expectations below would say nothing
    // about following again.
    ASSERT_GT (engine.engine->getPlayPosition(), 132300);
    EXPECT_EQ (editor.getWaveformView().getVisibleRange(), juce::Range<double> (0.3, 0.4));
    EXPECT_TRUE (manager.isFollowingPlayback());

    showRange ({ 0.6, 0.7 });
    EXPECT_FALSE (manager.isFollowingPlayback());
    // Here the new range alone resumes the following, without the play head moving into it.
    showRange ({ 0.25, 0.45 });   // a range holding the play head
    EXPECT_TRUE (manager.isFollowingPlayback());
}

namespace
{
/** Counts the paints of the area it covers: on top of the views, it is painted with whatever part
    of them is repainted. */
class PaintCounter : public juce::Component
{
public:
    // Lets the mouse through to the views it covers.
    PaintCounter() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override { ++paints; }
    int paints = 0;
};
} // namespace

TEST_F (AudioEditorView, APlayHeadThatStaysPutRepaintsNothingAtTheTimersTicks)
{
    // On the paused device the play position stands still, as it does for several ticks where a
    // pixel holds many frames: the ticks place every view's play head where it already is.
    ASSERT_NE (open (441000), nullptr);
    editor.setSpectralViewVisible (true);
    auto& spectral = editor.getSpectralView();
    PaintCounter counter;
    // Added last, so it lies above the views and no part of them can be repainted without it.
    editor.addAndMakeVisible (counter);
    counter.setBounds (editor.getLocalBounds());
    // Paints now whatever the window has been asked to repaint so far.
    const auto paintPending = [this] { editor.getPeer()->performAnyPendingRepaintsNow(); };
    for (const juce::int64 position : { (juce::int64) 110250, (juce::int64) 330750 })
    {
        counter.paints = 0;
        playFrom (position);
        // A spectral picture that arrived later would repaint during the ticks counted below and
        // look like a play head's paint.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return spectral.isPictureCurrent(); }));
        paintPending();
        EXPECT_GT (counter.paints, 0) << "the play head moved to " << position;
        counter.paints = 0;
        pumpMessages (20 * VAudioEditorView::playbackTimerMs);
        // A repaint that a tick asked for may still be waiting; it is carried out now so that it
        // counts.
        paintPending();
        EXPECT_EQ (counter.paints, 0) << "playing at " << position;
        engine.engine->stopPlayback();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! engine.engine->isPlaying(); }));
    }
}

TEST_F (AudioEditorView, FilesDroppedFromTheDesktopOpenAndTheLastBecomesCurrent)
{
    juce::StringArray paths;
    for (int i = 0; i < 3; ++i)
    {
        const auto wav = engine.folder["dropped-" + juce::String (i) + ".wav"];
        ASSERT_TRUE (writeWav (wav, 2, 44100.0, 16, 4410, editorTestSample));
        paths.add (wav.getFullPathName());
    }
    auto& peer = input.peer();
    juce::ComponentPeer::DragInfo refused;
    refused.files = { engine.folder["notes.txt"].getFullPathName() };
    // The peer takes positions relative to its window, so the point is converted from the editor's
    // coordinates.
    refused.position = input.getWindow().getLocalPoint (&editor, juce::Point<int> (300, 250));
    EXPECT_FALSE (peer.handleDragMove (refused)) << "no audio among the files";
    // Ends the refused drag, so that the next one starts afresh.
    peer.handleDragExit (refused);

    juce::ComponentPeer::DragInfo drop;
    drop.files = paths;
    drop.position = refused.position;
    EXPECT_TRUE (peer.handleDragMove (drop));
    EXPECT_TRUE (peer.handleDragDrop (drop));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return engine.engine->getNumFiles() == 3; }));
    auto* current = engine.engine->getCurrentFile();
    ASSERT_NE (current, nullptr);
    EXPECT_EQ (current->getFilePath(), paths[2]);
    // Lets the loads finish before the fixture takes the engine and the folder down.
    for (int i = 0; i < 3; ++i)
        if (auto* file = engine.engine->getFile (i))
            waitForActions (*file);
}

// The ruler's ticks need the file ready, the ruler's height and the unit. A load announces its audio
// before or after the file is ready, and the window's size and the stored unit come when they come:
// every order ends with the ticks, and the waveform's grid on them, of an editor that found
// everything there when it was made.
TEST (AudioEditorRulers, AmplitudeTicksComeWhateverOrderTheFileItsHeightAndTheUnitArriveIn)
{
    ScopedTestEngine engine;
    auto* file = engine.openDocument (44100);
    ASSERT_NE (file, nullptr);
    auto& commands = programUiContext().commands;
    const juce::Rectangle<int> size (900, 500);

    commands.setAmplitudeUnit (VMenuItemIds::unitDecibels);
    EXPECT_TRUE (deliverPostedMessages());
    juce::StringArray settledLabels;
    juce::Array<int> settledTicks;
    juce::Image settledGrid;
    {
        VAudioEditorView settled { programUiContext() };
        settled.setBounds (size);
        EXPECT_TRUE (deliverPostedMessages());
        settledLabels = settled.getAmplitudeRuler().getTickLabels();
        settledTicks = settled.getAmplitudeRuler().getMajorTicks();
        // A juce::Image shares its pixels when copied; createCopy keeps this grid independent of
        // the editor that drew it.
        settledGrid = settled.getWaveformView().getImage (0).createCopy();
    }
    // Without this check, a reference that had no ticks would match editors that never got theirs.
    ASSERT_TRUE (settledLabels.contains ("-inf.") && settledLabels.contains ("-6")) << settledLabels.joinIntoString ("|");

    enum Arrival
    {
        audioAnnounced,   // the load's audio, while the file is still loading
        fileReady,
        height,
        unit
    };
    const char* names[] = { "audio announced", "file ready", "height", "unit" };
    // std::next_permutation reaches all 24 orders only from the sorted one. The enumerators ascend
    // from 0, so this is it, and the do loop runs it before stepping on.
    std::array<int, 4> order { audioAnnounced, fileReady, height, unit };
    do
    {
        juce::StringArray described;
        for (const int arrival : order)
            described.add (names[arrival]);
        SCOPED_TRACE (described.joinIntoString (", "));

        // Takes back what the previous order delivered, before the editor is made: the unit, the
        // ready file and, by a height of 0, the ruler's height.
        commands.setAmplitudeUnit (VMenuItemIds::unitNormalized);
        file->setStatus (statusLoading);
        EXPECT_TRUE (deliverPostedMessages());
        VAudioEditorView editor { programUiContext() };
        editor.setBounds (size.withHeight (0));
        EXPECT_TRUE (deliverPostedMessages());
        for (const int arrival : order)
        {
            switch (arrival)
            {
                case audioAnnounced: file->sendChangeMessage (VPropertyNames::data); break;
                case fileReady: file->setStatus (statusReady); break;
                case height: editor.setBounds (size); break;
                case unit: commands.setAmplitudeUnit (VMenuItemIds::unitDecibels); break;
            }
            // Delivered after each arrival, so that the editor handles it before the next one
            // comes; together they would hide the order.
            EXPECT_TRUE (deliverPostedMessages());
        }
        EXPECT_EQ (editor.getAmplitudeRuler().getTickLabels().joinIntoString ("|"), settledLabels.joinIntoString ("|"));
        EXPECT_EQ (editor.getAmplitudeRuler().getMajorTicks(), settledTicks) << "the ticks stand elsewhere";
        EXPECT_TRUE (imagesEqual (editor.getWaveformView().getImage (0), settledGrid)) << "the waveform's grid";
    } while (std::next_permutation (order.begin(), order.end()));
    // The commands belong to the context the tests share, so the unit is put back for those that
    // follow.
    commands.setAmplitudeUnit (VMenuItemIds::unitNormalized);
    EXPECT_TRUE (deliverPostedMessages());
}
