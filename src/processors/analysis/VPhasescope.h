#pragma once

#include "processors/VInternalAudioProcessor.h"

#include <vector>

/** The phasescope analyser: audio passes unchanged while the first two channels' last 10 ms (the
    point display) and last 500 ms (the correlation) are kept in rings, which the display copies
    under the processor lock. "GraphType_ComboBoxSelectedId" only stores the display's choice. */
class VPhasescope : public VInternalAudioProcessor
{
public:
    static constexpr double shortSeconds = 0.01;
    static constexpr double longSeconds = 0.5;

    VPhasescope();
    ~VPhasescope() override;

    /** Under the processor lock: a new rate (the ready document's when there is one) resizes the
        rings; write positions stay and restart at 0 when beyond the new length. */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    /** Audio thread: under the processor lock; allocates nothing. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void numChannelsChanged() override {}
    void processorLayoutsChanged() override {}

    /** What the display draws, copied under the lock: both short and long rings of channels 0
        and 1, or channel 0's for both sides after a mono block. */
    struct Snapshot
    {
        std::vector<float> shortLeft, shortRight, longLeft, longRight;
        int channelCount = 0;
    };
    void copyRings (Snapshot& snapshot);

    int getShortLength();
    int getLongLength();
    /** Next write index of channel's short (or long) ring. */
    int getWritePosition (int channel, bool longRing);

private:
    void createRings();
    static void write (std::vector<float>& ring, int& position, int length, float sample) noexcept;

    std::vector<float> shortRings[2], longRings[2];
    int shortPositions[2] {}, longPositions[2] {};
    int shortLength = 0, longLength = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VPhasescope)
};
