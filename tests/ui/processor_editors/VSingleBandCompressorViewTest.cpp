// The Compressor editor: its size and layout, what each control writes when moved by real input,
// the switch between the scrolling trace and the spectrum over its grid, presets that reach the
// controls, and screenshots with a signal playing through the processor.
#include "DynamicsEditorTestSupport.h"

#include "processors/dynamics/VSingleBandCompressor.h"
#include "ui/controls/VLabel.h"
#include "ui/controls/VNumberSlider.h"
#include "ui/processor_editors/VSingleBandCompressorView.h"

using namespace klangorn::test;

namespace
{
using Setting = VSingleBandCompressor::Setting;
using CompressorWindow = DynamicsEditorWindow<VSingleBandCompressorView>;

// The slider must really be a VNumberSlider, because the result of the cast is dereferenced
// without a check. That holds for attack and release, whose type the layout test verifies; the
// other settings use rotary knobs.
VNumberSlider& numberSlider (juce::Slider* slider)
{
    return *dynamic_cast<VNumberSlider*> (slider);
}
} // namespace

TEST (VSingleBandCompressorView, OpensAt700x310WithTheTraceAndItsControlsInPlace)
{
    VSingleBandCompressor compressor;
    CompressorWindow window (compressor);
    ASSERT_NE (window.editor, nullptr);
    auto& view = *window.editor;
    auto& scope = view.getScopeArea();

    EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (0, 0, 700, 310));
    // Both views occupy the same rectangle and take turns being visible, so the toggles have to
    // show one and hide the other.
    EXPECT_EQ (scope.getScrollscopeView().getBounds(), juce::Rectangle<int> (50, 40, 600, 120));
    EXPECT_EQ (scope.getSpectrumView().getBounds(), juce::Rectangle<int> (50, 40, 600, 120));
    EXPECT_EQ (scope.getSpectrumView().getTopOffset(), 10);
    EXPECT_EQ (scope.getScrollscopeToggle().getBounds(), juce::Rectangle<int> (50, 10, 100, 20));
    EXPECT_EQ (scope.getSpectrumToggle().getBounds(), juce::Rectangle<int> (160, 10, 100, 20));
    EXPECT_TRUE (scope.getScrollscopeToggle().getToggleState());
    EXPECT_FALSE (scope.getSpectrumToggle().getToggleState());
    EXPECT_TRUE (scope.getScrollscopeView().isVisible());
    EXPECT_FALSE (scope.getSpectrumView().isVisible());
    EXPECT_FALSE (compressor.isSpectrumMode());

    // The step also decides which kind of control is expected: whole milliseconds belong to the
    // number boxes, tenths to the rotary knobs.
    struct Control { int setting; juce::Rectangle<int> bounds; double step; const char* suffix; };
    const Control controls[] = {
        { Setting::attackSetting, { 145, 200, 50, 20 }, 1.0, " ms" },
        { Setting::releaseSetting, { 145, 230, 50, 20 }, 1.0, " ms" },
        { Setting::thresholdSetting, { 300, 190, 48, 71 }, 0.1, " dB" },
        { Setting::ratioSetting, { 433, 190, 48, 71 }, 0.1, "" },
        { Setting::makeUpSetting, { 566, 190, 48, 71 }, 0.1, " dB" },
    };
    for (const auto& c : controls)
    {
        auto* control = view.getSliderFor (c.setting);
        ASSERT_NE (control, nullptr) << c.setting;
        const auto* parameter = compressor.getParameterAt (c.setting);
        EXPECT_EQ (control->getBounds(), c.bounds) << c.setting;
        EXPECT_DOUBLE_EQ (control->getInterval(), c.step) << c.setting;
        // The limits and the starting value are read from the parameter and not written out here,
        // so a changed range in the processor must reach the control without an edit to this
        // table.
        EXPECT_DOUBLE_EQ (control->getMinimum(), parameter->getMinimum()) << c.setting;
        EXPECT_DOUBLE_EQ (control->getMaximum(), parameter->getMaximum()) << c.setting;
        EXPECT_NEAR (control->getValue(), parameter->getDefaultPlainValue(), 1e-6) << c.setting;
        EXPECT_EQ (control->getTextValueSuffix(), c.suffix) << c.setting;
        if (c.step < 1.0)
            EXPECT_EQ (control->getSliderStyle(), juce::Slider::RotaryVerticalDrag) << c.setting;
        else
            EXPECT_NE (dynamic_cast<VNumberSlider*> (control), nullptr) << c.setting;
    }
    // These two settings have no control in the editor, and the lookup answers null for them. The
    // later tests can therefore read them through their parameters alone.
    EXPECT_EQ (view.getSliderFor (Setting::rmsSetting), nullptr);
    EXPECT_EQ (view.getSliderFor (Setting::lookAheadSetting), nullptr);

    struct Caption { const char* text; juce::Rectangle<int> bounds; };
    // Listed in the order of the view's caption index, which is not the order of the settings:
    // Ratio comes before Threshold here, while the table of controls above has them the other way
    // round.
    const Caption captions[] = { { "Attack", { 5, 200, 120, 20 } }, { "Release", { 5, 230, 120, 20 } },
                                 { "Ratio", { 353, 190, 70, 20 } }, { "Threshold", { 220, 190, 70, 20 } },
                                 { "Gain", { 486, 190, 70, 20 } } };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (view.getCaption (i).getText(), captions[i].text);
        EXPECT_EQ (view.getCaption (i).getBounds(), captions[i].bounds) << captions[i].text;
        EXPECT_EQ (view.getCaption (i).findColour (juce::Label::textColourId), juce::Colour (0xff9a9ca1));
    }

    // No grid in the trace's mode: the grid's label margin shows the editor's background.
    const auto shot = view.createComponentSnapshot (view.getLocalBounds());
    // The grid image would start at x = 40 and reach to 690, with the trace between 50 and 650.
    // Both points lie in the margins beside the trace, where grid labels have their place.
    EXPECT_EQ (shot.getPixelAt (45, 100), juce::Colour (0xff33363a));
    EXPECT_EQ (shot.getPixelAt (665, 45), juce::Colour (0xff33363a));
}

TEST (VSingleBandCompressorView, EachControlWritesItsParameterAndLeavesTheOthers)
{
    VSingleBandCompressor compressor;
    CompressorWindow window (compressor);
    ASSERT_NE (window.editor, nullptr);
    auto& view = *window.editor;
    // Kept from before the first input, since no control shows these two; they are compared again
    // after every control has been moved.
    const float rms = window.plain (Setting::rmsSetting), lookAhead = window.plain (Setting::lookAheadSetting);

    // Ratio 1 to 30 over the knob's 250-pixel drag: 26 pixels up make 4.0.
    auto& ratio = *view.getSliderFor (Setting::ratioSetting);
    // The range of 29 over 250 pixels makes 26 pixels worth 3.016. Added to the starting value 1,
    // that is 4.016, which the 0.1 step rounds to 4.0.
    window.dragKnob (ratio, 26);
    EXPECT_DOUBLE_EQ (ratio.getValue(), 4.0);
    EXPECT_FLOAT_EQ (window.plain (Setting::ratioSetting), 4.0f);

    ASSERT_TRUE (window.typeInto (numberSlider (view.getSliderFor (Setting::attackSetting)), "25"));
    EXPECT_FLOAT_EQ (window.plain (Setting::attackSetting), 25.0f);
    ASSERT_TRUE (window.typeInto (numberSlider (view.getSliderFor (Setting::releaseSetting)), "250"));
    EXPECT_FLOAT_EQ (window.plain (Setting::releaseSetting), 250.0f);

    auto& gain = *view.getSliderFor (Setting::makeUpSetting);
    window.dragKnob (gain, 40);
    EXPECT_GT (gain.getValue(), 0.0);
    EXPECT_NEAR (window.plain (Setting::makeUpSetting), gain.getValue(), 1e-4);

    auto& threshold = *view.getSliderFor (Setting::thresholdSetting);
    // A negative distance drags down and lowers the value. It has to leave the default of -10.5
    // first, or the double click below would have nothing to restore.
    window.dragKnob (threshold, -30);
    EXPECT_LT (window.plain (Setting::thresholdSetting), -10.5f);
    EXPECT_NEAR (window.plain (Setting::thresholdSetting), threshold.getValue(), 1e-4);
    // A double click returns the knob to its default, which is written.
    doubleClickAt (threshold, threshold.getLocalBounds().getCentre());
    EXPECT_FLOAT_EQ (window.plain (Setting::thresholdSetting), -10.5f);

    // Checked once more at the end: the ratio was set first, so any later control that wrote to it
    // would show here.
    EXPECT_FLOAT_EQ (window.plain (Setting::ratioSetting), 4.0f);
    EXPECT_FLOAT_EQ (window.plain (Setting::rmsSetting), rms);
    EXPECT_FLOAT_EQ (window.plain (Setting::lookAheadSetting), lookAhead);
}

TEST (VSingleBandCompressorView, SpectrumShowsTheOutputOverAGridToHalfTheRateAndOnlyAnotherToggleSwitchesBack)
{
    VSingleBandCompressor compressor;
    // The rate is set before the window opens, so the grid is built for it: half of 48000 Hz is
    // the 24000 Hz expected below.
    compressor.prepareToPlay (48000.0, 512);
    CompressorWindow window (compressor);
    ASSERT_NE (window.editor, nullptr);
    auto& view = *window.editor;
    auto& scope = view.getScopeArea();
    auto& scrollscopeToggle = scope.getScrollscopeToggle();
    auto& spectrumToggle = scope.getSpectrumToggle();

    EXPECT_FLOAT_EQ (scope.getGridMaxFrequency(), 24000.0f);
    // The size passed in is that of the spectrum alone, and the image comes out larger to hold the
    // labels: 10 pixels on the left, 40 on the right and 20 each above and below, which makes 650
    // by 160.
    const auto expectedGrid = VDynamicsScopeArea::renderGrid ({ 600, 120 }, 24000.0f, 1.0f);
    EXPECT_TRUE (imagesEqual (scope.getGridImage(), expectedGrid));
    EXPECT_EQ (scope.getGridImage().getBounds(), juce::Rectangle<int> (0, 0, 650, 160));

    // Clicking the toggle that is on changes nothing.
    window.input->click (scrollscopeToggle, { 10, 10 });
    EXPECT_TRUE (scrollscopeToggle.getToggleState());
    EXPECT_TRUE (scope.getScrollscopeView().isVisible());
    EXPECT_FALSE (compressor.isSpectrumMode());

    window.input->click (spectrumToggle, { 10, 10 });
    EXPECT_TRUE (spectrumToggle.getToggleState());
    EXPECT_FALSE (scrollscopeToggle.getToggleState());
    EXPECT_TRUE (compressor.isSpectrumMode());
    EXPECT_TRUE (scope.getSpectrumView().isVisible());
    EXPECT_FALSE (scope.getScrollscopeView().isVisible());

    // The grid lies behind the spectrum: its image at (40, 20) in the editor, labels included.
    const auto shot = view.createComponentSnapshot (view.getLocalBounds());
    int labelPixels = 0;
    for (int y = 0; y < expectedGrid.getHeight(); ++y)
        for (int x = 0; x < expectedGrid.getWidth(); ++x)
        {
            // Inside the image the spectrum starts at (10, 20), which the offset of (40, 20) turns
            // into the view's corner at (50, 40). That part is skipped because the spectrum paints
            // over the grid there, and transparent pixels are skipped because they show plain
            // background.
            const bool inScope = juce::Rectangle<int> (10, 20, 600, 120).contains (x, y);
            const auto grid = expectedGrid.getPixelAt (x, y);
            if (inScope || grid.getAlpha() == 0)
                continue;
            // Counts the pixels really compared. If the margins were empty, the loops would pass
            // without testing anything, and the check on this count catches that.
            ++labelPixels;
            EXPECT_TRUE (sameColour (shot.getPixelAt (40 + x, 20 + y), juce::Colour (0xff33363a).overlaidWith (grid), 4))
                << x << ", " << y;
        }
    EXPECT_GT (labelPixels, 500) << "level and frequency labels around the spectrum";
    // Row 20 of the image is the spectrum's first row, at y = 40 in the editor, so this point
    // shows that the grid is visible inside the area as well as around it.
    EXPECT_TRUE (sameColour (shot.getPixelAt (40 + 300, 20 + 20), expectedGrid.getPixelAt (300, 20), 1)) << "the grid's top line";

    // A second click on the active toggle must not switch it off, since that would leave neither
    // view chosen.
    window.input->click (spectrumToggle, { 10, 10 });
    EXPECT_TRUE (compressor.isSpectrumMode());
    EXPECT_TRUE (scope.getSpectrumView().isVisible());

    window.input->click (scrollscopeToggle, { 10, 10 });
    EXPECT_FALSE (compressor.isSpectrumMode());
    EXPECT_TRUE (scope.getScrollscopeView().isVisible());
    EXPECT_FALSE (scope.getSpectrumView().isVisible());
    // The same margin point as in the layout test: back in the trace's mode, the grid must be gone
    // from the picture too.
    EXPECT_EQ (view.createComponentSnapshot (view.getLocalBounds()).getPixelAt (45, 100), juce::Colour (0xff33363a));
}

TEST (VSingleBandCompressorView, APresetMovesEveryControlWithoutChangingWhatItLoaded)
{
    VSingleBandCompressor compressor;
    CompressorWindow window (compressor);
    ASSERT_NE (window.editor, nullptr);
    auto& view = *window.editor;

    // A second compressor produces the settings, so the one behind the window changes through
    // loading and nothing else.
    VSingleBandCompressor stored;
    // One value per setting in index order, so the array must grow with numSettings. Several of
    // them fall between the controls' steps on purpose: 6.27 shows as 6.3, and a control that
    // wrote its rounded value back would alter the parameter.
    const float values[] = { 6.27f, -20.03f, 33.0f, 420.0f, 0.01f, 0.004f, 3.33f };
    for (int i = 0; i < Setting::numSettings; ++i)
        stored.setParameterValue (i, values[i], false);
    const auto xml = stored.saveSettingsToXml();
    compressor.loadSettingsFromXml (xml.get());

    ASSERT_TRUE (pumpMessagesUntil ([&] { return std::abs (view.getSliderFor (Setting::releaseSetting)->getValue() - 420.0) < 1e-6; }));
    // Goes on pumping after the controls have moved, so that a late write from a control would
    // arrive before the parameters are compared.
    pumpMessages (100);
    EXPECT_NEAR (view.getSliderFor (Setting::ratioSetting)->getValue(), 6.3, 1e-6);
    EXPECT_NEAR (view.getSliderFor (Setting::thresholdSetting)->getValue(), -20.0, 1e-6);
    EXPECT_NEAR (view.getSliderFor (Setting::attackSetting)->getValue(), 33.0, 1e-6);
    EXPECT_NEAR (view.getSliderFor (Setting::makeUpSetting)->getValue(), 3.3, 1e-6);
    // The controls show rounded values; the parameters keep what was loaded.
    for (int i = 0; i < Setting::numSettings; ++i)
        EXPECT_FLOAT_EQ (window.plain (i), values[i]) << i;
}

TEST (VSingleBandCompressorView, ScreenshotsWithASignalPlayingInEnglishAndChinese)
{
    // The callback sets up the processor for the pictures. With a threshold of -20 dB and a ratio
    // of 6, a level 12 dB over the threshold comes out 2 dB over it, so a loud enough signal gives
    // a clear reduction of 10 dB.
    saveShotsWithASignalPlaying<VSingleBandCompressorView> ("SingleBandCompressor", "compressor", [] (VDynamicsProcessor& p)
    {
        p.setParameterValue (Setting::ratioSetting, 6.0f, false);
        p.setParameterValue (Setting::thresholdSetting, -20.0f, false);
    });
}
