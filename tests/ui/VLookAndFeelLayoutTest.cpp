// Layout numbers, the colour table and the fonts of the look and feel, measured without drawing.
#include "UiTestSupport.h"

#include "ui/lookandfeel/VLookAndFeel.h"

using namespace klangorn::test;

namespace
{
// Keeps the rectangle that the look and feel works out instead of painting it: drawToggleButton
// reaches this override through the virtual call. The x position is dropped, so a test can check
// only the vertical place and the size.
struct TickBoxSpy : VLookAndFeel
{
    void drawTickBox (juce::Graphics&, juce::Component&, float, float y, float w, float h, bool, bool, bool, bool) override
    {
        tickY = y;
        tickSize = { w, h };
    }
    float tickY = 0.0f;
    juce::Point<float> tickSize;
};
} // namespace

TEST (VLookAndFeelLayout, ComboBoxTextSitsWhereTheBoxShapeSays)
{
    struct Case { int w, h; juce::Rectangle<int> expected; };
    // In each row the text ends 18 px before the right edge of the box: 17 + 265 = 282 of 300, 11
    // + 65 = 76 of 94, and 5 + 72 = 77 of 95. The last two rows differ by one pixel of width,
    // which pins the ratio at which the rule changes.
    const Case cases[] = {
        { 300, 30, { 17, 3, 265, 24 } },  // wide box (ratio 10)
        { 94, 30, { 11, 8, 65, 15 } },    // ratio 3.13, at most 3.145: the near-square rule
        { 95, 30, { 5, 3, 72, 24 } },     // ratio 3.17: the wide rule
    };
    VLookAndFeel lf;
    for (const auto& c : cases)
    {
        juce::ComboBox box;
        juce::Label label;
        box.setSize (c.w, c.h);
        lf.positionComboBoxText (box, label);
        EXPECT_EQ (label.getBounds(), c.expected) << c.w << " x " << c.h;
        EXPECT_EQ (label.getJustificationType(), juce::Justification::centredLeft);
    }
}

TEST (VLookAndFeelLayout, FixedSizesOfMenusTicksKnobsAndTabs)
{
    VLookAndFeel lf;

    int w = 0, h = 0;
    // The size comes back through w and h. The standard item height passed in is 0, so the
    // expected heights of 1 and 21 owe nothing to the caller.
    lf.getIdealPopupMenuItemSize ({}, true, 0, w, h);
    EXPECT_EQ (juce::Point<int> (w, h), juce::Point<int> (180, 1)) << "separator";
    lf.getIdealPopupMenuItemSize ("x", false, 0, w, h);
    EXPECT_EQ (w, 180) << "short items are at least 180 wide";
    EXPECT_EQ (h, 21) << "15 px font x 1.4";

    // The 1.0e-4 margin absorbs float rounding at the edges of the unit square. 17 / 13 is about
    // 1.31, so ratios from about 1.16 to 1.46 pass, while a tick stretched to fill the square
    // would fail.
    const auto tick = lf.getTickShape (1.0f).getBounds();
    EXPECT_TRUE (juce::Rectangle<float> (0.0f, 0.0f, 1.0f, 1.0f).expanded (1.0e-4f).contains (tick)) << tick.toString();
    EXPECT_NEAR (tick.getWidth() / tick.getHeight(), 17.0f / 13.0f, 0.15f);

    juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
    knob.setSize (60, 80);
    // The knob gets a square as wide as the slider, at the top. The text box sits on the bottom
    // edge, 66 + 14 = 80, which leaves a gap of 6 px between the two.
    const auto layout = lf.getSliderLayout (knob);
    EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (0, 0, 60, 60));
    EXPECT_EQ (layout.textBoxBounds, juce::Rectangle<int> (0, 66, 60, 14));

    juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
    // One letter and a long name must give the same 110 px, so the width does not follow the text.
    for (auto* text : { "A", "A much longer tab name than fits" })
    {
        juce::TabBarButton tab (text, bar);
        EXPECT_EQ (lf.getTabButtonBestWidth (tab, 30), 110) << text;
    }
}

TEST (VLookAndFeelLayout, ToggleButtonCentresItsTickBox)
{
    TickBoxSpy lf;
    juce::ToggleButton toggle ("t");
    // The button is lower than its tick box, so centring puts the top above the button: (15 -
    // 15.4) / 2 = -0.2. The spy starts at 0, so the check also fails if drawTickBox is not called.
    toggle.setSize (100, 15);
    auto image = blankImage (100, 15);
    juce::Graphics g (image);
    lf.drawToggleButton (g, toggle, false, false);
    EXPECT_NEAR (lf.tickY, -0.2f, 1.0e-5f);
    EXPECT_EQ (lf.tickSize, juce::Point<float> (15.4f, 15.4f));
}

TEST (VLookAndFeelLayout, TitleBarButtons)
{
    VLookAndFeel lf;
    juce::DocumentWindow window ("w", juce::Colours::black, 0);
    juce::TextButton minimise, maximise, close;

    struct Case { bool onLeft; bool withMaximise; int closeX, maximiseX, minimiseX; };
    // Each button is 21 px wide. On the right they run leftwards from 474 as close, maximise,
    // minimise, so without maximise the minimise button moves from 432 to 453. On the left they
    // run rightwards from 4 as close, minimise, maximise. The -1 is not compared with anything.
    const Case cases[] = {
        { false, true, 474, 453, 432 },
        { false, false, 474, -1, 453 },  // a missing button takes no place
        { true, true, 4, 46, 25 },
    };
    for (const auto& c : cases)
    {
        lf.positionDocumentWindowButtons (window, 0, 0, 500, 30, &minimise, c.withMaximise ? &maximise : nullptr,
                                          &close, c.onLeft);
        EXPECT_EQ (close.getBounds(), juce::Rectangle<int> (c.closeX, 3, 21, 23));
        EXPECT_EQ (minimise.getBounds(), juce::Rectangle<int> (c.minimiseX, 3, 21, 23));
        if (c.withMaximise)
        {
            EXPECT_EQ (maximise.getBounds(), juce::Rectangle<int> (c.maximiseX, 3, 21, 23));
        }
    }

    // Types 1, 2 and 4 make buttons (text buttons when no images are found); any other type none.
    TempFolder nowhere;
    ScopedResourceFolder none (nowhere["missing"].getFullPathName());
    // Constructed after the folder is redirected, because construction is when the resources are
    // looked for.
    VLookAndFeel withoutImages;
    for (int type : { 1, 2, 4 })
    {
        std::unique_ptr<juce::Button> button (withoutImages.createDocumentWindowButton (type));
        ASSERT_NE (button, nullptr) << type;
        EXPECT_EQ (button->getName(), VLookAndFeel::windowButtonName);
        EXPECT_EQ (button->findColour (juce::TextButton::buttonColourId), juce::Colours::transparentBlack);
    }
    // The unique_ptr frees a button that is returned against expectation, so a failure here does
    // not leak.
    for (int type : { 0, 3, 5 })
        EXPECT_EQ (std::unique_ptr<juce::Button> (withoutImages.createDocumentWindowButton (type)), nullptr) << type;
}

TEST (VLookAndFeelColours, TableHoldsEveryEntry)
{
    using namespace juce;
    const std::pair<int, uint32> expected[] = {
        { 0x1000b00, 0xff232527 }, { 0x1000c00, 0xff292b2f }, { 0x1000d00, 0xff1e2023 }, { 0x1000a00, 0xff9a9ca1 },
        { 0x1000e00, 0xff64686e }, { 0x1000103, 0xffffffff }, { 0x1000102, 0xffffffff }, { 0x1003200, 0xff33363a },
        { 0x1003220, 0xff1eaa32 }, { 0x1003230, 0xff188828 }, { 0x1003210, 0xffbababa }, { 0x1000200, 0xff232527 },
        { 0x1000206, 0xff22424b }, { 0x1000205, 0xff292b2f }, { 0x1000201, 0xff9a9ca1 }, { 0x1000203, 0xff272a2c },
        { 0x1000202, 0xff9a9ca1 }, { 0x1000204, 0xff1993a9 }, { 0x1000700, 0xff2d2f33 }, { 0x1000600, 0xffdddddd },
        { 0x1000900, 0xff1993a9 }, { 0x1000800, 0xffffffff }, { 0x1000601, 0xff0d6674 }, { 0x1006501, 0xff9a9ca1 },
        { 0x1001b00, 0xff2d2f33 }, { 0x1001c10, 0xff292b2f }, { 0x1001c00, 0xff9a9ca1 }, { 0x1001800, 0xff2d2f33 },
        { 0x1001810, 0xff9a9ca1 }, { 0x1004100, 0xff232527 }, { 0x1002800, 0xff232527 }, { 0x1002820, 0xff9a9ca1 },
        { 0x1001900, 0xff232527 }, { 0x1001a00, 0xff1993a9 },
    };
    VLookAndFeel lf;
    // JUCE answers an id that has no colour at all with opaque black, and no row expects black, so
    // a missing entry cannot pass by chance.
    for (const auto& [id, argb] : expected)
        EXPECT_EQ (lf.findColour (id).getARGB(), argb) << std::hex << id;
}

TEST (VLookAndFeelFonts, SizesAndTypefaceFollowTheLanguage)
{
    ScopedResourceFolder resources (builtResourceFolder().getFullPathName());
    VLookAndFeel lf;
    // When the typeface is not found, typefaceFont keeps the default font's name. The name
    // comparisons below could then not tell the two fonts apart, so the test stops here.
    ASSERT_NE (lf.typefaceFont.getTypefaceName(), juce::Font().getTypefaceName()) << "the build writes the typeface";

    juce::TextButton button;
    juce::ComboBox box;
    juce::MenuBarComponent bar;
    const auto typefaceName = lf.typefaceFont.getTypefaceName();

    struct Case { const char* lang; float button, combo, popup; bool typeface; };
    // The same look and feel serves both rows although the language changes after its
    // construction, so the fonts have to be chosen on each call. Chinese adds 2 px to each height
    // and switches to the typeface.
    for (const auto& c : { Case { "en_GB.UTF-8", 14, 14, 15, false }, Case { "zh_CN.UTF-8", 16, 16, 17, true } })
    {
        ScopedLanguage language (c.lang);
        const juce::Font fonts[] = { lf.getTextButtonFont (button, 30), lf.getComboBoxFont (box), lf.getPopupMenuFont() };
        const float heights[] = { c.button, c.combo, c.popup };
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ (fonts[i].getHeight(), heights[i]) << c.lang << " font " << i;
            EXPECT_EQ (fonts[i].getTypefaceName() == typefaceName, c.typeface) << c.lang << " font " << i;
        }
    }

    // The menu bar uses the typeface only when a translation is installed.
    ScopedLanguage chinese ("zh_CN.UTF-8");
    // Chinese is set but no mappings are installed yet, so the height stays at 16 rather than 17.
    EXPECT_FLOAT_EQ (lf.getMenuBarFont (bar, 0, "File").getHeight(), 16.0f);
    // setCurrentMappings takes ownership of the new object. Passing nullptr afterwards deletes it
    // and keeps the translation out of later tests, so the font has to be fetched in between.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings ("language: Chinese\n\"File\" = \"x\"", false));
    const auto translated = lf.getMenuBarFont (bar, 0, "File");
    juce::LocalisedStrings::setCurrentMappings (nullptr);
    EXPECT_FLOAT_EQ (translated.getHeight(), 17.0f);
    EXPECT_EQ (translated.getTypefaceName(), typefaceName);
}
