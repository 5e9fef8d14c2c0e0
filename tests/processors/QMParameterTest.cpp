/*
 * Checks how a QMParameter maps between its stored 0..1 value and the plain value in its own
 * range. Three builders make a continuous, a stepped and a switch parameter, and the tests send
 * values in through setValue or convertToNormalised and read them back through the getters. The
 * remaining tests cover bad input, text and name conversion, and recovering the decimal number
 * that a float round trip has blurred.
 */
#include "processors/core/QMParameter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// The range -60..18 spans 78 and has its default at 0, so the default does not fall on either end
// or on the middle of the normalised scale.
QMParameter makeContinuous() { return { "Gain", -60.0f, 18.0f, 0.0f, nullptr, false, 0, true, false, 1.0f }; }
QMParameter makeDiscrete() { return { "Mode", 0.0f, 3.0f, 0.0f, nullptr, false, 4, true, false, 1.0f }; }
QMParameter makeSwitch() { return { "Link", 0.0f, 1.0f, 1.0f, nullptr, true, 2, true, false, 1.0f }; }
} // namespace

TEST (QMParameter, ContinuousNormalisesLinearly)
{
    auto p = makeContinuous();
    // The default is given as a plain value but returned normalised: (0 + 60) / 78, about 0.769.
    EXPECT_NEAR (p.getDefaultValue(), 60.0f / 78.0f, 1e-6f);
    EXPECT_FLOAT_EQ (p.getPlainValue(), 0.0f);
    p.setValue (0.5f);
    // Half of the span above the minimum: -60 + 0.5 * 78 = -21.
    EXPECT_FLOAT_EQ (p.getPlainValue(), -21.0f);
    EXPECT_FLOAT_EQ (p.getValue(), 0.5f);
}

TEST (QMParameter, DiscreteRoundTripsEveryStep)
{
    auto p = makeDiscrete();
    // The steps are not placed linearly over 0..3: that would put 2 at about 0.667, and 0.75 would
    // read back as 2.25.
    EXPECT_FLOAT_EQ (p.convertToNormalised (2.0f), 0.75f);
    struct Case { float normalised; float plain; };
    for (auto c : { Case { 0.75f, 2.0f }, Case { 1.0f, 3.0f }, Case { 0.0f, 0.0f } })
    {
        p.setValue (c.normalised);
        EXPECT_FLOAT_EQ (p.getPlainValue(), c.plain) << c.normalised;
    }
    // Both directions must agree on the same step, or a stored value would drift to a neighbour
    // when saved and loaded.
    for (int plain = 0; plain <= 3; ++plain)
    {
        p.setValue (p.convertToNormalised ((float) plain));
        EXPECT_FLOAT_EQ (p.getPlainValue(), (float) plain);
    }
}

TEST (QMParameter, SwitchUsesThreshold)
{
    auto p = makeSwitch();
    EXPECT_FLOAT_EQ (p.getDefaultValue(), 1.0f);
    EXPECT_TRUE (p.isSwitch());
    p.setValue (1.0f);
    EXPECT_FLOAT_EQ (p.getPlainValue(), 1.0f);
    // Values between the two states snap to one of them: 0.4 reads back as 0, not as 0.4.
    p.setValue (0.4f);
    EXPECT_FLOAT_EQ (p.getPlainValue(), 0.0f);
    // The threshold belongs to the upper state, so 0.5 is on and 0.49 is off.
    EXPECT_FLOAT_EQ (p.convertToNormalised (0.5f), 1.0f);
    EXPECT_FLOAT_EQ (p.convertToNormalised (0.49f), 0.0f);
}

TEST (QMParameter, SetValueClampsAndIgnoresNonFinite)
{
    auto p = makeContinuous();
    p.setValue (-3.0f);
    EXPECT_FLOAT_EQ (p.getValue(), 0.0f);
    EXPECT_FLOAT_EQ (p.getPlainValue(), -60.0f);
    p.setValue (7.0f);
    EXPECT_FLOAT_EQ (p.getValue(), 1.0f);
    EXPECT_FLOAT_EQ (p.getPlainValue(), 18.0f);
    // The value is 1 at this point, so an ignored input can be told from a clamped one: minus
    // infinity treated like the -3 above would read 0.
    p.setValue (std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ (p.getValue(), 1.0f);
    p.setValue (-std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ (p.getValue(), 1.0f);
}

TEST (QMParameter, TextAndNameConversions)
{
    QMParameter p ("AVeryLongParameterNameThatExceedsLimits", 0.0f, 1.0f, 0.0f, nullptr, false, 0, true, false, 0.3f);
    // Text is parsed without clamping to the range, here 0..1, so a caller has to expect values
    // outside it.
    EXPECT_FLOAT_EQ (p.getValueForText ("12.5"), 12.5f);
    // Two decimals are shown even though the length limit of 10 leaves room for 0.123.
    EXPECT_EQ (p.getText (0.123f, 10), "0.12");
    // The length argument does not shorten the name, so a caller with little room must cut it
    // itself.
    EXPECT_EQ (p.getName (4), "AVeryLongParameterNameThatExceedsLimits");
    EXPECT_EQ (p.getLabel(), "");
    EXPECT_FLOAT_EQ (p.getSkew(), 0.3f);
}

TEST (QMParameter, DecimalValueIsTheNumberThatWasSet)
{
    // A 0.1..10 range, as the speed of Time and Pitch: the float round trip through 0..1 does not
    // give most of these back exactly (0.5 reads back as 0.50000006).
    QMParameter p ("Time_Ratio", 0.1f, 10.0f, 1.0f, nullptr, false, 0, true, false, 1.0f);
    // The number is digits divided by ten to the power of places: 1.25 is 125 with 2 places.
    // Trailing zeros after the point are dropped, so 2.0 is 2 with 0 places, while 10 keeps its
    // zero.
    struct Case { float set; juce::int64 digits; int places; };
    for (const auto c : { Case { 0.5f, 5, 1 }, Case { 0.3f, 3, 1 }, Case { 2.0f, 2, 0 }, Case { 1.25f, 125, 2 },
                          Case { 0.1f, 1, 1 }, Case { 10.0f, 10, 0 }, Case { 7.123f, 7123, 3 }, Case { 0.7f, 7, 1 } })
    {
        // Sets the value the way normalised storage does, so the rounding of the round trip is in
        // the parameter before the decimal is asked for.
        p.setValue (p.convertToNormalised (c.set));
        const auto decimal = p.getDecimalValue();
        EXPECT_EQ (decimal.digits, c.digits) << c.set;
        EXPECT_EQ (decimal.places, c.places) << c.set;
    }
}
