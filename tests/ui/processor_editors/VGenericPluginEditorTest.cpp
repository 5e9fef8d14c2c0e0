#include "../../plugins/PluginTestSupport.h"
#include "../PeerInput.h"
#include "../UiTestSupport.h"
#include "FrameTestSupport.h"

#include "plugins/VVstPluginInstance.h"
#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/processor_editors/VGenericPluginEditor.h"

using namespace klangorn::test;

TEST (VGenericPluginEditor, ValuesKeepThePluginsTextAtMostThreeDecimals)
{
    struct Case { const char* text; const char* shown; };
    const Case cases[] = {
        { "0.500000", "0.500" },         { "-6.020600 dB", "-6.021 dB" }, { "12.5", "12.5" },
        { "  440.25 Hz", "440.25 Hz" },  { "On", "On" },                  { "3", "3" },
        { "-0.0000001", "0.000" },       { "1.0e-05", "1.0e-05" },        { "20000.000000 Hz", "20000.000 Hz" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (VGenericPluginEditor::formatValueText (c.text), c.shown) << c.text;
}

// The value boxes draw their text clear of their outline, in both languages and at both display
// scales: 3 Band EQ's "2000.000 Hz" ran into the box's right edge, its last letter under the
// outline.
TEST (VGenericPluginEditor, ValueTextsStayClearOfTheirBoxesEdges)
{
    const auto file = findInstalledPlugin ("3BandEQ-vst.so");
    KLANGORN_REQUIRE_PLUGIN (file);
    juce::String error;
    auto instance = VVstPluginInstance::create (file, 44100.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;

    for (const char* lang : { "en_GB.UTF-8", "zh_CN.UTF-8" })
    {
        ScopedResourceFolder resources (builtResourceFolder().getFullPathName());
        ScopedLanguage language (lang);
        VLookAndFeel lookAndFeel;
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        {
            VGenericPluginEditor editor (*instance);
            ASSERT_GT (editor.getNumRows(), 0);
            for (const float scale : { 1.0f, 2.0f })
            {
                const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, scale);
                for (int row = 0; row < editor.getNumRows(); ++row)
                {
                    auto& value = editor.getValueLabel (row);
                    SCOPED_TRACE (juce::String (lang) + " " + juce::String (scale) + "x, " + value.getText());
                    const auto box = (editor.getLocalArea (&value, value.getLocalBounds()).toFloat() * scale).toNearestInt();
                    // Inside the 1-pixel outline (scaled), the columns that show more than the box's fill.
                    const int outline = juce::roundToInt (scale);
                    const auto fill = image.getPixelAt (box.getX() + outline + 1, box.getY() + outline + 1);
                    int first = -1, last = -1;
                    for (int x = box.getX() + outline; x < box.getRight() - outline; ++x)
                        for (int y = box.getY() + outline; y < box.getBottom() - outline; ++y)
                            if (std::abs (image.getPixelAt (x, y).getBrightness() - fill.getBrightness()) > 0.15f)
                            {
                                first = first < 0 ? x : first;
                                last = x;
                                break;
                            }
                    ASSERT_GE (last, 0) << "no text drawn";
                    EXPECT_LE (last, box.getRight() - 3 * outline - 1) << "the text reaches the right edge";
                    EXPECT_GE (first, box.getX() + 3 * outline) << "the text reaches the left edge";
                }
            }
        }
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
}

TEST (VGenericPluginEditor, APluginsWindowShowsItsParametersAndTakesTypedValues)
{
    // A plug-in that declares no editor of its own.
    const auto file = findInstalledPlugin ("MaBitcrush-vst.so");
    KLANGORN_REQUIRE_PLUGIN (file);
    juce::String error;
    auto instance = VVstPluginInstance::create (file, 44100.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    auto* plugin = instance.get();
    VAudioProcessor::Ptr processor (new VAudioProcessor (instance.release(), "com.quellmooraudio.processor.external.MaBitcrush"));
    CleanPresetFolder presets { *processor };

    WindowCloser closer (openWindow (processor));
    auto* window = closer.get();
    auto* editor = dynamic_cast<VGenericPluginEditor*> (window->getProcessorView()->getEditor());
    ASSERT_NE (editor, nullptr);
    ASSERT_EQ (editor->getNumRows(), plugin->getParameters().size());
    ASSERT_GT (editor->getNumRows(), 0);
    EXPECT_TRUE (editor->isOpaque());

    // Every value fits its box: at most three decimals, never the plug-in's six.
    for (int row = 0; row < editor->getNumRows(); ++row)
    {
        auto& value = editor->getValueLabel (row);
        const auto text = value.getText();
        EXPECT_FALSE (text.containsAnyOf (".") && text.fromFirstOccurrenceOf (".", false, false).initialSectionContainingOnly ("0123456789").length() > 3)
            << text;
        EXPECT_LE (value.getFont().getStringWidthFloat (text), (float) value.getWidth()) << text;
    }

    // The first parameter ("resolution", in bits): a click on its value, "4" typed and Return.
    auto& parameter = *plugin->getParameters()[0];
    auto& value = editor->getValueLabel (0);
    ASSERT_TRUE (focusByClick (value) || value.isBeingEdited());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return value.getCurrentTextEditor() != nullptr; }));
    auto& field = *value.getCurrentTextEditor();
    pressKey (field, juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0));
    typeText (field, "4");
    pressKey (field, juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! value.isBeingEdited(); }));
    EXPECT_NEAR (parameter.getCurrentValueAsText().getDoubleValue(), 4.0, 0.01) << parameter.getCurrentValueAsText();
    EXPECT_TRUE (value.getText().startsWith ("4.00")) << value.getText();
    EXPECT_NEAR (editor->getSlider (0).getValue(), parameter.getValue(), 1.0e-3);
}


// lsp's own text-to-value call answers in the parameter's normalised range for its gain ports
// ("-6" gave -inf dB, "0.5" gave -10.03 dB): a typed value must end as the value shown, in the
// box's unit, or be refused with the box as it was.
TEST (VGenericPluginEditor, ATypedValueSetsTheValueShownInItsUnitOrIsRefused)
{
    const auto file = findInstalledPlugin ("compressor-stereo.so");
    KLANGORN_REQUIRE_PLUGIN (file);
    juce::String error;
    auto instance = VVstPluginInstance::create (file, 44100.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    VGenericPluginEditor editor (*instance);
    // Every row in view: the window is as tall as the list.
    PeerInput input (editor, { 0, 0, editor.getWidth(), editor.getNumRows() * VGenericPluginEditor::rowHeight + 2 * VGenericPluginEditor::margin });

    const auto rowOf = [&] (const juce::String& name)
    {
        for (int i = 0; i < instance->getParameters().size(); ++i)
            if (instance->getParameters()[i]->getName (64) == name)
                return i;
        return -1;
    };
    struct Case { const char* parameter; const char* typed; const char* shown; };
    const Case cases[] = {
        { "g_out", "-6", "-6.00" },        // dB, where the plug-in took -6 as a normalised value
        { "g_out", "0.5", "0.50" },
        { "g_out", "-6 dB", "-6.00" },     // with its unit
        { "kn", "-9.5", "-9.50" },         // the plug-in's own answer is right here
        { "scm", "lpf", "LPF" },           // a mode by its name
        { "sla", "12.5", "12.5" },         // ms
        { "g_out", "100", nullptr },       // beyond 60 dB: refused
        { "g_out", "loud", nullptr },      // no such value: refused
        { "scm", "3", nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.parameter) + " <- \"" + c.typed + "\"");
        const int row = rowOf (c.parameter);
        ASSERT_GE (row, 0);
        auto& parameter = *instance->getParameters()[row];
        auto& value = editor.getValueLabel (row);
        const auto textBefore = value.getText();
        const auto shownBefore = parameter.getCurrentValueAsText();

        ASSERT_TRUE (focusByClick (value) || value.isBeingEdited());
        ASSERT_TRUE (pumpMessagesUntil ([&] { return value.getCurrentTextEditor() != nullptr; }));
        auto& field = *value.getCurrentTextEditor();
        pressKey (field, juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0));
        typeText (field, c.typed);
        pressKey (field, juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! value.isBeingEdited(); }));

        if (c.shown != nullptr)
        {
            EXPECT_EQ (parameter.getCurrentValueAsText(), c.shown);
            EXPECT_TRUE (value.getText().startsWith (c.shown)) << value.getText();
        }
        else
        {
            EXPECT_EQ (parameter.getCurrentValueAsText(), shownBefore);
            EXPECT_EQ (value.getText(), textBefore);
        }
        EXPECT_NEAR (editor.getSlider (row).getValue(), parameter.getValue(), 1.0e-3);
    }
}
