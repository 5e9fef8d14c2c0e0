/*
 * Designs a filter as a chain of second-order sections and retunes it while its cutoffs glide.
 * rebuildSections and setParameters both go through designSections, which leaves its result in
 * designedSections: the first makes new section objects from it, the second only overwrites
 * coefficients. advanceGlides counts each sample and calls setParameters when a step is due; a
 * caller working in runs can ask getSamplesBeforeGlideStep for the free stretch and account for it
 * with skipSamplesBeforeGlideStep. Types 0 to 6 give at most one section, types 7 to 22 a chain
 * that depends on the order.
 */
#include "processors/filters/VCascadeFilter.h"

#include "dsp/IirDesign.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr int firstDesignedType = 7;
constexpr int lastDesignedType = 22;
constexpr double cookbookQ = 0.7071;
constexpr double gainFloorDb = -100.0;

bool isDesignedType (int type) { return type >= firstDesignedType && type <= lastDesignedType; }
bool isCookbookType (int type) { return type >= 0 && type <= 6; }

/** Band-pass and band-stop designs use both cutoffs and return twice the prototype order. */
bool isBandType (int type) { return isDesignedType (type) && (type - firstDesignedType) % 4 >= 2; }
} // namespace

VCascadeFilter::VCascadeFilter()
{
    for (auto* g : { &lowerGlide, &upperGlide })
    {
        g->current = g->target = 0.0;
        g->counter = -1;
        g->glideTime = glideTime;
        g->sampleRate = sampleRate;
    }

    order = 2;
    rebuildSections();
}

VCascadeFilter::~VCascadeFilter()
{
    clearSections();
}

double VCascadeFilter::limitCutoff (double frequency) const noexcept
{
    double limited;

    // A request above the ceiling takes the ceiling without regard to the sample rate, which is
    // why a second check follows. At 32000 Hz, a request for 30000 first becomes the fixed ceiling
    // and then, as that lies past 16000, cutoffRateLimit times 32000.
    if (frequency > highestCutoff)
        limited = highestCutoff;
    else if (frequency < lowestCutoff)
        limited = lowestCutoff;
    else
        limited = std::min (frequency, cutoffRateLimit * sampleRate);

    // Below 44060 Hz the fixed ceiling lies beyond Nyquist, where no section is stable.
    if (limited >= 0.5 * sampleRate)
        limited = cutoffRateLimit * sampleRate;

    return limited;
}

// Leaves a glide with no steps to take, and hands it the present sample rate and glide time for
// its next target.
void VCascadeFilter::putGlideAtRest (Orbalune::SignalProcessing::FrequencyGlide& g, double position) const noexcept
{
    g.current = g.target = position;
    g.stepsLeft = 0;
    g.counter = -1;
    g.sampleRate = sampleRate;
    g.glideTime = glideTime;
}

// Grows the design buffers ahead of time, so that redesigns during a glide can reuse them on the
// audio thread. Taking the larger of order and maxOrder also copes with an order of -1.
void VCascadeFilter::reserveDesignStorage()
{
    // Band designs have twice the order's roots, and a section takes up to two of them.
    const size_t roots = 2 * (size_t) std::max (order, maxOrder) + 2;
    designRecord.reserve (roots);
    designScratch.reserve (roots);
    pairingWork.reserve (roots);
    designedSections.reserve (roots);
    cookbookValues.reserve (6);
}

void VCascadeFilter::designSections()
{
    auto& list = designedSections;
    list.clear();

    if (isCookbookType (type))
    {
        // A gain of zero or less has no logarithm and takes the floor. A factor of 2 gives about
        // 6.02 dB; 0.000001 would be -120 dB and stops at -100.
        const double gainDb = linearGain > 0.0 ? std::max (20.0 * std::log10 (linearGain), gainFloorDb) : gainFloorDb;
        int kind = -1;
        double qOrBandwidth = qValue;
        bool bandwidth = false;

        // Low-pass and high-pass use a fixed Q, band-pass and peaking read qValue as a bandwidth,
        // and the shelves take it as Q.
        switch (type)
        {
            case 0: kind = Orbalune::SignalProcessing::biquadLowPass;   qOrBandwidth = cookbookQ; break;
            case 1: kind = Orbalune::SignalProcessing::biquadHighPass;  qOrBandwidth = cookbookQ; break;
            case 2: kind = Orbalune::SignalProcessing::biquadBandPass;  bandwidth = true; break;
            case 4: kind = Orbalune::SignalProcessing::biquadPeaking;   bandwidth = true; break;
            case 5: kind = Orbalune::SignalProcessing::biquadLowShelf;  break;
            case 6: kind = Orbalune::SignalProcessing::biquadHighShelf; break;
            default: return;   // type 3 has no design
        }

        const auto& values = cookbookValues;

        // When the design fails the list stays empty: setParameters then leaves the running
        // coefficients alone, and a rebuild ends with no section.
        if (Orbalune::SignalProcessing::computeBiquadCoefficients (cookbookRecord, cookbookValues, kind, cutoff, sampleRate, qOrBandwidth, gainDb, bandwidth))
            list.push_back ({ values[0], values[1], values[2], values[3], values[4], values[5] });

        return;
    }

    if (! isDesignedType (type))
        return;

    const double limit = cutoffRateLimit * sampleRate;
    // The capped values go back into the members, so cutoff holds the frequency really designed.
    // The design below takes fractions of Nyquist: 12000 Hz at a rate of 48000 becomes 0.5.
    cutoff = std::min (cutoff, limit);
    upperCutoff = std::min (upperCutoff, limit);

    Orbalune::SignalProcessing::IirDesignSpec<double> spec;
    spec.transitionRatio = transitionWidth;
    spec.passRippleDecibels = passbandRipple;
    spec.stopAttenuationDecibels = stopbandAttenuation;
    spec.referenceGainDecibels = 0.0;
    spec.stopGainDecibels = -std::numeric_limits<double>::infinity();
    spec.order = order;

    const double nyquist = sampleRate / 2.0;
    const auto& design = designRecord;
    Orbalune::SignalProcessing::designIirFilter (type, cutoff / nyquist, upperCutoff / nyquist, spec, designRecord, designScratch);

    // With -1 the design picks the order itself. Storing it also keeps the section count steady,
    // which setParameters needs because it only refills the chain. A band design with 8 poles is
    // stored as order 4.
    if (order == -1)
    {
        // Store the prototype order, so that the next design reproduces this one. (The band
        // designs return twice that many roots.)
        const int roots = (int) std::max (design.zeros.size(), design.poles.size());
        order = isBandType (type) ? roots / 2 : roots;
    }

    // Glide steps redesign on the audio thread: the closed-form section scaling costs the same
    // for every pole radius, where the impulse-response sum runs long near the unit circle.
    Orbalune::SignalProcessing::zpkToSecondOrderSections (design, pairingWork, list,
                                                         Orbalune::SignalProcessing::SectionScaling::closedFormPeak);
}

void VCascadeFilter::rebuildSections()
{
    const juce::ScopedLock sl (lock);

    // In each run of four designed types the last two, such as 9 and 10, need the second cutoff.
    // Types outside 0 to 22 leave the flag as it is.
    if (isCookbookType (type) || type == 3)
        hasUpperCutoff = false;
    else if (isDesignedType (type))
        hasUpperCutoff = isBandType (type);

    designSections();
    reserveDesignStorage();   // after the design, which may have chosen an order above maxOrder
    clearSections();

    for (auto& c : designedSections)
    {
        auto section = std::make_unique<Orbalune::SignalProcessing::DirectFormFilter>();
        section->b = { c.b0, c.b1, c.b2 };
        section->a = { c.a0, c.a1, c.a2 };
        sections.push_back (std::move (section));
    }
}

void VCascadeFilter::setType (int newType)
{
    // The rebuild has to come first: it sets hasUpperCutoff and the sections that the next call
    // goes by. That call then limits the cutoffs for the present rate and settles the glides.
    type = newType;
    rebuildSections();
    setParameters (cutoff, upperCutoff, linearGain, qValue, sampleRate, all);
}

void VCascadeFilter::setOrder (int newOrder)
{
    // An unchanged order skips the rebuild and so keeps the section histories. -1 always goes
    // ahead, since the order it leads to depends on the current settings.
    if (newOrder == -1 || newOrder != order)
    {
        order = newOrder;
        rebuildSections();
    }
}

bool VCascadeFilter::stepGlide (Orbalune::SignalProcessing::FrequencyGlide& g, double& drivenCutoff, double target)
{
    g.setTarget (target);
    g.step();

    // The glide has moved on even when this returns false, so small steps add up until a redesign
    // is worth it: with a threshold of 1 Hz and steps of 0.4 Hz, the third step is the first to
    // count.
    if (std::abs (drivenCutoff - g.current) < minCutoffChange)
        return false;

    drivenCutoff = limitCutoff (g.current);
    return true;
}

bool VCascadeFilter::setParameters (double newCutoff, double newUpperCutoff, double newGain, double newQ,
                                    double newSampleRate, int change)
{
    const juce::ScopedLock sl (lock);

    if (newSampleRate != sampleRate)
    {
        sampleRate = newSampleRate;
        lowerGlide.sampleRate = upperGlide.sampleRate = sampleRate;
    }

    // change selects which of the other arguments are used, so a new gain cannot disturb a glide
    // under way. Only a glide that moves neither cutoff returns false, and it skips the redesign.
    switch (change)
    {
        case glide:
        {
            // Stored even if the upper glide gets no step in this call, because advanceGlides
            // passes it back in later.
            requestedUpperCutoff = newUpperCutoff;
            bool moved = stepGlide (lowerGlide, cutoff, newCutoff);

            if (! moved && hasUpperCutoff)
                moved = stepGlide (upperGlide, upperCutoff, newUpperCutoff);

            if (! moved)
                return false;

            break;
        }

        case gain:
            linearGain = newGain;
            break;

        case q:
            qValue = newQ;
            break;

        case all:
            cutoff = limitCutoff (newCutoff);
            putGlideAtRest (lowerGlide, cutoff);

            if (hasUpperCutoff)
            {
                upperCutoff = requestedUpperCutoff = limitCutoff (newUpperCutoff);
                putGlideAtRest (upperGlide, upperCutoff);
            }

            linearGain = newGain;
            qValue = newQ;
            // Clears the histories, so nothing of the old settings rings on after the jump to the
            // new ones.
            reset();
            break;

        default:
            break;
    }

    // Redesign in place: the section histories carry on.
    designSections();
    const auto& list = designedSections;
    // Sections are neither added nor removed here; if the design has another length, only the part
    // both share is filled.
    const size_t count = std::min (list.size(), sections.size());

    for (size_t i = 0; i < count; ++i)
    {
        auto& s = *sections[i];
        const auto& c = list[i];
        s.b[0] = c.b0; s.b[1] = c.b1; s.b[2] = c.b2;
        s.a[0] = c.a0; s.a[1] = c.a1; s.a[2] = c.a2;
    }

    return true;
}

bool VCascadeFilter::advanceGlides()
{
    bool due = lowerGlide.countSample();

    // The upper glide is counted even when the lower one is already due. Testing due first would
    // skip that count and shift the upper glide's steps.
    if (hasUpperCutoff && upperGlide.countSample())
        due = true;

    if (! due)
        return false;

    // A step of the lower glide leaves the upper one alone; the upper cutoff asked for then
    // starts gliding with the first step that does not move the lower one.
    return setParameters (lowerGlide.target, requestedUpperCutoff, linearGain, qValue, sampleRate, glide);
}

int VCascadeFilter::getSamplesBeforeGlideStep() const noexcept
{
    // FrequencyGlide::countSample takes a step on the call that brings its counter to samplesPerStep.
    auto before = [] (const Orbalune::SignalProcessing::FrequencyGlide& g)
    {
        // With 64 samples per step and a counter of 10, 53 samples pass freely and the 54th takes
        // the step. A glide at rest sets no limit.
        return g.isGliding() ? std::max (0, g.samplesPerStep - g.counter - 1) : std::numeric_limits<int>::max();
    };
    const int lower = before (lowerGlide);
    return hasUpperCutoff ? std::min (lower, before (upperGlide)) : lower;
}

// Stands for that many countSample calls at once. It must stop short of the next step, because the
// redesign for a step happens only through advanceGlides.
void VCascadeFilter::skipSamplesBeforeGlideStep (int numSamples) noexcept
{
    jassert (numSamples <= getSamplesBeforeGlideStep());
    if (lowerGlide.isGliding())
        lowerGlide.counter += numSamples;
    if (hasUpperCutoff && upperGlide.isGliding())
        upperGlide.counter += numSamples;
}

// Ends a glide by moving its position to the target, but designs nothing: cutoff and the
// coefficients stay as they are.
void VCascadeFilter::reset()
{
    for (auto& section : sections)
        section->clearHistory();

    for (auto* g : { &lowerGlide, &upperGlide })
    {
        g->stepsLeft = 0;
        g->sampleRate = sampleRate;
        g->current = g->target;
        g->glideTime = glideTime;
    }
}

// Takes over settings, glide states and coefficients, but creates no sections and copies no
// histories. A full copy needs equally many sections on both sides beforehand: from four into two,
// only the first two arrive.
void VCascadeFilter::copyFrom (const VCascadeFilter& other)
{
    type = other.type;
    order = other.order;
    lowerGlide = other.lowerGlide;
    upperGlide = other.upperGlide;
    requestedUpperCutoff = other.requestedUpperCutoff;
    cutoff = other.cutoff;
    upperCutoff = other.upperCutoff;
    linearGain = other.linearGain;
    qValue = other.qValue;
    transitionWidth = other.transitionWidth;
    passbandRipple = other.passbandRipple;
    stopbandAttenuation = other.stopbandAttenuation;
    sampleRate = other.sampleRate;
    minCutoffChange = other.minCutoffChange;
    hasUpperCutoff = other.hasUpperCutoff;

    const size_t count = std::min (sections.size(), other.sections.size());

    for (size_t i = 0; i < count; ++i)
    {
        auto& mine = *sections[i];
        const auto& theirs = *other.sections[i];
        std::copy_n (theirs.b.begin(), std::min (mine.b.size(), theirs.b.size()), mine.b.begin());
        std::copy_n (theirs.a.begin(), std::min (mine.a.size(), theirs.a.size()), mine.a.begin());
    }
}

void VCascadeFilter::clearSections()
{
    sections.clear();
}
