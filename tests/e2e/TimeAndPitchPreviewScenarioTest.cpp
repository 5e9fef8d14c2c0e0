// End to end: Time and Pitch previewed at another speed. A file sounds for its first 4 s and is
// silent for the next 4; stretched to 10 s (Ratio 0.8) and played with Live Preview, the
// position shown is the frame heard: while the device plays sound it stands in the first
// 4 s (it once ran on to 5 s, playing in real time while the sound came at 0.8), and playback
// goes on past them into the silence. Closing the window while a stretched preview plays,
// playback goes on from the frame heard, and the sound and the position agree to the end.
#include "ScenarioSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
/** The play position in the probe's latest snapshot. */
juce::int64 positionOf (const KlangornProcess& app)
{
    for (auto& line : app.lines ("transport"))
        return line.fromFirstOccurrenceOf ("position=", false, false).getLargeIntValue();
    return -1;
}

/** One probe snapshot: the play position and the output's level. */
struct Heard
{
    juce::int64 position = -1;
    float level = -1.0f;
};

/** The probe's output line: the device's peak since the last snapshot and the position then. */
Heard readOutput (const KlangornProcess& app)
{
    Heard heard;
    for (auto& line : app.lines ("output"))
    {
        heard.level = line.fromFirstOccurrenceOf ("peak=", false, false).upToFirstOccurrenceOf ("\t", false, false).getFloatValue();
        heard.position = line.fromFirstOccurrenceOf ("position=", false, false).getLargeIntValue();
    }
    return heard;
}
} // namespace

TEST (KlangornEndToEnd, TimeAndPitchPreviewShowsThePositionHeard)
{
    Scenario scenario ("time-and-pitch-preview");
    constexpr int soundingSeconds = 4, fileFrames = 8 * sampleRate;
    const auto media = scenario.folder["media/half-silent.wav"];
    media.getParentDirectory().createDirectory();
    ASSERT_TRUE (writeWav (media, 2, sampleRate, 16, fileFrames, [] (int, int f)
                           {
                               return f < soundingSeconds * sampleRate
                                          ? 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * f / sampleRate)
                                          : 0.0f;
                           }));
    ASSERT_TRUE (scenario.startOn (media, fileFrames, { "KLANGORN_TEST_AUDIO_DEVICE=44100" }));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;

    // Time and Pitch from the transport bar's button; 10 s typed as the whole file's target.
    constexpr const char* window = timeAndPitchWindow;
    ASSERT_TRUE (stretchTo (app, drive, "10", 0.8));
    ASSERT_EQ (app.component (juce::String ("Live Preview"), window).state["toggled"], "1") << drive.describe();

    // Played from the start with the main window's play button.
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
    const auto play = drive.waitForComponent ("play", "Klangorn");
    ASSERT_TRUE (play.isValid()) << drive.describe();
    ASSERT_TRUE (drive.clickUntil ("Klangorn", play.bounds.getCentre(), [&] { return positionOf (app) > 0; }))
        << drive.describe();

    // Snapshots until the position has passed well into the silence.
    constexpr juce::int64 soundEnd = soundingSeconds * sampleRate;
    juce::int64 position = -1;
    std::vector<HeardPiece> pieces;
    juce::int64 lastPiece = 0;
    const bool pastTheSound = app.waitFor ([&]
    {
        position = positionOf (app);
        for (const auto& piece : takeHeardPieces (app, lastPiece))
            pieces.push_back (piece);
        return position > soundEnd + 2 * sampleRate;
    }, 60000);
    drive.screenshot ("played-into-the-silence");
    ASSERT_TRUE (pastTheSound) << "the position stopped at " << position;

    // What the device played, piece by piece, with the frames the position stood on as it played
    // them: all the sound lies in the first 4 s. (The meter on the screen falls by a timer of its
    // own, which a slow machine runs late; the device's output does not wait for it.) A piece is
    // placed by the position when the probe took it, never later than the frames it played.
    const auto margin = (juce::int64) (0.1 * sampleRate);
    int soundingInside = 0, soundingPast = 0;
    juce::int64 farthest = 0;
    for (const auto& piece : pieces)
    {
        if (piece.peak < 0.05f)
            continue;
        soundingInside += piece.frames.getStart() > sampleRate && piece.frames.getEnd() < soundEnd ? 1 : 0;
        soundingPast += piece.frames.getStart() >= soundEnd + margin ? 1 : 0;
        farthest = juce::jmax (farthest, piece.frames.getEnd());
    }
    EXPECT_EQ (soundingPast, 0) << "sound heard with the position at " << farthest / (double) sampleRate << " s";
    EXPECT_GT (soundingInside, 10) << "the sound was not heard while the position moved through it";
}

TEST (KlangornEndToEnd, ClosingAStretchedPreviewGoesOnFromTheFrameHeard)
{
    // A tone whose level rises along the file tells by its level where the sound comes from.
    // Stretched to twice its length and previewed, the window closed after about a second: from
    // then on the output's level is the document's at the position shown (the sound once jumped
    // on to the frame the stretched reading had got to, twice as far), and the sound lasts until
    // the position reaches the end (it once fell silent that much before).
    Scenario scenario ("time-and-pitch-preview-closed");
    constexpr int fileFrames = 8 * sampleRate;
    const auto level = [] (juce::int64 frame) { return 0.1f + 0.8f * (float) frame / (float) fileFrames; };
    const auto media = scenario.folder["media/rising.wav"];
    media.getParentDirectory().createDirectory();
    ASSERT_TRUE (writeWav (media, 2, sampleRate, 16, fileFrames, [&] (int, int f)
                           { return level (f) * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * f / sampleRate); }));
    ASSERT_TRUE (scenario.startOn (media, fileFrames, { "KLANGORN_TEST_AUDIO_DEVICE=44100" }));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;

    constexpr const char* window = timeAndPitchWindow;
    ASSERT_TRUE (stretchTo (app, drive, "16", 0.5));

    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
    const auto play = drive.waitForComponent ("play", "Klangorn");
    ASSERT_TRUE (play.isValid()) << drive.describe();
    ASSERT_TRUE (drive.clickUntil ("Klangorn", play.bounds.getCentre(), [&] { return readOutput (app).position > 0; }))
        << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return readOutput (app).position > sampleRate; }, 60000)) << drive.describe();

    const auto windowOpen = [&] { return drive.findComponent (isTimeAndPitchTarget).isValid(); };
    ASSERT_TRUE (drive.clickUntil ([&] (const ProbedComponent& c) { return c.label == "Close" && c.window == window; },
                                   [&] { return ! windowOpen(); }))
        << drive.describe();
    const auto closedAt = readOutput (app).position;
    drive.screenshot ("closed-while-playing");

    // Snapshots until playback has ended and gone back to the start.
    std::vector<Heard> seen;
    const bool ended = app.waitFor ([&]
    {
        seen.push_back (readOutput (app));
        return seen.size() > 1 && seen.back().position < seen[seen.size() - 2].position;
    }, 60000);
    drive.screenshot ("played-to-the-end");
    ASSERT_TRUE (ended) << "playback did not end; the position stood at " << (seen.empty() ? -1 : seen.back().position);
    seen.pop_back();

    // Each snapshot's peak is what was played in the 0.1 s before it: the level at its position.
    int compared = 0, wrong = 0;
    juce::int64 lastSounding = 0;
    for (const auto& heard : seen)
    {
        if (heard.level > 0.3f)
            lastSounding = juce::jmax (lastSounding, heard.position);
        if (heard.position < closedAt + sampleRate / 2 || heard.position > fileFrames - sampleRate / 5)
            continue;
        ++compared;
        if (std::abs (heard.level - level (heard.position)) > 0.05f && wrong++ == 0)
            ADD_FAILURE() << "at " << heard.position / (double) sampleRate << " s the output's level is " << heard.level
                          << ", the document's there " << level (heard.position);
    }
    EXPECT_EQ (wrong, 0) << "of " << compared << " snapshots after closing at " << closedAt / (double) sampleRate << " s";
    EXPECT_GT (compared, 20);
    EXPECT_GT (lastSounding, fileFrames - sampleRate / 4) << "the sound ended before the position reached the end";
}
