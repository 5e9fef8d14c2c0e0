/*
 * Reshapes a stereo pair frame by frame: width, then pan, then the dry/wet mix and gain, and last
 * a delay line per side. parameterChanged turns plain values into targets for the smoothed values,
 * which processFrame advances once per frame; the delay alone takes effect at once, as a new line
 * length. Lines and lengths depend on currentSampleRate, so prepareToPlay stores the rate before
 * it rebuilds them. The pan switch is an atomic outside the parameters, with its own settings
 * attribute and change message.
 */
#include "processors/effects/VStereoEnhancer.h"

#include "processors/core/StereoFrames.h"
#include "processors/core/VProcessorIds.h"

#include <cmath>

namespace
{
constexpr double rampSeconds = 0.01;
constexpr double maximumDelaySeconds = 0.1;
constexpr double panBoostDb = 1.5;

// Turns an amount from 0 to 1 into a factor of 0 to 1.5 dB: 0 gives 1 and 1 gives about 1.19.
double boost (double amount) { return std::pow (10.0, amount * panBoostDb * 0.05); }
} // namespace

VStereoEnhancer::VStereoEnhancer()
    : VInternalAudioProcessor ("Stereo Enhancer", VProcessorIds::stereoEnhancer)
{
    for (auto* value : { &width, &pan, &leftLevel, &rightLevel, &gain, &mix })
        value->reset (currentSampleRate, rampSeconds);
    rebuildDelayLines();

    addQMParameter (new QMParameter ("Width", 0.0f, 200.0f, 100.0f, this, false, 0, true, false, 1.0f));
    addQMParameter (new QMParameter ("Pan", -100.0f, 100.0f, 0.0f, this, false, 0, true, true, 1.0f));
    addQMParameter (new QMParameter ("Pan_L", 0.0f, 200.0f, 100.0f, this, false, 0, true, true, 1.0f));
    addQMParameter (new QMParameter ("Pan_R", 0.0f, 200.0f, 100.0f, this, false, 0, true, true, 1.0f));
    addQMParameter (new QMParameter ("Gain", -6.0f, 6.0f, 0.0f, this, false, 0, true, false, 1.0f));
    addQMParameter (new QMParameter ("Mix", 0.0f, 100.0f, 50.0f, this, false, 0, true, false, 1.0f));
    addQMParameter (new QMParameter ("Delay", -100.0f, 100.0f, 0.0f, this, false, 0, true, false, 1.0f));
    pushAllParameters();
}

VStereoEnhancer::~VStereoEnhancer() = default;

void VStereoEnhancer::setIndependentPan (bool shouldBeIndependent)
{
    // exchange hands back the former value, so setting the same state again sends nothing.
    if (independentPan.exchange (shouldBeIndependent) != shouldBeIndependent)
        independentPanChanges.sendChangeMessage();
}

std::unique_ptr<juce::XmlElement> VStereoEnhancer::saveSettingsToXml()
{
    auto element = VInternalAudioProcessor::saveSettingsToXml();
    if (element != nullptr)
        element->setAttribute (independentPanAttribute, isIndependentPan() ? 1 : 0);
    return element;
}

void VStereoEnhancer::loadSettingsFromXml (const juce::XmlElement* element)
{
    if (element == nullptr || ! element->getTagName().equalsIgnoreCase (getSettingsTagFor (name)))
        return;
    VInternalAudioProcessor::loadSettingsFromXml (element);
    // Settings written before the switch was stored have none: off, the balance knob.
    setIndependentPan (element->getIntAttribute (independentPanAttribute, 0) != 0);
}

void VStereoEnhancer::resetParametersToDefault()
{
    VInternalAudioProcessor::resetParametersToDefault();
    setIndependentPan (false);
}

void VStereoEnhancer::parameterChanged (int index, double v)
{
    // Percentages become factors, so 200 turns into 2; Gain is in decibels, so 6 turns into about
    // 2.
    switch (index)
    {
        case widthParameter:    width.setTargetValue ((float) (v / 100.0)); break;
        case panParameter:      pan.setTargetValue ((float) (v / 100.0)); break;
        case panLeftParameter:  leftLevel.setTargetValue ((float) (v / 100.0)); break;
        case panRightParameter: rightLevel.setTargetValue ((float) (v / 100.0)); break;
        case gainParameter:     gain.setTargetValue (std::pow (10.0f, (float) v * 0.05f)); break;
        case mixParameter:      mix.setTargetValue ((float) (v / 100.0)); break;
        case delayParameter:    delaySetting = (float) v; updateDelayLengths(); break;
        default: break;
    }
}

void VStereoEnhancer::updateDelayLengths()
{
    // The sign of Delay picks the side and its size the time: -50 at 44100 Hz holds the left back
    // by 0.05 s, 2205 frames, and leaves the right length at 0.
    const int frames = (int) (std::abs ((double) delaySetting) / 100.0 * maximumDelaySeconds * currentSampleRate);
    leftLength = delaySetting < 0.0f ? frames : 0;
    rightLength = delaySetting > 0.0f ? frames : 0;

    // Never beyond the lines, and the write positions inside the new lengths.
    const int capacity = (int) leftLine.size();
    leftLength = juce::jmin (leftLength, capacity);
    rightLength = juce::jmin (rightLength, capacity);
    leftIndex %= juce::jmax (1, leftLength);
    rightIndex %= juce::jmax (1, rightLength);
}

void VStereoEnhancer::rebuildDelayLines()
{
    // One second of room, where the setting can ask for a tenth of it, and at least one slot,
    // because runLine uses slot 0 even at length 0.
    const auto capacity = (size_t) juce::jmax (1, (int) currentSampleRate);
    leftLine.assign (capacity, 0.0f);
    rightLine.assign (capacity, 0.0f);
    updateDelayLengths();
}

void VStereoEnhancer::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const juce::ScopedLock sl (lock);
    currentBlockSize = (juce::uint32) juce::jmax (0, maximumExpectedSamplesPerBlock);
    if (sampleRate == currentSampleRate)
        return;

    currentSampleRate = sampleRate;
    rebuildDelayLines();
    for (auto* value : { &width, &pan, &leftLevel, &rightLevel, &gain, &mix })
    {
        // The ramp is counted in frames, so the same 10 ms need a new count at a new rate.
        value->reset (sampleRate, rampSeconds);
        value->setCurrentAndTargetValue (value->getTargetValue());
    }
}

// Works as a ring: each call hands out the oldest sample and puts the new one in its place, so
// length 3 returns the input of three calls ago. Length 0 still uses one slot and returns the
// previous input, just as length 1 does.
float VStereoEnhancer::runLine (std::vector<float>& line, int& index, int length, float input) noexcept
{
    const int wrap = juce::jmax (1, length);
    if (index >= wrap)
        index = 0;
    const float output = line[(size_t) index];
    line[(size_t) index] = input;
    if (++index >= wrap)
        index = 0;
    return output;
}

void VStereoEnhancer::processFrame (float& left, float& right) noexcept
{
    // Every smoothed value advances on each frame, even the pan values the switch leaves unused,
    // so they have kept up when it flips.
    const double w = width.getNextValue();
    const double p = pan.getNextValue();
    const double pl = leftLevel.getNextValue();
    const double pr = rightLevel.getNextValue();
    const float g = gain.getNextValue();
    const float m = mix.getNextValue();

    const double mid = ((double) left + (double) right) * 0.5;
    const double side = ((double) left - (double) right) * 0.5;
    // At w = 1 the factor is 1 and mid plus side gives back the left input. At w = 0 both sides
    // get twice the mid at -4.5 dB; at w = 2 the mid is gone and the side counts double at +4.5
    // dB.
    const double a = std::pow (10.0, (4.5 * w - 4.5) * 0.05);
    double wetLeft = a * ((2.0 - w) * mid + w * side);
    double wetRight = a * ((2.0 - w) * mid - w * side);

    if (isIndependentPan())
    {
        // Up to 1 the level is a plain factor. The part above 1 goes through boost, so 2 means
        // +1.5 dB and not double.
        wetLeft *= pl <= 1.0 ? pl : boost (pl - 1.0);
        wetRight *= pr <= 1.0 ? pr : boost (pr - 1.0);
    }
    else if (p < 0.0)
    {
        // The side panned towards rises by up to 1.5 dB while the other falls to zero: p = -0.5
        // gives the left about 1.09 and the right 0.5.
        wetLeft *= boost (-p);
        wetRight *= p + 1.0;
    }
    else if (p > 0.0)
    {
        wetLeft *= 1.0 - p;
        wetRight *= boost (p);
    }

    // Width and pan touch only the wet part, so with m = 0.5 a full pan to the left still leaves
    // half of the dry right signal. The gain covers both parts.
    const float inLeft = ((1.0f - m) * left + m * (float) wetLeft) * g;
    const float inRight = ((1.0f - m) * right + m * (float) wetRight) * g;
    left = runLine (leftLine, leftIndex, leftLength, inLeft);
    right = runLine (rightLine, rightIndex, rightLength, inRight);
}

void VStereoEnhancer::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);
    channelCount = buffer.getNumChannels();
    processStereoFrames (buffer, [this] (float& left, float& right) { processFrame (left, right); });
}

void VStereoEnhancer::numChannelsChanged()
{
    const juce::ScopedLock sl (lock);
    channelCount = getTotalNumInputChannels();
    // Empties both lines, so no samples of the old layout come out later.
    rebuildDelayLines();
}
