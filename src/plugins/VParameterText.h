#pragma once

#include <juce_core/juce_core.h>

/** How a plug-in parameter's displayed text answers a value the user typed: a typed number is
    shown when the display's number equals it to the display's own precision (half a unit of its
    last digit), whatever unit follows; a typed word when the display reads the same (a display
    cut at the plug-in's text limit matches the typed word's start). */
namespace VParameterText
{
/** The number a text starts with (after blanks): digits with sign and decimals, or "inf" and
    "-inf"; false when it starts with none. */
bool parseNumber (const juce::String& text, double& number);

/** Half a unit of the last digit of the number a display starts with (0.005 for "-6.00 dB"). */
double precisionOf (const juce::String& displayed);

/** True when the displayed text shows what was typed. */
bool shows (const juce::String& displayed, const juce::String& typed);
} // namespace VParameterText
