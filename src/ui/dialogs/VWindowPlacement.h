#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Where floating windows go: wholly on the screen, as near the place asked for as that allows. */
namespace VWindowPlacement
{
/** The top-left corner of a window of that size placed as near the preferred corner as lies
    wholly inside the area (a screen's user area, in the window's own coordinates). A window
    longer than the area in a direction starts at the area's left or top edge, so that its title
    bar and its left side stay in reach. */
juce::Point<int> placeInside (juce::Rectangle<int> area, juce::Point<int> windowSize, juce::Point<int> preferred);

/** The preferred corner of a window (in its own coordinates) moved onto the user area of the
    display that holds the window's middle there, or of the main display. A window drawn at a
    scale of its own (a plug-in's processor window, at 1.0) measures the area in its own units. */
juce::Point<int> keepOnScreen (const juce::Component& window, juce::Point<int> preferred);

/** How many of the window's own units make one of the desktop's: 1 but for a window drawn at a
    scale of its own (a plug-in's processor window, always at 1.0). */
float ownUnitsPerDesktopUnit (const juce::Component& window);
} // namespace VWindowPlacement
