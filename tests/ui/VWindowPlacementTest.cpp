// Floating windows go wholly onto the screen, as near the place asked for as that allows.
#include "UiTestSupport.h"
#include "ui/dialogs/VWindowPlacement.h"

namespace
{
/** A window drawn at a scale of its own, as a processor window too tall for the screen is. */
class OwnScaleWindow : public juce::Component
{
public:
    explicit OwnScaleWindow (float scaleToUse) : scale (scaleToUse) {}
    // By default a component follows the desktop's global scale. Overriding this gives the window
    // units of its own, whatever the global scale is.
    float getDesktopScaleFactor() const override { return scale; }

private:
    float scale;
};
} // namespace

// Each axis is limited on its own to the range from the area's near edge to its far edge less the
// window's size. For a width of 300 in 800, a wish for 600 becomes 500. When the window is wider
// than the area the near edge wins: 800 - 896 is -96, yet the result is 0. On the second display
// the far corner is 1920 + 1280 - 400 = 2800 and 28 + 772 - 300 = 500.
TEST (VWindowPlacement, AWindowLiesWhollyInsideTheAreaAsNearThePreferredPlaceAsItCan)
{
    struct Case { juce::Rectangle<int> area; juce::Point<int> size, preferred, expected; const char* what; };
    const Case cases[] = {
        { { 0, 0, 800, 500 }, { 300, 200 }, { 100, 80 }, { 100, 80 }, "inside: kept" },
        { { 0, 0, 800, 500 }, { 300, 200 }, { -48, 80 }, { 0, 80 }, "off the left edge" },
        { { 0, 0, 800, 500 }, { 300, 200 }, { 600, 80 }, { 500, 80 }, "off the right edge" },
        { { 0, 0, 800, 500 }, { 300, 200 }, { 100, -20 }, { 100, 0 }, "above the top" },
        { { 0, 0, 800, 500 }, { 300, 200 }, { 100, 400 }, { 100, 300 }, "below the bottom" },
        { { 0, 0, 800, 500 }, { 300, 200 }, { 900, 700 }, { 500, 300 }, "off a corner" },
        { { 0, 0, 800, 500 }, { 800, 500 }, { 3, 3 }, { 0, 0 }, "as large as the area" },
        { { 0, 0, 800, 500 }, { 896, 620 }, { -48, 68 }, { 0, 0 }, "larger: at the left and top edges" },
        { { 0, 0, 800, 500 }, { 896, 200 }, { -48, 450 }, { 0, 300 }, "wider only: at the left edge, inside vertically" },
        { { 1920, 28, 1280, 772 }, { 400, 300 }, { 1800, 0 }, { 1920, 28 }, "a second display below a panel" },
        { { 1920, 28, 1280, 772 }, { 400, 300 }, { 3100, 700 }, { 2800, 500 }, "its far corner" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (VWindowPlacement::placeInside (c.area, c.size, c.preferred), c.expected) << c.what;
}

TEST (VWindowPlacement, AWindowOfItsOwnScaleMeasuresTheScreenInItsOwnUnits)
{
    auto& desktop = juce::Desktop::getInstance();
    // Set before the display is read, so that its user area is already counted in units of two
    // pixels.
    desktop.setGlobalScaleFactor (2.0f);
    const auto* display = desktop.getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    const auto area = display->userArea;   // in the desktop's units at scale 2

    struct Case { float ownScale; juce::Point<int> size, preferred, expected; const char* what; };
    // A right edge at 960 desktop units is 1920 for a window at scale 1, which then goes to 1620,
    // but stays 960 at scale 2, giving 660. The y of 68 is expected back unchanged, so the
    // screen's usable area must start no lower than that.
    const Case cases[] = {
        // At scale 1 the window counts in pixels: twice the desktop's units.
        { 1.0f, { 300, 200 }, { -48, 68 }, { area.getX() * 2, 68 }, "at scale 1, off the left edge" },
        { 1.0f, { 300, 200 }, { area.getRight() * 2, 68 }, { area.getRight() * 2 - 300, 68 }, "at scale 1, off the right edge" },
        { 2.0f, { 300, 200 }, { area.getRight() * 2, 68 }, { area.getRight() - 300, 68 }, "at the desktop's scale" },
    };
    for (const auto& c : cases)
    {
        OwnScaleWindow window (c.ownScale);
        window.setSize (c.size.x, c.size.y);
        EXPECT_EQ (VWindowPlacement::keepOnScreen (window, c.preferred), c.expected) << c.what;
    }
    // The global scale belongs to the process, so it is put back for whatever runs next.
    desktop.setGlobalScaleFactor (1.0f);
}
