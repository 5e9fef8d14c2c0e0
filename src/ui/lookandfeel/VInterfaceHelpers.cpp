/*
 * Collects the drawing and formatting helpers that the interface code shares. The frequency
 * functions convert between pixels and a logarithmic axis that starts at 20 Hz, and
 * drawFrequencyGrid() places its lines through the same conversion, so a curve plotted with it
 * lines up with the grid. Other helpers order windows, build icon buttons with a text button as
 * the substitute, shrink fonts and format times. They keep no state between calls.
 */
#include "VInterfaceHelpers.h"

#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/lookandfeel/VPalette.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr float lowestFrequency = 20.0f;

// Kept in ascending order, since the drawing loop stops at the first frequency above the maximum.
constexpr float gridFrequencies[] = { 20, 30, 40, 50, 60, 70, 80, 90, 100, 200, 300, 400, 500, 600, 700, 800,
                                      900, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 20000,
                                      30000, 40000, 50000, 60000, 70000, 80000, 90000, 100000 };
constexpr float labelledFrequencies[] = { 20, 40, 60, 80, 100, 200, 400, 600, 800, 1000, 2000, 4000, 6000,
                                          8000, 10000, 20000, 40000, 60000, 80000 };

constexpr juce::uint32 gridBackground = VPalette::plotBackground;
constexpr juce::uint32 gridEdge = VPalette::gridEdge;
constexpr juce::uint32 gridMinorLine = VPalette::gridLine;
constexpr juce::uint32 gridLabelStrong = VPalette::gridLabel;
constexpr juce::uint32 gridLabelWeak = VPalette::gridLabelWeak;
constexpr float gridLabelHeight = 15.0f;
constexpr float levelLabelHeight = 12.0f;

// 20 Hz counts here as the start of the axis and gets the brighter line, although its label is
// drawn in the weak colour.
bool isDecade (float f) { return f == 20.0f || f == 100.0f || f == 1000.0f || f == 10000.0f; }

bool isLabelled (float f)
{
    // Exact comparison works because both tables hold whole numbers that a float represents
    // exactly.
    for (auto l : labelledFrequencies)
        if (l == f)
            return true;
    return false;
}

/** Axis scale in pixels per decade; not finite when the maximum is at or below 20 Hz. */
float pixelsPerDecade (float width, float maxFrequency)
{
    // A width of 300 and a maximum of 20000 Hz span three decades, which gives 100 pixels per
    // decade.
    return width / (std::log10 (maxFrequency) - std::log10 (lowestFrequency));
}

/** A float for an integer cast: NaN gives 0, infinities the nearest end of [0, width − 1]. */
float clampedToAxis (float position, float width)
{
    if (std::isnan (position))
        return 0.0f;
    if (std::isinf (position))
        return position > 0.0f ? std::floor (juce::jmax (0.0f, width - 1.0f)) : 0.0f;
    return position;
}
} // namespace

//==============================================================================
float positionToFrequency (int x, float width, float maxFrequency)
{
    const auto s = pixelsPerDecade (width, maxFrequency);
    // A maximum of 20 Hz divides by zero and a positive one below it gives a negative scale; with
    // no usable axis, the answer is its start.
    if (! std::isfinite (s) || s <= 0.0f)
        return lowestFrequency;
    // At 100 pixels per decade, x = 100 is one decade above 20 Hz, so 200 Hz.
    return std::pow (10.0f, (float) x / s + std::log10 (lowestFrequency));
}

float frequencyToPosition (float frequency, float width, float maxFrequency)
{
    const auto s = pixelsPerDecade (width, maxFrequency);
    if (! std::isfinite (s) || s <= 0.0f)
        return 0.0f;
    // At 100 pixels per decade, 2000 Hz lands on 200. A frequency of 0 has a logarithm of minus
    // infinity and a negative one gives NaN; both end at 0. A positive frequency below 20 Hz gives
    // a negative position, so 2 Hz lands on -100.
    const auto p = clampedToAxis (std::nearbyint (s * (std::log10 (frequency) - std::log10 (lowestFrequency))), width);
    // The maximum itself falls on the width, one past the last pixel: 20000 Hz on a 300 pixel axis
    // gives 299.
    if (p >= width)
        return std::floor (width - 1.0f);
    return p;
}

void drawFrequencyGrid (juce::Graphics& g, juce::Rectangle<float> area, const juce::Array<int>& levels,
                        float maxFrequency)
{
    g.setColour (juce::Colour (gridBackground));
    g.fillRect (area);

    const auto top = area.getY();
    const auto height = area.getHeight();
    g.setColour (juce::Colour (gridEdge));
    // The closing edge lies at the area's right border, just beyond the last pixel that
    // frequencyToPosition() can return.
    g.fillRect (juce::Rectangle<float> ((float) (int) (area.getX() + area.getWidth()), top, 1.0f, height));

    const juce::Font labelFont (gridLabelHeight);
    const auto labelTop = (float) (int) (area.getY() + area.getHeight() + 5.0f);

    struct Label
    {
        int hz;
        juce::Rectangle<float> box;    // where the text is drawn
        juce::Rectangle<float> ink;    // what the text covers, for the overlap test
        bool leftAligned, strong;
    };
    std::vector<Label> labels;

    for (auto f : gridFrequencies)
    {
        // Written as a negation so that a NaN maximum also stops the loop.
        if (! (f <= maxFrequency))
            break;

        // Cutting to a whole pixel keeps the one-pixel line from being smeared over two columns.
        const auto x = (float) (int) (frequencyToPosition (f, area.getWidth(), maxFrequency) + area.getX());
        g.setColour (isDecade (f) ? juce::Colour (gridEdge).brighter (0.2f) : juce::Colour (gridMinorLine).brighter (0.08f));
        g.fillRect (juce::Rectangle<float> (x, top, 1.0f, height));

        if (! isLabelled (f))
            continue;

        const auto hz = (int) f;
        const auto text = hz <= 999 ? juce::String (hz) : juce::String (hz / 1000) + "k";
        const auto textWidth = (float) (int) std::ceil (labelFont.getStringWidthFloat (text));
        // The box is half as wide again as the text. A text 20 wide gets a box of 30, so at x =
        // 150 the box starts at 135 and the ink covers 140 to 160.
        const auto w = (int) (textWidth * 1.5f);
        const auto left = (int) x - w / 2;
        // A label that would stick out on the left, such as the one at 20 Hz, starts flush with
        // the area instead of being centred on its line.
        const bool leftAligned = (float) left < area.getX();
        const juce::Rectangle<float> box (leftAligned ? area.getX() : (float) left, labelTop, (float) w, gridLabelHeight);
        const auto ink = leftAligned ? box.withWidth (textWidth) : box.withSizeKeepingCentre (textWidth, gridLabelHeight);
        labels.push_back ({ hz, box, ink, leftAligned, hz == 100 || hz == 1000 || hz == 10000 });
    }

    // On a narrow axis neighbouring labels would run into each other: the decades' labels come
    // first, every other one only where it keeps a gap to those already placed.
    constexpr float labelGap = 4.0f;
    // These point into labels, which must not grow from here on, or the pointers would dangle.
    std::vector<const Label*> placed;
    for (const bool strongPass : { true, false })
        for (const auto& label : labels)
        {
            if (label.strong != strongPass)
                continue;
            // Padding one side of the comparison is enough for the gap: ink from 100 to 120 is
            // tested as 96 to 124, so a placed label ending at 98 rules it out.
            const auto padded = label.ink.expanded (labelGap, 0.0f);
            if (std::any_of (placed.begin(), placed.end(), [&] (const Label* other) { return other->ink.intersects (padded); }))
                continue;
            placed.push_back (&label);
        }

    g.setFont (labelFont);
    for (const auto* label : placed)
    {
        const auto text = label->hz <= 999 ? juce::String (label->hz) : juce::String (label->hz / 1000) + "k";
        g.setColour (juce::Colour (label->strong ? gridLabelStrong : gridLabelWeak));
        g.drawText (text, label->box, label->leftAligned ? juce::Justification::centredLeft : juce::Justification::centred, false);
    }

    const auto n = levels.size();
    // The step below divides by n - 1, so a single level cannot be spaced. This return skips the
    // level lines alone, as the frequency grid is already drawn.
    if (n < 2)
        return;

    const juce::Font levelFont (levelLabelHeight);
    // The first level sits on the top edge and the last on the bottom one: five levels over a
    // height of 200 are 50 apart.
    const auto step = height / (float) (n - 1);
    for (int j = 0; j < n; ++j)
    {
        const auto y = (float) juce::roundToInt ((float) j * step + top);
        g.setColour (juce::Colour (gridEdge));
        g.fillRect (juce::Rectangle<float> (area.getX(), y, area.getWidth(), 1.0f));

        const auto text = juce::String (levels[j]);
        const auto w = (float) (int) ((float) (int) std::ceil (levelFont.getStringWidthFloat (text)) * 1.5f);
        g.setFont (levelFont);
        g.setColour (juce::Colour (gridLabelStrong));
        // The text starts 5 pixels right of the area, and moving it up by 6, half its height of
        // 12, centres it on the line.
        g.drawText (text,
                    juce::Rectangle<float> ((float) (int) (area.getX() + area.getWidth() + 5.0f), (float) (int) (y - 6.0f),
                                            w, levelLabelHeight),
                    juce::Justification::centredLeft, false);
    }
}

float getDisplayScale (const juce::Component& component)
{
    // The component's top left corner decides the display, even if most of the component lies on
    // another one.
    const auto corner = component.localPointToGlobal (juce::Point<int>());
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (corner))
        return (float) display->scale;
    return 1.0f;
}

void keepOwnerBehind (juce::Component& floatingWindow, juce::Component* owner)
{
    // The order is a matter between desktop windows, so an owner nested inside another component
    // is left alone.
    if (owner == nullptr || owner == &floatingWindow || ! owner->isOnDesktop())
        return;
   #if JUCE_LINUX || JUCE_BSD
    // JUCE 7.0.5's X11 toBehind restacks the other way round (the window passed in goes under the
    // one asked to go behind it), which hid the floating window under its owner: asked from the
    // floating window's side, the owner ends up directly behind.
    floatingWindow.toBehind (owner);
   #else
    owner->toBehind (&floatingWindow);
   #endif
}

void drawAttributedText (juce::Graphics& g, const juce::String& text, juce::Colour colour, float fontHeight,
                         juce::Rectangle<float> area, juce::Justification justification, bool bold)
{
    juce::AttributedString s;
    s.setJustification (justification);
    s.append (text, juce::Font (fontHeight, bold ? juce::Font::bold : juce::Font::plain), colour);
    VLookAndFeel::drawFittingLayout (g, s, area);
}

//==============================================================================
std::unique_ptr<juce::DrawableButton> createIconButton (const juce::String& iconName)
{
    // Loads the image for one state of the icon, or gives null when its file does not exist.
    const auto image = [&iconName] (const char* state) -> std::unique_ptr<juce::Drawable>
    {
        const auto file = VLookAndFeel::getResourceFile ("icons/" + iconName + state + ".svg");
        if (file == juce::File() || ! file.existsAsFile())
            return nullptr;
        return juce::Drawable::createFromImageFile (file);
    };

    const auto normal = image ("_normal");
    const auto hover = image ("_hover");
    // The normal and hover images are required, and without them the caller gets null. The pressed
    // image is optional.
    if (normal == nullptr || hover == nullptr)
        return nullptr;
    const auto pressed = image ("_pressed");

    auto button = std::make_unique<juce::DrawableButton> (iconName, juce::DrawableButton::ImageOnButtonBackground);
    button->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (VPalette::iconButtonOn));
    // The button makes its own copies of the images, so the local ones may go at the end of the
    // function.
    button->setImages (normal.get(), hover.get(), pressed.get());
    button->setEdgeIndent (20);
    return button;
}

juce::String getIconCaption (const juce::String& iconName)
{
    static const std::pair<const char*, const char*> captions[] = {
        { "close", "Close" },   { "minimize", "Minimize" }, { "maximize", "Maximize" },
        { "back", "Up" },       { "play", "Play" },         { "stop", "Stop" },
        { "loop", "Loop" },     { "rec", "Record" },        { "prev", "Previous" },
        { "next", "Next" },     { "switch", "Off" },        { "switchOn", "On" },
        { "remove", "Delete" }, { "saveAs", "Save As" },
    };
    // A name without an entry serves as its own caption.
    for (const auto& [name, caption] : captions)
        if (iconName == name)
            return caption;
    return iconName;
}

std::unique_ptr<juce::Button> createIconOrTextButton (const juce::String& iconName)
{
    if (auto icon = createIconButton (iconName))
        return icon;

    auto button = std::make_unique<juce::TextButton> (iconName);
    // The caption is translated, while the button's component name stays the icon name, as it does
    // for an icon button.
    button->setButtonText (TRANS (getIconCaption (iconName)));
    button->setTooltip (TRANS (getIconCaption (iconName)));
    button->setColour (juce::TextButton::buttonColourId, juce::Colour (VPalette::iconButton));
    button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (VPalette::accent));
    return button;
}

//==============================================================================
juce::Font shrunkToFit (juce::Font font, const juce::String& text, int width, float minimumHeight)
{
    // Goes down one unit at a time until the text fits. From 15 with a minimum of 12 it tries 14,
    // 13 and 12, so the result may still be too wide.
    while ((int) std::ceil (font.getStringWidthFloat (text)) > width)
    {
        const auto height = juce::jlimit (minimumHeight, 10000.0f, font.getHeight() - 1.0f);
        // Ends the loop once the minimum is reached. It also leaves a font that starts below the
        // minimum at its own height instead of enlarging it.
        if (height >= font.getHeight())
            break;
        font.setHeight (height);
    }
    return font;
}

juce::String formatTimeLabel (double seconds, int decimals, bool compact)
{
    // Zero, NaN and infinities share a fixed text that does not follow the number of decimals.
    if (seconds == 0.0 || ! std::isfinite (seconds))
        return compact ? "0" : "0:00.000";

    // At most nine decimals keep the power of ten small enough for the 64-bit count of units.
    decimals = juce::jlimit (0, 9, decimals);
    // Round the whole value first, so a fraction that rounds up carries into the seconds.
    juce::int64 unitsPerSecond = 1;
    for (int i = 0; i < decimals; ++i)
        unitsPerSecond *= 10;
    const bool negative = seconds < 0.0;
    // With three decimals 59.9996 becomes 60000 units, so 60 whole seconds and no fraction, shown
    // as 1:00.000. The sign is put aside first, so the divisions work on a positive count.
    const auto total = (juce::int64) std::llround (std::abs (seconds) * (double) unitsPerSecond);
    const auto whole = total / unitsPerSecond;
    const auto fraction = total % unitsPerSecond;

    const auto h = whole / 3600;
    const auto m = (whole / 60) % 60;
    const auto s = whole % 60;

    // With one decimal, 3725.5 gives 1:02:05.5. With two, 5.25 gives 0:05.25, or 5.25 when
    // compact, which drops the minutes while they are zero.
    juce::String text (negative ? "-" : "");
    if (h > 0)
        text << juce::String (h) << ":" << juce::String::formatted ("%02d", (int) m) << ":"
             << juce::String::formatted ("%02d", (int) s);
    else if (compact && m == 0)
        text << juce::String (s);
    else
        text << juce::String (m) << ":" << juce::String::formatted ("%02d", (int) s);

    // The padding restores leading zeros lost in the integer: a fraction of 7 with three decimals
    // is written as 007.
    if (decimals > 0)
        text << "." << juce::String (fraction).paddedLeft ('0', decimals);
    return text;
}

