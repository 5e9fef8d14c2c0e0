/*
 * Checks how effect settings are kept as files: a preset is the processor's state chunk, stored in
 * a folder of its own for each effect and listed by file name. Tests save, load and remove presets
 * through VAudioProcessor, then go on to names that try to leave the folder, factory presets
 * copied by version, and damaged files, which must leave the settings alone. The last group loads
 * stereo gains on six channels. Tests that write to the Amplification folder clear it before and
 * after through PresetFolderCleaner, so they depend on nothing an earlier test has left.
 */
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

// Reads the first channel's gain in decibels, so 0 means unchanged.
float gain0 (const VAudioProcessor& p) { return p.getInternalProcessor()->getParameterAt (0)->getPlainValue(); }

/** A "VC2!" state chunk around a settings text. */
juce::MemoryBlock stateChunk (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    // The length is counted in UTF-8 bytes, not characters, and leaves out the closing zero.
    // writeInt stores it little-endian, as the chunk format wants.
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// One line without an XML declaration, the same form that getStateInformation writes.
juce::String singleLine (const juce::XmlElement& xml)
{
    return xml.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

// Clearing on construction removes what an aborted run may have left. It has to be a test's first
// local, so that it is destroyed last and clears up after everything else.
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

    // The default preset is no file; loading it puts the parameters back to their defaults, here 0
    // dB.
    amp->loadPreset (VProcessorPresets::defaultPresetName);
    EXPECT_FLOAT_EQ (gain0 (*amp), 0.0f);
    EXPECT_TRUE (file.existsAsFile()); // "Default" touches no file

    EXPECT_TRUE (amp->getPresetNames().contains ("Quiet"));
    ASSERT_TRUE (amp->loadPreset ("Quiet"));
    EXPECT_FLOAT_EQ (gain0 (*amp), -12.0f);
    // A name without a file reports failure.
    EXPECT_FALSE (amp->loadPreset ("Missing"));

    // These two names are reserved and cannot be removed by the user.
    EXPECT_FALSE (amp->removePreset ("Last used"));
    EXPECT_FALSE (amp->removePreset ("Default"));
    EXPECT_TRUE (amp->removePreset ("Quiet"));
    EXPECT_FALSE (file.exists());
    // Removing a preset also returns the settings to their defaults: the gain was -12 dB just
    // before.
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
    // The second save must replace the first, so the file is expected to hold 6 dB and not 3.
    amp->getInternalProcessor()->setParameterValue (0, 6.0f, true);
    amp->saveLastUsedPreset();

    // A new processor starts at 0 dB, so 6 dB can only have come from the file.
    auto fresh = makeAmp();
    ASSERT_TRUE (fresh->loadPreset ("Last used"));
    EXPECT_FLOAT_EQ (gain0 (*fresh), 6.0f);

    // A write-protected file is left as it is, without an error reaching the caller. If it were
    // rewritten, the load below would bring -6 dB.
    lastUsed.setReadOnly (true);
    amp->getInternalProcessor()->setParameterValue (0, -6.0f, true);
    amp->saveLastUsedPreset();
    // The protection is lifted before the test ends, since it can keep the cleaner from deleting
    // the file on some platforms.
    lastUsed.setReadOnly (false);
    ASSERT_TRUE (fresh->loadPreset ("Last used"));
    EXPECT_FLOAT_EQ (gain0 (*fresh), 6.0f);
}

TEST (VProcessorPresets, HiddenFilesAreNotListedAndSubFoldersAre)
{
    PresetFolderCleaner cleaner;
    auto amp = makeAmp();
    ASSERT_TRUE (amp->savePreset ("A"));
    // The contents are not valid presets, and that is no matter: listing goes by name and
    // extension and does not look inside.
    amp->getPresetFolder().getChildFile (".hidden.klfxpreset").replaceWithText ("x");
    amp->getPresetFolder().getChildFile ("notes.txt").replaceWithText ("x");
    amp->getPresetFolder().getChildFile ("Sub").createDirectory();
    amp->getPresetFolder().getChildFile ("Sub/B.klfxpreset").replaceWithText ("x");

    auto names = amp->getPresetNames();
    // Folder scans promise no order, so the names are sorted before comparing. The one from the
    // sub-folder appears without its path.
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ({ "A", "B" }));
}

TEST (VProcessorPresets, NonFiniteValuesInAPresetAreIgnored)
{
    PresetFolderCleaner cleaner;
    auto amp = makeAmp();
    // No preset has been saved yet, so the folder must be made before a file can be written into
    // it by hand.
    amp->getPresetFolder().createDirectory();
    juce::XmlElement xml ("Amplification_SETTINGS");
    xml.setAttribute ("Gain_0", "nan");
    xml.setAttribute ("Gain_1", "inf");
    // A valid value next to the two bad ones: 0 is -60 dB, a factor of 0.001. It shows that the
    // rest of the file still loads, while the first two gains keep the factor 1.
    xml.setAttribute ("Gain_2", 0.0);
    const auto chunk = stateChunk (singleLine (xml));
    amp->getPresetFolder().getChildFile ("Shared.klfxpreset").replaceWithData (chunk.getData(), chunk.getSize());

    ASSERT_TRUE (amp->loadPreset ("Shared"));
    auto* amplification = dynamic_cast<VAmplification*> (amp->getProcessor());
    EXPECT_FLOAT_EQ (amplification->getGain (0), 1.0f);
    EXPECT_FLOAT_EQ (amplification->getGain (1), 1.0f);
    EXPECT_NEAR (amplification->getGain (2), 0.001f, 1e-7f);
}

TEST (VProcessorPresets, NamesAreSanitisedIntoOneFolderLevel)
{
    // Covers both kinds of slash, the two dot names that mean a folder, an empty name and one with
    // little but spaces.
    for (auto name : { "../../etc", "a/b", "..", ".", "", "x\\y", " / " })
    {
        const auto safe = VProcessorPresets::sanitiseName (name);
        EXPECT_FALSE (safe.containsAnyOf ("/\\")) << name;
        EXPECT_NE (safe, "..");
        EXPECT_NE (safe, ".");
        EXPECT_NE (safe, "");
        // The parent must be the presets folder itself, so a name can neither climb out of it nor
        // create deeper levels.
        const auto folder = VProcessorPresets::getProcessorFolder ("com.quellmooraudio.processor.external.x", name);
        EXPECT_EQ (folder.getParentDirectory(), VProcessorPresets::getPresetsFolder()) << name;
    }
    // Ordinary names, spaces included, must pass unchanged, or presets saved under them would no
    // longer be found.
    EXPECT_EQ (VProcessorPresets::sanitiseName ("Vocal Removal"), "Vocal Removal");

    // A plug-in whose name climbs out of the folder still saves inside it.
    VAudioProcessor::Ptr plug (new VAudioProcessor (new VAmplification(), "com.quellmooraudio.processor.external.evil"));
    EXPECT_EQ (plug->getPresetFolder().getParentDirectory(), VProcessorPresets::getPresetsFolder());
    ASSERT_TRUE (plug->savePreset ("../../escape"));
    // Both slashes become underscores and one more goes in front of the leading dots. The name
    // therefore does not start with a dot, and the preset still appears in the list.
    EXPECT_TRUE (plug->getPresetFolder().getChildFile ("_.._.._escape.klfxpreset").existsAsFile());
    EXPECT_EQ (plug->getPresetNames(), juce::StringArray ("_.._.._escape"));
    // This is where the path would have led had it been followed: two levels up from the plug-in's
    // folder.
    EXPECT_FALSE (VProcessorPresets::getPresetsFolder().getParentDirectory().getChildFile ("escape.klfxpreset").exists());
    // The cleaner knows just the Amplification folder, so this one is removed by hand.
    plug->getPresetFolder().deleteRecursively();
}

TEST (VProcessorPresets, FactoryPresetsCopiedWhenNewOrVersionDiffers)
{
    // Source and target folders are both passed in, so this test stays away from the real presets
    // folder.
    klangorn::test::TempFolder temp;
    const auto factory = temp["factory"];
    factory.getChildFile ("Amplification").createDirectory();
    factory.getChildFile ("Amplification/Loud.klfxpreset").replaceWithText ("factory");
    const auto user = temp["user"];

    EXPECT_TRUE (VProcessorPresets::installFactoryPresets (user, factory, "1.1.5")); // new folder
    EXPECT_EQ (user.getChildFile ("Amplification/Loud.klfxpreset").loadFileAsString(), "factory");

    user.getChildFile ("Amplification/Loud.klfxpreset").replaceWithText ("edited");
    user.getChildFile ("Amplification/Mine.klfxpreset").replaceWithText ("mine");
    // The same version again copies nothing and returns false, so what the user edited survives.
    EXPECT_FALSE (VProcessorPresets::installFactoryPresets (user, factory, "1.1.5"));
    EXPECT_EQ (user.getChildFile ("Amplification/Loud.klfxpreset").loadFileAsString(), "edited");

    // 1.1.4 is lower than the installed 1.1.5, yet it copies: versions are compared for being
    // different, not for being newer. Files of the same name are overwritten, while the user's own
    // extra preset remains.
    EXPECT_TRUE (VProcessorPresets::installFactoryPresets (user, factory, "1.1.4"));
    EXPECT_EQ (user.getChildFile ("Amplification/Loud.klfxpreset").loadFileAsString(), "factory");
    EXPECT_EQ (user.getChildFile ("Amplification/Mine.klfxpreset").loadFileAsString(), "mine");
}

namespace
{
struct DamagedPreset
{
    const char* name;
    // Receives the bytes of a valid preset and returns what is to be written in its place. A case
    // may ignore the input and build its own.
    std::function<juce::MemoryBlock (const juce::MemoryBlock& good)> damage;
};

// GoogleTest finds this by its name and argument type and prints the case name in place of raw
// bytes.
void PrintTo (const DamagedPreset& c, std::ostream* os) { *os << c.name; }

// The cases fail at different depths. Random bytes, from a fixed seed, lack the marker; the halved
// file promises more text than it has; the third has a correct header around text that is no XML;
// the last parses well but carries another processor's tag.
const DamagedPreset damagedPresets[] = {
    { "RandomBytes", [] (const juce::MemoryBlock&)
      {
          juce::MemoryBlock bytes (300);
          juce::Random random (7);
          random.fillBitsRandomly (bytes.getData(), bytes.getSize());
          return bytes;
      } },
    { "CutShort", [] (const juce::MemoryBlock& good) { return juce::MemoryBlock (good.getData(), good.getSize() / 2); } },
    { "NotXml", [] (const juce::MemoryBlock&) { return stateChunk ("Gain_0=\"0.9\" <<"); } },
    { "AnotherProcessors", [] (const juce::MemoryBlock&)
      {
          // The attribute name is one that Amplification knows, so the tag alone has to cause the
          // refusal.
          juce::XmlElement xml ("Reverb_SETTINGS");
          xml.setAttribute ("Gain_0", 0.9);
          return stateChunk (singleLine (xml));
      } },
};

class DamagedPresetFile : public testing::TestWithParam<DamagedPreset>
{
};
} // namespace

// A preset that cannot be read loads nothing: the caller is told, and the settings stay.
TEST_P (DamagedPresetFile, LoadsNothingAndSaysSo)
{
    PresetFolderCleaner cleaner;
    auto amp = makeAmp();
    // The saved file holds 6 dB and the gain is moved to -12 dB before loading. Three outcomes can
    // then be told apart: 6 means the file was loaded, 0 that the settings were reset, and -12
    // that nothing was touched.
    amp->getInternalProcessor()->setParameterValue (0, 6.0f, true);
    ASSERT_TRUE (amp->savePreset ("Loud"));
    const auto file = amp->getPresetFolder().getChildFile ("Loud.klfxpreset");
    juce::MemoryBlock good;
    ASSERT_TRUE (file.loadFileAsData (good));
    const auto damaged = GetParam().damage (good);
    ASSERT_TRUE (file.replaceWithData (damaged.getData(), damaged.getSize()));

    amp->getInternalProcessor()->setParameterValue (0, -12.0f, true);
    // A damaged preset is still listed, because its contents are first looked at on loading.
    EXPECT_TRUE (amp->getPresetNames().contains ("Loud"));
    EXPECT_FALSE (amp->loadPreset ("Loud"));
    EXPECT_FLOAT_EQ (gain0 (*amp), -12.0f);
}

INSTANTIATE_TEST_SUITE_P (Damages, DamagedPresetFile, testing::ValuesIn (damagedPresets));

namespace
{
/** Settings made on a stereo document, opened on a document of six channels. */
struct WiderDocument
{
    const char* name;
    // Whether the channels share one gain. When linked, the extra channels take that gain;
    // otherwise they stay at 0 dB.
    bool linked;
    bool wideBeforeLoad;        // the editor's order; a batch loads first and widens after
    float expected[6];          // dB per channel
};

void PrintTo (const WiderDocument& c, std::ostream* os) { *os << c.name; }

const WiderDocument widerDocuments[] = {
    { "Linked", true, true, { 6.0f, 6.0f, 6.0f, 6.0f, 6.0f, 6.0f } },
    { "LinkedWidenedAfter", true, false, { 6.0f, 6.0f, 6.0f, 6.0f, 6.0f, 6.0f } },
    // Channels the settings do not describe are left unchanged (0 dB), whatever hid behind them.
    { "NotLinked", false, true, { 6.0f, -3.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
    { "NotLinkedWidenedAfter", false, false, { 6.0f, -3.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
};

// Runs each case in both orders, since a document may already be wide when the settings arrive or
// become so afterwards. Both must end in the same gains.
class AmplificationOnWiderDocument : public testing::TestWithParam<WiderDocument>
{
};
} // namespace

TEST_P (AmplificationOnWiderDocument, EveryChannelGetsAGain)
{
    const auto& c = GetParam();
    auto stereo = makeAmp();
    auto* stereoGains = stereo->getInternalProcessor();
    // An earlier six-channel document left a gain on channel 5 that the stereo editor never shows.
    stereo->prepare (44100.0, 512, juce::AudioChannelSet::discreteChannels (6), nullptr);
    // Index 4 is channel 5. The value outlives the return to stereo and is saved with the rest, as
    // the settings hold all the gains. The stored channel count of 2 is what marks it as not
    // belonging to them.
    stereoGains->setParameterValue (4, -20.0f, true);
    stereo->prepare (44100.0, 512, juce::AudioChannelSet::stereo(), nullptr);
    stereoGains->setParameterValue (VAmplification::linkParameterIndex, c.linked ? 1.0f : 0.0f, true);
    stereoGains->setParameterValue (0, 6.0f, true);
    // The second channel gets its own gain of -3 dB when not linked, so copying the first channel
    // to the others would show up.
    stereoGains->setParameterValue (1, c.linked ? 6.0f : -3.0f, true);
    const auto state = stereo->getState();

    auto wide = makeAmp();
    const auto six = juce::AudioChannelSet::discreteChannels (6);
    // One of the two calls to prepare runs, either before the state is set or after it.
    if (c.wideBeforeLoad)
        wide->prepare (44100.0, 512, six, nullptr);
    wide->setState (state);
    if (! c.wideBeforeLoad)
        wide->prepare (44100.0, 512, six, nullptr);
    auto* amplification = dynamic_cast<VAmplification*> (wide->getProcessor());
    // A hidden gain that leaked through would appear on channel 5 as -20 dB instead of 6 or 0.
    for (int channel = 0; channel < 6; ++channel)
        EXPECT_NEAR (juce::Decibels::gainToDecibels (amplification->getGain (channel)), c.expected[channel], 1e-3f) << "channel " << channel + 1;
}

INSTANTIATE_TEST_SUITE_P (StereoSettings, AmplificationOnWiderDocument, testing::ValuesIn (widerDocuments));
