#include "../../plugins/PluginTestSupport.h"
#include "../PeerInput.h"
#include "FrameTestSupport.h"

#include "plugins/VVstPluginInstance.h"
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
    ASSERT_TRUE (pumpMessagesUntil ([&] { return value.getCurrentTextEditor() != nullptr; }, 3000));
    auto& field = *value.getCurrentTextEditor();
    pressKey (field, juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0));
    typeText (field, "4");
    pressKey (field, juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! value.isBeingEdited(); }, 3000));
    EXPECT_NEAR (parameter.getCurrentValueAsText().getDoubleValue(), 4.0, 0.01) << parameter.getCurrentValueAsText();
    EXPECT_TRUE (value.getText().startsWith ("4.00")) << value.getText();
    EXPECT_NEAR (editor->getSlider (0).getValue(), parameter.getValue(), 1.0e-3);
}
