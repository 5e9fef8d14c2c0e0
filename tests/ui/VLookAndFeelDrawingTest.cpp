// Drawing of the look and feel and its variants, checked in the pixels of an image.
#include "UiTestSupport.h"
#include "processor_editors/ProcessorWindowTestSupport.h"
#include "ui/controls/VTextField.h"
#include "ui/lookandfeel/VCheckBoxLookAndFeel.h"
#include "ui/lookandfeel/VKnobLabelLookAndFeel.h"
#include "ui/lookandfeel/VNumberSliderLookAndFeel.h"
#include "ui/lookandfeel/VPreferenceLookAndFeel.h"

#include <cmath>

using namespace klangorn::test;

namespace
{
// Colours expected in the pixels: blue for lit meter blocks, progress and fader fill, red for the
// meter's last block, and grey for the unit on a knob label.
const juce::Colour blue (0xff1993a9);
const juce::Colour red (0xfffc2f41);
const juce::Colour grey (0xff9a9ca1);

/** Rightmost column with a pixel the predicate accepts, or -1. */
int rightmostColumn (const juce::Image& image, const std::function<bool (juce::Colour)>& accept)
{
    // The decrement sits in the condition, so the first column looked at is width - 1 and the last
    // is 0.
    for (int x = image.getWidth(); --x >= 0;)
        for (int y = 0; y < image.getHeight(); ++y)
            if (accept (image.getPixelAt (x, y)))
                return x;
    return -1;
}
} // namespace

TEST (VLookAndFeelDrawing, LevelMeterLightsRoundedBlocks)
{
    VPreferenceLookAndFeel lf;
    // The lit count is the level times seven, rounded and limited to 0 to 7: 0.5 gives 3.5 and
    // lights 4, 0.07 gives 0.49 and lights none, and 2.0 stays at 7.
    struct Case { float level; int lit; };
    for (const auto& c : { Case { 0.0f, 0 }, Case { 0.5f, 4 }, Case { 1.0f, 7 }, Case { 0.07f, 0 }, Case { 2.0f, 7 } })
    {
        constexpr int w = 146, h = 20;
        auto image = blankImage (w, h, juce::Colours::black);
        juce::Graphics g (image);
        lf.drawLevelMeter (g, w, h, c.level);

        // The blocks share the width left by a margin of 3 pixels on either side: (146 - 6) / 7 =
        // 20.
        const auto b = (float) (w - 6) / 7.0f;
        int lit = 0;
        for (int i = 0; i < 7; ++i)
        {
            // Samples the middle of a block, at x = 13, 33 and so on up to 133, away from the
            // rounded corners and the gaps.
            const auto pixel = image.getPixelAt ((int) (3.0f + ((float) i + 0.5f) * b), h / 2);
            const auto on = sameColour (pixel, i < 6 ? blue : red);
            lit += on ? 1 : 0;
            // Checks which blocks are lit and not just how many: they must fill up from the left
            // without a gap.
            EXPECT_EQ (on, i < c.lit) << "level " << c.level << " block " << i;
        }
        EXPECT_EQ (lit, c.lit) << "level " << c.level;
    }
}

TEST (VLookAndFeelDrawing, NumberSliderDecimalsFollowTheInterval)
{
    // The decimals are those needed to write the interval itself: 0.125 needs three, while 1 and
    // 10 need none.
    struct Case { double interval; int decimals; };
    for (const auto& c : { Case { 0.5, 1 }, Case { 1.0, 0 }, Case { 0.01, 2 }, Case { 0.125, 3 }, Case { 10.0, 0 } })
        EXPECT_EQ (VNumberSliderLookAndFeel::decimalsForInterval (c.interval), c.decimals) << c.interval;

    // Outside the vertical style a number slider has no area at all.
    VNumberSliderLookAndFeel lf;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setSize (80, 20);
    EXPECT_TRUE (lf.getSliderLayout (slider).sliderBounds.isEmpty());
    // The same slider is switched over, so only the style can account for the change from an empty
    // area to the full bounds.
    slider.setSliderStyle (juce::Slider::LinearVertical);
    EXPECT_EQ (lf.getSliderLayout (slider).sliderBounds, slider.getLocalBounds());
}

TEST (VLookAndFeelDrawing, KnobLabelShowsNumberAndUnitInTwoColoursAndNoThirdPart)
{
    VKnobLabelLookAndFeel lf;
    // Draws the label straight through the look and feel, without a window, on a fresh image so
    // that the texts can be compared on their own.
    const auto draw = [&lf] (const juce::String& text)
    {
        juce::Label label ({}, text);
        label.setSize (90, 16);
        label.setColour (juce::Label::textColourId, juce::Colours::white);
        auto image = blankImage (90, 16);
        juce::Graphics g (image);
        lf.drawLabel (g, label);
        return image;
    };

    const auto twoParts = draw ("12.5 dB");
    const auto isWhite = [] (juce::Colour c) { return sameColour (c, juce::Colours::white, 8); };
    const auto isGrey = [] (juce::Colour c) { return sameColour (c, grey, 8); };
    const auto lastWhite = rightmostColumn (twoParts, isWhite);
    const auto lastGrey = rightmostColumn (twoParts, isGrey);
    // rightmostColumn returns -1 when a colour is not found. Without these two checks, a number
    // that was not drawn at all would still satisfy the comparison below.
    ASSERT_GT (lastWhite, 0);
    ASSERT_GT (lastGrey, 0);
    EXPECT_GT (lastGrey, lastWhite) << "the unit follows the number in grey";

    // "1 2 3": the first two parts only; nothing is drawn where "3" would go.
    const juce::Font font (11.0f);
    const auto width = [&font] (const juce::String& s) { return std::ceil (font.getStringWidthFloat (s)); };
    // Repeats the layout of the drawing: the whole text, third part included, is centred and then
    // moved right by 1/32 of the width. For a text 20 pixels wide that is 45 - 10 + 2.8125 =
    // 37.8125, rounded to 38. The font height of 11 and the rounding up of each width have to
    // match the drawing too.
    const auto startX = (float) juce::roundToInt (90.0f * 0.5f - width ("1 2 3") * 0.5f + 90.0f * 0.03125f);
    const auto endOfTwo = startX + width ("1 ") + width ("2");
    const auto threeParts = draw ("1 2 3");
    // Grey to the right of the start shows that the second part was drawn, so the next check
    // cannot pass on an empty image.
    EXPECT_GT (rightmostColumn (threeParts, isGrey), (int) startX);
    // Looks for light of whatever colour, so a third part would be found however it was painted.
    // One pixel is allowed for a soft edge.
    EXPECT_LE (rightmostColumn (threeParts, [] (juce::Colour c) { return c.getBrightness() > 0.1f; }), (int) endOfTwo + 1);
}

TEST (VLookAndFeelDrawing, ProgressBarWidths)
{
    VLookAndFeel lf;
    // The bar keeps a reference to this variable, so it is declared first and outlives the bar.
    // The value drawn below is the one passed to drawProgressBar.
    double progress = 0.0;
    juce::ProgressBar bar (progress);
    bar.setLookAndFeel (&lf);
    struct Case { double progress; int lastFilledX; };
    // In 100 pixels a full bar ends at column 98 and half a bar at 49. A negative progress fills
    // the bar, a value above 1 is cut to full, and NaN draws no fill, like 0.
    const Case cases[] = { { -1.0, 98 }, { 1.0, 98 }, { 0.5, 49 }, { 0.0, -1 }, { std::nan (""), -1 }, { 7.0, 98 } };
    for (const auto& c : cases)
    {
        auto image = blankImage (100, 10);
        juce::Graphics g (image);
        lf.drawProgressBar (g, bar, 100, 10, c.progress, {});
        EXPECT_EQ (rightmostColumn (image, [] (juce::Colour p) { return sameColour (p, blue); }), c.lastFilledX)
            << "progress " << c.progress;
    }
    // The bar lets go of the look and feel while both still exist.
    bar.setLookAndFeel (nullptr);
}

TEST (VLookAndFeelDrawing, FaderScaleAtTheBottom)
{
    VLookAndFeel lf;
    juce::Slider fader (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    fader.setRange (0.0, 1.0);
    // The fader is 120 high, but the background is drawn for a height of 100, so the lowest tick
    // at row 100 still lies inside the image.
    fader.setSize (40, 120);

    const auto draw = [&] (double value, bool scale)
    {
        fader.setValue (value);
        // Set on each call, because the same fader is used for the three images and would
        // otherwise keep the last choice.
        fader.getProperties().set (VLookAndFeel::scaleMarksProperty, scale);
        auto image = blankImage (40, 120);
        juce::Graphics g (image);
        // The three slider positions are passed as 0 for each image, so the fill can only follow
        // the value set on the fader.
        lf.drawLinearSliderBackground (g, 0, 0, 40, 100, 0.0f, 0.0f, 0.0f, juce::Slider::LinearVertical, fader);
        return image;
    };

    const auto empty = draw (0.0, true);
    // A tick level with the value counts as reached: at value 0 the one at row 100 is blue, while
    // the one at row 90, a tenth higher, is still grey.
    EXPECT_TRUE (sameColour (empty.getPixelAt (2, 100), blue)) << "bottom tick is at the value";
    EXPECT_TRUE (sameColour (empty.getPixelAt (2, 90), juce::Colour (0xff979797))) << "ticks above the value are grey";
    EXPECT_TRUE (sameColour (empty.getPixelAt (20, 50), juce::Colour (0xff1e2022))) << "track is dark above the value";

    const auto full = draw (1.0, true);
    for (int y : { 0, 10, 50, 90, 100 })
        EXPECT_TRUE (sameColour (full.getPixelAt (2, y), blue)) << y;

    const auto noScale = draw (1.0, false);
    // Column 2 belongs to the ticks and column 20 to the track, so the two checks tell a hidden
    // scale from a background that was not drawn.
    EXPECT_TRUE (sameColour (noScale.getPixelAt (2, 100), juce::Colours::black)) << "no scale, no ticks";
    EXPECT_TRUE (sameColour (noScale.getPixelAt (20, 50), blue)) << "the track is still drawn";
}

TEST (VLookAndFeelDrawing, OnlyWindowButtonsKeepTheirBackgroundWhenHovered)
{
    VLookAndFeel lf;
    const auto background = juce::Colour (0xff804020);
    for (const auto& name : { juce::String (VLookAndFeel::windowButtonName), juce::String ("other") })
    {
        juce::TextButton button (name);
        button.setSize (20, 20);
        // Hovered and pressed are tried one at a time, so that neither can hide a wrong result of
        // the other.
        for (const auto& [over, down] : { std::pair { true, false }, std::pair { false, true } })
        {
            auto image = blankImage (20, 20);
            juce::Graphics g (image);
            lf.drawButtonBackground (g, button, background, over, down);
            // One comparison covers both names: the window button must keep the colour exactly,
            // and the other button must show a different one.
            EXPECT_EQ (sameColour (image.getPixelAt (10, 10), background), name == VLookAndFeel::windowButtonName)
                << name << (over ? " hovered" : " pressed");
        }
    }
}

TEST (VLookAndFeelDrawing, SortedHeaderColumnGivesHalfItsHeightToTheArrow)
{
    VLookAndFeel lf;
    juce::TableHeaderComponent header;
    header.setLookAndFeel (&lf);
    constexpr int w = 200, h = 24;
    // Returns the last column holding a pixel brighter than 0.5. A bright arrow would count as
    // well, so the limit for the sorted column holds only while the arrow is darker than that.
    const auto lastLight = [&] (int flags)
    {
        auto image = blankImage (w, h, header.findColour (juce::TableHeaderComponent::backgroundColourId));
        juce::Graphics g (image);
        // The name is far too long for the column and made of a narrow letter, so wherever it is
        // cut, the text ends close to the limit of its space.
        lf.drawTableHeaderColumn (g, header, juce::String::repeatedString ("i", 120), 1, w, h, false, false, flags);
        return rightmostColumn (image, [] (juce::Colour c) { return c.getBrightness() > 0.5f; });
    };

    const auto unsorted = lastLight (0);
    const auto sorted = lastLight (juce::TableHeaderComponent::sortedForwards);
    // The limit is 200 - 4 - 12 = 184: the width less a margin of 4 and half the height for the
    // arrow. Unsorted text has to pass it, which shows that the name is long enough for the second
    // check to mean something.
    EXPECT_GT (unsorted, w - 4 - h / 2) << "the name reaches into the arrow strip when unsorted";
    EXPECT_LE (sorted, w - 4 - h / 2);
    header.setLookAndFeel (nullptr);
}

TEST (VLookAndFeelDrawing, TableHeaderIsDarkWithLightNames)
{
    VLookAndFeel lf;
    juce::TableHeaderComponent header;
    header.setLookAndFeel (&lf);
    header.addColumn ("Name", 1, 150);
    header.addColumn ("Format", 2, 90);
    header.setBounds (0, 0, 240, 24);
    const auto image = header.createComponentSnapshot (header.getLocalBounds());

    int light = 0;
    // Counts light pixels in the first column only, so the second column's name cannot make up for
    // it.
    for (int x = 0; x < 150; ++x)
        for (int y = 0; y < 24; ++y)
            light += image.getPixelAt (x, y).getBrightness() > 0.6f ? 1 : 0;
    // Near the top right of the first column, beyond the end of the short name, so the pixel shows
    // background and not text.
    EXPECT_LT (image.getPixelAt (140, 3).getBrightness(), 0.25f) << "the background is the dark panel colour";
    EXPECT_GT (light, 20) << "the column name is light";
    header.setLookAndFeel (nullptr);
}

TEST (VLookAndFeelDrawing, UntickedCheckBoxIsANeutralDarkSquare)
{
    juce::ToggleButton box;
    box.setSize (24, 24);
    // Starts from white, so a well that was not painted would fail the darkness check below.
    auto image = blankImage (24, 24, juce::Colours::white);
    juce::Graphics g (image);
    VCheckBoxLookAndFeel::getInstance()->drawTickBox (g, box, 0.0f, 0.0f, 24.0f, 24.0f, false, true, false, false);
    const auto well = image.getPixelAt (12, 12);
    EXPECT_LT (well.getBrightness(), 0.15f);
    // Red and blue nearly equal means a neutral grey; brightness alone would let a dark brown
    // through.
    EXPECT_LE (std::abs ((int) well.getRed() - (int) well.getBlue()), 4) << "no brown or other tint";
    EXPECT_TRUE (sameColour (image.getPixelAt (3, 12), juce::Colour (VCheckBoxLookAndFeel::frameColour), 2)) << "the frame";
}

TEST (VLookAndFeelDrawing, MenuItemTickGivesWayToAnIcon)
{
    VLookAndFeel lf;
    juce::DrawablePath icon;
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    icon.setPath (square);
    icon.setFill (juce::Colours::orange);

    // The item is active, neither highlighted nor a separator, and has no submenu, so two images
    // can differ only through the tick or the icon.
    const auto draw = [&lf] (const juce::Drawable* withIcon, bool ticked)
    {
        auto image = blankImage (200, 24);
        juce::Graphics g (image);
        lf.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, false, ticked, false, "Item", {}, withIcon, nullptr);
        return image;
    };

    EXPECT_FALSE (imagesEqual (draw (nullptr, true), draw (nullptr, false))) << "a ticked item shows the tick";
    EXPECT_TRUE (imagesEqual (draw (&icon, true), draw (&icon, false))) << "with an icon there is no tick";
    // Needed beside the check above, which would also pass if neither the icon nor the tick were
    // drawn.
    EXPECT_FALSE (imagesEqual (draw (&icon, false), draw (nullptr, false))) << "the icon is drawn";
}

TEST (VLookAndFeelDrawing, TabShowsWhichControlHoldsTheKeyboardFocus)
{
    for (const char* lang : { "en_GB.UTF-8", "zh_CN.UTF-8" })
    {
        SCOPED_TRACE (lang);
        ScopedResourceFolder resources (builtResourceFolder().getFullPathName());
        ScopedLanguage language (lang);
        // Built after the resource folder and the language are in place, and made the default
        // before the controls exist, so that they are drawn with it.
        VLookAndFeel lookAndFeel;
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        {
            juce::Component form;
            juce::TextButton button (TRANS ("Apply"));
            juce::ToggleButton toggle (TRANS ("Bypass"));
            juce::ComboBox box;
            box.addItem ("1024", 1);
            box.setSelectedId (1);
            juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
            juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
            VTextField field;
            field.setText ("text");
            // The order of this array is the order of the Tab key: the controls stand one below
            // the other, and JUCE's default traversal goes from top to bottom.
            juce::Component* controls[] = { &button, &toggle, &box, &slider, &knob, &field };
            int y = 10;
            for (auto* control : controls)
            {
                // Set explicitly because a JUCE slider does not take the keyboard focus by itself.
                control->setWantsKeyboardFocus (true);
                // Ten pixels stay free between the controls, so an outline is counted for its own
                // control and not for a neighbour.
                control->setBounds (20, y, control == &knob ? 40 : 160, control == &knob ? 40 : 26);
                form.addAndMakeVisible (control);
                y += control->getHeight() + 10;
            }
            PeerInput input (form, { 30, 30, 220, y + 10 });
            ASSERT_TRUE (waitForFocus (button));

            for (size_t focused = 0; focused < std::size (controls); ++focused)
            {
                SCOPED_TRACE ((int) focused);
                // From the second round on this checks the Tab sent at the end of the previous
                // one. The argument true also accepts the focus in a child of the control.
                ASSERT_TRUE (pumpMessagesUntil ([&] { return controls[focused]->hasKeyboardFocus (true); }));
                for (const float scale : { 1.0f, 2.0f })
                {
                    juce::Image image (juce::Image::ARGB, (int) (form.getWidth() * scale), (int) (form.getHeight() * scale), true);
                    {
                        // The graphics context has its own block so that drawing is finished
                        // before the pixels are read.
                        juce::Graphics g (image);
                        g.addTransform (juce::AffineTransform::scale (scale));
                        form.paintEntireComponent (g, false);
                    }
                    writeShot (image, juce::String ("focus-") + juce::String (lang).substring (0, 2) + "-control" + juce::String ((int) focused)
                                          + "-scale" + juce::String ((int) scale));
                    for (size_t i = 0; i < std::size (controls); ++i)
                    {
                        // The image holds scaled pixels, so the control's bounds are scaled the
                        // same way before they are searched.
                        const auto area = (controls[i]->getBounds().toFloat() * scale).toNearestInt();
                        // Counts pixels close to the outline colour. A control of 160 x 26 needs
                        // (160 + 26) * 2 = 372 at scale 1 and 744 at scale 2; the 40 x 40 knob
                        // needs half its perimeter, 80. Controls without the focus must have none,
                        // so that colour cannot be used elsewhere in their drawing.
                        int outline = 0;
                        for (int py = area.getY(); py < area.getBottom(); ++py)
                            for (int px = area.getX(); px < area.getRight(); ++px)
                                outline += sameColour (image.getPixelAt (px, py), juce::Colour (VLookAndFeel::focusOutlineColour), 24) ? 1 : 0;
                        // An outline all round: at least the control's perimeter at scale 1.
                        if (i == focused)
                            EXPECT_GE (outline, (area.getWidth() + area.getHeight()) * 2 / (controls[i] == &knob ? 2 : 1)) << i << " x" << scale;
                        else
                            EXPECT_EQ (outline, 0) << i << " x" << scale;
                    }
                }
                // A real Tab moves the focus on.
                pressKey (form, juce::KeyPress (juce::KeyPress::tabKey));
            }
        }
        // The controls are gone with the inner block, and the default is withdrawn before the look
        // and feel it points to is destroyed at the end of the round.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
}
