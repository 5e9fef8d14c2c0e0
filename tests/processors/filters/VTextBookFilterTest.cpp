/*
 * Checks a filter processor from its parameters down to the designed sections, by computing their
 * frequency response and by running noise through them. Parameter changes either redesign the
 * filters or let the cutoff glide, and the tests read the per-channel filters afterwards to see
 * which happened. Presets, resets and layout changes must lead to the same design as setting the
 * values by hand. A subclass hooks into the moment a new design is ready, to count designs and to
 * show that a block can be processed meanwhile.
 */
#include "ProcessorTestHelpers.h"
#include "processors/filters/VTextBookFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <thread>

namespace
{
using F = VTextBookFilter;

/** Magnitude in dB of a filter's sections at a frequency. */
double responseDb (const VCascadeFilter& filter, double frequency, double rate)
{
    // This is z^-1 on the unit circle at the wanted frequency. Each section's two polynomials are
    // evaluated in its powers and the quotients multiplied, as the sections run in series. The
    // denominator includes a[0], so the coefficients need not be normalised.
    const std::complex<double> z1 = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * frequency / rate);
    std::complex<double> h = 1.0;
    for (int s = 0; s < filter.getNumSections(); ++s)
    {
        const auto& section = filter.getSection (s);
        std::complex<double> num = 0.0, den = 0.0, power = 1.0;
        // The loop runs to the longer of the two coefficient lists and tests each index, so a
        // section may have numerator and denominator of different lengths.
        for (size_t k = 0; k < section.b.size() || k < section.a.size(); ++k, power *= z1)
        {
            if (k < section.b.size())
                num += section.b[k] * power;
            if (k < section.a.size())
                den += section.a[k] * power;
        }
        h *= num / den;
    }
    return 20.0 * std::log10 (std::abs (h));
}

void process (F& filter, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    filter.processBlock (buffer, midi);
}

juce::AudioBuffer<float> noise (int numChannels, int numFrames)
{
    // The fixed seed makes calls with the same size return identical samples, so separate runs can
    // be compared. Channels are filled one after the other, with values from -0.5 up to 0.5.
    juce::Random random (12);
    juce::AudioBuffer<float> buffer (numChannels, numFrames);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numFrames; ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);
    return buffer;
}
} // namespace

TEST (VTextBookFilter, DefaultsAreASecondOrderButterworthLowPassAtFiveKilohertz)
{
    const klangorn::test::WithoutEngineDocument noDocument;
    F filter;
    filter.prepareToPlay (44100.0, 512);
    const auto* master = filter.getFilter (0);
    ASSERT_NE (master, nullptr);
    EXPECT_EQ (master->getType(), 7);
    EXPECT_EQ (master->getOrder(), 2);
    // The pass-band ripple (3 dB) is the attenuation at the cutoff.
    EXPECT_NEAR (responseDb (*master, 5000.0, 44100.0), -3.0, 0.01);
    // A decade below the cutoff a second-order Butterworth loses only about 0.0004 dB, well inside
    // the tolerance.
    EXPECT_NEAR (responseDb (*master, 500.0, 44100.0), 0.0, 0.01);

    // Above 0.48 x the rate the parameter takes the value but the filters keep theirs. (The
    // parameter ends at 20000 Hz, which 44.1 kHz accepts: 32 kHz shows the limit.)
    filter.prepareToPlay (32000.0, 512);
    // The limit at 32 kHz is 0.48 x 32000 = 15360 Hz, so 18000 Hz is refused by the filters, both
    // as the glide's target and as the current cutoff.
    filter.setParameterValue (F::cutoff1Parameter, 18000.0f, false);
    EXPECT_EQ (filter.getParameterAt (F::cutoff1Parameter)->getPlainValue(), 18000.0f);
    EXPECT_EQ (filter.getFilter (0)->getLowerGlide().target, 5000.0);
    EXPECT_EQ (filter.getFilter (0)->getCutoff(), 5000.0);
}

TEST (VTextBookFilter, CutoffChangesGlideUnlessRealtimeChangesAreDisabled)
{
    for (const bool disabled : { false, true })
    {
        SCOPED_TRACE (disabled);
        F filter;
        filter.prepareToPlay (44100.0, 512);
        // Gliding is switched off first so that the cutoff stands at exactly 1000 Hz. The change
        // below then has a known starting point in both cases.
        filter.setRealtimeCutoffChangeDisabled (true);
        filter.setParameterValue (F::cutoff1Parameter, 1000.0f, false);
        ASSERT_EQ (filter.getFilter (0)->getCutoff(), 1000.0);

        filter.setRealtimeCutoffChangeDisabled (disabled);
        filter.setParameterValue (F::cutoff1Parameter, 2000.0f, false);
        for (int c = 0; c < 2; ++c)
        {
            const double now = filter.getFilter (c)->getCutoff();
            if (disabled)
                EXPECT_EQ (now, 2000.0);
            else
                EXPECT_TRUE (now > 1000.0 && now < 2000.0) << now;
        }

        auto block = noise (2, 4410);   // 100 ms, twice the glide time
        process (filter, block);
        // Exact equality: a finished glide must land on its target and not merely come close to
        // it.
        EXPECT_EQ (filter.getFilter (0)->getCutoff(), 2000.0);
        EXPECT_EQ (filter.getFilter (1)->getCutoff(), 2000.0);
        EXPECT_NEAR (responseDb (*filter.getFilter (1), 2000.0, 44100.0), -3.0, 0.01);
    }
}

TEST (VTextBookFilter, TheOutputGainRampCountsEverySampleOfEveryChannel)
{
    struct Case { int channels, framesBefore, framesAfter; };
    // The ramp lasts 441 samples, 10 ms at 44.1 kHz, counted over all channels. Mono has one
    // sample left after 440 frames. Stereo reaches the same point after 220 frames, as 2 x 220 =
    // 440, and its next frame brings two samples for the one that remains, so the count must stop
    // at 0.
    for (const auto& c : { Case { 1, 440, 441 }, Case { 2, 220, 221 } })
    {
        SCOPED_TRACE (c.channels);
        F filter;
        filter.setPlayConfigDetails (c.channels, c.channels, 44100.0, 512);
        filter.prepareToPlay (44100.0, 512);
        filter.setParameterValue (F::outputGainParameter, -40.0f, false);
        auto before = noise (c.channels, c.framesBefore);
        process (filter, before);
        EXPECT_EQ (filter.getOutputGain().remaining, 1);
        auto last = noise (c.channels, c.framesAfter - c.framesBefore);
        process (filter, last);
        EXPECT_EQ (filter.getOutputGain().remaining, 0);
        // A copy is advanced here, not the filter's own ramp. With none remaining it returns the
        // target, and -40 dB is a factor of 0.01.
        auto gain = filter.getOutputGain();
        EXPECT_NEAR (gain.next(), 0.01f, 1.0e-7f);
    }
}

TEST (VTextBookFilter, SettingTheSameOrderAgainKeepsTheSections)
{
    for (const int order : { 2, 4 })
    {
        SCOPED_TRACE (order);
        F changed, untouched;
        for (auto* f : { &changed, &untouched })
            f->prepareToPlay (44100.0, 512);
        auto first = noise (2, 1000);
        auto copy = first;
        // Both filters hear the same noise first, so their sections hold equal, non-zero history
        // when the order is set.
        process (changed, first);
        process (untouched, copy);

        changed.setParameterValue (F::orderParameter, (float) order, false);
        auto a = noise (2, 200), b = a;
        process (changed, a);
        process (untouched, b);
        bool same = true;
        for (int i = 0; i < 200; ++i)
            same = same && a.getSample (0, i) == b.getSample (0, i);
        // Order 2 is the default, so setting it again must not clear the history and the outputs
        // stay identical. Order 4 is a real change and has to make them differ.
        EXPECT_EQ (same, order == 2);
    }
}

TEST (VTextBookFilter, ALoadedPresetAppliesItsDesignWithoutAnEditorAlsoAfterALayoutChange)
{
    F source;
    source.setParameterValue (F::familyParameter, 4.0f, false);   // elliptic
    source.setParameterValue (F::kindParameter, 3.0f, false);     // band-pass
    source.setParameterValue (F::orderParameter, 12.0f, false);
    source.setParameterValue (F::cutoff1Parameter, 1000.0f, false);
    source.setParameterValue (F::cutoff2Parameter, 4000.0f, false);
    source.setParameterValue (F::passRippleParameter, 0.5f, false);
    source.setParameterValue (F::stopRippleParameter, -70.0f, false);
    const auto preset = source.saveSettingsToXml();

    // The reference is designed directly, without the processor, using the values stored in the
    // preset. Comparing the responses below shows that both cutoffs and both ripples arrived,
    // which type and order alone would not.
    VCascadeFilter reference;
    reference.setType (21);
    reference.setOrder (12);
    reference.setPassbandRipple (0.5);
    reference.setStopbandAttenuation (-70.0);
    reference.setParameters (1000.0, 4000.0, 1.0, 0.5, 44100.0, VCascadeFilter::all);

    F loaded;
    loaded.loadSettingsFromXml (preset.get());
    loaded.prepareToPlay (44100.0, 512);
    for (const int channels : { 2, 1 })
    {
        SCOPED_TRACE (channels);
        loaded.setPlayConfigDetails (channels, channels, 44100.0, 512);   // a layout change rebuilds the filters
        // The last channel of the layout is looked at: channel 1 in stereo, then channel 0 after
        // the change to mono.
        const auto* filter = loaded.getFilter (channels - 1);
        ASSERT_NE (filter, nullptr);
        EXPECT_EQ (filter->getType(), 21);
        for (const double f : { 500.0, 1000.0, 2000.0, 4000.0, 8000.0 })
            EXPECT_NEAR (responseDb (*filter, f, 44100.0), responseDb (reference, f, 44100.0), 0.01) << f;
    }

    loaded.resetParametersToDefault();
    EXPECT_EQ (loaded.getFilter (0)->getType(), 7);
    EXPECT_EQ (loaded.getFilter (0)->getOrder(), 2);
}

TEST (VTextBookFilter, ADesignThatCannotRunPassesTheSamplesInsteadOfGrowingWithoutBound)
{
    // Every parameter at its maximum: an elliptic band-stop of order 100 with 10 dB of ripple
    // and 3 dB of attenuation, whose rounded poles do not all stay inside the unit circle.
    F filter;
    for (int i = 0; i < filter.getParameters().size(); ++i)
        filter.setParameter (i, 1.0f);
    filter.prepareToPlay (48000.0, 512);
    ASSERT_FALSE (filter.isDesignUsable());
    auto block = noise (2, 4800);
    const auto input = block;
    process (filter, block);
    // The gain parameter is at its maximum too, 6 dB or a factor of about 1.995. An unusable
    // design bypasses the sections but not the output gain.
    const float gain = std::pow (10.0f, 6.0f * 0.05f);
    for (int i = 1000; i < 4800; ++i)   // after the gain's ramp
        ASSERT_FLOAT_EQ (block.getSample (0, i), gain * input.getSample (0, i)) << i;

    // An ordinary design is usable again.
    filter.setParameterValue (F::orderParameter, 4.0f, false);
    filter.setParameterValue (F::stopRippleParameter, -60.0f, false);
    filter.setParameterValue (F::passRippleParameter, 1.0f, false);
    filter.setParameterValue (F::cutoff1Parameter, 1000.0f, false);
    filter.setParameterValue (F::cutoff2Parameter, 4000.0f, false);
    filter.prepareToPlay (48000.0, 512);
    EXPECT_TRUE (filter.isDesignUsable());
}

TEST (VTextBookFilter, OrderHundredGlidesKeepTheOutputFinite)
{
    F filter;
    filter.setParameterValue (F::orderParameter, 100.0f, false);
    filter.prepareToPlay (48000.0, 512);
    juce::Random random (4);
    juce::AudioBuffer<float> block (2, 512);
    for (int b = 0; b < 160; ++b)
    {
        // The cutoff flips between 8000 and 200 Hz every 16 blocks. That is 8192 frames, about 171
        // ms at 48 kHz, so each glide ends before the next begins and the filter runs both moving
        // and at rest.
        if (b % 16 == 0)
            filter.setParameterValue (F::cutoff1Parameter, (b / 16) % 2 == 0 ? 8000.0f : 200.0f, false);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                block.setSample (c, i, 0.4f * std::sin (0.0576f * (float) i) + 0.2f * (random.nextFloat() - 0.5f));
        process (filter, block);
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (block.getSample (0, i))) << "block " << b << " frame " << i
                                                                << " cutoff " << filter.getFilter (0)->getCutoff();
    }
}

TEST (VTextBookFilter, TheRealtimeSwitchFollowsItsParameterAlsoFromAPreset)
{
    F filter;
    EXPECT_FALSE (filter.realtimeCutoffChangeDisabled.load());
    filter.setParameterValue (F::realtimeToggleParameter, 1.0f, true);
    EXPECT_TRUE (filter.realtimeCutoffChangeDisabled.load());
    const auto preset = filter.saveSettingsToXml();

    F loaded;
    loaded.prepareToPlay (44100.0, 512);
    loaded.loadSettingsFromXml (preset.get());
    EXPECT_TRUE (loaded.realtimeCutoffChangeDisabled.load());
    // Switched on, a cutoff change lands at once on every channel.
    loaded.setParameterValue (F::cutoff1Parameter, 1500.0f, false);
    // No block is processed between the change and this read, so the value can only be exact if
    // the glide was skipped.
    EXPECT_EQ (loaded.getFilter (0)->getCutoff(), 1500.0);
    EXPECT_EQ (loaded.getFilter (1)->getCutoff(), 1500.0);

    loaded.resetParametersToDefault();
    EXPECT_FALSE (loaded.realtimeCutoffChangeDisabled.load());
}

namespace
{
/** Runs one block on another thread while each new design waits to be swapped in. */
struct DesignWatcher : F
{
    // Called when a design is complete but not yet in use. If processing had to wait for the
    // redesign to end, the block could not finish within the 5000 ms and the flag would stay
    // false. The thread uses the local event by reference, so it must be joined before this
    // returns.
    void designBuilt() override
    {
        ++designs;
        if (! blockDuringDesign)
            return;
        juce::WaitableEvent done;
        std::thread audio ([this, &done]
        {
            juce::AudioBuffer<float> block (2, 512);
            block.clear();
            juce::MidiBuffer midi;
            processBlock (block, midi);
            done.signal();
        });
        blockRanDuringDesign = done.wait (5000);
        audio.join();
    }
    int designs = 0;
    bool blockDuringDesign = false;
    bool blockRanDuringDesign = false;
};
} // namespace

TEST (VTextBookFilter, AnOrderHundredRedesignLetsTheAudioThreadRunMeanwhile)
{
    DesignWatcher filter;
    filter.prepareToPlay (48000.0, 512);
    // Set only after the first prepare, so that the blocks run during redesigns of a filter that
    // is ready to process.
    filter.blockDuringDesign = true;
    filter.setParameterValue (F::familyParameter, 4.0f, true);
    EXPECT_TRUE (filter.blockRanDuringDesign);
    // Cleared so that the next check speaks for the order-100 design alone and not for the family
    // change before it.
    filter.blockRanDuringDesign = false;
    filter.setParameterValue (F::orderParameter, 100.0f, true);
    EXPECT_TRUE (filter.blockRanDuringDesign);
    EXPECT_EQ (filter.getFilter (1)->getOrder(), 100);
    EXPECT_EQ (filter.getFilter (1)->getType(), 19);
}

TEST (VTextBookFilter, APresetOrAResetDesignsOnceWhateverItChanges)
{
    F source;
    source.setParameterValue (F::familyParameter, 2.0f, false);
    source.setParameterValue (F::kindParameter, 4.0f, false);
    source.setParameterValue (F::orderParameter, 6.0f, false);
    source.setParameterValue (F::passRippleParameter, 0.5f, false);
    source.setParameterValue (F::cutoff1Parameter, 700.0f, false);
    const auto preset = source.saveSettingsToXml();

    DesignWatcher filter;
    filter.prepareToPlay (44100.0, 512);
    // Preparing may have counted designs of its own; only those caused by the preset are wanted.
    filter.designs = 0;
    filter.loadSettingsFromXml (preset.get());
    EXPECT_EQ (filter.designs, 1);
    // The type numbers expected in these tests fit 4 x family + kind + 2: family 2 and kind 4 give
    // 14, as family 4 and kind 3 give 21 above.
    EXPECT_EQ (filter.getFilter (0)->getType(), 14);
    EXPECT_EQ (filter.getFilter (0)->getOrder(), 6);
    EXPECT_NEAR (filter.getFilter (0)->getCutoff(), 700.0, 0.01);
    EXPECT_EQ (filter.getFilter (0)->getPassbandRipple(), (double) 0.5f);

    filter.designs = 0;
    filter.resetParametersToDefault();
    EXPECT_EQ (filter.designs, 1);
    EXPECT_EQ (filter.getFilter (0)->getType(), 7);
}

TEST (VTextBookFilter, SpectrumArraysHandedOutStayValidAcrossLayoutChanges)
{
    F filter;
    filter.setPlayConfigDetails (2, 2, 44100.0, 512);
    const double* first = filter.getSpectrumData (0);
    const double* second = filter.getSpectrumData (1);
    ASSERT_NE (second, nullptr);

    // Going down to one channel hides the second array but must not free it. With three channels
    // it is handed out again at its old address, next to a new third one.
    filter.setPlayConfigDetails (1, 1, 44100.0, 512);
    EXPECT_EQ (filter.getNumSpectrumChannels(), 1);
    EXPECT_EQ (filter.getSpectrumData (1), nullptr);
    filter.setPlayConfigDetails (3, 3, 44100.0, 512);
    EXPECT_EQ (filter.getNumSpectrumChannels(), 3);
    EXPECT_EQ (filter.getSpectrumData (0), first);
    EXPECT_EQ (filter.getSpectrumData (1), second);
    ASSERT_NE (filter.getSpectrumData (2), nullptr);

    auto block = noise (3, 2048);
    process (filter, block);
    EXPECT_GT (filter.getSpectrumData (2)[10], -300.0) << "the new channel's frame is fed";
}
