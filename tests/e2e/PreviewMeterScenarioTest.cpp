// End to end: the Output meter beside the editor shows what the device plays while a processor is
// previewed. A -6 dBFS tone is selected, Amplification is opened from the menu and its faders are
// typed to +6 dB, then +9 dB, while the tone plays: the meter's bars follow the device's output
// (which the probe reads from the device without hardware), and the clip indicators light when
// the preview drives the output past 0 dBFS.
#include "ScenarioSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace previewmeter
{
constexpr int meterToneFrames = 60 * sampleRate;  // plays for the whole scenario
constexpr double meterToneDecibels = -6.0;

struct MeterReading
{
    float output = 0.0f;   // the device's peak since the probe's previous report
    std::vector<float> levels;
    juce::StringArray clips;
};

MeterReading readMeter (const KlangornProcess& app)
{
    MeterReading reading;
    const auto output = app.lines ("output");
    if (output.size() == 1)
        reading.output = juce::StringArray::fromTokens (output[0], "\t", {})[1].fromFirstOccurrenceOf ("=", false, false).getFloatValue();
    for (auto& c : app.components())
        if (c.kind == "LevelMeter" && c.window == "Klangorn")
        {
            for (auto& level : juce::StringArray::fromTokens (c.state["levels"], ",", {}))
                reading.levels.push_back (level.getFloatValue());
            reading.clips = juce::StringArray::fromTokens (c.state["clips"], ",", {});
        }
    return reading;
}

float toDb (float gain) { return juce::Decibels::gainToDecibels (gain, -100.0f); }

/** Every bar within a decibel of the device's output, with the output at the expected level. */
bool meterShowsOutput (const MeterReading& r, double expectedOutputDb)
{
    if (r.levels.empty() || r.output <= 0.0f || std::abs (toDb (r.output) - expectedOutputDb) > 0.5)
        return false;
    for (auto level : r.levels)
        if (std::abs (toDb (level) - toDb (r.output)) > 1.0f)
            return false;
    return true;
}

juce::String describeReading (const MeterReading& r)
{
    juce::String text ("output " + juce::String (toDb (r.output), 2) + " dB, meter");
    for (auto level : r.levels)
        text << " " << juce::String (toDb (level), 2) << " dB";
    return text + ", clips " + r.clips.joinIntoString (",");
}
} // namespace previewmeter

using namespace previewmeter;

TEST (KlangornEndToEnd, TheOutputMeterShowsThePreviewedLevelAndItsClipping)
{
    Scenario scenario ("preview-meter");
    ASSERT_TRUE (scenario.startOnTone (scenario.folder["media/tone.wav"], meterToneFrames, meterToneDecibels));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    ASSERT_TRUE (drive.keyUntil ("ctrl+a", [&] { return selection (app) == "0-" + juce::String (meterToneFrames); })) << drive.describe();

    const auto faders = openAmplificationFaders (drive, app);
    ASSERT_FALSE (faders.empty()) << drive.describe();
    ASSERT_TRUE (typeAmplificationGain (drive, app, faders, 6.0));

    // Play with the window open: the amplification is heard, and the meter shows what is heard.
    ASSERT_TRUE (drive.clickUntil ([] (const ProbedComponent& c) { return c.label == "play" && c.window == "Klangorn"; },
                                   [&] { return readMeter (app).output > 0.0f; }))
        << drive.describe();
    MeterReading reading;
    EXPECT_TRUE (app.waitFor ([&] { reading = readMeter (app); return meterShowsOutput (reading, 0.0); }))
        << describeReading (reading);
    drive.screenshot ("playing-plus-6-db");

    // +9 dB drives the output 3 dB past full scale: the bars reach the top and the clip
    // indicators light.
    ASSERT_TRUE (typeAmplificationGain (drive, app, faders, 9.0));
    EXPECT_TRUE (app.waitFor ([&] { reading = readMeter (app);
                                    return meterShowsOutput (reading, 3.0) && ! reading.clips.isEmpty()
                                        && ! reading.clips.contains ("0"); }))
        << describeReading (reading);
    drive.screenshot ("playing-plus-9-db");
}
