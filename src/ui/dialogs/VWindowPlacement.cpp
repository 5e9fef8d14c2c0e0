#include "ui/dialogs/VWindowPlacement.h"

#include <cmath>

namespace
{
/** The start of a span of that length as near the preferred start as lies inside [start, end). */
int placeSpan (int start, int end, int length, int preferred)
{
    if (length >= end - start)
        return start;
    return juce::jlimit (start, end - length, preferred);
}
} // namespace

juce::Point<int> VWindowPlacement::placeInside (juce::Rectangle<int> area, juce::Point<int> windowSize, juce::Point<int> preferred)
{
    return { placeSpan (area.getX(), area.getRight(), windowSize.x, preferred.x),
             placeSpan (area.getY(), area.getBottom(), windowSize.y, preferred.y) };
}

float VWindowPlacement::ownUnitsPerDesktopUnit (const juce::Component& window)
{
    const auto ownScale = window.getDesktopScaleFactor();
    return ownScale > 0.0f ? juce::Desktop::getInstance().getGlobalScaleFactor() / ownScale : 1.0f;
}

juce::Point<int> VWindowPlacement::keepOnScreen (const juce::Component& window, juce::Point<int> preferred)
{
    // The displays' areas are in the desktop's scaled units; a window of another scale counts in
    // its own.
    const auto ratio = ownUnitsPerDesktopUnit (window);
    const juce::Point<int> size (window.getWidth(), window.getHeight());
    const auto middle = (preferred.toFloat() + size.toFloat() * 0.5f) / ratio;

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForPoint (middle.roundToInt());
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    if (display == nullptr)
        return preferred;
    // Whole units inside the scaled area: a window placed there is on the screen to its last pixel.
    const auto scaled = display->userArea.toFloat() * ratio;
    const auto area = juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (scaled.getX()), (int) std::ceil (scaled.getY()),
                                                                (int) std::floor (scaled.getRight()), (int) std::floor (scaled.getBottom()));
    return placeInside (area, size, preferred);
}
