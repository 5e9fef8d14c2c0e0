// End to end: recording through the record button from a 48 kHz device into 44.1 kHz files. While
// a take goes into a file, every view and readout measures against the same growing length and
// shows the play head at one place; after it the position stands at the take's end, inside the
// file, where the next take goes on. Takes recorded one after another are found in the saved
// file sample by sample, each whole and in order. File > Exit while a take records ends the take
// before it asks, and "Yes" saves the file before the play head, the take and the file's rest.
#include "AudioFixtures.h"
#include "ScenarioSupport.h"

#include "document/conversion/VSampleTypeConverter.h"
#include "platform/VTestAudioDevice.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
constexpr int deviceRate = 48000;
const juce::StringArray deviceEnvironment { "KLANGORN_TEST_AUDIO_DEVICE=48000" };
/** The column of the spectrogram's play cursor, the brightest light bar over its dark columns,
    or -1. */
int spectrogramCursorColumn (const juce::Image& shot, const ProbedComponent& spectrogram)
{
    const int row = spectrogram.bounds.getY() + spectrogram.bounds.getHeight() / 4;
    int found = -1, brightest = 180;
    for (int x = spectrogram.bounds.getX() + 1; x < spectrogram.bounds.getRight() - 1; ++x)
    {
        const auto p = shot.getPixelAt (x, row);
        const int level = juce::jmin (p.getRed(), p.getGreen(), p.getBlue());
        if (level > brightest)
        {
            found = x;
            brightest = level;
        }
    }
    return found;
}


juce::String timeText (juce::int64 frames)
{
    return formatTimeLabel ((double) frames / sampleRate, 3, false);
}

/** The device's input (the test device's own signal): 1 kHz at half scale, channel c delayed by
    c frames. */
constexpr double inputFrequency = 1000.0, inputAmplitude = 0.5;

float deviceInput (int channel, juce::int64 frame)
{
    return (float) (inputAmplitude * std::sin (juce::MathConstants<double>::twoPi * inputFrequency * (double) (frame - channel) / deviceRate));
}

/** What a take of numFrames frames must hold when the device delivered whole blocks from a frame
    at that phase of the input's period: the converter's output on that input as one whole stream,
    up to its last frame made from that input alone. Empty when no number of whole blocks makes
    numFrames frames. */
juce::AudioBuffer<float> expectedTake (int numFrames, int phase, int blockSize)
{
    VSampleTypeConverter converter (deviceRate, sampleRate, 2);
    int delivered = 0;
    while (converter.getNumDestinationSamplesFor (delivered) < numFrames)
        delivered += blockSize;
    if (converter.getNumDestinationSamplesFor (delivered) != numFrames)
        return {};
    juce::AudioBuffer<float> input (2, delivered);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (c, i, deviceInput (c, phase + i));
    juce::AudioBuffer<float> output (2, numFrames);
    output.clear();
    converter.process (input, output);
    return output;
}

/** The first frame of the take that differs from what it must hold (tolerating the float
    rounding of an input taken at another point of its period), or -1. */
int firstDifference (const juce::AudioBuffer<float>& saved, int start, const juce::AudioBuffer<float>& expected, int count)
{
    for (int i = 0; i < juce::jmin (count, expected.getNumSamples()); ++i)
        for (int c = 0; c < 2; ++c)
            if (std::abs (saved.getSample (c, start + i) - expected.getSample (c, i)) > 1.0e-5f)
                return i;
    return expected.getNumSamples() > 0 ? -1 : 0;
}

/** Half a second: the stretch a lossy copy is compared over. */
constexpr int windowFrames = sampleRate / 2;
/** A window matches its model while the error's energy stays below this share of the model's:
    an MP3 encoded again leaves far less, a stretch moved by one step of a staircase far more. */
constexpr double allowedErrorShare = 0.1;
/** How far a fitted tone's amplitude may stray from the input's, as a share of it. */
constexpr double allowedLevelShare = 0.1;

/** Starts, from the range's start, of the half-second windows that cover count frames: back to
    back, the last one ending with the range. */
std::vector<int> windowsOver (int count)
{
    std::vector<int> starts;
    for (int start = 0; start + windowFrames <= count; start += windowFrames)
        starts.push_back (start);
    if (count > windowFrames && count % windowFrames != 0)
        starts.push_back (count - windowFrames);
    return starts;
}

/** Whether a window of `saved` holds the device's input on every channel: the input's tone at its
    level, fitted at whatever phase the device had reached, with an error within the allowed
    share. */
bool holdsInputTone (const juce::AudioBuffer<float>& saved, int start)
{
    const auto omega = juce::MathConstants<double>::twoPi * inputFrequency / sampleRate;
    for (int c = 0; c < saved.getNumChannels(); ++c)
    {
        // Half a second holds whole periods of the tone: its sine and cosine are orthogonal there.
        double sine = 0.0, cosine = 0.0;
        for (int i = 0; i < windowFrames; ++i)
        {
            sine += saved.getSample (c, start + i) * std::sin (omega * i);
            cosine += saved.getSample (c, start + i) * std::cos (omega * i);
        }
        const double a = 2.0 * sine / windowFrames, b = 2.0 * cosine / windowFrames;
        double error = 0.0, energy = 0.0;
        for (int i = 0; i < windowFrames; ++i)
        {
            const double m = a * std::sin (omega * i) + b * std::cos (omega * i);
            const double d = saved.getSample (c, start + i) - m;
            error += d * d;
            energy += m * m;
        }
        if (std::abs (std::hypot (a, b) - inputAmplitude) > allowedLevelShare * inputAmplitude || error > allowedErrorShare * energy)
            return false;
    }
    return true;
}

/** Whether every half-second window over count frames of the saved file from savedStart holds
    what `holds` expects at its start; else says which do not. */
testing::AssertionResult everyWindowHolds (const char* what, int savedStart, int count, const std::function<bool (int)>& holds)
{
    const auto windows = windowsOver (count);
    juce::StringArray failed;
    for (auto offset : windows)
        if (! holds (savedStart + offset))
            failed.add (timeText (savedStart + offset));
    if (failed.isEmpty())
        return testing::AssertionSuccess();
    constexpr int shown = 8;
    const auto failures = failed.size();
    failed.removeRange (shown, failures);
    return testing::AssertionFailure() << what << ": " << failures << " of " << windows.size()
                                       << " half-seconds do not match, those from " << failed.joinIntoString (", ")
                                       << (failures > shown ? ", ..." : "");
}
} // namespace

TEST (KlangornEndToEnd, ViewsAndReadoutsFollowARecordingIntoAFileAndThePositionStaysInsideIt)
{
    Scenario scenario ("recording-views");
    const auto tone = scenario.folder["media/tone.wav"];
    constexpr int toneFrames = 5 * sampleRate;
    ASSERT_TRUE (writeTone (tone, toneFrames, -24.0));
    scenario.start ({ tone.getFullPathName() }, deviceEnvironment);
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && length (app) == toneFrames; })) << drive.describe();
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
    ASSERT_TRUE (drive.chooseMenuItem ("View", "Show Spectrogram")) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return ! app.component ("VSpectralView", "Klangorn").bounds.isEmpty(); })) << drive.describe();
    const auto waveform = drive.waitForComponent ("VAudioThumbnailView");
    const auto spectrogram = drive.waitForComponent ("VSpectralView");
    const auto record = drive.waitForComponent ("rec");
    ASSERT_TRUE (waveform.isValid() && spectrogram.isValid() && record.isValid()) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return fieldText (app, "View Scope End") == "0:05.000"; })) << drive.describe();

    // A take of a few seconds at the start of the file. Within its first 3 seconds (before any
    // of it is written) the views measure against the file's length and two steps of 5 seconds,
    // 15 seconds; the View Scope reads the same, and both play cursors stand at one column.
    ASSERT_TRUE (drive.click (record));
    ASSERT_TRUE (app.waitFor ([&] { return secondsOf (fieldText (app, "TimeDisplay")) >= 1.0; })) << drive.describe();
    const auto during = screenshotUntil (drive, "recording", [&] (const juce::Image& shot)
                                         { return waveformCursorColumn (shot, waveform) > 0
                                               && spectrogramCursorColumn (shot, spectrogram) == waveformCursorColumn (shot, waveform); },
                                         3000);
    const auto scope = fieldText (app, "View Scope Start") + " to " + fieldText (app, "View Scope End") + ", " + fieldText (app, "View Scope Length");
    const auto waveformColumn = waveformCursorColumn (during, waveform);
    const auto spectrogramColumn = spectrogramCursorColumn (during, spectrogram);
    ASSERT_TRUE (drive.click (record));
    ASSERT_GT (waveformColumn, 0) << "no play cursor over the waveform";
    EXPECT_EQ (spectrogramColumn, waveformColumn) << "the spectrogram's play cursor stands elsewhere than the waveform's";
    EXPECT_EQ (scope, "0:00.000 to 0:15.000, 0:15.000") << "the View Scope does not read the range the views show";

    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && length (app) > toneFrames; })) << drive.describe();
    const auto take = length (app) - toneFrames;

    // The position is the take's end: inside the file, where the next take would go on.
    EXPECT_TRUE (app.waitFor ([&] { return fieldText (app, "TimeDisplay") == timeText (take); }))
        << "the position reads " << fieldText (app, "TimeDisplay") << " after a take of " << timeText (take) << " in a file of "
        << timeText (length (app));
    EXPECT_TRUE (app.waitFor ([&] { return fieldText (app, "View Scope End") == timeText (length (app)); }))
        << "the View Scope ends at " << fieldText (app, "View Scope End") << " in a file of " << timeText (length (app));
    const auto expectedColumn = waveform.bounds.getX() + juce::roundToInt ((double) take / (double) length (app) * waveform.bounds.getWidth());
    const auto after = screenshotUntil (drive, "recorded", [&] (const juce::Image& shot)
                                        { return std::abs (waveformCursorColumn (shot, waveform) - expectedColumn) <= 1
                                              && std::abs (spectrogramCursorColumn (shot, spectrogram) - expectedColumn) <= 1; });
    EXPECT_NEAR (waveformCursorColumn (after, waveform), expectedColumn, 1);
    EXPECT_NEAR (spectrogramCursorColumn (after, spectrogram), expectedColumn, 1);
}

TEST (KlangornEndToEnd, TakesRecordedOneAfterAnotherAreEachWholeAndInOrderInTheSavedFile)
{
    // Twelve takes of different lengths through the record button, from the start of a short
    // file of silence, saved and read back.
    Scenario scenario ("recorded-takes");
    const auto file = scenario.folder["media/takes.wav"];
    file.getParentDirectory().createDirectory();
    constexpr int silenceFrames = sampleRate / 4;
    ASSERT_TRUE (writeWav (file, 2, sampleRate, 32, silenceFrames, [] (int, int) { return 0.0f; }));
    scenario.start ({ file.getFullPathName() }, deviceEnvironment);
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && length (app) == silenceFrames; })) << drive.describe();
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
    const auto record = drive.waitForComponent ("rec");
    ASSERT_TRUE (record.isValid()) << drive.describe();

    std::vector<juce::int64> takeLengths;
    juce::int64 recorded = 0;
    for (int take = 0; take < 12; ++take)
    {
        const auto before = length (app);
        ASSERT_TRUE (drive.click (record));
        // The take goes in, and the position has moved past where it stood: the display rounds to
        // the millisecond, so before the click it may already read a little past `recorded`.
        ASSERT_TRUE (app.waitFor ([&] { return app.currentFileField ("recording") == "1"
                                            && secondsOf (fieldText (app, "TimeDisplay")) > (double) recorded / sampleRate + 0.001; }))
            << "take " << take << " does not start\n" << drive.describe();
        juce::Thread::sleep (300 + 100 * take);
        ASSERT_TRUE (drive.click (record));
        ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && length (app) > before; })) << "take " << take << "\n" << drive.describe();
        takeLengths.push_back (length (app) - before);
        recorded += takeLengths.back();
        // The next take goes on where this one ends.
        ASSERT_TRUE (app.waitFor ([&] { return fieldText (app, "TimeDisplay") == timeText (recorded); }))
            << "after take " << take << " of " << timeText (takeLengths.back()) << " the position reads "
            << fieldText (app, "TimeDisplay") << ", not " << timeText (recorded);
    }
    drive.screenshot ("takes");
    ASSERT_TRUE (drive.key ("ctrl+s"));
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && ! isModified (app); })) << drive.describe();

    const auto saved = decodeWav (file);
    ASSERT_EQ (saved.getNumSamples(), recorded + silenceFrames);
    const int blockSize = VTestAudioDevice::Options().bufferSizes[0];
    int start = 0;
    for (size_t take = 0; take < takeLengths.size(); ++take)
    {
        const int frames = (int) takeLengths[take];
        ASSERT_EQ (expectedTake (frames, 0, blockSize).getNumSamples(), frames)
            << "take " << take << " of " << frames << " frames is not what whole blocks of input make";
        // Where in the input's period the take began (the device ran on between the takes).
        int phase = -1;
        for (int p = 0; p < 48 && phase < 0; ++p)
            if (firstDifference (saved, start, expectedTake (frames, p, blockSize), 64) < 0)
                phase = p;
        ASSERT_GE (phase, 0) << "take " << take << " at frame " << start << " does not begin as the input did";
        EXPECT_EQ (firstDifference (saved, start, expectedTake (frames, phase, blockSize), frames), -1)
            << "take " << take << " of " << frames << " frames";
        start += frames;
    }
    for (int c = 0; c < 2; ++c)
        for (int i = start; i < saved.getNumSamples(); ++i)
            ASSERT_EQ (saved.getSample (c, i), 0.0f) << "the silence after the takes, frame " << i;
}

TEST (KlangornEndToEnd, ATakeRecordedFromTheEndFollowsTheLastFrame)
{
    // ">|" puts the play head on the last frame, the furthest it goes; the take recorded from
    // there follows that frame, and the file before it is kept whole.
    Scenario scenario ("record-at-end");
    const auto tone = scenario.folder["media/tone.wav"];
    constexpr int toneFrames = sampleRate / 2;
    ASSERT_TRUE (writeTone (tone, toneFrames, -6.0));
    const auto original = decodeWav (tone);
    scenario.start ({ tone.getFullPathName() }, deviceEnvironment);
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && length (app) == toneFrames; })) << drive.describe();
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
    const auto toEnd = drive.waitForComponent ("next");
    const auto record = drive.waitForComponent ("rec");
    ASSERT_TRUE (toEnd.isValid() && record.isValid()) << drive.describe();

    ASSERT_TRUE (drive.click (toEnd));
    ASSERT_TRUE (app.waitFor ([&] { return fieldText (app, "TimeDisplay") == timeText (toneFrames - 1); })) << drive.describe();
    ASSERT_TRUE (drive.click (record));
    ASSERT_TRUE (app.waitFor ([&] { return secondsOf (fieldText (app, "TimeDisplay")) > (double) toneFrames / sampleRate + 0.2; }))
        << drive.describe();
    ASSERT_TRUE (drive.click (record));
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && length (app) > toneFrames; })) << drive.describe();
    drive.screenshot ("recorded");
    ASSERT_TRUE (drive.key ("ctrl+s"));
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && ! isModified (app); })) << drive.describe();

    const auto saved = decodeWav (tone);
    ASSERT_EQ (saved.getNumSamples(), length (app));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < toneFrames; ++i)
            ASSERT_EQ (saved.getSample (c, i), original.getSample (c, i)) << "the file before the take, frame " << i;
    // The take begins as the input did: a frame of the device's own signal, not the tone's last.
    const auto first = saved.getSample (0, toneFrames);
    bool isInput = false;
    for (int p = 0; p < deviceRate / 1000 && ! isInput; ++p)
        isInput = std::abs (first - deviceInput (0, p)) < 1.0e-4f && std::abs (saved.getSample (1, toneFrames) - deviceInput (1, p)) < 1.0e-4f;
    EXPECT_TRUE (isInput) << "the take's first frame " << first << " is not a frame of the input";
}

TEST (KlangornEndToEnd, UndoingATakeRecordedAtTheEndLeavesThePositionInsideTheFile)
{
    // A second of tone whose last frame stands near the crest: played from there, it is heard.
    Scenario scenario ("undo-take-at-end");
    const auto tone = scenario.folder["media/tone.wav"];
    constexpr int toneFrames = 44126;
    ASSERT_TRUE (writeTone (tone, toneFrames, -6.0));
    scenario.start ({ tone.getFullPathName() }, deviceEnvironment);
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && length (app) == toneFrames; })) << drive.describe();
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
    const auto toEnd = drive.waitForComponent ("next");
    const auto record = drive.waitForComponent ("rec");
    ASSERT_TRUE (toEnd.isValid() && record.isValid()) << drive.describe();
    const auto position = [&] { return app.lines ("transport")[0].fromFirstOccurrenceOf ("position=", false, false).getLargeIntValue(); };

    // ">|", a take of about a second, stopped with Space, undone with Ctrl+Z.
    ASSERT_TRUE (drive.click (toEnd));
    ASSERT_TRUE (app.waitFor ([&] { return fieldText (app, "TimeDisplay") == timeText (toneFrames - 1); })) << drive.describe();
    ASSERT_TRUE (drive.click (record));
    ASSERT_TRUE (app.waitFor ([&] { return secondsOf (fieldText (app, "TimeDisplay")) > (double) toneFrames / sampleRate + 1.0; }))
        << drive.describe();
    ASSERT_TRUE (drive.key ("space"));
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && length (app) > toneFrames + sampleRate; })) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return position() >= length (app) - 1; }))
        << "after the take the position is " << position() << " in a file of " << length (app) << " frames";
    ASSERT_TRUE (drive.key ("ctrl+z"));
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && length (app) == toneFrames; })) << drive.describe();

    // The position and its readout come back inside the file.
    EXPECT_TRUE (app.waitFor ([&] { return position() <= toneFrames && secondsOf (fieldText (app, "TimeDisplay")) <= secondsOf (timeText (toneFrames)); }))
        << "after the undo the position is " << position() << " and reads " << fieldText (app, "TimeDisplay") << " in a file of "
        << timeText (toneFrames);
    drive.screenshot ("undone");

    // Space at the end returns to the start and plays nothing: not even the file's last frame,
    // which alone would only click. The probe counts the loud frames played since the start, so a
    // sound that fell into one report still shows.
    const auto loudFrames = [&] { return app.lines ("output")[0].fromFirstOccurrenceOf ("loud=", false, false).getLargeIntValue(); };
    const auto before = loudFrames();
    ASSERT_TRUE (drive.key ("space"));
    EXPECT_TRUE (app.waitFor ([&] { return position() == 0 && fieldText (app, "TimeDisplay") == timeText (0); }))
        << "playback did not return to the start";
    EXPECT_EQ (loudFrames(), before) << "the last frame was played";

    // From the start Space plays the file.
    ASSERT_TRUE (drive.key ("space"));
    EXPECT_TRUE (app.waitFor ([&] { return loudFrames() > before; })) << "nothing of the file was played";
}

TEST (KlangornEndToEnd, ExitWhileRecordingEndsTheTakeAndYesSavesItBetweenTheFileBeforeAndAfterThePlayHead)
{
    // Five minutes of MP3 in tones rising 20 Hz a second (the right channel's a little ahead): no
    // stretch resembles another, so a piece lost, moved or written twice shows wherever it lands.
    Scenario scenario ("exit-while-recording");
    const auto file = scenario.folder["media/steps.mp3"];
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    const juce::String left = "0.4*sin(2*PI*(200+20*floor(t))*t)", right = "0.4*sin(2*PI*(200+20*floor(t))*t+0.5)";
    ASSERT_TRUE (runTool ({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                            "aevalsrc=exprs=" + left + "|" + right + ":s=" + juce::String (sampleRate) + ":d=300",
                            "-c:a", "libmp3lame", "-b:a", "192k", file.getFullPathName() }));
    const auto original = decodeWithFfmpeg (file);
    ASSERT_EQ (original.getNumChannels(), 2);
    ASSERT_EQ (original.getNumSamples(), 300 * sampleRate);
    ASSERT_TRUE (scenario.startOn (file, original.getNumSamples(), deviceEnvironment));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    const auto record = drive.waitForComponent ("rec");
    ASSERT_TRUE (record.isValid()) << drive.describe();

    // The play head at 1:30, typed into the position readout.
    constexpr int headSeconds = 90, head = headSeconds * sampleRate;
    const auto position = [&] { return app.lines ("transport")[0].fromFirstOccurrenceOf ("position=", false, false).getLargeIntValue(); };
    ASSERT_TRUE (typeIntoField (app, drive, "TimeDisplay", juce::String (headSeconds))) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return position() == head; })) << drive.describe();

    // Record; once the readout has run on by a few seconds, File > Exit.
    constexpr int recordedSeconds = 4;
    const auto recordClicked = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (drive.click (record));
    ASSERT_TRUE (app.waitFor ([&] { return secondsOf (fieldText (app, "TimeDisplay")) >= headSeconds + recordedSeconds; }))
        << drive.describe();
    ASSERT_TRUE (drive.chooseMenuItem ("File", "Exit")) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return saveQuestionShown (app); })) << drive.describe();
    const auto asked = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (app.waitFor ([&] { return saveQuestionShown (app) && app.currentFileField ("recording") == "0"; }))
        << "the take goes on under the save question";
    drive.screenshot ("save-question");

    // "Yes": the file is saved and the program ends.
    ASSERT_TRUE (drive.clickUntil ([] (const ProbedComponent& c) { return c.label == "Yes" && c.kind == "Button" && c.window == "Klangorn"; },
                                   [&] { return ! app.isRunning() || ! saveQuestionShown (app); }))
        << drive.describe();
    ASSERT_EQ (app.wait (600000), 0);   // the save of five minutes of MP3, however slow the machine

    // Saved: the file before the play head, the take, the file's rest. The take is what the saved
    // file holds beyond the original: at least what the readout showed, at most what the device
    // delivered before the question came (give or take one of its blocks).
    const auto saved = decodeWithFfmpeg (file);
    ASSERT_EQ (saved.getNumChannels(), 2);
    const int take = saved.getNumSamples() - original.getNumSamples();
    const int mostRecorded = (int) ((asked - recordClicked) / 1000.0 * sampleRate) + VTestAudioDevice::Options().bufferSizes[0];
    ASSERT_GE (take, recordedSeconds * sampleRate) << "saved " << timeText (saved.getNumSamples()) << " of a file of "
                                                   << timeText (original.getNumSamples());
    EXPECT_LE (take, mostRecorded) << "a take of " << timeText (take) << " where the device delivered " << timeText (mostRecorded)
                                   << " before the question";
    EXPECT_TRUE (everyWindowHolds ("the file before the play head", 0, head,
                                   [&] (int at) { return windowErrorShare (saved, at, original, at, windowFrames) <= allowedErrorShare; }));
    EXPECT_TRUE (everyWindowHolds ("the take", head, take, [&] (int at) { return holdsInputTone (saved, at); }));
    EXPECT_TRUE (everyWindowHolds ("the file's rest after the take", head + take, original.getNumSamples() - head,
                                   [&] (int at) { return windowErrorShare (saved, at, original, at - take, windowFrames) <= allowedErrorShare; }));
}
