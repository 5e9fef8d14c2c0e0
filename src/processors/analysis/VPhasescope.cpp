#include "processors/analysis/VPhasescope.h"

VPhasescope::VPhasescope()
    : VInternalAudioProcessor ("Phasescope")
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
    shortLength = juce::jmax (1, (int) (currentSampleRate * shortSeconds));
    longLength = juce::jmax (1, (int) (currentSampleRate * longSeconds));
    for (int c = 0; c < 2; ++c)
    {
        shortRings[c].assign ((size_t) shortLength, 0.0f);
        longRings[c].assign ((size_t) longLength, 0.0f);
    }
}

void VPhasescope::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const double wanted = getReadyDocumentRateOr (sampleRate);
    const juce::ScopedLock sl (lock);
    currentBlockSize = (juce::uint32) juce::jmax (0, maximumExpectedSamplesPerBlock);
    if (wanted != currentSampleRate)
    {
        currentSampleRate = wanted;
        createRings();
    }
}

void VPhasescope::write (std::vector<float>& ring, int& position, int length, float sample) noexcept
{
    if (position >= length)
        position = 0;
    ring[(size_t) position++] = sample;
}

void VPhasescope::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);
    channelCount = buffer.getNumChannels();
    for (int c = 0; c < juce::jmin (2, channelCount); ++c)
    {
        const auto* samples = buffer.getReadPointer (c);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            write (shortRings[c], shortPositions[c], shortLength, samples[i]);
            write (longRings[c], longPositions[c], longLength, samples[i]);
        }
    }
}

void VPhasescope::copyRings (Snapshot& snapshot)
{
    const juce::ScopedLock sl (lock);
    const int right = channelCount >= 2 ? 1 : 0;
    snapshot.channelCount = channelCount;
    snapshot.shortLeft = shortRings[0];
    snapshot.shortRight = shortRings[right];
    snapshot.longLeft = longRings[0];
    snapshot.longRight = longRings[right];
}

int VPhasescope::getShortLength()
{
    const juce::ScopedLock sl (lock);
    return shortLength;
}

int VPhasescope::getLongLength()
{
    const juce::ScopedLock sl (lock);
    return longLength;
}

int VPhasescope::getWritePosition (int channel, bool longRing)
{
    const juce::ScopedLock sl (lock);
    const int c = juce::jlimit (0, 1, channel);
    return longRing ? longPositions[c] : shortPositions[c];
}
