// The MultiBand Compressor editor: its columns and crossover boxes, what each band's controls
// write when moved by real input, the crossovers' spacing rule while dragging, on release and
// when typed, the crossover marks on the spectrum, and screenshots with a signal playing.
#include "DynamicsEditorTestSupport.h"

#include "processors/dynamics/VMultiBandCompressor.h"
#include "processors/dynamics/VSingleBandCompressor.h"
#include "ui/controls/VLabel.h"
#include "ui/controls/VParamNumberSlider.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"
#include "ui/processor_editors/VMultiBandCompressorView.h"

using namespace klangorn::test;

namespace
{
using Setting = VSingleBandCompressor::Setting;
using MultiBandWindow = DynamicsEditorWindow<VMultiBandCompressorView>;
// The crossovers have consecutive parameters, so crossover k is found at this index plus k. The
// bands' parameters come in blocks of seven, addressed as band * 7 + setting.
constexpr int crossoverIndex = VMultiBandCompressor::firstCrossoverIndex;

/** Presses a number slider, drags it by pixels (up when positive) in steps and, when asked,
    releases it. */
void dragNumberSlider (juce::Slider& slider, int pixelsUp, bool release = true)
{
    // Without the release the button stays down, and the caller has to send it later from the same
    // end position. That lets a test look at the state in the middle of a drag.
    const auto centre = slider.getLocalBounds().getCentre();
    const juce::ModifierKeys down (juce::ModifierKeys::leftButtonModifier);
    // Moves the pointer onto the slider with no button held before pressing, as a real mouse would
    // arrive.
    sendMouse (slider, centre, {});
    pressAt (slider, centre);
    for (int step = 1; step <= 5; ++step)
    {
        // Screen y grows downwards, hence the minus sign. Multiplying before dividing keeps the
        // integer steps accurate and makes the last one land exactly: for 13 pixels they are 2, 5,
        // 7, 10 and 13.
        sendMouse (slider, centre.translated (0, -pixelsUp * step / 5), down);
        pumpMessages (5);
    }
    if (release)
    {
        sendMouse (slider, centre.translated (0, -pixelsUp), {});
        pumpMessages (20);
    }
}
} // namespace

TEST (VMultiBandCompressorView, OpensAt750x530WithFourColumnsAndTheCrossoversBetweenThem)
{
    VMultiBandCompressor compressor;
    MultiBandWindow window (compressor);
    ASSERT_NE (window.editor, nullptr);
    auto& view = *window.editor;
    auto& scope = view.getScopeArea();

    EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (0, 0, 750, 530));
    EXPECT_EQ (scope.getScrollscopeView().getBounds(), juce::Rectangle<int> (75, 40, 600, 120));
    EXPECT_EQ (scope.getSpectrumView().getBounds(), juce::Rectangle<int> (75, 40, 600, 120));
    EXPECT_EQ (scope.getScrollscopeToggle().getBounds(), juce::Rectangle<int> (75, 10, 100, 20));
    EXPECT_EQ (scope.getSpectrumToggle().getBounds(), juce::Rectangle<int> (185, 10, 100, 20));
    EXPECT_TRUE (scope.getScrollscopeToggle().getToggleState());

    const double crossovers[] = { 1000.0, 3000.0, 10000.0 };
    for (int k = 0; k < 3; ++k)
    {
        auto& box = view.getCrossover (k);
        // Each box is centred on the line between two columns: 240 + 30 = 270, then 410 and 550,
        // the same positions at which the separators are checked below.
        EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (240 + 140 * k, 185, 60, 20)) << k;
        EXPECT_EQ (box.getValue(), crossovers[k]);
        EXPECT_EQ (box.getTextValueSuffix(), " Hz");
        EXPECT_EQ (box.getInterval(), 1.0);
        EXPECT_EQ (box.getRange(), juce::Range<double> (20.0, 20000.0));
        // A skew below 1 gives the low frequencies more of the travel. With 0.2 the middle of the
        // range is 20 + 19980 x 0.5^5, about 644 Hz, and not 10010 Hz.
        EXPECT_NEAR (box.getSkewFactor(), 0.2, 1e-12);
    }

    const char* bandNames[] = { "Low", "Low Mid", "High Mid", "High" };
    for (int band = 0; band < 4; ++band)
    {
        // Columns are 140 pixels apart and centred on 200 + 140 * band. The threshold box (175 +
        // 25), the attack and release pair (145 to 255) and the band name (170 + 30) share that
        // centre.
        const int x = 175 + 140 * band;
        struct Control { int setting; juce::Rectangle<int> bounds; double step; const char* suffix; };
        const Control controls[] = {
            { Setting::attackSetting, { 145 + 140 * band, 220, 50, 20 }, 1.0, " ms" },
            { Setting::releaseSetting, { 205 + 140 * band, 220, 50, 20 }, 1.0, " ms" },
            { Setting::thresholdSetting, { x, 255, 50, 20 }, 0.1, " dB" },
            { Setting::ratioSetting, { x, 291, 48, 71 }, 0.1, "" },
            { Setting::makeUpSetting, { x, 381, 48, 71 }, 0.1, " dB" },
        };
        for (const auto& c : controls)
        {
            auto* control = view.getControl (band, c.setting);
            ASSERT_NE (control, nullptr);
            EXPECT_EQ (control->getBounds(), c.bounds) << band << "/" << c.setting;
            EXPECT_DOUBLE_EQ (control->getInterval(), c.step) << band << "/" << c.setting;
            EXPECT_EQ (control->getTextValueSuffix(), c.suffix) << band << "/" << c.setting;
            // Reads the parameter by its position in the band's block of seven, so a control
            // attached to the wrong band or setting shows up as soon as their defaults differ.
            EXPECT_NEAR (control->getValue(), window.plain (band * 7 + c.setting), 1e-6);
        }
        EXPECT_EQ (dynamic_cast<VNumberSlider*> (view.getControl (band, Setting::thresholdSetting)) != nullptr, true);
        // This setting has no control in the editor. getControl answers with null for it, so code
        // that loops over the settings has to check the pointer.
        EXPECT_EQ (view.getControl (band, Setting::rmsSetting), nullptr);
        EXPECT_EQ (view.getBandLabel (band).getText(), bandNames[band]);
        EXPECT_EQ (view.getBandLabel (band).getBounds(), juce::Rectangle<int> (170 + 140 * band, 462, 60, 20));
    }

    const std::pair<const char*, juce::Rectangle<int>> captions[] = {
        { "Crossover", { 5, 185, 120, 20 } }, { "Attack & Release", { 5, 220, 120, 20 } },
        { "Threshold", { 5, 255, 120, 20 } }, { "Ratio", { 5, 305, 120, 20 } }, { "Gain", { 5, 395, 120, 20 } },
    };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (view.getCaption (i).getText(), captions[i].first);
        EXPECT_EQ (view.getCaption (i).getBounds(), captions[i].second);
    }

    // Separators between the columns, from the attack row to the band names' bottom.
    const auto shot = view.createComponentSnapshot (view.getLocalBounds());
    // The lines are one pixel wide, so x + 1 already shows the background. The band names end at
    // 462 + 20 = 482, which makes 481 the last row of the line and 483 background.
    for (const int x : { 270, 410, 550 })
    {
        EXPECT_EQ (shot.getPixelAt (x, 240), juce::Colour (0xff1e2023)) << x;
        EXPECT_EQ (shot.getPixelAt (x, 481), juce::Colour (0xff1e2023)) << x;
        EXPECT_EQ (shot.getPixelAt (x, 483), juce::Colour (0xff33363a)) << x;
        EXPECT_EQ (shot.getPixelAt (x + 1, 240), juce::Colour (0xff33363a)) << x;
    }
}

TEST (VMultiBandCompressorView, EachBandsControlsWriteTheirOwnParameters)
{
    VMultiBandCompressor compressor;
    MultiBandWindow window (compressor);
    ASSERT_NE (window.editor, nullptr);
    auto& view = *window.editor;

    // Band 2's ratio knob writes parameter 14, band 3's gain knob parameter 27.
    window.dragKnob (*view.getControl (2, Setting::ratioSetting), 26);
    EXPECT_FLOAT_EQ (window.plain (14), 4.0f);
    window.dragKnob (*view.getControl (3, Setting::makeUpSetting), 40);
    // Only the direction is fixed here; the next check ties the parameter to whatever value the
    // knob reached.
    EXPECT_GT (window.plain (27), 0.0f);
    EXPECT_NEAR (window.plain (27), view.getControl (3, Setting::makeUpSetting)->getValue(), 1e-4);

    // Number boxes, typed: band 1's threshold (8), band 0's attack (2), band 3's release (24).
    auto& threshold = *dynamic_cast<VNumberSlider*> (view.getControl (1, Setting::thresholdSetting));
    ASSERT_TRUE (window.typeInto (threshold, "-20.5"));
    EXPECT_FLOAT_EQ (window.plain (8), -20.5f);
    ASSERT_TRUE (window.typeInto (*dynamic_cast<VNumberSlider*> (view.getControl (0, Setting::attackSetting)), "25"));
    EXPECT_FLOAT_EQ (window.plain (2), 25.0f);
    ASSERT_TRUE (window.typeInto (*dynamic_cast<VNumberSlider*> (view.getControl (3, Setting::releaseSetting)), "250"));
    EXPECT_FLOAT_EQ (window.plain (24), 250.0f);

    // Nothing else moved.
    VMultiBandCompressor fresh;
    // 31 parameters are four bands of seven plus three crossovers. The five written above are
    // skipped, and the other 26 must still match an untouched processor, which catches a control
    // that writes to a second place.
    for (int i = 0; i < 31; ++i)
        if (i != 14 && i != 27 && i != 8 && i != 2 && i != 24)
            EXPECT_EQ (window.plain (i), fresh.getParameterAt (i)->getPlainValue()) << i;
}

TEST (VMultiBandCompressorView, CrossoversKeepTheirSpacing)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, float>> preset;   // crossover parameters set first
        int crossover;
        int pixelsUp;
        float shown;                                  // the box and the parameter after the release
    };
    // A crossover stays at or above 1.1 times its lower neighbour and at or below 0.9 times its
    // upper one. In the third case 22 x 0.9 = 19.8 lies under the range, so the result is its
    // lower end, 20. In the fourth, 3000 x 1.1 = 3300. A shown value of -1 means that no snap is
    // expected and the dragged value itself must remain.
    const Case cases[] = {
        { "Crossover1 dragged below 1100 snaps to 1000 x 1.1", {}, 1, -13, 1100.0f },
        { "Crossover0 dragged past 3000 x 0.9 snaps back", {}, 0, 20, 2700.0f },
        { "Crossover0 snaps to 20 when Crossover1 is at 22", { { 0, 20.0f }, { 1, 22.0f } }, 0, 30, 20.0f },
        { "Crossover2 dragged below 3300 snaps up", {}, 2, -60, 3300.0f },
        { "Crossover1 inside the spacing is written as it is", {}, 1, 5, -1.0f },
    };
    for (const auto& c : cases)
    {
        VMultiBandCompressor compressor;
        MultiBandWindow window (compressor);
        ASSERT_NE (window.editor, nullptr);
        auto& view = *window.editor;
        // setParameter takes a normalised value, so the frequency is converted with the
        // parameter's own range first.
        for (const auto& [k, value] : c.preset)
            compressor.setParameter (crossoverIndex + k, compressor.getParameterAt (crossoverIndex + k)->convertToNormalised (value));
        // Lets the boxes take over the preset values before the drag starts from them.
        pumpMessages (50);

        auto& box = view.getCrossover (c.crossover);
        const float before = window.plain (crossoverIndex + c.crossover);
        dragNumberSlider (box, c.pixelsUp, false);
        const double dragged = box.getValue();
        // Makes sure that the drag moved the box at all; otherwise the checks after the release
        // could pass on a value that was never touched.
        EXPECT_NE (dragged, (double) before) << c.what;
        if (c.shown > 0.0f)
        {
            // Held beyond the rule: shown, not written.
            EXPECT_NE (window.plain (crossoverIndex + c.crossover), (float) dragged) << c.what;
        }
        // The release is sent from where the drag ended, so it adds no movement and any further
        // change of the value comes from letting go.
        sendMouse (box, box.getLocalBounds().getCentre().translated (0, -c.pixelsUp), {});
        pumpMessages (20);

        const float expected = c.shown > 0.0f ? c.shown : (float) dragged;
        EXPECT_NEAR (box.getValue(), expected, 1e-3) << c.what;
        EXPECT_NEAR (window.plain (crossoverIndex + c.crossover), expected, 1e-3) << c.what;
    }
}

TEST (VMultiBandCompressorView, ATypedCrossoverBeyondTheRuleIsShownAndMarkedButNotWritten)
{
    VMultiBandCompressor compressor;
    // Prepared before the editor opens. The rate sets the end of the spectrum's axis, 48000 / 2 =
    // 24000 Hz, and the mark positions below are calculated with that number.
    compressor.prepareToPlay (48000.0, 512);
    MultiBandWindow window (compressor);
    ASSERT_NE (window.editor, nullptr);
    auto& view = *window.editor;
    auto& scope = view.getScopeArea();

    window.input->click (scope.getSpectrumToggle(), { 10, 10 });
    ASSERT_TRUE (compressor.isSpectrumMode());
    EXPECT_FLOAT_EQ (scope.getGridMaxFrequency(), 24000.0f);

    // The upper limit beside 3000 Hz is 2700, so 5000 breaks the rule. Unlike a released drag,
    // typing does not snap: the box keeps 5000 and the parameter stays at its old 1000.
    ASSERT_TRUE (window.typeInto (view.getCrossover (0), "5000"));
    EXPECT_EQ (view.getCrossover (0).getValue(), 5000.0);
    EXPECT_EQ (window.plain (crossoverIndex), 1000.0f);

    // The three marks stand at the boxes' values on the grid's axis, in their colours.
    const auto area = scope.getScopeBounds();
    const auto shot = view.createComponentSnapshot (view.getLocalBounds());
    // The first entry is the typed 5000 and not the parameter's 1000, so the first mark stands to
    // the right of the second. The colours identify each mark even when the order on the axis is
    // reversed.
    const double values[] = { 5000.0, 3000.0, 10000.0 };
    const juce::uint32 colours[] = { 0xff6a5acd, 0xff4682b4, 0xff87ceeb };
    for (int k = 0; k < 3; ++k)
    {
        // The width, the axis end and the truncation to whole pixels have to match the view's own
        // calculation, or the sampled column misses the line.
        const int x = area.getX() + (int) frequencyToPosition ((float) values[k], 600.0f, 24000.0f);
        EXPECT_EQ (view.getCrossoverMarkX (k), x) << k;
        EXPECT_EQ (shot.getPixelAt (x, area.getY() + 30), juce::Colour (colours[k])) << k;
    }
    // No mark at the parameter's 1000 Hz.
    const int stale = area.getX() + (int) frequencyToPosition (1000.0f, 600.0f, 24000.0f);
    EXPECT_NE (shot.getPixelAt (stale, area.getY() + 30), juce::Colour (colours[0]));

    // Back to the trace: no grid and no marks.
    window.input->click (scope.getScrollscopeToggle(), { 10, 10 });
    EXPECT_FALSE (compressor.isSpectrumMode());
    const auto trace = view.createComponentSnapshot (view.getLocalBounds());
    EXPECT_EQ (trace.getPixelAt (area.getX() - 5, area.getY() + 30), juce::Colour (0xff33363a));
}

TEST (VMultiBandCompressorView, CrossoverBoxesStopWhereTheProcessorStopsApplyingThem)
{
    // At 32 kHz the processor ignores crossovers above 0.48 x 32000 = 15360 Hz: a box showing
    // more would show a split that is never made.
    VMultiBandCompressor compressor;
    compressor.prepareToPlay (32000.0, 512);
    MultiBandWindow window (compressor);
    ASSERT_NE (window.editor, nullptr);
    auto& top = window.editor->getCrossover (2);
    EXPECT_EQ (top.getMaximum(), 15360.0);

    // 18000 lies inside the usual range of 20 to 20000 Hz, so only the limit derived from the
    // sample rate can reduce it.
    ASSERT_TRUE (window.typeInto (top, "18000"));
    EXPECT_EQ (top.getValue(), 15360.0);
    EXPECT_EQ (window.plain (crossoverIndex + 2), 15360.0f);
    // Box, parameter and engine must agree on the same frequency, which shows that a value exactly
    // at the limit is still applied and not ignored.
    EXPECT_EQ (compressor.getEngine (0)->getCrossoverFrequency (2), 15360.0);
}

TEST (VMultiBandCompressorView, ScreenshotsWithASignalPlayingInEnglishAndChinese)
{
    for (const bool chinese : { false, true })
    {
        // Declared first in the loop body, so the language outlives the processor and the editor
        // created after it and is restored before the next pass. It stays null in the English
        // pass.
        std::unique_ptr<ScopedChinese> language;
        if (chinese)
            language = std::make_unique<ScopedChinese>();
        PlayingDynamicsProcessor playing ("MultiBandCompressor");
        ASSERT_TRUE (playing.playing);
        auto& compressor = dynamic_cast<VMultiBandCompressor&> (*playing.processor);
        for (int band = 0; band < 4; ++band)
        {
            // A low threshold with a high ratio makes the reduction easy to see: a level 12 dB
            // above -20 leaves a 6:1 compressor 2 dB above it, which is 10 dB of reduction.
            compressor.setParameterValue (band * 7 + Setting::ratioSetting, 6.0f, false);
            compressor.setParameterValue (band * 7 + Setting::thresholdSetting, -20.0f, false);
        }

        MultiBandWindow window (compressor);
        ASSERT_NE (window.editor, nullptr);
        auto& scope = window.editor->getScopeArea();
        const juce::String lang = chinese ? "zh" : "en";
        // The expected text goes through the same translation as the label, so one check serves
        // both languages.
        EXPECT_EQ (window.editor->getBandLabel (1).getText(), TRANS ("Low Mid"));

        // The 440 Hz sine lies in the lowest band: its curve shows the reduction.
        pumpMessages (2000);
        const auto curves = compressor.copyScrollscopeHistory (0);
        ASSERT_EQ (curves.size(), 4u);
        // Looks at entries 400 to 599 and asks for at least one point below -3 dB, so the exact
        // course of the curve does not matter.
        EXPECT_LT (*std::min_element (curves[0] + 400, curves[0] + 600), -3.0f);
        for (const float scale : { 1.0f, 2.0f })
            saveShot (*window.editor, scale, "multiband-scrollscope-" + lang + "-x" + juce::String ((int) scale));

        window.input->click (scope.getSpectrumToggle(), { 10, 10 });
        pumpMessages (600);
        // A level above -40 shows that the analyser has received the signal, so the shots that
        // follow do not picture an empty spectrum.
        EXPECT_GT (scope.getSpectrumView().getDisplayedLevel (0, 10), -40.0);
        for (const float scale : { 1.0f, 2.0f })
            saveShot (*window.editor, scale, "multiband-spectrum-" + lang + "-x" + juce::String ((int) scale));
    }
}
