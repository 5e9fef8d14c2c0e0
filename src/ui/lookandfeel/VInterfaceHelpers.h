#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Free functions shared by many views: the logarithmic frequency grid and its two mappings, the
    scale of the display a component is on, fitted text and icon buttons from the resource folder.
    Message thread only. */

/** Fills the area, draws grid lines from 20 Hz to maxFrequency with labels below the area and,
    with two or more levels, labelled level lines from the top (first) to the bottom (last). */
void drawFrequencyGrid (juce::Graphics&, juce::Rectangle<float> area, const juce::Array<int>& levels,
                        float maxFrequency);

/** The frequency at pixel x of a logarithmic axis from 20 Hz (x 0) to maxFrequency (x width). */
float positionToFrequency (int x, float width, float maxFrequency);

/** The whole pixel of a frequency on that axis, never beyond width − 1; non-finite results are
    clamped to the axis (NaN gives 0). */
float frequencyToPosition (float frequency, float width, float maxFrequency);

/** The scale factor of the display holding the component's top-left corner. */
float getDisplayScale (const juce::Component&);

/** Puts the owner window directly behind a floating window brought to the front (call from its
    broughtToFront), so that the floating window stays visible above it. */
void keepOwnerBehind (juce::Component& floatingWindow, juce::Component* owner);

/** Word-wrapped text in the default typeface, cut at its end (no ellipsis) to fit the area's width. */
void drawAttributedText (juce::Graphics&, const juce::String& text, juce::Colour, float fontHeight,
                         juce::Rectangle<float> area, juce::Justification, bool bold);

/** A button drawing "icons/<name>_normal.svg", "_hover.svg" and "_pressed.svg" from the resource
    folder; null when the normal or the hover image is missing. */
std::unique_ptr<juce::DrawableButton> createIconButton (const juce::String& iconName);

/** The icon button, or when its images are missing a text button named after the icon and
    captioned with its translated caption, so a missing resource never leaves a hole. */
std::unique_ptr<juce::Button> createIconOrTextButton (const juce::String& iconName);

/** The caption a text button shows in place of the icon (untranslated). */
juce::String getIconCaption (const juce::String& iconName);

/** A time as [h:]m:ss with the given decimals, rounded as a whole first (the time ruler's labels,
    the transport bar and the Files panel). compact leaves out the minutes below one minute; 0 reads
    "0" compact and "0:00.000" otherwise. */
juce::String formatTimeLabel (double seconds, int decimals, bool compact);

/** The font made 1 px smaller at a time, never below minimumHeight, until the text fits the
    width (value boxes, labels and time fields whose text would be cut). */
juce::Font shrunkToFit (juce::Font font, const juce::String& text, int width, float minimumHeight = 0.1f);

