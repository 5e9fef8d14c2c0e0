/*
 * Checks a filter made of sections in series, mostly by computing its response from the stored
 * coefficients instead of running audio through it. A test sets order, type and parameters, then
 * reads back the cutoff, order, section count and glide state, and compares the response in
 * decibels at chosen frequencies. Glide tests first settle a filter with the "all" flag, give it a
 * new target with the "glide" flag, and then call advanceGlides once per sample while the cutoff
 * moves in steps. Each test builds its own filters, so nothing carries over between them.
 */
#include "processors/filters/VCascadeFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
const double pi = 3.14159265358979323846;

/** The filter's response in dB at a frequency, from its section coefficients. */
double responseDb (const VCascadeFilter& filter, double hz)
{
    // This is z^-1 on the unit circle. At 0 Hz it is 1, so a section reduces to the sum of its b
    // values over the sum of its a values; at half the sample rate it is -1.
    const auto zi = std::polar (1.0, -2.0 * pi * hz / filter.getSampleRate());
    std::complex<double> h = 1.0;

    for (int i = 0; i < filter.getNumSections(); ++i)
    {
        const auto& s = filter.getSection (i);
        // Nested form of b0 + b1 z^-1 + b2 z^-2 over the same polynomial in a. The sections run in
        // series, so their responses multiply; with no sections h stays 1 and the result is 0 dB.
        h *= (s.b[0] + zi * (s.b[1] + zi * s.b[2])) / (s.a[0] + zi * (s.a[1] + zi * s.a[2]));
    }

    return 20.0 * std::log10 (std::abs (h));
}

void configure (VCascadeFilter& f, int type, int order, double cutoff, double upper, double rate)
{
    // The upper cutoff is taken only by a filter whose type has one.
    f.setOrder (order);
    f.setType (type);
    f.setParameters (cutoff, upper, 1.0, 0.5, rate, VCascadeFilter::all);
}
} // namespace

TEST (VCascadeFilter, NewFilterIsTheDefaultButterworthLowPass)
{
    VCascadeFilter filter;
    EXPECT_EQ (filter.getType(), 7);
    EXPECT_EQ (filter.getOrder(), 2);
    EXPECT_EQ (filter.getNumSections(), 1);
    EXPECT_EQ (filter.getCutoff(), 5000.0);
    // The design puts the cutoff at exactly -3 dB. The half-power point, -3.0103 dB, would fail
    // this tolerance.
    EXPECT_NEAR (responseDb (filter, 5000.0), -3.0, 1e-9);
    EXPECT_NEAR (responseDb (filter, 0.0), 0.0, 1e-9);
}

TEST (VCascadeFilter, ButterworthAtThreeDecibelRippleIsThreeDecibelsDownAtItsCutoffs)
{
    for (int order : { 1, 2, 4, 8 })
    {
        for (int type : { 7, 8, 9, 10 })
        {
            VCascadeFilter filter;
            configure (filter, type, order, 1200.0, 6000.0, 48000.0);
            // The response at the cutoff is -3 dB for any order, so the checks below could not
            // reveal a changed order.
            ASSERT_EQ (filter.getOrder(), order);
            EXPECT_NEAR (responseDb (filter, 1200.0), -3.0, 1e-6) << "type " << type << " order " << order;

            if (type >= 9)
                EXPECT_NEAR (responseDb (filter, 6000.0), -3.0, 1e-6) << "type " << type << " order " << order;
        }
    }
}

TEST (VCascadeFilter, CutoffLimits)
{
    struct Case { double requested, rate, stored; };

    // At 44100 Hz the upper limit of 22030 Hz is kept for type 0, since it is still below the
    // Nyquist frequency of 22050. At 32000 Hz it would not be, so the limit becomes 0.48 × 32000 =
    // 15360. Requests below 20 Hz are raised to 20.
    for (auto c : { Case { 25000.0, 44100.0, 22030.0 }, Case { 10.0, 44100.0, 20.0 },
                    Case { 21000.0, 32000.0, 15360.0 },
                    Case { 25000.0, 32000.0, 15360.0 } })   // 22030 Hz would lie beyond Nyquist
    {
        VCascadeFilter filter;
        filter.setType (0);
        filter.setParameters (c.requested, 0.0, 1.0, 0.5, c.rate, VCascadeFilter::all);
        EXPECT_EQ (filter.getCutoff(), c.stored) << c.requested << " at " << c.rate;
        EXPECT_EQ (filter.getLowerGlide().current, c.stored);

        // Whatever was asked for, the section stays stable: |a2| < 1.
        EXPECT_LT (std::abs (filter.getSection (0).a[2]), 1.0);
    }

    // A designed type is designed at 0.48 times the rate, and the stored cutoff is lowered to it.
    VCascadeFilter designed;
    designed.setParameters (22030.0, 0.0, 1.0, 0.5, 44100.0, VCascadeFilter::all);
    // This is 21168 Hz, lower than the 22030 Hz that type 0 keeps at the same rate.
    EXPECT_EQ (designed.getCutoff(), 0.48 * 44100.0);
}

TEST (VCascadeFilter, CookbookTypesAndTypesWithoutDesign)
{
    VCascadeFilter peak;
    peak.setType (4);
    peak.setParameters (1000.0, 0.0, 0.0, 1.0, 44100.0, VCascadeFilter::all);
    EXPECT_FALSE (peak.getHasUpperCutoff());
    // Gain is a linear factor and zero has no decibel value, so the cut ends at a finite floor of
    // about 0.00001, or -100 dB.
    EXPECT_NEAR (responseDb (peak, 1000.0), -100.0, 0.5);
    EXPECT_NEAR (responseDb (peak, 0.0), 0.0, 1e-3);

    peak.setParameters (1000.0, 0.0, 2.0, 1.0, 44100.0, VCascadeFilter::gain);
    // A gain of 2 is about 6.02 dB at the centre frequency.
    EXPECT_NEAR (responseDb (peak, 1000.0), 20.0 * std::log10 (2.0), 1e-3);

    for (int type : { 3, 23, -1 })
    {
        VCascadeFilter none;
        none.setType (type);
        EXPECT_EQ (none.getNumSections(), 0) << type;
        // With no sections the input must come back bit for bit, hence the exact comparison.
        EXPECT_EQ (none.processSample (0.123456789), 0.123456789);
    }
}

TEST (VCascadeFilter, EstimatedOrderIsKeptForLaterDesigns)
{
    for (int type : { 7, 19, 9, 21 })
    {
        VCascadeFilter filter;
        filter.setParameters (2000.0, 4000.0, 1.0, 0.5, 48000.0, VCascadeFilter::all);
        filter.setType (type);
        filter.setOrder (-1);

        // The order of -1 asks the design to choose; getOrder then returns the chosen number, not
        // -1.
        const int order = filter.getOrder();
        const int sections = filter.getNumSections();
        EXPECT_GT (order, 0);
        // A band-pass of order n has 2n poles and needs n sections. A low-pass of order n has n
        // poles, two to a section, so order 5 gives (5 + 1) / 2 = 3.
        EXPECT_EQ (sections, (type == 9 || type == 21) ? order : (order + 1) / 2) << type;

        // A redesign with the stored order gives the same number of sections.
        filter.setType (type);
        EXPECT_EQ (filter.getNumSections(), sections) << type;
        EXPECT_EQ (filter.getOrder(), order) << type;
    }
}

TEST (VCascadeFilter, GlideReachesItsTargetInTheStatedSteps)
{
    VCascadeFilter filter;
    filter.setParameters (1000.0, 0.0, 1.0, 0.5, 44100.0, VCascadeFilter::all);

    // The same target with the cutoff at the glide's position changes nothing.
    EXPECT_FALSE (filter.setParameters (1000.0, 0.0, 1.0, 0.5, 44100.0, VCascadeFilter::glide));

    EXPECT_TRUE (filter.setParameters (2000.0, 0.0, 1.0, 0.5, 44100.0, VCascadeFilter::glide));
    // The first step is taken inside setParameters itself, from 1000 to about 1111.1 Hz, which is
    // why the count of redesigns below starts at 1.
    EXPECT_DOUBLE_EQ (filter.getCutoff(), 1000.0 / 0.9);
    // Bound by reference so that the loop below sees the glide change as advanceGlides runs.
    const auto& glide = filter.getLowerGlide();
    EXPECT_EQ (glide.totalSteps, 7);   // ceil (ln 2 / ln (1 / 0.9))
    const int samplesPerStep = glide.samplesPerStep;
    // The glide time of 50 ms is 2205 samples, shared by 7 steps of 315.
    EXPECT_EQ (samplesPerStep, (int) std::floor (0.05 * 44100.0 / 7));

    int redesigns = 1, samples = 0;
    // The sample limit ends the loop if the glide never finishes, so the test fails instead of
    // hanging.
    while (glide.isGliding() && samples < 100000)
    {
        redesigns += filter.advanceGlides() ? 1 : 0;
        ++samples;
    }

    EXPECT_EQ (filter.getCutoff(), 2000.0);
    EXPECT_EQ (redesigns, 7);
    // One redesign came from setParameters and six from the loop, yet the glide lasts all seven
    // intervals: 7 × 315 = 2205 samples.
    EXPECT_EQ (samples, 7 * samplesPerStep);
    EXPECT_NEAR (responseDb (filter, 2000.0), -3.0, 1e-9);
}

TEST (VCascadeFilter, ResetDuringAGlideSnapsTheGlideWithoutRedesign)
{
    VCascadeFilter filter;
    filter.setParameters (1000.0, 0.0, 1.0, 0.5, 44100.0, VCascadeFilter::all);
    filter.setParameters (4000.0, 0.0, 1.0, 0.5, 44100.0, VCascadeFilter::glide);
    const double cutoffBefore = filter.getCutoff();
    const double b0Before = filter.getSection (0).b[0];

    // Reset moves the glide's position to its target but leaves the cutoff and the coefficients at
    // the first step, so the two disagree until the next glide call.
    filter.reset();
    EXPECT_EQ (filter.getLowerGlide().current, 4000.0);
    EXPECT_EQ (filter.getCutoff(), cutoffBefore);
    EXPECT_EQ (filter.getSection (0).b[0], b0Before);

    // The next glide step lands on the target.
    EXPECT_TRUE (filter.setParameters (4000.0, 0.0, 1.0, 0.5, 44100.0, VCascadeFilter::glide));
    // The call redesigns although the glide already stands at 4000 Hz, because the stored cutoff
    // does not.
    EXPECT_EQ (filter.getCutoff(), 4000.0);
    EXPECT_FALSE (filter.getLowerGlide().isGliding());
}

TEST (VCascadeFilter, FullGlidesStayBoundedOnASineSweep)
{
    struct Case { int type; int order; double from, to, upperFrom, upperTo; };
    const double rate = 48000.0;

    for (auto c : { Case { 7, 8, 20000.0, 30.0, 0, 0 }, Case { 19, 8, 30.0, 20000.0, 0, 0 },
                    Case { 15, 6, 15000.0, 40.0, 0, 0 }, Case { 9, 4, 100.0, 8000.0, 200.0, 16000.0 },
                    Case { 22, 4, 8000.0, 100.0, 16000.0, 200.0 }, Case { 0, 2, 20000.0, 20.0, 0, 0 } })
    {
        VCascadeFilter filter;
        configure (filter, c.type, c.order, c.from, c.upperFrom, rate);
        filter.setParameters (c.to, c.upperTo, 1.0, 0.7, rate, VCascadeFilter::glide);

        double phase = 0.0, peak = 0.0;
        const int length = (int) rate;   // one second: the sweep covers 20 Hz .. 20 kHz

        for (int n = 0; n < length; ++n)
        {
            // The frequency rises by equal ratios: 20 Hz at the start, about 632 Hz halfway and
            // close to 20 kHz at the end.
            const double hz = 20.0 * std::pow (1000.0, (double) n / length);
            // Phase is summed sample by sample because the frequency changes; multiplying the
            // current frequency by the elapsed time would sweep at the wrong speed.
            phase += 2.0 * pi * hz / rate;
            filter.advanceGlides();
            const double y = filter.processSample (std::sin (phase));
            // Checked before the peak is updated: std::max keeps its first argument when the
            // second is NaN, so the peak alone would hide it.
            ASSERT_TRUE (std::isfinite (y)) << "type " << c.type;
            peak = std::max (peak, std::abs (y));
        }

        EXPECT_LT (peak, 3.0) << "type " << c.type;
        EXPECT_FALSE (filter.getLowerGlide().isGliding()) << "type " << c.type;
        EXPECT_EQ (filter.getCutoff(), c.to) << "type " << c.type;
        if (c.upperTo > 0)
            EXPECT_EQ (filter.getUpperCutoff(), c.upperTo) << "type " << c.type;
    }
}

TEST (VCascadeFilter, CopyFromCarriesSettingsAndCoefficients)
{
    VCascadeFilter source, copy;
    source.setType (19);
    source.setParameters (3000.0, 0.0, 1.0, 0.5, 48000.0, VCascadeFilter::all);
    source.setParameters (6000.0, 0.0, 1.0, 0.5, 48000.0, VCascadeFilter::glide);
    // The copy gets type 19 on its own, so the test does not depend on copyFrom carrying the type
    // over.
    copy.setType (19);

    copy.copyFrom (source);
    EXPECT_EQ (copy.getCutoff(), source.getCutoff());
    EXPECT_EQ (copy.getLowerGlide().target, 6000.0);
    EXPECT_EQ (copy.getLowerGlide().stepsLeft, source.getLowerGlide().stepsLeft);
    EXPECT_EQ (copy.getSampleRate(), 48000.0);

    // The source is copied in mid-glide. Resetting both starts them from the same state, so equal
    // output shows equal coefficients.
    source.reset();
    copy.reset();
    for (int n = 0; n < 500; ++n)
    {
        const double x = std::sin (0.05 * n);
        EXPECT_EQ (copy.processSample (x), source.processSample (x));
    }
}

TEST (VCascadeFilter, HighOrderGlidesEndWithTheResponseOfAFreshDesign)
{
    struct Case { int type, order; double from, upperFrom, to, upperTo; };
    const Case cases[] = { { 7, 100, 2000.0, 0.0, 200.0, 0.0 }, { 21, 100, 500.0, 4000.0, 1000.0, 2000.0 },
                           { 19, 40, 300.0, 0.0, 3000.0, 0.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        VCascadeFilter glided, fresh;
        configure (glided, c.type, c.order, c.from, c.upperFrom, 48000.0);
        configure (fresh, c.type, c.order, c.to, c.upperTo, 48000.0);
        glided.setParameters (c.to, c.upperTo, 1.0, 0.5, 48000.0, VCascadeFilter::glide);
        for (int i = 0; i < 48000; ++i)
        {
            glided.advanceGlides();
            glided.processSample (0.0);
        }
        ASSERT_EQ (glided.getCutoff(), c.to);
        for (const double ratio : { 0.5, 0.9, 1.0, 1.1 })
        {
            // For a band type the probes centre on the geometric mean of the edges: 1000 and 2000
            // Hz give about 1414 Hz, so ratio 0.5 falls below the band and 1.1 inside it.
            // Otherwise they centre on the cutoff.
            const double hz = (c.upperTo > 0.0 ? std::sqrt (c.to * c.upperTo) : c.to) * ratio;
            EXPECT_NEAR (responseDb (glided, hz), responseDb (fresh, hz), 1e-6) << hz;
        }
    }
}
