#include "processors/effects/VDelay.h"

#include "processors/core/VProcessorIds.h"

#include <cmath>

namespace
{
constexpr int butterworthLowPass = 7;
constexpr int butterworthHighPass = 8;
constexpr double filterQ = 0.7071;
constexpr float maximumDelaySeconds = 2.0f;

void designFilter (VCascadeFilter& filter, int type, double cutoff, double sampleRate)
{
    filter.setOrder (2);
    filter.setPassbandRipple (3.0);
    filter.setType (type);
    filter.setParameters (cutoff, 0.0, 1.0, filterQ, sampleRate, VCascadeFilter::all);
}
} // namespace

DelayLine::DelayLine()
    : buffer ((size_t) (maximumSeconds * 44100.0) + 1, 0.0f)
{
    // The ramp is counted in frames and setSampleRate leaves it alone: 441 frames last 10 ms at
    // 44.1 kHz but 5 ms at 88.2 kHz.
    mixSmoother.reset (0.0f, mixRampFrames);
    mixSmoother.setTarget (1.0f);
    designFilter (lowPass, butterworthLowPass, 20000.0, rate);
    designFilter (highPass, butterworthHighPass, 20.0, rate);
}

void DelayLine::setDelayTime (float seconds) noexcept
{
    delayTime = seconds;
    updateLength();
}

void DelayLine::setSampleRate (double sampleRate)
{
    rate = sampleRate;
    // The extra sample leaves room for the full two seconds, as updateLength stops at one below
    // the size: 48 kHz gives 96001 samples and a length of at most 96000.
    const auto capacity = (size_t) std::ceil (maximumSeconds * sampleRate) + 1;
    if (capacity != buffer.size())
    {
        buffer.assign (capacity, 0.0f);
        writePosition = 0;
    }
    // Needed even when the capacity stayed the same, because the length depends on the rate as
    // well as on the delay time.
    updateLength();
}

void DelayLine::updateLength() noexcept
{
    const double frames = std::floor ((double) (float) rate * (double) delayTime);
    length = (int) juce::jlimit (0.0, (double) buffer.size() - 1.0, frames);
}

float DelayLine::process (float x) noexcept
{
    // A length of 0 acts as a delay of one frame; a line shortened meanwhile starts again at 0.
    const int wrap = juce::jmax (1, length);
    if (writePosition >= wrap)
        writePosition = 0;

    // The slot about to be overwritten holds what was written wrap calls ago, which is the delay:
    // with a wrap of 3 the slots run 0, 1, 2, 0, and slot 0 comes back three samples later. The
    // feedback takes d before the filters, so repeats are not filtered again on each pass.
    const float d = buffer[(size_t) writePosition];
    buffer[(size_t) writePosition] = d * feedback + x;
    ++writePosition;
    const float m = mixSmoother.next();
    const float y = (float) highPass.processSample (lowPass.processSample (d));

    if (writePosition >= wrap)
        writePosition = 0;

    return y * m + (1.0f - m) * x;
}

//==============================================================================
VDelay::VDelay()
    : VInternalAudioProcessor ("Delay", VProcessorIds::delay)
{
    // parameterChanged dereferences the lines, so they must exist before any parameter value is
    // pushed.
    for (auto& line : lines)
        line = std::make_unique<DelayLine>();

    // The two parameters alternate, so channel c has its delay time at 2c and its feedback at 2c +
    // 1. The shared three follow from mixParameter on, and their order must match the constants in
    // the class.
    for (int channel = 0; channel < maximumChannelCount; ++channel)
    {
        addQMParameter (new QMParameter ("Delay_Time" + juce::String (channel), 0.0f, maximumDelaySeconds, 0.05f,
                                         this, false, 0, true, false, 1.0f));
        addQMParameter (new QMParameter ("Feedback" + juce::String (channel), 0.0f, 1.0f, 0.2f,
                                         this, false, 0, true, false, 1.0f));
    }
    addQMParameter (new QMParameter ("Mix", 0.0f, 1.0f, 0.5f, this, false, 0, true, false, 1.0f));
    addQMParameter (new QMParameter ("LowPass_Cutoff", 20.0f, 20000.0f, 20000.0f, this, false, 0, true, false, 1.0f));
    addQMParameter (new QMParameter ("HighPass_Cutoff", 20.0f, 20000.0f, 20.0f, this, false, 0, true, false, 1.0f));
    pushAllParameters();
}

VDelay::~VDelay() = default;

void VDelay::parameterChanged (int index, double plainValue)
{
    const auto value = (float) plainValue;
    if (index < mixParameter)
    {
        auto& line = *lines[(size_t) (index / 2)];
        if (index % 2 == 0)
            line.setDelayTime (value);
        else
            line.setFeedback (value);
        return;
    }

    // Shared settings reach every line, counted channels or not: a channel added later must not
    // keep an old mix or filter.
    if (index == mixParameter)
        for (auto& line : lines)
            line->setMix (value);
    else if (index == lowPassParameter || index == highPassParameter)
        setCutoff (index == lowPassParameter, value);
}

void VDelay::setCutoff (bool lowPass, float hz)
{
    if (hz > VCascadeFilter::cutoffRateLimit * currentSampleRate)
        return;

    for (auto& line : lines)
    {
        auto& filter = lowPass ? line->lowPass : line->highPass;
        filter.setParameters (hz, 0.0, filter.getGain(), filter.getQ(), currentSampleRate, VCascadeFilter::glide);
    }
}

void VDelay::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const juce::ScopedLock sl (lock);
    currentBlockSize = (juce::uint32) juce::jmax (0, maximumExpectedSamplesPerBlock);
    // Preparing again at the same rate keeps the lines' contents, so echoes still sounding are not
    // cut off.
    if (sampleRate == currentSampleRate)
        return;

    currentSampleRate = sampleRate;
    for (auto& line : lines)
    {
        // Lengths follow the delay times at the new rate (0.05 s is 2400 frames at 48 kHz).
        line->setSampleRate (sampleRate);
        // Starting from the glide's target rather than the cutoff reached so far keeps the
        // requested cutoff when the rate changes in mid-glide.
        for (auto* filter : { &line->lowPass, &line->highPass })
            filter->setParameters (filter->getLowerGlide().target, 0.0, filter->getGain(), filter->getQ(), sampleRate,
                                   VCascadeFilter::all);
    }
}

void VDelay::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);
    channelCount = juce::jmin (buffer.getNumChannels(), maximumChannelCount);
    const int numFrames = buffer.getNumSamples();
    auto* const* channels = buffer.getArrayOfWritePointers();
    auto& first = *lines[0];

    for (int frame = 0; frame < numFrames; ++frame)
    {
        // Only the first line's filters glide; the others take copies of each step.
        const bool lowPassStepped = first.lowPass.advanceGlides();
        const bool highPassStepped = first.highPass.advanceGlides();
        if (lowPassStepped || highPassStepped)
        {
            // The copies go to every line, not just those of the current block, so a channel that
            // joins later has the same filters.
            for (size_t i = 1; i < lines.size(); ++i)
            {
                if (lowPassStepped)
                    lines[i]->lowPass.copyFrom (first.lowPass);
                if (highPassStepped)
                    lines[i]->highPass.copyFrom (first.highPass);
            }
        }

        for (int c = 0; c < channelCount; ++c)
            channels[c][frame] = lines[(size_t) c]->process (channels[c][frame]);
    }
}

void VDelay::numChannelsChanged()
{
    const juce::ScopedLock sl (lock);
    channelCount = getTotalNumInputChannels();
}
