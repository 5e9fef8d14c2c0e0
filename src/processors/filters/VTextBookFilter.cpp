/*
 * Runs one cascade filter per channel and an output gain, and turns parameter changes into new
 * filter designs. Settings collect in a design record under designLock; redesign builds a complete
 * filter list from it without the processor lock, then swaps the list in under that lock. A
 * realtime cutoff change instead updates channel 0's filter in place, and the block loop carries
 * its glide on and copies each step to the other channels. Where both locks are needed, designLock
 * is taken first. An unstable design is bypassed, while the output gain still applies.
 */
#include "processors/filters/VTextBookFilter.h"

#include "processors/core/VProcessorIds.h"

#include <cmath>

namespace
{
constexpr double rampSeconds = 0.01;
constexpr double bandStopTransitionWidth = 0.2;
constexpr double transitionWidth = 1.0;
} // namespace

VTextBookFilter::VTextBookFilter()
    : VInternalAudioProcessor ("Engineering Filter", VProcessorIds::textBookFilter)
{
    outputGain.reset (1.0f, 0);
    currentSampleRate = 44100.0;

    struct Definition { const char* name; float minimum, maximum, defaultValue; bool isSwitch; int steps; bool automatable, meta; };
    // The rows stand in the order of the Parameter enum, because parameterChanged picks its case
    // by index. A row inserted in the middle would shift every later parameter onto the wrong
    // case.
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

    {
        // The batch folds the redesigns these parameters ask for into one, made when the inner
        // scope closes.
        const DesignBatch batch (*this);
        pushAllParameters();
    }
    // redesign expects designLock to be held. Passing true also creates the spectrum frames, which
    // the batch's own redesign does not do.
    const juce::ScopedLock dl (designLock);
    redesign (true);
}

VTextBookFilter::~VTextBookFilter() = default;

// Gives 0 for a parameter that has not been added yet, so callers that need a real value check for
// its presence first.
double VTextBookFilter::plain (int index) const
{
    auto* parameter = getParameterAt (index);
    return parameter != nullptr ? (double) parameter->getPlainValue() : 0.0;
}

void VTextBookFilter::applyDesign (VCascadeFilter& filter, const Design& d, double sampleRate)
{
    // Tolerances, width, order and type go in before setParameters, because that last call
    // computes the coefficients from them.
    filter.setPassbandRipple (d.passRipple);
    filter.setStopbandAttenuation (d.stopAttenuation);
    filter.setTransitionWidth (isBandStopType (d.type) ? bandStopTransitionWidth : transitionWidth);
    filter.setOrder (d.order);
    if (filter.getType() != d.type)
        filter.setType (d.type);
    filter.setParameters (d.cutoff, d.upperCutoff, sectionGain, sectionQ, sampleRate, VCascadeFilter::all);
}

// Checks the master only, since the other channels hold copies of its coefficients. One bad
// section rejects the whole cascade.
bool VTextBookFilter::isUsable (const VCascadeFilter& master) noexcept
{
    for (int i = 0; i < master.getNumSections(); ++i)
    {
        const auto& section = master.getSection (i);
        for (const auto* coefficients : { &section.b, &section.a })
            for (const double c : *coefficients)
                if (! std::isfinite (c))
                    return false;
        // Without a full second-order denominator there is nothing to test against the triangle,
        // so such a section is checked for finite values only.
        if (section.a.size() < 3 || section.a[0] == 0.0)
            continue;
        // A second-order denominator 1 + a1 z^-1 + a2 z^-2 is stable inside this triangle.
        const double a1 = section.a[1] / section.a[0], a2 = section.a[2] / section.a[0];
        // For example a1 = -1.8 with a2 = 0.81 passes, as 1.8 < 1.81 (a double pole at 0.9), while
        // a2 = 1.0 fails. The negated form also rejects a NaN arising from the divisions above.
        if (! (std::abs (a2) < 1.0 && std::abs (a1) < 1.0 + a2))
            return false;
    }
    return true;
}

void VTextBookFilter::redesign (bool withFrames)
{
    if (designsDeferred > 0)
    {
        // The outermost DesignBatch sees this mark in its destructor and designs then.
        designDue = true;
        return;
    }
    designDue = false;

    double rate;
    {
        // The rate is copied under a brief lock, so the design below works with one value and the
        // audio thread is not held up.
        const juce::ScopedLock sl (lock);
        rate = currentSampleRate;
    }
    // At least one filter is built even with no inputs, because the code below reads
    // fresh.front().
    const int numChannels = juce::jmax (1, getTotalNumInputChannels());

    // The expensive part, without the processor lock.
    FilterList fresh;
    for (int c = 0; c < numChannels; ++c)
    {
        auto filter = std::make_unique<VCascadeFilter>();
        if (c == 0)
            applyDesign (*filter, design, rate);
        else
        {
            // Same type and order as the master, then its coefficients.
            filter->setOrder (design.order);
            // copyFrom needs a filter of the same type and order, so both are set before it.
            filter->setType (design.type);
            filter->copyFrom (*fresh.front());
        }
        fresh.push_back (std::move (filter));
    }
    const bool usable = isUsable (*fresh.front());

    // Spectrum frames are only ever added: an editor's spectrum view may still read one it was
    // handed before a layout change. (Only this thread, holding designLock, changes the list.)
    std::vector<std::unique_ptr<VSpectrumFrame>> newFrames, allFrames;
    if (withFrames)
    {
        for (int c = (int) frames.size(); c < numChannels; ++c)
        {
            newFrames.push_back (std::make_unique<VSpectrumFrame>());
            newFrames.back()->setSize (spectrumSize);
        }
        // Reserving here keeps the push_back calls under the processor lock from allocating.
        allFrames.reserve (frames.size() + newFrames.size());
    }

    designBuilt();

    {
        const juce::ScopedLock sl (lock);
        // The swap leaves the old filters in fresh, which is destroyed when the function returns,
        // so no filter is freed while the audio thread waits.
        filters.swap (fresh);
        designUsable = usable;
        channelCount = numChannels;
        if (withFrames)
        {
            // Moving the unique_ptrs leaves each frame at its address. Going from 2 channels to 6
            // and back to 2 keeps all 6 frames, and channelCount then limits which ones are
            // offered.
            for (auto* list : { &frames, &newFrames })
                for (auto& frame : *list)
                    allFrames.push_back (std::move (frame));
            frames.swap (allFrames);
            // The ramp length is the rate times rampSeconds, rounded down: 480 at 48000 Hz. The
            // gain's target carries over.
            outputGain.reset (outputGain.target, (int) std::floor (currentSampleRate * rampSeconds));
        }
    }
    // The replaced filters go here, after the lock.
}

// Returns a copy. The call waits while another thread is designing or holds a batch.
VTextBookFilter::Design VTextBookFilter::getDesign() const
{
    const juce::ScopedLock dl (designLock);
    return design;
}

VTextBookFilter::DesignBatch::DesignBatch (VTextBookFilter& f)
    : filter (f), designLocked (f.designLock)
{
    // The counter lets batches nest, and it is guarded by designLock, which the member initialiser
    // has already taken.
    ++filter.designsDeferred;
}

VTextBookFilter::DesignBatch::~DesignBatch()
{
    // Only the outermost batch designs, and only if something asked for it. The lock member is
    // released after this body, so redesign still runs under designLock.
    if (--filter.designsDeferred == 0 && filter.designDue)
        filter.redesign();
}

void VTextBookFilter::setFilterType (int type)
{
    const juce::ScopedLock dl (designLock);
    // Within a batch a design may already be due, and then an unchanged type still goes through
    // redesign, which merely marks it again.
    if (type == design.type && ! designDue)
        return;
    design.type = type;
    redesign();
}

void VTextBookFilter::setParameter (int index, float normalisedValue)
{
    // parameterChanged changes the design, which lives under designLock (taken before the
    // processor lock).
    const juce::ScopedLock dl (designLock);
    VInternalAudioProcessor::setParameter (index, normalisedValue);
}

// Runs with designLock held, taken by setParameter or by a batch. Cases that touch the running
// filters or the gain take the processor lock themselves.
void VTextBookFilter::parameterChanged (int index, double v)
{
    switch (index)
    {
        case familyParameter:
        case kindParameter:
            // Both are present only once construction has added them.
            if (getParameterAt (kindParameter) != nullptr)
                setFilterType (typeFor ((int) plain (familyParameter), (int) plain (kindParameter)));
            break;

        case cutoff1Parameter:
        case cutoff2Parameter:
        {
            double rate;
            {
                const juce::ScopedLock sl (lock);
                rate = currentSampleRate;
            }
            // At 32000 Hz the limit is 15360 Hz, so a request for 18000 Hz is dropped and the
            // design keeps its previous cutoff.
            if (v > cutoffRateLimit * rate)
                return;
            (index == cutoff1Parameter ? design.cutoff : design.upperCutoff) = v;
            if (realtimeCutoffChangeDisabled || designsDeferred > 0)
            {
                // The processor lock has been released by now, as redesign must build without it.
                redesign();
                return;
            }

            const juce::ScopedLock sl (lock);
            if (filters.empty())
                return;
            auto& master = *filters.front();
            // The design record already holds the goal while the master glides towards it, so a
            // full redesign in the meantime lands on the goal at once.
            master.setParameters (design.cutoff, design.upperCutoff, sectionGain, sectionQ, currentSampleRate,
                                  VCascadeFilter::glide);
            for (size_t c = 1; c < filters.size(); ++c)
                filters[c]->copyFrom (master);
            // The coefficients may have changed in place, so the verdict must be renewed before
            // the audio thread gets the lock.
            designUsable = isUsable (master);
            break;
        }

        case orderParameter:
            if ((int) v != design.order)
            {
                design.order = (int) v;
                redesign();
            }
            break;

        case outputGainParameter:
        {
            const juce::ScopedLock sl (lock);
            // Decibels to linear gain, v / 20 as the exponent: -40 dB gives 0.01 and 6 dB about
            // 1.995.
            outputGain.setTarget (std::pow (10.0f, (float) v * 0.05f));
            break;
        }

        case passRippleParameter:
        case stopRippleParameter:
        {
            auto& value = index == passRippleParameter ? design.passRipple : design.stopAttenuation;
            if (value != v)
            {
                value = v;
                redesign();
            }
            break;
        }

        case realtimeToggleParameter:
            // Affects later cutoff changes only; a glide already running is left to finish.
            realtimeCutoffChangeDisabled = v >= 0.5;
            break;

        default:
            break;
    }
}

void VTextBookFilter::loadSettingsFromXml (const juce::XmlElement* element)
{
    // The batch designs when it goes, after the base class has let go of the processor lock.
    const DesignBatch batch (*this);
    VInternalAudioProcessor::loadSettingsFromXml (element);
}

void VTextBookFilter::resetParametersToDefault()
{
    // The batch designs when it goes, after the base class has let go of the processor lock.
    const DesignBatch batch (*this);
    VInternalAudioProcessor::resetParametersToDefault();
}

void VTextBookFilter::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const double wanted = getReadyDocumentRateOr (sampleRate);
    const juce::ScopedLock dl (designLock);
    {
        // This scope ends before redesign so that the new rate is stored first and the filters are
        // then built without the processor lock.
        const juce::ScopedLock sl (lock);
        currentBlockSize = (juce::uint32) juce::jmax (0, maximumExpectedSamplesPerBlock);
        if (wanted != currentSampleRate)
        {
            currentSampleRate = wanted;
            outputGain.reset (outputGain.target, (int) std::floor (currentSampleRate * rampSeconds));
        }
    }
    // Glides end at their targets, histories start empty.
    redesign();
}

void VTextBookFilter::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);
    // Buffer channels beyond the filter list are left untouched.
    const int channels = juce::jmin (buffer.getNumChannels(), (int) filters.size());
    if (channels == 0)
        return;

    auto& master = *filters.front();
    auto* const* data = buffer.getArrayOfWritePointers();
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        if (master.advanceGlides())
        {
            // Covers every filter, not just the channels in this buffer, so that none falls behind
            // the master's design.
            for (int c = 1; c < (int) filters.size(); ++c)
                filters[(size_t) c]->copyFrom (master);
            designUsable = isUsable (master);
        }

        for (int c = 0; c < channels; ++c)
        {
            const double x = (double) data[c][i];
            const double y = designUsable ? filters[(size_t) c]->processSample (x) : x;
            // The gain's ramp advances once per sample of every channel.
            data[c][i] = (float) y * outputGain.next();
        }
    }

    // The frames receive the samples after filter and gain, so the display shows the output.
    for (int c = 0; c < juce::jmin (channels, (int) frames.size()); ++c)
        frames[(size_t) c]->pushSamples (data[c], buffer.getNumSamples());
}

void VTextBookFilter::numChannelsChanged()
{
    const juce::ScopedLock dl (designLock);
    // A new channel count needs a new filter list and perhaps more frames, hence the true.
    redesign (true);
}

// The pointer lasts only until the next redesign swaps the list, so the caller must keep the
// processor lock while using it.
const VCascadeFilter* VTextBookFilter::getFilter (int channel) const noexcept
{
    return juce::isPositiveAndBelow (channel, (int) filters.size()) ? filters[(size_t) channel].get() : nullptr;
}

const double* VTextBookFilter::getSpectrumData (int channel)
{
    const juce::ScopedLock sl (lock);
    // Frames kept from an earlier, wider layout lie beyond channelCount and are not handed out.
    const int count = juce::jmin (channelCount, (int) frames.size());
    return juce::isPositiveAndBelow (channel, count) ? frames[(size_t) channel]->getSpectrum() : nullptr;
}

int VTextBookFilter::getNumSpectrumChannels()
{
    const juce::ScopedLock sl (lock);
    return juce::jmin (channelCount, (int) frames.size());
}

double VTextBookFilter::getSpectrumSampleRate()
{
    const juce::ScopedLock sl (lock);
    return currentSampleRate;
}
