// Whether a plug-in's displayed value shows what the user typed: numbers to the display's own
// precision whatever the unit, words by their text (also when the plug-in cut them at its limit).
#include "plugins/VParameterText.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (VParameterText, ADisplayShowsATypedValueToItsOwnPrecision)
{
    struct Case { const char* displayed; const char* typed; bool shows; };
    // A number matches within half a unit of the display's last decimal: -6.00 allows 0.005, so
    // -6.004 passes and -6.006 fails, while 12.5 allows 0.05. Words ignore case, and the display
    // may be the beginning of the typed word but not the reverse: Feed-fo stands for Feed-forward,
    // yet off does not stand for o.
    const Case cases[] = {
        { "-6.00", "-6", true },          { "-6.00", "-6 dB", true },       { "-6.00", "-6.004", true },
        { "-6.00", "-6.006", false },     { "-inf", "-6", false },          { "-inf", "-inf", true },
        { "-inf dB", "-INF", true },      { "0.000", "0", true },           { "12.5", "12.54", true },
        { "12.5", "12.56", false },       { "447", "447.4", true },         { "447", "450", false },
        { "60.00", "100", false },        { "+3.0", "3", true },            { "RMS", "rms", true },
        { "RMS", "RM", false },           { "Feed-fo", "Feed-forward", true }, { "off", "o", false },
        { "Peak", "3", false },           { "3", "Peak", false },           { "1.00", "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (VParameterText::shows (c.displayed, c.typed), c.shows) << '"' << c.displayed << "\" for \"" << c.typed << '"';
}

TEST (VParameterText, NumbersAreReadFromTheStartOfATextWithTheirPrecision)
{
    double number = 0.0;
    EXPECT_TRUE (VParameterText::parseNumber (" -6.50 dB", number));
    EXPECT_EQ (number, -6.5);
    EXPECT_TRUE (VParameterText::parseNumber ("-inf", number));
    EXPECT_TRUE (std::isinf (number) && number < 0);
    EXPECT_TRUE (VParameterText::parseNumber (".5", number));
    EXPECT_EQ (number, 0.5);
    // Text that starts with neither digits nor inf must be reported as a failure, so that a bare
    // unit or a lone minus sign is not taken for zero.
    EXPECT_FALSE (VParameterText::parseNumber ("dB", number));
    EXPECT_FALSE (VParameterText::parseNumber ("-", number));
    // Two decimals give half of 0.01, no decimals half of 1.
    EXPECT_DOUBLE_EQ (VParameterText::precisionOf ("-6.00 dB"), 0.005);
    EXPECT_DOUBLE_EQ (VParameterText::precisionOf ("2991"), 0.5);
}
