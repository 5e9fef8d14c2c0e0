#include "dsp/AnalogPrototypes.h"
#include "dsp/EllipticFunctions.h"
#include "dsp/IirDesign.h"
#include "dsp/SecondOrderSections.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int numReferencePoints = 24;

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

std::complex<double> onUnitCircle (double normalisedFrequency)
{
    return std::polar (1.0, pi * normalisedFrequency);
}

double decibels (std::complex<double> h) { return 20.0 * std::log10 (std::abs (h)); }

IirDesignSpec specFor (const ReferenceDesign& r)
{
    IirDesignSpec spec;
    spec.passRippleDecibels = r.passRipple;
    spec.stopAttenuationDecibels = r.stopAttenuation;
    spec.order = r.order;
    return spec;
}

/** Magnitude of a cascade of sections at z, in the same z^-1 form the filters run. */
double sectionsDecibels (const std::vector<Biquad>& sections, std::complex<double> z)
{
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
        const auto design = Orbalune::designIirFilter (r.type, r.lowerEdge, r.upperEdge, specFor (r));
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
        const auto design = Orbalune::designIirFilter (r.type, r.lowerEdge, r.upperEdge, specFor (r));
        const auto sections = Orbalune::zpkToSecondOrderSections (design);
        ASSERT_EQ ((int) sections.size(), ((int) design.poles.size() + 1) / 2);

        for (int i = 0; i < numReferencePoints; ++i)
        {
            const double reference = r.magnitudeDb[i];
            const double got = sectionsDecibels (sections, onUnitCircle (r.frequency[i]));
            EXPECT_NEAR (got, reference, 1e-6)
                << "type " << r.type << " order " << r.order << " edges " << r.lowerEdge << ", " << r.upperEdge
                << " at f = " << r.frequency[i];
        }
    }
}
