#include "TestProcessorFactory.h"
#include "KlangornTestSupport.h"
#include "processors/core/VAudioProcessorFactory.h"
#include "processors/core/VProcessorPresets.h"
#include "processors/effects/VAmplification.h"

#include <gtest/gtest.h>

namespace
{
const juce::String ampId = "com.quellmooraudio.processor.Amplification";

VAudioProcessor::Ptr makeAmp()
{
    return VAudioProcessor::Ptr (klangorn::test::processorFactory().createProcessor (ampId));
}

float gain0 (const VAudioProcessor& p) { return p.getInternalProcessor()->getParameterAt (0)->getPlainValue(); }

struct PresetFolderCleaner
{
    PresetFolderCleaner() { makeAmp()->getPresetFolder().deleteRecursively(); }
    ~PresetFolderCleaner() { makeAmp()->getPresetFolder().deleteRecursively(); }
};
} // namespace

TEST (VProcessorPresets, SavedPresetIsListedLoadedAndRemoved)
{
    PresetFolderCleaner cleaner;
    auto amp = makeAmp();
    EXPECT_EQ (amp->getPresetFolder(), VProcessorPresets::getPresetsFolder().getChildFile ("Amplification"));

    amp->getInternalProcessor()->setParameterValue (0, -12.0f, true);
    ASSERT_TRUE (amp->savePreset ("Quiet"));
    const auto file = amp->getPresetFolder().getChildFile ("Quiet.klfxpreset");
    ASSERT_TRUE (file.existsAsFile());

    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    EXPECT_EQ (bytes, amp->getState()); // exactly the state bytes

    amp->loadPreset (VProcessorPresets::defaultPresetName);
    EXPECT_FLOAT_EQ (gain0 (*amp), 0.0f);
    EXPECT_TRUE (file.existsAsFile()); // "Default" touches no file

    EXPECT_TRUE (amp->getPresetNames().contains ("Quiet"));
    ASSERT_TRUE (amp->loadPreset ("Quiet"));
    EXPECT_FLOAT_EQ (gain0 (*amp), -12.0f);
    EXPECT_FALSE (amp->loadPreset ("Missing"));

    EXPECT_FALSE (amp->removePreset ("Last used"));
    EXPECT_FALSE (amp->removePreset ("Default"));
    EXPECT_TRUE (amp->removePreset ("Quiet"));
    EXPECT_FALSE (file.exists());
    EXPECT_FLOAT_EQ (gain0 (*amp), 0.0f);
}

TEST (VProcessorPresets, LastUsedIsRewrittenUnlessReadOnly)
{
    PresetFolderCleaner cleaner;
    auto amp = makeAmp();
    const auto lastUsed = amp->getPresetFolder().getChildFile ("Last used.klfxpreset");

    amp->getInternalProcessor()->setParameterValue (0, 3.0f, true);
    amp->saveLastUsedPreset();
    ASSERT_TRUE (lastUsed.existsAsFile());
    amp->getInternalProcessor()->setParameterValue (0, 6.0f, true);
    amp->saveLastUsedPreset();

    auto fresh = makeAmp();
    ASSERT_TRUE (fresh->loadPreset ("Last used"));
    EXPECT_FLOAT_EQ (gain0 (*fresh), 6.0f);

    lastUsed.setReadOnly (true);
    amp->getInternalProcessor()->setParameterValue (0, -6.0f, true);
    amp->saveLastUsedPreset();
    lastUsed.setReadOnly (false);
    ASSERT_TRUE (fresh->loadPreset ("Last used"));
    EXPECT_FLOAT_EQ (gain0 (*fresh), 6.0f);
}

TEST (VProcessorPresets, HiddenFilesAreNotListedAndSubFoldersAre)
{
    PresetFolderCleaner cleaner;
    auto amp = makeAmp();
    ASSERT_TRUE (amp->savePreset ("A"));
    amp->getPresetFolder().getChildFile (".hidden.klfxpreset").replaceWithText ("x");
    amp->getPresetFolder().getChildFile ("notes.txt").replaceWithText ("x");
    amp->getPresetFolder().getChildFile ("Sub").createDirectory();
    amp->getPresetFolder().getChildFile ("Sub/B.klfxpreset").replaceWithText ("x");

    auto names = amp->getPresetNames();
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ({ "A", "B" }));
}

TEST (VProcessorPresets, NonFiniteValuesInAPresetAreIgnored)
{
    PresetFolderCleaner cleaner;
    auto amp = makeAmp();
    amp->getPresetFolder().createDirectory();
    juce::XmlElement xml ("Amplification_SETTINGS");
    xml.setAttribute ("Gain_0", "nan");
    xml.setAttribute ("Gain_1", "inf");
    xml.setAttribute ("Gain_2", 0.0);
    const auto text = xml.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    amp->getPresetFolder().getChildFile ("Shared.klfxpreset").replaceWithData (out.getData(), out.getDataSize());

    ASSERT_TRUE (amp->loadPreset ("Shared"));
    auto* amplification = dynamic_cast<VAmplification*> (amp->getProcessor());
    EXPECT_FLOAT_EQ (amplification->getGain (0), 1.0f);
    EXPECT_FLOAT_EQ (amplification->getGain (1), 1.0f);
    EXPECT_NEAR (amplification->getGain (2), 0.001f, 1e-7f);
}

TEST (VProcessorPresets, NamesAreSanitisedIntoOneFolderLevel)
{
    for (auto name : { "../../etc", "a/b", "..", ".", "", "x\\y", " / " })
    {
        const auto safe = VProcessorPresets::sanitiseName (name);
        EXPECT_FALSE (safe.containsAnyOf ("/\\")) << name;
        EXPECT_NE (safe, "..");
        EXPECT_NE (safe, ".");
        EXPECT_NE (safe, "");
        const auto folder = VProcessorPresets::getProcessorFolder ("com.quellmooraudio.processor.external.x", name);
        EXPECT_EQ (folder.getParentDirectory(), VProcessorPresets::getPresetsFolder()) << name;
    }
    EXPECT_EQ (VProcessorPresets::sanitiseName ("Vocal Removal"), "Vocal Removal");

    // A plug-in whose name climbs out of the folder still saves inside it.
    VAudioProcessor::Ptr plug (new VAudioProcessor (new VAmplification(), "com.quellmooraudio.processor.external.evil"));
    EXPECT_EQ (plug->getPresetFolder().getParentDirectory(), VProcessorPresets::getPresetsFolder());
    ASSERT_TRUE (plug->savePreset ("../../escape"));
    EXPECT_TRUE (plug->getPresetFolder().getChildFile ("_.._.._escape.klfxpreset").existsAsFile());
    EXPECT_EQ (plug->getPresetNames(), juce::StringArray ("_.._.._escape"));
    EXPECT_FALSE (VProcessorPresets::getPresetsFolder().getParentDirectory().getChildFile ("escape.klfxpreset").exists());
    plug->getPresetFolder().deleteRecursively();
}

TEST (VProcessorPresets, FactoryPresetsCopiedWhenNewOrVersionDiffers)
{
    klangorn::test::TempFolder temp;
    const auto factory = temp["factory"];
    factory.getChildFile ("Amplification").createDirectory();
    factory.getChildFile ("Amplification/Loud.klfxpreset").replaceWithText ("factory");
    const auto user = temp["user"];

    EXPECT_TRUE (VProcessorPresets::installFactoryPresets (user, factory, "1.1.5")); // new folder
    EXPECT_EQ (user.getChildFile ("Amplification/Loud.klfxpreset").loadFileAsString(), "factory");

    user.getChildFile ("Amplification/Loud.klfxpreset").replaceWithText ("edited");
    user.getChildFile ("Amplification/Mine.klfxpreset").replaceWithText ("mine");
    EXPECT_FALSE (VProcessorPresets::installFactoryPresets (user, factory, "1.1.5"));
    EXPECT_EQ (user.getChildFile ("Amplification/Loud.klfxpreset").loadFileAsString(), "edited");

    EXPECT_TRUE (VProcessorPresets::installFactoryPresets (user, factory, "1.1.4"));
    EXPECT_EQ (user.getChildFile ("Amplification/Loud.klfxpreset").loadFileAsString(), "factory");
    EXPECT_EQ (user.getChildFile ("Amplification/Mine.klfxpreset").loadFileAsString(), "mine");
}
