/*
 * Filters each channel through a chain of bands, applies one output gain and hands the result to a
 * spectrum frame per channel. The constructor, a new rate and a channel change all go through
 * rebuildBands, which makes new filters and then feeds the parameters back in through
 * parameterChanged. processBlock copies frames into double rows, has runBand take all rows through
 * one band before the next, and writes them back as float. The processor lock keeps a rebuild and
 * a block apart.
 */
#include "processors/effects/VEqualizer.h"

#include "processors/core/VProcessorIds.h"
#include "processors/effects/CascadeSections.h"

#include <cmath>

namespace
{
// One row describes one band, and its position fixes both the processing order and the parameter
// indices: row i owns parameters 3i to 3i + 2.
struct BandDefinition
{
    const char* name;
    int type;
    float cutoff;
    bool hasGain;   // otherwise the third property is the order
};

// Low cut, low shelf, peaks 1-5, high shelf, high cut.
const BandDefinition bands[VEqualizer::numBands] = {
    { "Low_Cut", 8, 30.0f, false },
    { "Low_Shelf", 5, 50.0f, true },
    { "Peak_1", 4, 80.0f, true },
    { "Peak_2", 4, 200.0f, true },
    { "Peak_3", 4, 500.0f, true },
    { "Peak_4", 4, 1200.0f, true },
    { "Peak_5", 4, 3500.0f, true },
    { "High_Shelf", 6, 10000.0f, true },
    { "High_Cut", 7, 17000.0f, false },
};

constexpr double rampSeconds = 0.01;
constexpr float silenceDb = -100.0f;
} // namespace

VEqualizer::VEqualizer()
    : VInternalAudioProcessor ("Equalizer", VProcessorIds::equalizer)
{
    // Each band adds exactly three parameters, whichever kind the third is, because
    // parameterChanged finds band and property by dividing by three. The nine bands fill 0 to 26,
    // which puts the output gain at 27 and the switches from 28.
    for (int band = 0; band < numBands; ++band)
    {
        const juce::String prefix (bands[band].name);
        addQMParameter (new QMParameter (prefix + "_Cutoff", 20.0f, 20000.0f, bands[band].cutoff, this, false, 0, true, false, 1.0f));
        addQMParameter (new QMParameter (prefix + "_Q", 0.01f, 1.0f, 0.5f, this, false, 0, true, false, 1.0f));
        if (bands[band].hasGain)
            addQMParameter (new QMParameter (prefix + "_Gain", -60.0f, 15.0f, 0.0f, this, false, 0, true, false, 1.0f));
        else
            addQMParameter (new QMParameter (prefix + "_Order", 1.0f, 8.0f, 2.0f, this, false, 0, true, false, 1.0f));
    }
    addQMParameter (new QMParameter ("Output_Gain", -12.0f, 12.0f, 0.0f, this, false, 0, true, false, 1.0f));
    // The first and last bands, the two cuts, start switched off; the others start on.
    for (int band = 0; band < numBands; ++band)
        addQMParameter (new QMParameter ("Filter" + juce::String (band) + "_Switch", 0.0f, 1.0f,
                                         band == 0 || band == numBands - 1 ? 0.0f : 1.0f, this, true, 2, false, false, 1.0f));
    // Comes last because it reads the parameters added above.
    rebuildBands();
}

VEqualizer::~VEqualizer() = default;

float VEqualizer::decibelsToGain (float db) noexcept
{
    // 0 dB gives 1 and -60 dB gives 0.001, so a band gain at its lowest setting is still above
    // zero; only -100 dB and below give exactly 0.
    return db > silenceDb ? std::pow (10.0f, db * 0.05f) : 0.0f;
}

// Replaces the filters, so their signal state and any setBandOff made for a single channel are
// lost; the switches then apply to every channel again. prepareToPlay calls this with the lock
// already held, which works because a JUCE CriticalSection can be re-entered by the same thread.
void VEqualizer::rebuildBands()
{
    const juce::ScopedLock sl (lock);
    // At least one channel is built even when the layout has no inputs, so channels[0], which the
    // glides and parameter changes use, exists after the first rebuild.
    const int numChannels = juce::jlimit (1, maximumChannelCount, getTotalNumInputChannels());
    channels.clear();
    for (int c = 0; c < numChannels; ++c)
    {
        auto bandsOfChannel = std::make_unique<ChannelBands>();
        for (int band = 0; band < numBands; ++band)
        {
            auto filter = std::make_unique<VCascadeFilter>();
            filter->setType (bands[band].type);
            // The band is built at its set cutoff; one the rate cannot take runs at 0.48 times the rate.
            const float cutoff = getParameterAt (band * 3) != nullptr ? getParameterAt (band * 3)->getPlainValue()
                                                                       : bands[band].cutoff;
            filter->setParameters (cutoff, filter->getUpperGlide().target, filter->getGain(), filter->getQ(),
                                   currentSampleRate, VCascadeFilter::all);
            bandsOfChannel->filters[(size_t) band] = std::move (filter);
        }
        channels.push_back (std::move (bandsOfChannel));
    }
    for (int c = 0; c < numChannels; ++c)
    {
        auto& frame = spectra[(size_t) c];
        if (frame == nullptr)
        {
            frame = std::make_unique<VSpectrumFrame>();
            frame->setSize (spectrumSize);
        }
        frame->clear();
    }
    spectrumChannels.store (numChannels);
    // Sized here so that processBlock need not allocate: two channels take 2 x 512 = 1024 values.
    work.assign ((size_t) numChannels * (size_t) workFrames, 0.0);
    channelCount = numChannels;

    outputGain.reset (currentSampleRate, rampSeconds);
    // Has to follow the filling of channels, since parameterChanged ignores values while there are
    // none.
    reapplyParameters();
    // The output gain starts at its setting, not at unity.
    outputGain.setCurrentAndTargetValue (outputGain.getTargetValue());
}

void VEqualizer::reapplyParameters()
{
    // Reads the parameters only: a rebuild on the audio side must not write back a value the
    // message thread is changing.
    for (int i = 0; i < getParameters().size(); ++i)
        parameterChanged (i, getParameterAt (i)->getPlainValue());
}

void VEqualizer::parameterChanged (int index, double plainValue)
{
    const auto v = (float) plainValue;
    // Values that arrive before the first rebuild can be dropped, as rebuildBands reads the
    // parameters itself.
    if (channels.empty())
        return;

    // Switches and output gain are handled first, which leaves only indices 0 to 26 for the
    // division below.
    if (index >= firstSwitchParameter)
    {
        const int band = index - firstSwitchParameter;
        for (auto& channel : channels)
            channel->off[(size_t) band] = v < 0.5f;
        return;
    }

    if (index == outputGainParameter)
    {
        outputGain.setTargetValue (decibelsToGain (v));
        return;
    }

    // Index 13 gives band 4 and property 1, the Q of "Peak_3".
    const int band = index / 3;
    const int property = index % 3;
    auto& first = *channels[0]->filters[(size_t) band];

    if (property == 0)
    {
        // A cutoff the rate cannot take runs at the limit, as when the bands are rebuilt: a value
        // loaded or set above it must not leave the band at an older setting.
        const double cutoff = juce::jmin ((double) v, VCascadeFilter::cutoffRateLimit * currentSampleRate);
        first.setParameters (cutoff, first.getUpperGlide().target, first.getGain(), first.getQ(), currentSampleRate,
                             VCascadeFilter::glide);
        // Runs after channel 0 has its new target, so the other channels continue from the same
        // filter settings.
        for (size_t c = 1; c < channels.size(); ++c)
            channels[c]->filters[(size_t) band]->copyFrom (first);
    }
    else if (property == 1)
    {
        for (auto& channel : channels)
        {
            auto& filter = *channel->filters[(size_t) band];
            filter.setParameters (filter.getCutoff(), filter.getUpperCutoff(), filter.getGain(), v, currentSampleRate,
                                  VCascadeFilter::q);
        }
    }
    else if (bands[band].hasGain)
    {
        const float gain = decibelsToGain (v);
        for (auto& channel : channels)
        {
            auto& filter = *channel->filters[(size_t) band];
            filter.setParameters (filter.getLowerGlide().target, filter.getUpperGlide().target, gain, filter.getQ(),
                                  currentSampleRate, VCascadeFilter::gain);
        }
    }
    else
    {
        // The fraction is cut off, so moving from 2.0 to 2.9 keeps order 2 and the check below
        // leaves the filter untouched.
        const int order = (int) v;
        for (auto& channel : channels)
            if (channel->filters[(size_t) band]->getOrder() != order)
                channel->filters[(size_t) band]->setOrder (order);
    }
}

void VEqualizer::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const juce::ScopedLock sl (lock);
    currentBlockSize = (juce::uint32) juce::jmax (0, maximumExpectedSamplesPerBlock);
    // Preparing again at an unchanged rate keeps the filters and their state.
    if (sampleRate == currentSampleRate)
        return;
    // Must be stored before the rebuild, which designs the bands and times the gain ramp with it.
    currentSampleRate = sampleRate;
    rebuildBands();
}

void VEqualizer::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);
    // Buffer channels beyond those built pass through unchanged.
    const int numChannels = juce::jmin (buffer.getNumChannels(), (int) channels.size());
    const int numFrames = buffer.getNumSamples();
    auto* const* samples = buffer.getArrayOfWritePointers();

    // Band by band over runs of frames instead of frame by frame: each band's state depends only on
    // its own input, so the results are the same, and the sections run with their state in registers.
    for (int start = 0; start < numFrames; start += workFrames)
    {
        // A block of 1200 frames is taken as 512, 512 and 176.
        const int n = juce::jmin (workFrames, numFrames - start);
        for (int c = 0; c < numChannels; ++c)
        {
            double* row = workRow (c);
            for (int i = 0; i < n; ++i)
                row[i] = samples[c][start + i];
        }

        // Without channels in the buffer the bands are skipped, so their glides stand still.
        if (numChannels > 0)
            for (int band = 0; band < numBands; ++band)
                runBand (band, numChannels, n);

        for (int i = 0; i < n; ++i)
        {
            // Taken once per frame and shared by the channels. A call per channel would give them
            // different gains and, with two channels, finish the 10 ms ramp in 5 ms.
            const float g = outputGain.getNextValue();
            for (int c = 0; c < numChannels; ++c)
                samples[c][start + i] = (float) workRow (c)[i] * g;
        }
    }

    // The samples already carry the output gain here, so the spectrum shows the level that leaves
    // the processor.
    for (int c = 0; c < numChannels; ++c)
        spectra[(size_t) c]->pushSamples (samples[c], numFrames);
}

void VEqualizer::runBand (int band, int numChannels, int numFrames) noexcept
{
    auto& first = *channels[0]->filters[(size_t) band];

    for (int i = 0; i < numFrames;)
    {
        // Splits the frames at glide steps so that the filter settings are constant within each
        // run. With 512 frames left and a step due after 100, it runs 100 frames, then the step's
        // frame alone, then goes on. As frames are left whenever the loop runs, a length of 0 can
        // only mean that a step is due now.
        int length = juce::jmin (numFrames - i, first.getSamplesBeforeGlideStep());
        if (length == 0)
        {
            // Glide steps run on channel 0 whether or not the band is on; the others copy them.
            if (first.advanceGlides())
                for (size_t other = 1; other < channels.size(); ++other)
                    channels[other]->filters[(size_t) band]->copyFrom (first);
            length = 1;
        }
        else
        {
            // Tells channel 0's filter that these frames have passed without advanceGlides;
            // otherwise its next step would come late.
            first.skipSamplesBeforeGlideStep (length);
        }

        // Channels whose band is on, two at a time.
        for (int c = 0; c < numChannels; ++c)
        {
            if (channels[(size_t) c]->off[(size_t) band])
                continue;

            // Looks past switched-off channels for a partner: with channel 1 off and 0, 2 and 3
            // on, 0 pairs with 2 and 3 runs alone.
            int pair = c + 1;
            while (pair < numChannels && channels[(size_t) pair]->off[(size_t) band])
                ++pair;

            auto& filter = *channels[(size_t) c]->filters[(size_t) band];
            if (pair < numChannels)
            {
                CascadeSections::run (filter, *channels[(size_t) pair]->filters[(size_t) band], workRow (c) + i,
                                      workRow (pair) + i, length);
                // Continues after the partner, which has now been processed; the channels skipped
                // in between are off for this band.
                c = pair;
            }
            else
            {
                CascadeSections::run (filter, workRow (c) + i, length);
            }
        }

        i += length;
    }
}

void VEqualizer::numChannelsChanged()
{
    rebuildBands();
}

const double* VEqualizer::getSpectrumData (int channel)
{
    // A negative channel, or one at or above the published count, gives a null pointer, so callers
    // must check for it.
    return juce::isPositiveAndBelow (channel, spectrumChannels.load()) ? spectra[(size_t) channel]->getSpectrum() : nullptr;
}

// Indices out of range are ignored. The setting lasts until the band's switch parameter is applied
// again, which a rebuild also does.
void VEqualizer::setBandOff (int channel, int band, bool off)
{
    const juce::ScopedLock sl (lock);
    if (juce::isPositiveAndBelow (channel, (int) channels.size()) && juce::isPositiveAndBelow (band, numBands))
        channels[(size_t) channel]->off[(size_t) band] = off;
}

bool VEqualizer::isBandOff (int channel, int band) const
{
    const juce::ScopedLock sl (lock);
    // The channel and band must exist; unlike in setBandOff, the indices are not checked.
    return channels[(size_t) channel]->off[(size_t) band];
}

const VCascadeFilter& VEqualizer::getBandFilter (int channel, int band) const
{
    // The reference is valid only until the next rebuild, which destroys the filters.
    return *channels[(size_t) channel]->filters[(size_t) band];
}
