#include "processors/filters/VTextBookFilter.h"

#include <cmath>

namespace
{
constexpr double rampSeconds = 0.01;
constexpr double sectionQ = 0.5;
constexpr double sectionGain = 1.0;
} // namespace

VTextBookFilter::VTextBookFilter()
    : VInternalAudioProcessor ("Engineering Filter")
{
    outputGain.reset (1.0f, 0);
    currentSampleRate = 44100.0;
    rebuild (true);

    struct Definition { const char* name; float minimum, maximum, defaultValue; bool isSwitch; int steps; bool automatable, meta; };
    const Definition definitions[] = {
        { "FilterFamily", 1.0f, 4.0f, 1.0f, false, 4, false, true },
        { "FilterType", 1.0f, 4.0f, 1.0f, false, 4, false, true },
        { "Order_Toggle_State", 0.0f, 1.0f, 1.0f, true, 2, false, true },
        { "TransWidth_Toggle_State", 0.0f, 1.0f, 0.0f, true, 2, false, true },
        { "Filter1_Cutoff_1", 20.0f, 20000.0f, 5000.0f, false, 0, true, false },
        { "Filter1_Cutoff_2", 20.0f, 20000.0f, 20000.0f, false, 0, true, false },
        { "Transition_Width", 0.05f, 5.0f, 1.0f, false, 0, false, true },
        { "Filter1_Order", 1.0f, 100.0f, 2.0f, false, 100, false, true },
        { "Output_Gain", -40.0f, 6.0f, 0.0f, false, 0, true, false },
        { "Pass_Ripple", 0.001f, 10.0f, 3.0f, false, 0, false, false },
        { "Stop_Ripple", -100.0f, -3.0f, -60.0f, false, 0, false, false },
        { "disableRealtimeCutoffChange_Toggle_State", 0.0f, 1.0f, 0.0f, true, 2, false, false },
    };
    for (const auto& d : definitions)
        addQMParameter (new QMParameter (d.name, d.minimum, d.maximum, d.defaultValue, this, d.isSwitch, d.steps,
                                         d.automatable, d.meta, 1.0f));
    pushAllParameters();
}

VTextBookFilter::~VTextBookFilter() = default;

double VTextBookFilter::plain (int index) const
{
    auto* parameter = getParameterAt (index);
    return parameter != nullptr ? (double) parameter->getPlainValue() : 0.0;
}

void VTextBookFilter::rebuild (bool withFrames)
{
    {
        const juce::ScopedLock sl (lock);
        const int numChannels = juce::jmax (1, getTotalNumInputChannels());
        if (withFrames)
        {
            frames.clear();
            for (int c = 0; c < numChannels; ++c)
            {
                frames.push_back (std::make_unique<VSpectrumFrame>());
                frames.back()->setSize (spectrumSize);
            }
        }

        outputGain.reset (outputGain.target, (int) std::floor (currentSampleRate * rampSeconds));
        realtimeCutoffChangeDisabled = false;
        filters.clear();
        channelCount = numChannels;
        for (int c = 0; c < numChannels; ++c)
        {
            auto filter = std::make_unique<VCascadeFilter>();
            filter->setParameters (filter->getCutoff(), filter->getUpperCutoff(), sectionGain, sectionQ, currentSampleRate,
                                   VCascadeFilter::all);
            filters.push_back (std::move (filter));
        }
    }
    // Family, kind, cutoffs, order, ripples and gain all reach the new filters, which start at
    // their cutoffs instead of gliding there.
    pushAllParameters();
    const juce::ScopedLock sl (lock);
    applyAll();
}

void VTextBookFilter::applyAll()
{
    for (auto& filter : filters)
        filter->setParameters (cutoffs[0], cutoffs[1], sectionGain, sectionQ, currentSampleRate, VCascadeFilter::all);
    checkDesign();
}

void VTextBookFilter::checkDesign() noexcept
{
    designUsable = true;
    if (filters.empty())
        return;
    const auto& master = *filters.front();
    for (int i = 0; i < master.getNumSections() && designUsable; ++i)
    {
        const auto& section = master.getSection (i);
        for (const auto* coefficients : { &section.b, &section.a })
            for (const double c : *coefficients)
                designUsable = designUsable && std::isfinite (c);
        if (! designUsable || section.a.size() < 3 || section.a[0] == 0.0)
            continue;
        // A second-order denominator 1 + a1 z^-1 + a2 z^-2 is stable inside this triangle.
        const double a1 = section.a[1] / section.a[0], a2 = section.a[2] / section.a[0];
        designUsable = std::abs (a2) < 1.0 && std::abs (a1) < 1.0 + a2;
    }
}

void VTextBookFilter::setFilterType (int type)
{
    const juce::ScopedLock sl (lock);
    for (auto& filter : filters)
    {
        filter->setType (type);
        filter->setParameters (cutoffs[0], cutoffs[1], sectionGain, sectionQ, currentSampleRate, VCascadeFilter::all);
    }
    checkDesign();
}

void VTextBookFilter::setParameter (int index, float normalisedValue)
{
    const auto stored = storeParameter (index, normalisedValue);
    if (! stored)
        return;

    const double v = *stored;
    const juce::ScopedLock sl (lock);
    switch (index)
    {
        case familyParameter:
        case kindParameter:
        {
            // Both are present only once construction has added them.
            if (getParameterAt (kindParameter) == nullptr)
                return;
            const int type = typeFor ((int) plain (familyParameter), (int) plain (kindParameter));
            if (filters.empty() || filters.front()->getType() != type)
                setFilterType (type);
            break;
        }

        case cutoff1Parameter:
        case cutoff2Parameter:
        {
            if (v > VCascadeFilter::cutoffRateLimit * currentSampleRate || filters.empty())
                return;
            cutoffs[index - cutoff1Parameter] = v;
            if (realtimeCutoffChangeDisabled)
            {
                applyAll();
                return;
            }
            auto& master = *filters.front();
            master.setParameters (cutoffs[0], cutoffs[1], sectionGain, sectionQ, currentSampleRate, VCascadeFilter::glide);
            for (size_t c = 1; c < filters.size(); ++c)
                filters[c]->copyFrom (master);
            checkDesign();
            break;
        }

        case orderParameter:
        {
            const int order = (int) v;
            for (auto& filter : filters)
                if (filter->getOrder() != order)
                {
                    filter->setOrder (order);
                    filter->setParameters (cutoffs[0], cutoffs[1], sectionGain, sectionQ, currentSampleRate, VCascadeFilter::all);
                }
            checkDesign();
            break;
        }

        case outputGainParameter:
            outputGain.setTarget (std::pow (10.0f, (float) v * 0.05f));
            break;

        case passRippleParameter:
        case stopRippleParameter:
            for (auto& filter : filters)
            {
                if (index == passRippleParameter)
                    filter->setPassbandRipple (v);
                else
                    filter->setStopbandAttenuation (v);
            }
            applyAll();
            break;

        default:
            break;
    }
}

void VTextBookFilter::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const double wanted = getReadyDocumentRateOr (sampleRate);
    bool rateChanged = false;
    {
        const juce::ScopedLock sl (lock);
        currentBlockSize = (juce::uint32) juce::jmax (0, maximumExpectedSamplesPerBlock);
        rateChanged = wanted != currentSampleRate;
        currentSampleRate = wanted;
    }
    if (rateChanged)
        rebuild (false);

    // Glides end at their targets, histories start empty.
    const juce::ScopedLock sl (lock);
    applyAll();
}

void VTextBookFilter::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);
    const int channels = juce::jmin (buffer.getNumChannels(), (int) filters.size());
    if (channels == 0)
        return;

    auto& master = *filters.front();
    auto* const* data = buffer.getArrayOfWritePointers();
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        if (master.advanceGlides())
        {
            for (int c = 1; c < (int) filters.size(); ++c)
                filters[(size_t) c]->copyFrom (master);
            checkDesign();
        }

        for (int c = 0; c < channels; ++c)
        {
            const double x = (double) data[c][i];
            const double y = designUsable ? filters[(size_t) c]->processSample (x) : x;
            // The gain's ramp advances once per sample of every channel.
            data[c][i] = (float) y * outputGain.next();
        }
    }

    for (int c = 0; c < juce::jmin (channels, (int) frames.size()); ++c)
        frames[(size_t) c]->pushSamples (data[c], buffer.getNumSamples());
}

void VTextBookFilter::numChannelsChanged()
{
    rebuild (true);
}

void VTextBookFilter::processorLayoutsChanged()
{
    rebuild (true);
}

const VCascadeFilter* VTextBookFilter::getFilter (int channel) const noexcept
{
    return juce::isPositiveAndBelow (channel, (int) filters.size()) ? filters[(size_t) channel].get() : nullptr;
}

const double* VTextBookFilter::getSpectrumData (int channel)
{
    const juce::ScopedLock sl (lock);
    return juce::isPositiveAndBelow (channel, (int) frames.size()) ? frames[(size_t) channel]->getSpectrum() : nullptr;
}

int VTextBookFilter::getNumSpectrumChannels()
{
    const juce::ScopedLock sl (lock);
    return (int) frames.size();
}

double VTextBookFilter::getSpectrumSampleRate()
{
    const juce::ScopedLock sl (lock);
    return currentSampleRate;
}
