#include "processors/QMParameter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
QMParameter makeContinuous() { return { "Gain", -60.0f, 18.0f, 0.0f, nullptr, false, 0, true, false, 1.0f }; }
QMParameter makeDiscrete() { return { "Mode", 0.0f, 3.0f, 0.0f, nullptr, false, 4, true, false, 1.0f }; }
QMParameter makeSwitch() { return { "Link", 0.0f, 1.0f, 1.0f, nullptr, true, 2, true, false, 1.0f }; }
} // namespace

TEST (QMParameter, ContinuousNormalisesLinearly)
{
    auto p = makeContinuous();
    EXPECT_NEAR (p.getDefaultValue(), 60.0f / 78.0f, 1e-6f);
    EXPECT_FLOAT_EQ (p.getPlainValue(), 0.0f);
    p.setValue (0.5f);
    EXPECT_FLOAT_EQ (p.getPlainValue(), -21.0f);
    EXPECT_FLOAT_EQ (p.getValue(), 0.5f);
}

TEST (QMParameter, DiscreteRoundTripsEveryStep)
{
    auto p = makeDiscrete();
    EXPECT_FLOAT_EQ (p.convertToNormalised (2.0f), 0.75f);
    struct Case { float normalised; float plain; };
    for (auto c : { Case { 0.75f, 2.0f }, Case { 1.0f, 3.0f }, Case { 0.0f, 0.0f } })
    {
        p.setValue (c.normalised);
        EXPECT_FLOAT_EQ (p.getPlainValue(), c.plain) << c.normalised;
    }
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
    p.setValue (0.4f);
    EXPECT_FLOAT_EQ (p.getPlainValue(), 0.0f);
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
    p.setValue (std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ (p.getValue(), 1.0f);
    p.setValue (-std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ (p.getValue(), 1.0f);
}

TEST (QMParameter, TextAndNameConversions)
{
    QMParameter p ("AVeryLongParameterNameThatExceedsLimits", 0.0f, 1.0f, 0.0f, nullptr, false, 0, true, false, 0.3f);
    EXPECT_FLOAT_EQ (p.getValueForText ("12.5"), 12.5f);
    EXPECT_EQ (p.getText (0.123f, 10), "0.12");
    EXPECT_EQ (p.getName (4), "AVeryLongParameterNameThatExceedsLimits");
    EXPECT_EQ (p.getLabel(), "");
    EXPECT_FLOAT_EQ (p.getSkew(), 0.3f);
}
