/*
 * Finds built-in processors in one static table, turning identifiers into processors, names and
 * menu places, and loads scanned plug-ins asynchronously. Lookups by identifier go through
 * findEntry, so one that is missing from the table, such as an external one, gets each method's
 * neutral answer. Plug-in requests pass through createPluginInstance, which has
 * findAvailablePlugin pick the entry from the known list before the format manager loads anything.
 * The result arrives in a completion: one wraps the plug-in and passes it to the caller's
 * function, the other gives it a batch job's state and runs it over a document.
 */
#include "processors/core/VAudioProcessorFactory.h"

#include "document/VAudioFile.h"
#include "document/VSettingKeys.h"
#include "document/engine/VAudioEngine.h"
#include "document/settings/VLogger.h"
#include "platform/VMessageBox.h"
#include "platform/VPlatform.h"
#include "plugins/VPluginListSettings.h"
#include "plugins/VVstPluginFormat.h"
#include "processors/analysis/VOscilloscope.h"
#include "processors/analysis/VPhasescope.h"
#include "processors/analysis/VSpectrum.h"
#include "processors/core/VProcessorIds.h"
#include "processors/core/VProcessorPresets.h"
#include "processors/dynamics/VDeEsser.h"
#include "processors/dynamics/VLimiter.h"
#include "processors/dynamics/VMultiBandCompressor.h"
#include "processors/dynamics/VSingleBandCompressor.h"
#include "processors/effects/VAmplification.h"
#include "processors/effects/VChorus.h"
#include "processors/effects/VDelay.h"
#include "processors/effects/VDither.h"
#include "processors/effects/VEqualizer.h"
#include "processors/effects/VFadeEnvelope.h"
#include "processors/effects/VNoiseGenerator.h"
#include "processors/effects/VPhaser.h"
#include "processors/effects/VStereoEnhancer.h"
#include "processors/filters/VTextBookFilter.h"
#include "processors/meters/VLevelMeter.h"
#include "processors/meters/VLoudnessMeter.h"
#include "processors/reverb/VReverb.h"
#include "processors/reverb/VSimpleStereoReverb.h"
#include "processors/separation/VStereoSourceSeparation.h"
#include "processors/spectral/VAutotune.h"
#include "processors/spectral/VDoppler.h"
#include "processors/spectral/VNoiseReduction.h"
#include "processors/spectral/VPhaseVocoder.h"

namespace
{
// One row per built-in processor. Adding a row is enough to make a processor known here, because
// the lookups, the offered identifiers and getAllIdentifiers all read the same table.
struct ProcessorEntry
{
    const char* identifier;
    const char* shortName;
    const char* longName;
    VAudioProcessorFactory::MenuPlace menuPlace;
    // Null while the processor is not part of the program yet.
    juce::AudioProcessor* (*create)();
};

// Gives every processor class a plain function of the same signature, so that its address fits the
// table's create column. The new object has no owner yet; createProcessor passes it straight on to
// a VAudioProcessor.
template <typename ProcessorType>
juce::AudioProcessor* make()
{
    return new ProcessorType();
}

using MenuPlace = VAudioProcessorFactory::MenuPlace;

// Menu order; the last two are created by the program for its own use and not offered.
const ProcessorEntry processorTable[] = {
    { VProcessorIds::amplification, "Amp", "Amplification", MenuPlace::item, make<VAmplification> },
    { VProcessorIds::fadeEnvelope, "Fade", "Fade", MenuPlace::item, make<VFadeEnvelope> },
    { VProcessorIds::singleBandCompressor, "Compressor", "Compressor", MenuPlace::item, make<VSingleBandCompressor> },
    { VProcessorIds::multiBandCompressor, "MB Compressor", "MultiBand Compressor", MenuPlace::item, make<VMultiBandCompressor> },
    { VProcessorIds::limiter, "Limiter", "Limiter", MenuPlace::item, make<VLimiter> },
    { VProcessorIds::equalizer, "Equalizer", "Equalizer", MenuPlace::itemStartingGroup, make<VEqualizer> },
    { VProcessorIds::textBookFilter, "Eng. Filter", "Engineering Filter", MenuPlace::item, make<VTextBookFilter> },
    { VProcessorIds::chorus, "Chorus", "Chorus", MenuPlace::itemStartingGroup, make<VChorus> },
    { VProcessorIds::phaser, "Phaser", "Phaser", MenuPlace::item, make<VPhaser> },
    { VProcessorIds::delay, "Delay", "Delay", MenuPlace::item, make<VDelay> },
    { VProcessorIds::simpleStereoReverb, "Simple Reverb", "Simple Reverb", MenuPlace::item, make<VSimpleStereoReverb> },
    { VProcessorIds::reverb, "Reverb", "Reverb", MenuPlace::item, make<VReverb> },
    { VProcessorIds::stereoEnhancer, "Stereo Enhancer", "Stereo Enhancer", MenuPlace::item, make<VStereoEnhancer> },
    { VProcessorIds::phaseVocoder, "Time and Pitch", "Time and Pitch", MenuPlace::itemStartingGroup, make<VPhaseVocoder> },
    { VProcessorIds::autotune, "Pitch Correction", "Pitch Correction", MenuPlace::item, make<VAutotune> },
    { VProcessorIds::noiseReduction, "Noise Reduction", "Noise Reduction", MenuPlace::itemStartingGroup, make<VNoiseReduction> },
    { VProcessorIds::deEsser, "DeEsser", "DeEsser", MenuPlace::item, make<VDeEsser> },
    { VProcessorIds::stereoSourceSeparation, "Vocal Removal", "Vocal Removal", MenuPlace::item, make<VStereoSourceSeparation> },
    { VProcessorIds::doppler, "Doppler Effect", "Doppler Effect", MenuPlace::item, make<VDoppler> },
    { VProcessorIds::oscilloscope, "Oscilloscope", "Oscilloscope", MenuPlace::itemStartingGroup, make<VOscilloscope> },
    { VProcessorIds::spectrum, "Spectrum", "Spectrum", MenuPlace::item, make<VSpectrum> },
    { VProcessorIds::phasescope, "Phasescope", "Phasescope", MenuPlace::item, make<VPhasescope> },
    { VProcessorIds::loudnessMeter, "Loudness Meter", "Loudness Meter", MenuPlace::item, make<VLoudnessMeter> },
    { VProcessorIds::noiseGenerator, "Noise Generator", "Noise Generator", MenuPlace::ownCommand, make<VNoiseGenerator> },
    { VProcessorIds::levelMeter, "Level Meter", "Level Meter", MenuPlace::none, make<VLevelMeter> },
    { VProcessorIds::dither, "Dither", "Dither", MenuPlace::none, make<VDither> },
};

// The one message for every failed load. Both completions ignore the error text they receive, so a
// plug-in missing from the known list and one that fails while loading look the same to the user.
void showLoadFailed()
{
    VMessageBox::showMessageBoxAsync (VMessageBox::noIcon, VPlatform::makerName, TRANS (VVstPluginFormat::loadFailedMessage));
}

// Searches by exact, case-sensitive text. The result points into the static table, so nobody has
// to free it, but it is null for an identifier without a row and must be checked.
const ProcessorEntry* findEntry (const juce::String& identifier)
{
    for (const auto& entry : processorTable)
        if (identifier == entry.identifier)
            return &entry;

    return nullptr;
}
} // namespace

VAudioProcessorFactory::VAudioProcessorFactory()
{
    // The index in this list sets the menu number: the limiter is the fifth row, so it has index 4
    // and number 1004, and a row inserted above it would make that 1005. The noise generator is
    // kept too, at index 23, although it has its own command, so whoever builds the processor menu
    // must also ask getMenuPlace.
    for (const auto& entry : processorTable)
        if (entry.menuPlace != MenuPlace::none)
            offeredIdentifiers.add (entry.identifier);

    // The manager owns the format from here on. Without a registered format it could neither check
    // nor load the entries of the known list.
    formatManager.addFormat (new VVstPluginFormat());

    // Without a stored list knownPlugins stays empty, and createPluginInstance then refuses every
    // description until the list is filled. The XML also holds the excluded files, so exclusions
    // outlast the program's run.
    if (auto xml = VPluginListSettings::getInstance()->getXmlValue (VSettingKeys::pluginList))
        knownPlugins.recreateFromXml (*xml);

    VProcessorPresets::installFactoryPresets();
}

VAudioProcessorFactory::~VAudioProcessorFactory()
{
    knownPlugins.clear();
    offeredIdentifiers.clear();
}

VAudioProcessor::Ptr VAudioProcessorFactory::createProcessor (const juce::String& identifier) const
{
    const auto* entry = findEntry (identifier);
    // External identifiers end here as well: a plug-in cannot be made from its name alone, it
    // needs a description and the asynchronous createPluginInstance.
    if (entry == nullptr)
        return new VAudioProcessor (nullptr, identifier);

    if (entry->create == nullptr)
        return {};

    return new VAudioProcessor (entry->create(), identifier);
}

// False in both cases where createProcessor gives no processor: for an identifier outside the
// table, where the caller still gets an element, and for a row without a create function, where
// the caller gets null. Nothing is constructed to find out.
bool VAudioProcessorFactory::canCreate (const juce::String& identifier)
{
    const auto* entry = findEntry (identifier);
    return entry != nullptr && entry->create != nullptr;
}

juce::String VAudioProcessorFactory::getShortNameFor (const juce::String& identifier)
{
    const auto* entry = findEntry (identifier);
    return entry != nullptr ? juce::String (entry->shortName) : juce::String();
}

juce::String VAudioProcessorFactory::getLongNameFor (const juce::String& identifier)
{
    const auto* entry = findEntry (identifier);
    return entry != nullptr ? juce::String (entry->longName) : juce::String();
}

// The value none stands both for rows kept out of the menus and for unknown identifiers. To tell
// the level meter from an unknown identifier, use canCreate.
VAudioProcessorFactory::MenuPlace VAudioProcessorFactory::getMenuPlace (const juce::String& identifier)
{
    const auto* entry = findEntry (identifier);
    return entry != nullptr ? entry->menuPlace : MenuPlace::none;
}

// Built anew from the table on each call. The 26 rows give 26 identifiers, of which
// offeredIdentifiers holds 24.
juce::StringArray VAudioProcessorFactory::getAllIdentifiers()
{
    juce::StringArray identifiers;
    for (const auto& entry : processorTable)
        identifiers.add (entry.identifier);
    return identifiers;
}

// Uses the name that the loaded instance reports, not its file, so two plug-ins reporting the same
// name share an identifier.
juce::String VAudioProcessorFactory::getExternalIdentifier (const juce::String& instanceName)
{
    return externalPrefix + instanceName;
}

// Asks for the engine without creating one, so a mere query has no such side effect. A missing
// engine, a missing device and a rate of zero all lead to the fallback.
double VAudioProcessorFactory::getInitialSampleRate()
{
    if (auto* engine = VAudioEngine::getInstanceWithoutCreating())
        if (auto* device = engine->getDeviceManager().getCurrentAudioDevice())
            if (device->getCurrentSampleRate() > 0.0)
                return device->getCurrentSampleRate();
    return fallbackSampleRate;
}

int VAudioProcessorFactory::getInitialBlockSize()
{
    // Checked independently of the rate: a device reporting 48000 Hz but a buffer size of 0 gives
    // 48000 together with the fallback of 512.
    if (auto* engine = VAudioEngine::getInstanceWithoutCreating())
        if (auto* device = engine->getDeviceManager().getCurrentAudioDevice())
            if (device->getCurrentBufferSizeSamples() > 0)
                return device->getCurrentBufferSizeSamples();
    return fallbackBlockSize;
}

// Returns a copy of the list's own entry, not of the description passed in, so the caller owns it
// and a later change of the list does not affect it.
std::unique_ptr<juce::PluginDescription> VAudioProcessorFactory::findAvailablePlugin (const juce::PluginDescription& plugin) const
{
    // A scan may exclude a file after an earlier one listed it: its entry stays, unusable.
    if (isExcludedFile (plugin.fileOrIdentifier))
        return nullptr;
    // isDuplicateOf compares the file and the unique id but not the format, hence the separate
    // test. The first match decides: if its file is gone, the result is null and later entries are
    // not tried.
    for (const auto& type : knownPlugins.getTypes())
        if (type.pluginFormatName == plugin.pluginFormatName && type.isDuplicateOf (plugin))
            return formatManager.doesPluginStillExist (type) ? std::make_unique<juce::PluginDescription> (type) : nullptr;
    return nullptr;
}

bool VAudioProcessorFactory::isExcludedFile (const juce::String& fileOrIdentifier) const
{
    return knownPlugins.getBlacklistedFiles().contains (fileOrIdentifier);
}

juce::String VAudioProcessorFactory::describeUnavailablePlugin (const juce::PluginDescription& plugin) const
{
    // A plug-in Echo with the file /p/Echo.vst3 is named as Echo (/p/Echo.vst3); without a file
    // only the name remains.
    auto named = plugin.name;
    if (plugin.fileOrIdentifier.isNotEmpty())
        named << " (" << plugin.fileOrIdentifier << ")";
    // The name goes in after the translation, because TRANS looks up the literal text including
    // the word PLUGIN. The replacement is case-sensitive and leaves the word plug-in alone.
    if (isExcludedFile (plugin.fileOrIdentifier))
        return TRANS ("PLUGIN was excluded by a plug-in scan. To try it again, select its red row in the plug-in list "
                      "in Preferences and remove it from the list.")
            .replace ("PLUGIN", named);
    return TRANS ("PLUGIN is no longer among the known plug-ins or its file is gone. Scan for plug-ins in Preferences.")
        .replace ("PLUGIN", named);
}

void VAudioProcessorFactory::createExternalProcessorAndOpenUI (const juce::PluginDescription* description,
                                                               OpenProcessorFunction openProcessor)
{
    if (description == nullptr)
        return;

    // Runs after this method has returned, so it holds its own copy of openProcessor and no
    // pointer to the factory.
    createPluginInstance (description, [openProcessor] (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String&)
    {
        if (instance == nullptr)
        {
            showLoadFailed();
            return;
        }

        // The name must be read before the next statement, where release empties the unique_ptr
        // and hands the instance over.
        const auto identifier = getExternalIdentifier (instance->getName());
        VAudioProcessor::Ptr processor (new VAudioProcessor (instance.release(), identifier));
        if (openProcessor)
            openProcessor (identifier, processor);
    });
}

void VAudioProcessorFactory::createPluginInstance (const juce::PluginDescription* description,
                                                   juce::AudioPluginFormat::PluginCreationCallback completion)
{
    if (description == nullptr)
        return;

    VLogger::log ("Creating " + description->pluginFormatName + " plug in: " + description->name);

    if (completion == nullptr)
        return;

    // Only a usable plug-in is loaded into the editor: never a file no scan listed, nor one a
    // scan excluded because it crashed or hung the scan.
    const auto available = findAvailablePlugin (*description);
    if (available == nullptr)
    {
        // A refusal also travels through the message queue, so the completion does not run before
        // this method has returned and callers see the same order of events as with a real load.
        juce::MessageManager::callAsync ([completion]
                                         { completion (nullptr, "the plug-in is not among the scanned plug-ins"); });
        return;
    }

    formatManager.createPluginInstanceAsync (*available, getInitialSampleRate(), getInitialBlockSize(), std::move (completion));
}

// Binds one job's data into a completion for createPluginInstance. The state and times are copied,
// so the caller's block may go away while the plug-in loads; the document is held only as a
// pointer.
juce::AudioPluginFormat::PluginCreationCallback VAudioProcessorFactory::makeBatchCompletion (VAudioFile* file,
                                                                                             const juce::MemoryBlock& state,
                                                                                             double startTime, double endTime)
{
    return [file, state, startTime, endTime] (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String&)
    {
        if (instance == nullptr)
        {
            showLoadFailed();
            return;
        }

        // The document may have been closed while the plug-in loaded.
        auto* engine = VAudioEngine::getInstanceWithoutCreating();
        // The pointer does not keep the document alive, so it is looked up among the engine's
        // files before anything is called on it. Returning here also destroys the loaded instance.
        if (file == nullptr || engine == nullptr || engine->indexOfFile (file) < 0)
            return;

        const auto identifier = getExternalIdentifier (instance->getName());
        VAudioProcessor::Ptr processor (new VAudioProcessor (instance.release(), identifier));
        // The state has to be in place before process runs, or the range would be rendered with
        // the plug-in's initial settings.
        processor->setState (state);

        const double rate = file->getSampleRate();
        // Seconds become frames with the fraction cut off: at 44100 Hz, 0.5 to 2.0 seconds gives
        // 22050 to 88200. An end before the start is raised to the start, so 2.0 to 1.0 gives an
        // empty range at 88200.
        const auto start = (juce::int64) (startTime * rate);
        const auto end = (juce::int64) (endTime * rate);
        file->process (processor.get(), { start, juce::jmax (start, end) });
    };
}
