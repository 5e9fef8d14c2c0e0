/*
 * Samples of the first two channels go into a short and a long ring each, and every block ends by
 * trying to publish all four. Ring lengths follow the sample rate and change only under both the
 * processor lock and the publish lock, taken in that order. A reader therefore needs just the
 * publish lock for lengths and published samples, while the live write positions need the
 * processor lock.
 */
#include "processors/analysis/VPhasescope.h"

#include "processors/core/VProcessorIds.h"

VPhasescope::VPhasescope()
    : VInternalAudioProcessor ("Phasescope", VProcessorIds::phasescope)
{
    {
        const juce::ScopedLock sl (lock);
        currentSampleRate = 44100.0;
        channelCount = 2;
        createRings();
    }
    addQMParameter (new QMParameter ("GraphType_ComboBoxSelectedId", 1.0f, 2.0f, 1.0f, this, false, 2, false, false, 1.0f));
    pushAllParameters();
}

VPhasescope::~VPhasescope() = default;

void VPhasescope::createRings()
{
    const juce::ScopedLock pl (publishLock);
    // At 44100 Hz this gives 441 and 22050 samples. The minimum of 1 keeps the rings from being
    // empty at a very low rate.
    shortLength = juce::jmax (1, (int) (currentSampleRate * shortSeconds));
    longLength = juce::jmax (1, (int) (currentSampleRate * longSeconds));
    for (int c = 0; c < 2; ++c)
    {
        shortRings[c].setLength (shortLength);
        longRings[c].setLength (longLength);
    }
}

void VPhasescope::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const double wanted = getReadyDocumentRateOr (sampleRate);
    const juce::ScopedLock sl (lock);
    currentBlockSize = (juce::uint32) juce::jmax (0, maximumExpectedSamplesPerBlock);
    // An unchanged rate leaves the rings alone, because setting their length would zero the
    // recorded audio.
    if (wanted != currentSampleRate)
    {
        currentSampleRate = wanted;
        createRings();
    }
}

void VPhasescope::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);
    // The full count is kept although only two channels are recorded. After a mono block the
    // second pair of rings keeps its older samples, which is why copyRings then takes channel 0
    // for both sides.
    channelCount = buffer.getNumChannels();
    const int channels = juce::jmin (2, channelCount);
    for (int c = 0; c < channels; ++c)
    {
        const auto* samples = buffer.getReadPointer (c);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            shortRings[c].write (samples[i]);
            longRings[c].write (samples[i]);
        }
    }

    // What a busy reader keeps from being published now goes with a later block.
    const juce::ScopedTryLock pl (publishLock);
    if (! pl.isLocked())
        return;
    publishedChannelCount = channelCount;
    for (int c = 0; c < 2; ++c)
    {
        shortRings[c].publish();
        longRings[c].publish();
    }
}

void VPhasescope::copyRings (Snapshot& snapshot)
{
    const juce::ScopedLock pl (publishLock);
    const int right = publishedChannelCount >= 2 ? 1 : 0;
    snapshot.channelCount = publishedChannelCount;
    snapshot.shortLeft = shortRings[0].getPublished();
    snapshot.shortRight = shortRings[right].getPublished();
    snapshot.longLeft = longRings[0].getPublished();
    snapshot.longRight = longRings[right].getPublished();
    const auto oldest = [] (const PublishedRing& ring)
    {
        // A position at or past the end counts as 0, so the result is a valid index.
        return ring.getPublishedPosition() < ring.getLength() ? ring.getPublishedPosition() : 0;
    };
    snapshot.shortPosition = oldest (shortRings[0]);
    snapshot.longPosition = oldest (longRings[0]);
}

int VPhasescope::getShortLength()
{
    const juce::ScopedLock pl (publishLock);
    return shortLength;
}

int VPhasescope::getLongLength()
{
    const juce::ScopedLock pl (publishLock);
    return longLength;
}

int VPhasescope::getWritePosition (int channel, bool longRing)
{
    const juce::ScopedLock sl (lock);
    // Channels out of range are clamped: -1 reads channel 0 and 5 reads channel 1.
    const int c = juce::jlimit (0, 1, channel);
    return longRing ? longRings[c].getWritePosition() : shortRings[c].getWritePosition();
}
