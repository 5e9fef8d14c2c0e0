// The waveform view inside the editor: bars, line, dots and handles by zoom and display scale, the
// selection band, the play head at the edge, the quick amplification slider (dragged and typed,
// during playback) and the sample handles, all driven by real events through the window's peer.
#include "EditorViewTestSupport.h"
#include "EngineTestSupport.h"
#include "document/VSettingKeys.h"

#include <cmath>

using namespace klangorn::test;

namespace
{
// Drives the waveform view inside a whole editor: a test opens a document, picks the visible
// range, sends pointer and key events through the peer and then reads back the view, its peak
// buffer or the file. Views are given as fractions of the file, so showFrames turns frame counts
// into such a range. laneY and sampleAt work out the expected pixel and value apart from the
// view's own drawing. Edits and redraws arrive through messages, so the checks come after settle
// or pumpMessages.
class AudioThumbnailView : public EditorFixture
{
protected:
    // The scale factor belongs to the one Desktop of the process. Left at 2, it would double the
    // pixel counts that later tests see.
    void TearDown() override { juce::Desktop::getInstance().setGlobalScaleFactor (1.0f); }

    VAudioThumbnailView& view() { return editor.getWaveformView(); }

    /** Shows frames [0, frames) of a document of length frames (powers of two keep it exact). */
    void showFrames (juce::int64 frames, juce::int64 length) { showRange ({ 0.0, (double) frames / (double) length }); }

    /** One frame of the current document. */
    float sampleAt (VAudioFile& file, int channel, juce::int64 frame)
    {
        // One frame of all channels is read. The buffer is cleared first because a new AudioBuffer
        // holds undefined values, so a channel the read leaves untouched gives 0.
        juce::AudioBuffer<float> one (file.getNumChannels(), 1);
        one.clear();
        file.getCacheMap().readSamples (one, frame);
        return one.getSample (channel, 0);
    }

    /** The y of a value in a channel's lane of the view. */
    float laneY (int channel, float value)
    {
        // Zero lies on the lane's centre and full scale at zoom 1 on its edges. In a lane of 100
        // rows from 0, the value 0.5 gives 50 - 0.5 * 100 * 0.5 = 25 at zoom 1 and 0, the top, at
        // zoom 2.
        const auto lane = view().getChannelLane (channel, view().getNumDisplayChannels());
        const float centre = (float) (lane.getStart() + lane.getEnd()) / 2.0f;
        return centre - value * (float) lane.getLength() * (float) view().getVerticalZoom() * 0.5f;
    }

    // Counts by job name, so a test can tell its own edit from the entries the history already
    // holds. Null entries are skipped.
    int countEntries (VAudioFile& file, const juce::String& name)
    {
        int n = 0;
        for (int i = 0; i < file.getNumHistoryEntries(); ++i)
            if (auto* action = file.getHistoryEntry (i))
                n += action->getJobName() == name ? 1 : 0;
        return n;
    }

    // The messages pumped after the change let the editor take up the new scale. The peak buffer
    // is then updated directly, so the checks that follow read columns made for that scale.
    void setScale (float scale)
    {
        juce::Desktop::getInstance().setGlobalScaleFactor (scale);
        pumpMessages (60);
        view().updatePeakBuffer (false);
    }

    static constexpr juce::int64 handleLength = 40960;   // ten frames are exactly 1 / 4096 of it
};
} // namespace

TEST_F (AudioThumbnailView, OneFramePerPixelDrawsBarsAtScaleOneAndALineAtScaleTwo)
{
    const int w = view().getWidth();
    // With 64 times as many frames as pixels, the range ends at exactly 1 / 64. Frames per column
    // then come out as exactly 1 and 0.5, which lets the checks below compare doubles with
    // EXPECT_EQ.
    const juce::int64 length = (juce::int64) w * 64;
    auto* file = open ((int) length);
    ASSERT_NE (file, nullptr);
    showFrames (w, length);

    setScale (1.0f);
    ASSERT_NE (view().getPeakBuffer(), nullptr);
    EXPECT_EQ (view().getPeakBuffer()->getSamplesPerColumn(), 1.0);
    EXPECT_TRUE (view().getPeakBuffer()->getSamplePoints (0).isEmpty()) << "min/max bars, no line";
    // A bar stands from the column's maximum to its minimum.
    const auto& column = view().getPeakBuffer()->getColumn (0, 100);
    const auto& image = view().getImage (0);
    // laneY is cut to a whole row here, so the bar's top may fall one row off; the loop accepts
    // the row above and the row below as well.
    const int y = (int) laneY (0, column.maximum);
    bool drawn = false;
    for (int dy = -1; dy <= 1; ++dy)
        drawn = drawn || sameColour (image.getPixelAt (100, y + dy), juce::Colour (VAudioThumbnailView::waveformColour), 60);
    EXPECT_TRUE (drawn);

    setScale (2.0f);
    ASSERT_NE (view().getPeakBuffer(), nullptr);
    // At scale 2 the buffer has one column for each physical pixel: w frames spread over 2 * w
    // columns is half a frame per column, too few for a minimum and maximum, hence the line.
    EXPECT_EQ (view().getPeakBuffer()->getNumColumns(), 2 * w);
    EXPECT_EQ (view().getPeakBuffer()->getSamplesPerColumn(), 0.5) << "interpolated";
    EXPECT_FALSE (view().getPeakBuffer()->getSamplePoints (0).isEmpty());
    EXPECT_EQ (view().getImage (0).getWidth(), 2 * w);
    EXPECT_EQ (view().getNumSampleHandles(), 0);
}

TEST_F (AudioThumbnailView, ElevenFramesShowDotsTenShowHandles)
{
    auto* file = open ((int) handleLength);
    ASSERT_NE (file, nullptr);

    showFrames (11, handleLength);
    EXPECT_EQ (view().getNumSampleHandles(), 0);
    const auto& points = view().getPeakBuffer()->getSamplePoints (0);
    ASSERT_GE (points.size(), 11);
    // A dot covers the sample's pixel beside the line.
    const auto& p = points.getReference (5);
    EXPECT_TRUE (sameColour (view().getImage (0).getPixelAt ((int) p.position + 2, (int) laneY (0, p.maximum)),
                             juce::Colour (VAudioThumbnailView::waveformColour), 30));

    showFrames (10, handleLength);
    ASSERT_GT (view().getNumSampleHandles(), 0);
    // The expected number is derived from the sample points of both channels. A point left of 0,
    // or at the view's width or beyond, is not counted, since no handle is expected for it.
    int expected = 0;
    for (int c = 0; c < 2; ++c)
        for (const auto& point : view().getPeakBuffer()->getSamplePoints (c))
            expected += (point.position >= 0.0f && point.position < (float) view().getWidth()) ? 1 : 0;
    EXPECT_EQ (view().getNumSampleHandles(), expected);
    auto* handle = view().getSampleHandle (3);
    EXPECT_EQ (handle->getWidth(), 11);
    // Compared exactly: the handle must carry the stored sample of its frame, not an interpolated
    // or rounded value.
    EXPECT_EQ (handle->getValue(), sampleAt (*file, handle->getChannel(), handle->getSampleIndex()));
}

TEST_F (AudioThumbnailView, ASelectionOverTheWholeViewIsLightGreyWithTheWaveformDark)
{
    auto* file = open (441000);
    ASSERT_NE (file, nullptr);
    showRange ({ 0.25, 0.5 });
    // The selection is the whole file while the view shows only its second quarter, so both ends
    // of the band lie outside the view and every visible column is selected.
    file->setSelection ({ 0, 441000 }, true);
    pumpMessages (60);
    const auto shot = snapshot (view());
    const auto lane = view().getChannelLane (0, 2);
    const auto light = VAudioThumbnailView::getSelectionColour();
    EXPECT_EQ (light.getRed(), 216);
    int lightPixels = 0, darkWave = 0, normalWave = 0;
    // Every seventh column is sampled. A view 700 pixels wide gives 100 samples, of which the 88
    // pixels of the slider cover 12 or 13. The check below needs more than 700 / 7 - 20 = 80 light
    // ones, which leaves room for that.
    for (int x = 0; x < view().getWidth(); x += 7)
    {
        lightPixels += sameColour (shot.getPixelAt (x, lane.getStart() + 1), light, 4) ? 1 : 0;
        for (int y = lane.getStart(); y < lane.getEnd(); ++y)
        {
            darkWave += sameColour (shot.getPixelAt (x, y), juce::Colour (VAudioThumbnailView::selectedWaveformColour), 6) ? 1 : 0;
            normalWave += sameColour (shot.getPixelAt (x, y), juce::Colour (VAudioThumbnailView::waveformColour), 6) ? 1 : 0;
        }
    }
    EXPECT_GT (lightPixels, view().getWidth() / 7 - 20) << "the band covers the view (the slider stands over a few)";
    EXPECT_GT (darkWave, 100);
    EXPECT_EQ (normalWave, 0);
    // Over the selection the slider's text turns orange.
    EXPECT_EQ (view().getQuickAmpSlider().findColour (juce::Label::textColourId), juce::Colour (VAudioThumbnailView::sliderOverSelectionColour));
}

TEST_F (AudioThumbnailView, PlayHeadAtTheWidthDrawsInTheLastColumnOneFurtherHidesIt)
{
    ASSERT_NE (open (44100), nullptr);
    const float w = (float) view().getWidth();
    // Columns run from 0 to w - 1, so a head standing exactly at the width has no column of its
    // own and is drawn in the last one. In a view 800 pixels wide, 800 is drawn at 799 and 801 is
    // hidden.
    view().setPlayHeadPosition (w);
    EXPECT_TRUE (view().isPlayHeadShown());
    EXPECT_EQ (view().getPlayHeadBounds().getX(), (int) w - 1);
    view().setPlayHeadPosition (w + 1.0f);
    EXPECT_FALSE (view().isPlayHeadShown());
    view().setPlayHeadPosition (0.0f);
    EXPECT_TRUE (view().isPlayHeadShown());
    EXPECT_EQ (view().getPlayHeadBounds().getX(), 0);
}

TEST_F (AudioThumbnailView, QuickAmpSliderStandsTopRightWithItsRange)
{
    auto& slider = view().getQuickAmpSlider();
    EXPECT_FALSE (slider.isVisible()) << "hidden without a file";
    ASSERT_NE (open (44100), nullptr);
    EXPECT_TRUE (slider.isVisible());
    EXPECT_EQ (slider.getBounds(), juce::Rectangle<int> (view().getWidth() - 88, 1, 88, 23));
    EXPECT_EQ (slider.getMinimum(), -36.0);
    EXPECT_EQ (slider.getMaximum(), 12.0);
    EXPECT_EQ (slider.getName(), "Amp:");
    EXPECT_EQ (slider.getTextValueSuffix(), " dB");
}

//==============================================================================
TEST_F (AudioThumbnailView, QuickDragDuringPlaybackGivesOneEditOfTheFinalValue)
{
    auto* file = open (441000);
    ASSERT_NE (file, nullptr);
    auto* track = engine.engine->getMainTrack();
    // Counted before the drag, so that the same number at the end shows that the processor added
    // for the preview was taken out again.
    const int processorsBefore = track->getNumProcessors();
    file->setSelection ({ 44100, 220500 }, true);
    pumpMessages (60);
    engine.engine->setPlayPosition (0);
    engine.engine->startPlayback();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return engine.engine->isPlaying(); }));

    const auto before = readAll (*file);
    // A column a fifth of the way across. With the whole file in view it stands for frame 88200,
    // inside the selection from 44100 to 220500, so the edit must change it.
    const int k = (int) (0.2 * view().getPeakBuffer()->getNumColumns());
    const float unedited = view().getPeakBuffer()->getColumn (0, k).maximum;
    const int entriesBefore = file->getNumHistoryEntries();
    auto& slider = view().getQuickAmpSlider();
    const auto centre = slider.getLocalBounds().getCentre();
    // A quick gesture: the release comes before the drag's values are delivered.
    input.press (slider, centre);
    input.drag (slider, centre.translated (0, 10));
    input.drag (slider, centre.translated (0, 20));
    // Read before the release, because the slider is back at 0 once the edit is done and the gain
    // could no longer be worked out from it.
    const double finalDb = slider.getValue();
    ASSERT_LT (finalDb, -5.0);
    input.release (slider, centre.translated (0, 20));
    ASSERT_TRUE (settle (*file));
    pumpMessages (100);

    // Two drag steps and a release must add one entry in total, so neither step may leave an edit
    // of its own.
    EXPECT_EQ (file->getNumHistoryEntries(), entriesBefore + 1);
    EXPECT_EQ (countEntries (*file, "Amplification"), 1);
    EXPECT_EQ (track->getNumProcessors(), processorsBefore) << "the preview processor left the chain";
    EXPECT_FALSE (view().hasUnscaledCopy()) << "no stale copy outlives the edit";
    EXPECT_FALSE (view().isQuickAmplifying());
    EXPECT_EQ (slider.getValue(), 0.0);
    const auto after = readAll (*file);
    // Decibels become a factor by 10 to the power of dB / 20: -6 dB gives about 0.501.
    const float gain = (float) std::pow (10.0, finalDb / 20.0);
    // These three frames lie inside the selection and are scaled. Frame 300000 lies behind its end
    // at 220500 and must be bit for bit what it was.
    for (const int frame : { 50000, 100000, 200000 })
        EXPECT_NEAR (after.getSample (0, frame), before.getSample (0, frame) * gain, 1e-4) << frame;
    EXPECT_EQ (after.getSample (0, 300000), before.getSample (0, 300000)) << "outside the selection";

    // The next drag starts from the edited waveform, not from the one before the edit.
    const auto* buffer = view().getPeakBuffer();
    ASSERT_NE (buffer, nullptr);
    const float edited = buffer->getColumn (0, k).maximum;
    EXPECT_NEAR (edited, unedited * gain, 0.002f);
    input.press (slider, centre);
    input.drag (slider, centre.translated (0, 10));
    pumpMessages (60);
    const double secondDb = slider.getValue();
    // While the button is down the column shows the preview, measured here against the edited
    // height. Scaled from a copy kept since before the first edit, it would lack the first gain
    // and stand clearly too high.
    EXPECT_NEAR (view().getPeakBuffer()->getColumn (0, k).maximum, edited * (float) std::pow (10.0, secondDb / 20.0), 0.01f);
    input.release (slider, centre.translated (0, 10));
    ASSERT_TRUE (settle (*file));
    EXPECT_EQ (countEntries (*file, "Amplification"), 2);
    engine.engine->stopPlayback();
}

TEST_F (AudioThumbnailView, FollowingRedrawsAndAQuickDragNeverHoldUpTheAudioThread)
{
    // The device's clock runs the callback on its own thread in real time while the message thread
    // follows the play head (a scrolling view redraws on every step) and drags the quick
    // amplification downwards, each step heard at once through its preview processor.
    ScopedBoolSetting turnPage (VSettingKeys::playbackTurnPage, false);
    ScopedBoolSetting scroll (VSettingKeys::playbackScroll, true);
    // A constant signal makes the output readable without lining it up with the file: each
    // captured frame divided by the level is the gain that was applied to it, and an exact 0 means
    // that no audio was delivered.
    constexpr float level = 0.5f;
    // Four seconds at 44100 frames a second. The drag below takes at least 40 times 15 ms, or 0.6
    // s, so the file leaves playback enough room to go on until the release.
    constexpr int numFrames = 4 * 44100;
    auto* file = open (numFrames, 2, [] (int, int) { return level; });
    ASSERT_NE (file, nullptr);
    // Only a tenth of the file, 17640 of 176400 frames, is shown, so the play head soon has to
    // move the view.
    showRange ({ 0.0, 0.1 });
    auto& device = *engine.device;
    const int blockSize = device.getCurrentBufferSizeSamples();
    // The capture is emptied and the block count noted while nothing plays yet, so that both count
    // from the same point and a number of blocks can be turned into an index into the captured
    // frames.
    device.clearCapturedOutput();
    const auto firstBlock = device.getNumBlocksRun();
    engine.engine->setPlayPosition (0);
    engine.engine->startPlayback();
    device.setClockPaused (false);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return engine.engine->isPlaying(); }));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return view().getVisibleRange().getStart() > 0.0; }))
        << "the view follows the play head";

    auto& slider = view().getQuickAmpSlider();
    const auto centre = slider.getLocalBounds().getCentre();
    input.move (slider, centre);
    input.press (slider, centre);
    for (int step = 1; step <= 40; ++step)
    {
        input.drag (slider, centre.translated (0, step));
        pumpMessages (15);
    }
    // Blocks rendered while the button was still down: all of them played the file.
    const auto heldUntil = (int) ((device.getNumBlocksRun() - firstBlock) * blockSize);
    const double finalDb = slider.getValue();
    input.release (slider, centre.translated (0, 40));
    ASSERT_TRUE (settle (*file));
    engine.engine->stopPlayback();
    device.setClockPaused (true);
    ASSERT_LT (finalDb, -10.0);
    EXPECT_EQ (countEntries (*file, "Amplification"), 1);

    // Every frame up to the release is there (a block the callback gave up on would be silent) and,
    // once the drag was heard, lowered (a block that skipped the preview would be back at the level).
    const auto captured = device.getCapturedOutput();
    // Blocks run before playback began are silent and are skipped. Comparing with exactly 0 is
    // enough, since the file has no silent frame.
    int start = 0;
    while (start < captured.getNumSamples() && captured.getSample (0, start) == 0.0f)
        ++start;
    // One block is left off as a margin before the release, and the end never goes past what was
    // captured, which keeps the loop's reads inside the buffer.
    const int end = juce::jmin (heldUntil - blockSize, captured.getNumSamples());
    // Without a good stretch of frames to look at, the counts below would be 0 for the wrong
    // reason and the test would pass without having checked anything.
    ASSERT_GT (end, start + 20 * blockSize) << "playback ran through the drag";
    constexpr float unity = 0.999f;
    // heardFrom stays -1 until a frame falls below unity. From then on a frame back at the file's
    // level counts as unprocessed, while earlier frames at that level are simply from before the
    // drag.
    int silent = 0, unprocessed = 0, heardFrom = -1;
    float lowest = 1.0f;
    for (int i = start + 4 * blockSize; i < end; ++i)   // the start of playback may be faded in
        for (int c = 0; c < 2; ++c)
        {
            const float ratio = captured.getSample (c, i) / level;
            silent += ratio <= 0.0f ? 1 : 0;
            if (heardFrom < 0 && ratio < unity)
                heardFrom = i;
            unprocessed += (heardFrom >= 0 && ratio >= unity) ? 1 : 0;
            lowest = juce::jmin (lowest, ratio);
        }
    // Lost or unprocessed frames count as failures only where the callback can be expected to keep
    // its deadlines. That the drag was heard, and how far it went down, is checked in either case.
    if (realTimeDeadlinesHold)
    {
        EXPECT_EQ (silent, 0) << "frames lost";
        EXPECT_EQ (unprocessed, 0) << "frames heard without the preview after the drag began";
    }
    EXPECT_GE (heardFrom, 0) << "the drag was heard during playback";
    // The slider ended below -10 dB, but its last steps may not have reached the output before the
    // end of the checked stretch, so -8 dB, a factor of about 0.398, is enough.
    EXPECT_LT (lowest, (float) std::pow (10.0, -8.0 / 20.0));
}

TEST_F (AudioThumbnailView, ATypedValueAndAReleaseAtZeroDbEachApplyOneEdit)
{
    auto* file = open (88200);
    ASSERT_NE (file, nullptr);
    const auto before = readAll (*file);
    auto& slider = view().getQuickAmpSlider();
    const auto centre = slider.getLocalBounds().getCentre();

    // A click without movement opens the entry (clicked again if a late X focus event closed it).
    ASSERT_TRUE (PeerInput::settle ([&] { if (! slider.isEntryOpen()) input.click (slider, centre); },
                                    [&] { return slider.isEntryOpen(); }));
    // Keys go to the component that has the focus, so typing sooner could send them elsewhere.
    ASSERT_TRUE (input.waitForFocus (slider.getTextEntry()));
    // The entry already holds a text; with all of it selected, the typed -6 replaces it instead of
    // being inserted.
    slider.getTextEntry().selectAll();
    input.type ("-6");
    input.key (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (settle (*file));
    EXPECT_EQ (countEntries (*file, "Amplification"), 1);
    const auto typed = readAll (*file);
    const float gain = (float) std::pow (10.0, -6.0 / 20.0);
    EXPECT_NEAR (typed.getSample (1, 1000), before.getSample (1, 1000) * gain, 1e-4) << "the whole file without a selection";

    // Dragged away and back: the release at 0 dB is still an edit.
    input.press (slider, centre);
    input.drag (slider, centre.translated (0, 10));
    // Back at the pressed point the offset is 0, so the value is exactly 0. Having moved in
    // between, the gesture is a drag and not the click that opens the entry.
    input.drag (slider, centre);
    EXPECT_EQ (slider.getValue(), 0.0);
    input.release (slider, centre);
    ASSERT_TRUE (settle (*file));
    EXPECT_EQ (countEntries (*file, "Amplification"), 2);
    EXPECT_NEAR (readAll (*file).getSample (1, 1000), typed.getSample (1, 1000), 1e-6);
}

//==============================================================================
TEST_F (AudioThumbnailView, SampleHandleDragsWithinTheLaneAndWritesOneSample)
{
    auto* file = open ((int) handleLength);
    ASSERT_NE (file, nullptr);
    showFrames (10, handleLength);
    // At zoom 2 the lane's edges stand for 0.5 and -0.5, so the limits of the drag differ from
    // full scale and a forgotten zoom would show.
    view().setVerticalZoom (2.0);
    ASSERT_GT (view().getNumSampleHandles(), 3);
    auto* handle = view().getSampleHandle (3);
    const int channel = handle->getChannel();
    const auto frame = handle->getSampleIndex();
    const auto lane = view().getChannelLane (channel, 2);

    // A press and release without moving writes nothing.
    input.press (*handle, { 5, 5 });
    input.release (*handle, { 5, 5 });
    pumpMessages (60);
    EXPECT_EQ (file->getNumHistoryEntries(), 1);

    struct Case
    {
        int y;           // where the pointer goes, in the view
        int handleTop;   // where the handle's top ends
        float value;
    };
    // laneY solved for the value; at zoom 2 the divisor is just the lane's length. A lane of 100
    // rows gives (50 - 25) / 100 = 0.25. With 101 rows the quarter row is cut to 25 and the result
    // is 25.5 / 101, about 0.2525, which is why it is computed and not written as 0.25.
    const float quarter = ((float) (lane.getStart() + lane.getEnd()) / 2.0f - (float) (lane.getStart() + lane.getLength() / 4))
                          / ((float) lane.getLength());
    // The order matters: the last case is the one released, so its value is what the file must
    // hold afterwards.
    const Case cases[] = {
        { lane.getStart(), lane.getStart(), 0.5f },          // the lane's top at zoom 2
        { lane.getStart() - 40, lane.getStart(), 0.5f },     // pinned above
        { lane.getEnd() + 40, lane.getEnd(), -0.5f },        // pinned below
        { lane.getStart() + lane.getLength() / 4, lane.getStart() + lane.getLength() / 4, quarter },
    };
    input.press (*handle, { 5, 5 });
    for (const auto& c : cases)
    {
        // The pointer is given in the view's coordinates, because the handle moves with the drag
        // and a position relative to it would shift at each step. The handle's top, not the
        // grabbed middle, follows the pointer's row.
        input.drag (view(), { handle->getX() + 5, c.y });
        EXPECT_EQ (handle->getY(), c.handleTop) << c.y;
        EXPECT_FLOAT_EQ (handle->getValue(), c.value) << c.y;
        EXPECT_TRUE (handle->getValueBox().isVisible());
        EXPECT_EQ (handle->getValueBox().getText(), juce::String (c.value));
    }
    // Read while the button is still down, so that the comparison below shows what the release
    // writes.
    const auto before = readAll (*file);
    input.release (view(), { handle->getX() + 5, cases[3].y });
    ASSERT_TRUE (settle (*file));
    EXPECT_EQ (countEntries (*file, "Sample Edit"), 1);
    const auto after = readAll (*file);
    for (int c = 0; c < 2; ++c)
        for (juce::int64 i = 0; i < 64; ++i)
            if (c == channel && i == frame)
                EXPECT_NEAR (after.getSample (c, (int) i), quarter, 1.0 / 32768.0);
            else
                EXPECT_EQ (after.getSample (c, (int) i), before.getSample (c, (int) i)) << c << " " << i;
}

//==============================================================================
TEST (AudioThumbnailViewRecording, TheBufferIsUpdatedNotRebuilt)
{
    // Declared first and so destroyed last: the editor and the input go away before the engine.
    ScopedTestEngine scoped (300, testInput);
    VAudioEditorView editor { programUiContext() };
    PeerInput input (editor, { 20, 20, 900, 500 });
    auto* engine = scoped.engine;
    auto* file = engine->newFile ("Recording", 44100.0, 2);
    ASSERT_NE (file, nullptr);
    ASSERT_TRUE (waitForActions (*file));
    engine->setCurrentFile (file);
    pumpMessages (60);
    engine->toggleRecording();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return engine->isRecording() && engine->isPlaying(); }));
    pumpMessages (100);
    // 441000 frames are ten seconds at 44100.
    EXPECT_EQ (editor.getRangeUpdateManager().getRecordingLength(), 441000) << "ten seconds into an empty file";

    // 500 blocks of 300 frames record 3.4 s, short of the 5 s after which the view lengthens its
    // 10 s range (and rebuilds the buffer for the new frames per column).
    auto& view = editor.getWaveformView();
    runBlocksPaced (*scoped.device, 200);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return view.getPeakBuffer() != nullptr; }));
    const auto* first = view.getPeakBuffer();
    for (int round = 0; round < 3; ++round)
    {
        runBlocksPaced (*scoped.device, 100);
        pumpMessages (150);
        view.releasePeakBuffer();
        view.refreshIfReady();
        // The same pointer after a release and a refresh is what is wanted: new peaks go into the
        // buffer that is already there.
        EXPECT_EQ (view.getPeakBuffer(), first) << "round " << round;
    }
    EXPECT_EQ (editor.getRangeUpdateManager().getRecordingLength(), 441000);
    EXPECT_GT (file->getNumPeaks(), 0);
    // The second toggle ends the take. Peaks exist while it runs, but the file's length is checked
    // only after the actions that follow have finished.
    engine->toggleRecording();
    ASSERT_TRUE (waitForActions (*file));
    pumpMessages (100);
    EXPECT_GT (file->getLength(), 0);
}
