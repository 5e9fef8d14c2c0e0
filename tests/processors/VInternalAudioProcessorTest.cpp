/*
 * Checks how a processor built on VInternalAudioProcessor stores and changes its parameters: as
 * XML attributes, as a binary state chunk around that XML, and through setParameter, which hands
 * plain values on. VAmplification serves as the main subject because getGain shows whether a
 * loaded value reached the engine and not just the parameter. Two small processors defined here
 * cover the base's own layout and naming rules and the use of the lock. Input that is refused has
 * to leave the earlier values standing, so those tests start from values that the input would
 * visibly change.
 */
#include "ProcessorTestHelpers.h"
#include "processors/effects/VAmplification.h"

#include <gtest/gtest.h>

#include <future>
#include <vector>

using klangorn::test::LockHeldElsewhere;
using klangorn::test::makeConstantBuffer;

namespace
{
// Maps the gain range of -60 to 18 dB onto 0 to 1: -21 dB gives 39 / 78 = 0.5, and 0 dB gives 60 /
// 78 = 0.769.
float gainDbToNormalised (float db) { return (db + 60.0f) / 78.0f; }

/** A processor with the base's own layout rule and one parameter. */
class PlainProcessor : public VInternalAudioProcessor
{
public:
    // The space in the name matters: the settings tag has to carry an underscore in its place.
    PlainProcessor() : VInternalAudioProcessor ("Loudness Meter", {})
    {
        addQMParameter (new QMParameter ("Level", 0.0f, 10.0f, 5.0f, this, false, 0, true, false, 1.0f));
        pushAllParameters();
    }
    void prepareToPlay (double, int) override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
};

/** Records what setParameter hands on, and whether another thread could take the processor lock
    meanwhile. */
class RecordingProcessor : public VInternalAudioProcessor
{
public:
    // One call of parameterChanged: the index, the value in the parameter's own units, and whether
    // the lock was taken at that moment.
    struct Change { int index; double plainValue; bool lockHeld; };

    explicit RecordingProcessor (bool takesLock) : VInternalAudioProcessor ("Recorder", {}), takesLock (takesLock)
    {
        addQMParameter (new QMParameter ("Level", -10.0f, 10.0f, 0.0f, this, false, 0, true, false, 1.0f));
    }
    void prepareToPlay (double, int) override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}

    std::vector<Change> changes;

private:
    void parameterChanged (int index, double plainValue) override
    {
        // The lock is tried from a second thread because a re-entrant lock, such as JUCE's
        // CriticalSection, would let the thread that already holds it enter again and so look
        // free. get() waits for the answer, so the probe runs while setParameter is still inside
        // this callback.
        const bool heldHere = std::async (std::launch::async, [this]
        {
            if (! lock.tryEnter())
                return true;
            // The probe has taken the lock itself here, so it must release it on the same thread
            // before reporting that it was free.
            lock.exit();
            return false;
        }).get();
        changes.push_back ({ index, plainValue, heldHere });
    }
    // Lets one class cover both kinds of processor: those whose changes run under the lock and
    // those that decline it.
    bool parameterChangesTakeLock() const override { return takesLock; }

    const bool takesLock;
};
} // namespace

TEST (VInternalAudioProcessor, SettingsElementHoldsThreeAttributesPerParameter)
{
    VAmplification amp;
    // -21 dB is 0.5 when normalised, so the plain value and the stored normalised one cannot be
    // mixed up unnoticed.
    amp.setParameter (3, gainDbToNormalised (-21.0f));
    auto xml = amp.saveSettingsToXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Amplification_SETTINGS");
    // And the number of channels the gains were made with.
    EXPECT_EQ (xml->getNumAttributes(), 33 * 3 + 1);
    EXPECT_EQ (xml->getIntAttribute ("Channels"), amp.getTotalNumInputChannels());
    // The normalised value goes under the bare parameter name and its two companions follow it
    // directly. Loading relies on the bare name alone, as the round trip below shows.
    EXPECT_EQ (xml->getAttributeName (0), "Gain_0");
    EXPECT_EQ (xml->getAttributeName (1), "Gain_0_denormalized");
    EXPECT_EQ (xml->getAttributeName (2), "Gain_0_skew");
    EXPECT_DOUBLE_EQ (xml->getDoubleAttribute ("Gain_3_denormalized"), -21.0);
    EXPECT_DOUBLE_EQ (xml->getDoubleAttribute ("Link"), 1.0);
    EXPECT_DOUBLE_EQ (xml->getDoubleAttribute ("Link_skew"), 1.0);
    EXPECT_EQ (xml->getNumChildElements(), 0);

    PlainProcessor plain;
    EXPECT_EQ (plain.saveSettingsToXml()->getTagName(), "Loudness_Meter_SETTINGS");
}

TEST (VInternalAudioProcessor, SettingsLoadRoundTripsAndAppliesToEngine)
{
    VAmplification source;
    source.setParameter (0, gainDbToNormalised (6.0f));
    source.setParameter (1, gainDbToNormalised (-60.0f));
    // Index 32 is the link switch, which starts at 1. Turning it off makes its restoring visible
    // in the comparison further down.
    source.setParameter (32, 0.0f);
    auto xml = source.saveSettingsToXml();

    // The companions are not needed to load.
    for (int i = 0; i < 33; ++i)
    {
        const auto name = source.getParameterAt (i)->getParameterName();
        xml->removeAttribute (name + "_denormalized");
        xml->removeAttribute (name + "_skew");
    }

    VAmplification target;
    target.loadSettingsFromXml (xml.get());
    for (int i = 0; i < 33; ++i)
        EXPECT_FLOAT_EQ (target.getParameterAt (i)->getValue(), source.getParameterAt (i)->getValue()) << i;
    // Equal parameters alone would not prove that the engine was told, so the linear gains are
    // checked as well: 6 dB is 10^0.3 = 1.995 and -60 dB is 0.001.
    EXPECT_NEAR (target.getGain (0), std::pow (10.0f, 6.0f / 20.0f), 1e-6f);
    EXPECT_NEAR (target.getGain (1), 0.001f, 1e-7f);
}

TEST (VInternalAudioProcessor, SettingsLoadChecksTagAndKeepsMissingOrNonFiniteValues)
{
    struct Case
    {
        const char* tag;
        // Text of the Gain_0 attribute; null leaves the attribute out altogether.
        const char* gain0;
        bool expectChange;
    };
    const Case cases[] = {
        { "amplification_settings", "0.25", true }, // tag compared ignoring case
        { "Delay_SETTINGS", "0.25", false },
        { "Amplification_SETTINGS", "nan", false },
        { "Amplification_SETTINGS", "inf", false },
        { "Amplification_SETTINGS", "-inf", false },
        { "Amplification_SETTINGS", nullptr, false },
    };

    for (const auto& c : cases)
    {
        VAmplification amp;
        // Both gains start at 0.5, which differs from the 0.25 and 0.75 in the XML, so a kept
        // value and a loaded one can be told apart.
        amp.setParameter (0, 0.5f);
        amp.setParameter (1, 0.5f);
        juce::XmlElement xml (c.tag);
        if (c.gain0 != nullptr)
            xml.setAttribute ("Gain_0", c.gain0);
        // Gain_1 is valid in all the cases. It has to load next to a missing or non-finite Gain_0,
        // which shows that one bad value costs itself alone, whereas a wrong tag costs the whole
        // element.
        xml.setAttribute ("Gain_1", 0.75);
        amp.loadSettingsFromXml (&xml);

        EXPECT_FLOAT_EQ (amp.getParameterAt (0)->getValue(), c.expectChange ? 0.25f : 0.5f) << c.tag << " " << (c.gain0 ? c.gain0 : "-");
        EXPECT_TRUE (std::isfinite (amp.getGain (0)));
        const bool tagMatches = juce::String (c.tag).equalsIgnoreCase ("Amplification_SETTINGS");
        EXPECT_FLOAT_EQ (amp.getParameterAt (1)->getValue(), tagMatches ? 0.75f : 0.5f) << c.tag;
    }

    VAmplification amp;
    // A null element is accepted and changes nothing, so the gain stays at the default of 0 dB, a
    // factor of 1.
    amp.loadSettingsFromXml (nullptr);
    EXPECT_FLOAT_EQ (amp.getGain (0), 1.0f);
}

TEST (VInternalAudioProcessor, StateIsVC2ChunkWithoutDeclarationAndRoundTrips)
{
    VAmplification source;
    source.setParameter (5, gainDbToNormalised (12.0f));
    juce::MemoryBlock state;
    source.getStateInformation (state);

    // The chunk is four bytes of marker, a four-byte little-endian length, the text and one
    // closing zero byte. That is 9 bytes around the text, and the length counts neither the header
    // nor the zero.
    ASSERT_GT (state.getSize(), 9u);
    const auto* bytes = static_cast<const char*> (state.getData());
    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (bytes + 4), state.getSize() - 9);
    EXPECT_EQ (bytes[state.getSize() - 1], 0);
    const auto text = juce::String::fromUTF8 (bytes + 8, (int) state.getSize() - 9);
    EXPECT_TRUE (text.startsWith ("<Amplification_SETTINGS ")) << text.substring (0, 40);
    EXPECT_FALSE (text.contains ("<?xml"));
    EXPECT_FALSE (text.containsChar ('\n'));

    VAmplification target;
    target.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FLOAT_EQ (target.getParameterAt (5)->getPlainValue(), source.getParameterAt (5)->getPlainValue());
    // 12 dB is a factor of 10^(12 / 20) = 10^0.6, about 3.98.
    EXPECT_NEAR (target.getGain (5), std::pow (10.0f, 0.6f), 1e-5f);
}

TEST (VInternalAudioProcessor, MalformedStateChangesNothing)
{
    VAmplification source;
    // Normalised 0 is -60 dB, far from the 0 dB a new target starts with, so a chunk that was
    // loaded in spite of its damage would show at once.
    source.setParameter (0, 0.0f);
    juce::MemoryBlock good;
    source.getStateInformation (good);

    // Works on a copy, so the damage of one case does not carry over into the next.
    auto withByte = [&] (size_t index, char value) {
        juce::MemoryBlock copy (good);
        static_cast<char*> (copy.getData())[index] = value;
        return copy;
    };
    // Overwrites bytes 4 to 7, the length field, and leaves marker and text intact.
    auto withCount = [&] (juce::int32 count) {
        juce::MemoryBlock copy (good);
        *reinterpret_cast<juce::int32*> (static_cast<char*> (copy.getData()) + 4) = count;
        return copy;
    };

    // One kind of damage per entry: a header with no text, a wrong marker, a length of zero, a
    // negative length, and a text whose second character, the first letter of the tag, is broken.
    // Byte 8 is the opening bracket, hence index 9.
    const juce::MemoryBlock cases[] = {
        juce::MemoryBlock (good.getData(), 8),
        withByte (0, 'X'),
        withCount (0),
        withCount (-5),
        withByte (9, '#'), // no longer parses as XML
    };

    for (const auto& state : cases)
    {
        VAmplification target;
        target.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_FLOAT_EQ (target.getParameterAt (0)->getValue(), gainDbToNormalised (0.0f));
    }
    VAmplification target;
    target.setStateInformation (nullptr, 0);
    EXPECT_FLOAT_EQ (target.getGain (0), 1.0f);
}

TEST (VInternalAudioProcessor, ResetPushesDefaultsThroughSetParameter)
{
    VAmplification amp;
    amp.setParameterValue (2, -60.0f, true);
    // The link starts at 1, so it is switched off here for the reset to have something to restore.
    amp.setParameterValue (32, 0.0f, true);
    EXPECT_NEAR (amp.getGain (2), 0.001f, 1e-7f);
    amp.resetParametersToDefault();
    EXPECT_FLOAT_EQ (amp.getGain (2), 1.0f);
    EXPECT_FLOAT_EQ (amp.getParameterAt (32)->getPlainValue(), 1.0f);
}

TEST (VInternalAudioProcessor, SetParameterHandsThePlainValueOnUnderTheLockUnlessDeclined)
{
    for (const bool takesLock : { true, false })
    {
        RecordingProcessor p (takesLock);
        p.setParameter (0, 0.75f);
        // The processor has a single parameter, so index 1 is out of range. It must be ignored
        // without a callback, which is why one recorded change is expected after two calls.
        p.setParameter (1, 0.5f); // no such parameter
        ASSERT_EQ (p.changes.size(), 1u) << takesLock;
        EXPECT_EQ (p.changes[0].index, 0);
        // The range runs from -10 to 10, so 0.75 becomes -10 + 0.75 * 20 = 5.
        EXPECT_DOUBLE_EQ (p.changes[0].plainValue, 5.0);
        EXPECT_FLOAT_EQ (p.getParameterAt (0)->getPlainValue(), 5.0f);
        EXPECT_EQ (p.changes[0].lockHeld, takesLock);
    }
}

TEST (VAmplification, GainChangesWhileAnotherThreadHoldsTheProcessorLock)
{
    VAmplification amp;
    LockHeldElsewhere holder (amp.getProcessorLock());
    // Without this wait the gain could be set before the other thread has the lock, and the test
    // would prove nothing.
    ASSERT_TRUE (holder.waitUntilHeld());
    amp.setParameterValue (0, -60.0f, false);
    EXPECT_NEAR (amp.getGain (0), 0.001f, 1e-7f);
    // Still held: the change did not wait for the holder to let go.
    EXPECT_FALSE (amp.getProcessorLock().tryEnter());
}

TEST (VInternalAudioProcessor, BaseLayoutRuleWantsEqualMonoOrStereo)
{
    PlainProcessor p;
    using Set = juce::AudioChannelSet;
    // Layouts for one input and one output bus, and whether the base accepts the pair. Equal
    // layouts are not enough: 5.1 on both sides is refused.
    struct Case { Set in, out; bool supported; };
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::create5point1(), Set::create5point1(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.supported) << c.in.getDescription() << " -> " << c.out.getDescription();
    }
    EXPECT_EQ (p.getName(), "Loudness Meter");
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
}

TEST (VAmplification, GainsInDecibels)
{
    struct Case { float db; float factor; };
    for (auto c : { Case { 0.0f, 1.0f }, Case { -60.0f, 0.001f }, Case { 18.0f, 7.943282f } })
    {
        VAmplification amp;
        amp.setNonRealtime (true);
        for (int ch = 0; ch < 2; ++ch)
            amp.setParameterValue (ch, c.db, false);
        auto buffer = makeConstantBuffer (2, 64, 0.3f);
        const auto original = buffer;
        juce::MidiBuffer midi;
        amp.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int j = 0; j < 64; ++j)
            {
                // At 0 dB the factor is exactly 1, so the samples must come back unchanged to the
                // bit. Other factors are allowed a small rounding error.
                if (c.db == 0.0f)
                    ASSERT_EQ (buffer.getSample (ch, j), original.getSample (ch, j)); // bit-identical
                else
                    ASSERT_NEAR (buffer.getSample (ch, j), original.getSample (ch, j) * c.factor, 1e-5f) << c.db;
            }
    }
}

TEST (VAmplification, LinkChangesNoSample)
{
    VAmplification amp;
    amp.setNonRealtime (true);
    amp.setParameterValue (0, 6.0f, false);
    auto first = makeConstantBuffer (1, 16, 0.2f);
    auto second = first;
    juce::MidiBuffer midi;
    amp.processBlock (first, midi);
    // The same processor handles an identical second block with just the link switched off. Equal
    // output shows that the link is no part of the signal path.
    amp.setParameterValue (32, 0.0f, false);
    amp.processBlock (second, midi);
    for (int j = 0; j < 16; ++j)
        EXPECT_EQ (first.getSample (0, j), second.getSample (0, j));
}
