#pragma once

#include "processors/analysis/PublishedRing.h"
#include "processors/core/VInternalAudioProcessor.h"

#include <vector>

/** The phasescope analyser: audio passes unchanged while the first two channels' last 10 ms (the
    point display) and last 500 ms (the correlation) are kept in rings, which the display copies
    through their published copies (PublishedRing) under the publish lock, which the audio thread
    only tries: a reader never holds up the audio. "GraphType_ComboBoxSelectedId" only stores the
    display's choice. */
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
    /** Audio thread: under the processor lock; allocates nothing and never waits for a reader. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    /** What the display draws, copied from the published rings: both short and long rings of
        channels 0 and 1 in ring order, or channel 0's for both sides after a mono block, with the
        oldest sample's index of each left ring. The vectors take the rings' current lengths. */
    struct Snapshot
    {
        std::vector<float> shortLeft, shortRight, longLeft, longRight;
        int channelCount = 0;
        int shortPosition = 0, longPosition = 0;
    };
    void copyRings (Snapshot& snapshot);

    int getShortLength();
    int getLongLength();
    /** Next write index of channel's short (or long) ring. */
    int getWritePosition (int channel, bool longRing);
    /** The readers' lock: held by a reader, it delays the publishing, never the audio. */
    juce::CriticalSection& getPublishLock() noexcept { return publishLock; }

private:
    void createRings();

    PublishedRing shortRings[2], longRings[2];
    int shortLength = 0, longLength = 0;
    int publishedChannelCount = 2;
    juce::CriticalSection publishLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VPhasescope)
};
