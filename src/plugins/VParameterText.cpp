/*
 * Decides whether a parameter's display already shows what was typed. shows tries the typed text
 * as a number first and compares words only when it starts with none; parseNumber and precisionOf
 * share one scanner, so value and precision come from the same digits.
 */
#include "plugins/VParameterText.h"

#include <cmath>
#include <limits>

namespace
{
/** The VST 2 limit of a parameter's text, with its terminating zero. */
constexpr int pluginTextLimit = 8;
// Slack for binary rounding: typed 0.125 against "0.13" lies right on the half-unit bound of
// 0.005.
constexpr double relativeTolerance = 1.0e-6;

/** The length of the number a trimmed text starts with, and the digits after its point. */
int numberLength (const juce::String& text, int& decimals)
{
    decimals = 0;
    int end = 0;
    if (end < text.length() && (text[end] == '-' || text[end] == '+'))
        ++end;
    const int digitsStart = end;
    while (end < text.length() && juce::CharacterFunctions::isDigit (text[end]))
        ++end;
    int digits = end - digitsStart;
    if (end < text.length() && text[end] == '.')
    {
        const int point = ++end;
        while (end < text.length() && juce::CharacterFunctions::isDigit (text[end]))
            ++end;
        decimals = end - point;
        digits += decimals;
    }
    // A lone sign or point is no number; "-.5" has one digit and gives length 3.
    return digits > 0 ? end : 0;
}
} // namespace

bool VParameterText::parseNumber (const juce::String& text, double& number)
{
    const auto trimmed = text.trim();
    const bool negative = trimmed.startsWithChar ('-');
    const auto unsignedText = negative || trimmed.startsWithChar ('+') ? trimmed.substring (1) : trimmed;
    if (unsignedText.startsWithIgnoreCase ("inf"))
    {
        number = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return true;
    }
    int decimals = 0;
    const int length = numberLength (trimmed, decimals);
    if (length == 0)
        return false;
    number = trimmed.substring (0, length).getDoubleValue();
    return true;
}

double VParameterText::precisionOf (const juce::String& displayed)
{
    int decimals = 0;
    numberLength (displayed.trim(), decimals);
    return 0.5 * std::pow (10.0, -decimals);
}

bool VParameterText::shows (const juce::String& displayed, const juce::String& typed)
{
    const auto shown = displayed.trim(), wanted = typed.trim();
    if (wanted.isEmpty())
        return false;
    double typedNumber = 0.0, shownNumber = 0.0;
    if (parseNumber (wanted, typedNumber))
    {
        if (! parseNumber (shown, shownNumber))
            return false;
        // Infinities must match exactly: below, a typed infinity would make the tolerance infinite
        // and accept any finite display, while two equal ones would differ by NaN and fail.
        if (std::isinf (typedNumber) || std::isinf (shownNumber))
            return typedNumber == shownNumber;
        const auto tolerance = precisionOf (shown) + relativeTolerance * std::abs (typedNumber);
        return std::abs (shownNumber - typedNumber) <= tolerance;
    }
    // Seven characters fill the limit less its zero, so "Lowpass" shows a typed "Lowpass Filter",
    // but the shorter "Low" does not.
    return shown.equalsIgnoreCase (wanted)
        || (shown.length() >= pluginTextLimit - 1 && wanted.startsWithIgnoreCase (shown));
}
