/*
 * Checks the IIR designs against a table of reference magnitudes and against properties that
 * follow from the theory. A specification and the band edges go into a design function, which
 * returns zeros, poles and a gain; the response is then evaluated on the unit circle, either from
 * the roots directly or after conversion to second-order sections. Frequencies are relative to
 * Nyquist and levels are in decibels.
 */
#include "dsp/AnalogPrototypes.h"
#include "dsp/EllipticFunctions.h"
#include "dsp/IirDesign.h"
#include "dsp/SecondOrderSections.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Orbalune::SignalProcessing;

namespace
{
constexpr int numReferencePoints = 24;

// One row of the included table: the design parameters, then frequencies and their expected
// levels, paired by index. The initialisers are positional, so the field order must match the
// rows.
struct ReferenceDesign
{
    int type;
    int order;
    double passRipple;
    double stopAttenuation;
    double lowerEdge;
    double upperEdge;
    double frequency[numReferencePoints];
    double magnitudeDb[numReferencePoints];
};

const ReferenceDesign referenceDesigns[] = {
#include "IirReferenceDesigns.inc"
};

const double pi = 3.14159265358979323846;

// 0 maps to z = 1, 0.5 to z = j and 1, the Nyquist frequency, to z = -1.
std::complex<double> onUnitCircle (double normalisedFrequency)
{
    return std::polar (1.0, pi * normalisedFrequency);
}

// An exact zero of the response gives minus infinity.
double decibels (std::complex<double> h) { return 20.0 * std::log10 (std::abs (h)); }

// transitionRatio keeps its default, as the order is given and need not be estimated.
IirDesignSpec<double> specFor (const ReferenceDesign& r)
{
    IirDesignSpec<double> spec;
    spec.passRippleDecibels = r.passRipple;
    spec.stopAttenuationDecibels = r.stopAttenuation;
    spec.order = r.order;
    return spec;
}

/** Magnitude of a cascade of sections at z, in the same z^-1 form the filters run. */
double sectionsDecibels (const std::vector<Biquad<double>>& sections, std::complex<double> z)
{
    // Horner form in 1/z, so z must not be 0. The product does not depend on the order of the
    // sections, so a reordering would go unnoticed here.
    const auto zi = 1.0 / z;
    std::complex<double> h = 1.0;

    for (auto& s : sections)
        h *= (s.b0 + zi * (s.b1 + zi * s.b2)) / (s.a0 + zi * (s.a1 + zi * s.a2));

    return decibels (h);
}
} // namespace

TEST (IirDesign, SixteenDesignsMatchReferenceMagnitudes)
{
    int checked = 0;

    for (const auto& r : referenceDesigns)
    {
        const auto design = designIirFilter (r.type, r.lowerEdge, r.upperEdge, specFor (r));
        // Types come in groups of four from 7 on, and the last two of a group have two edges. Type
        // 9 gives (9 - 7) % 4 = 2, so an order of 3 must yield 6 poles.
        const bool band = (r.type - 7) % 4 >= 2;
        ASSERT_EQ ((int) design.poles.size(), band ? 2 * r.order : r.order) << "type " << r.type;

        for (int i = 0; i < numReferencePoints; ++i)
        {
            const double got = decibels (design.evaluate (onUnitCircle (r.frequency[i])));
            EXPECT_NEAR (got, r.magnitudeDb[i], 1e-6)
                << "type " << r.type << " order " << r.order << " edges " << r.lowerEdge << ", " << r.upperEdge
                << " at f = " << r.frequency[i];
            ++checked;
        }
    }

    EXPECT_EQ (checked, (int) std::size (referenceDesigns) * numReferencePoints);
}

TEST (IirDesign, SectionsCarryTheDesignedResponse)
{
    for (const auto& r : referenceDesigns)
    {
        const auto design = designIirFilter (r.type, r.lowerEdge, r.upperEdge, specFor (r));
        const auto sections = zpkToSecondOrderSections (design);
        // An odd pole takes a section of its own: 7 poles make (7 + 1) / 2 = 4 sections.
        ASSERT_EQ ((int) sections.size(), ((int) design.poles.size() + 1) / 2);

        for (int i = 0; i < numReferencePoints; ++i)
        {
            const double reference = r.magnitudeDb[i];
            const double got = sectionsDecibels (sections, onUnitCircle (r.frequency[i]));
            // The levels are absolute, so the design's overall gain has to be carried by the
            // sections as well.
            EXPECT_NEAR (got, reference, 1e-6)
                << "type " << r.type << " order " << r.order << " edges " << r.lowerEdge << ", " << r.upperEdge
                << " at f = " << r.frequency[i];
        }
    }
}

TEST (IirDesign, ThreeDecibelRippleIsExactlyThreeDecibelsDownAtTheEdges)
{
    IirDesignSpec<double> spec;
    // The edge is where the loss equals the pass ripple, whatever the order. The value is 3 dB
    // exactly, not the half-power 3.0103 dB.
    spec.passRippleDecibels = 3.0;

    for (int order : { 1, 2, 7, 12 })
    {
        spec.order = order;
        const double edge = 0.3, upper = 0.55;
        const auto lowPass = designButterworthLowPass (edge, spec);
        const auto highPass = designButterworthHighPass (edge, spec);
        const auto bandPass = designButterworthBandPass (edge, upper, spec);

        EXPECT_NEAR (decibels (lowPass.evaluate (onUnitCircle (edge))), -3.0, 1e-9) << order;
        EXPECT_NEAR (decibels (highPass.evaluate (onUnitCircle (edge))), -3.0, 1e-9) << order;
        EXPECT_NEAR (decibels (bandPass.evaluate (onUnitCircle (edge))), -3.0, 1e-9) << order;
        EXPECT_NEAR (decibels (bandPass.evaluate (onUnitCircle (upper))), -3.0, 1e-9) << order;
        EXPECT_NEAR (decibels (lowPass.evaluate (1.0)), 0.0, 1e-9) << order;
    }
}

TEST (IirDesign, RootsOfTheBandAndLowPassDesigns)
{
    IirDesignSpec<double> spec;
    // This is the half-power level, which makes the ripple factor 1 and gives the classic
    // Butterworth filter.
    spec.passRippleDecibels = 10.0 * std::log10 (2.0);
    spec.order = 2;

    const auto halfBand = designButterworthLowPass (0.5, spec);
    ASSERT_EQ (halfBand.zeros.size(), 2u);
    // The analogue low-pass has its zeros at infinity, and the bilinear transform brings them to z
    // = -1.
    for (auto& z : halfBand.zeros)
        EXPECT_NEAR (std::abs (z + 1.0), 0.0, 1e-12);
    EXPECT_NEAR (std::abs (halfBand.evaluate (1.0)), 1.0, 1e-12);

    spec.order = 3;
    const auto bandPass = designButterworthBandPass (0.2, 0.4, spec);
    const auto swapped = designButterworthBandPass (0.4, 0.2, spec);
    ASSERT_EQ (bandPass.poles.size(), 6u);
    ASSERT_EQ (bandPass.zeros.size(), 6u);
    // Order 3 doubles to 6 zeros, half of them at zero frequency and half at Nyquist, so that both
    // ends are blocked.
    int atPlusOne = 0, atMinusOne = 0;
    for (auto& z : bandPass.zeros)
    {
        atPlusOne += std::abs (z - 1.0) < 1e-9 ? 1 : 0;
        atMinusOne += std::abs (z + 1.0) < 1e-9 ? 1 : 0;
    }
    EXPECT_EQ (atPlusOne, 3);
    EXPECT_EQ (atMinusOne, 3);
    // Bit-for-bit equality: the two edges may be passed in either order.
    EXPECT_EQ (swapped.poles, bandPass.poles);
    EXPECT_EQ (swapped.gainDecibels, bandPass.gainDecibels);

    // The band-stop's surplus zeros sit on the unit circle at the centre frequency.
    const auto bandStop = designButterworthBandStop (0.2, 0.4, spec);
    // Warps both edges with 4 tan (pi f / 2), takes their geometric mean and warps it back. For
    // 0.2 and 0.4 this gives about 0.288, not the midpoint 0.3.
    const double centre = 2.0 / pi * std::atan (std::sqrt (4.0 * std::tan (pi * 0.1) * 4.0 * std::tan (pi * 0.2)) / 4.0);
    for (auto& z : bandStop.zeros)
    {
        EXPECT_NEAR (std::abs (z), 1.0, 1e-9);
        // The zeros come in conjugate pairs, hence the absolute angle.
        EXPECT_NEAR (std::abs (std::arg (z)), pi * centre, 1e-6);
    }
}

TEST (IirDesign, EstimatedOrdersMeetTheirRippleAndAttenuation)
{
    // A negative order chooses the smallest order that reaches the stop attenuation at the stop
    // edge: (1 + transition ratio) times the cutoff for the low-pass.
    IirDesignSpec<double> spec;
    spec.passRippleDecibels = 1.0;
    spec.stopAttenuationDecibels = -50.0;
    spec.transitionRatio = 1.0;
    spec.order = -1;
    const double cutoff = 0.2, stopEdge = 0.4;

    for (int type : { 7, 11, 15, 19 })
    {
        // A low-pass has no second edge, so 0.0 is passed for it.
        const auto design = designIirFilter (type, cutoff, 0.0, spec);
        EXPECT_LE (decibels (design.evaluate (onUnitCircle (stopEdge))), -50.0 + 1e-9) << type;

        auto oneLess = spec;
        // A low-pass has as many poles as its order, so the pole count reveals the estimate. One
        // order less must miss the target, which shows that the estimate is the smallest.
        oneLess.order = (int) design.poles.size() - 1;
        const auto weaker = designIirFilter (type, cutoff, 0.0, oneLess);
        EXPECT_GT (decibels (weaker.evaluate (onUnitCircle (stopEdge))), -50.0) << type;
    }

    // The ratio 2.236 is tan (0.2 pi) / tan (0.1 pi), the stop edge over the cutoff after warping;
    // the unwarped ratio of 2 would ask for a higher order.
    EXPECT_EQ (designIirFilter (7, cutoff, 0.0, spec).poles.size(), 8u);   // ln (621.5) / ln (2.236) = 7.99
    EXPECT_EQ (designIirFilter (19, cutoff, 0.0, spec).poles.size(), 4u);
}

TEST (IirDesign, QuadraticSolverOrderAndPolish)
{
    // Real roots come back in ascending order, which the indices here and below rely on.
    const auto roots = solveQuadratic<double> (1.0, 0.0, -1.0);
    EXPECT_NEAR (std::abs (roots[0] + 1.0), 0.0, 1e-15);
    EXPECT_NEAR (std::abs (roots[1] - 1.0), 0.0, 1e-15);

    // Widely spread roots, where the plain formula cancels.
    const auto spread = solveQuadratic<double> (1.0, -1e8, 1.0);
    // Subtracting two numbers near 1e8 in double would leave about 0.75e-8 for the small root, so
    // its relative error is the one to watch.
    EXPECT_NEAR (std::abs (spread[0] - 1e-8) / 1e-8, 0.0, 1e-9);
    EXPECT_NEAR (std::abs (spread[1] - 1e8) / 1e8, 0.0, 1e-12);
}

TEST (IirDesign, SinglePrecisionDesignFollowsDouble)
{
    IirDesignSpec<double> spec;
    spec.passRippleDecibels = 30.0;
    spec.stopAttenuationDecibels = -75.0;
    spec.order = 4;
    IirDesignSpec<float> specFloat;
    specFloat.passRippleDecibels = 30.0f;
    specFloat.stopAttenuationDecibels = -75.0f;
    specFloat.order = 4;

    const auto design = designChebyshev2LowPass (0.5, spec);
    const auto designFloat = designChebyshev2LowPass (0.5f, specFloat);

    for (double f : { 0.0, 0.2, 0.4, 0.5, 0.7, 0.9 })
    {
        const double expected = decibels (design.evaluate (onUnitCircle (f)));
        // The point is computed in double and then narrowed, so both designs are evaluated at the
        // same frequency up to float rounding.
        const auto zf = std::complex<float> (onUnitCircle (f));
        const double got = 20.0 * std::log10 (std::abs (designFloat.evaluate (zf)));
        EXPECT_NEAR (got, expected, 1e-3) << f;
    }
}
