#pragma once

#include "processors/core/VAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class VAudioFile;

/** The one place that knows every built-in processor by identifier
    ("com.quellmooraudio.processor." + suffix): creates processors wrapped in VAudioProcessor,
    names them (short name for quick buttons, long name for lists), keeps the identifiers that menus
    offer in menu order, and holds the plug-in format manager and the known plug-ins. The
    application owns the program's one factory and hands it to whoever makes processors or shows
    plug-ins (the views through VUiContext, the batch engine); it is no singleton. */
class VAudioProcessorFactory
{
public:
    /** Reads the known plug-ins from the plug-in list settings and installs the factory presets. */
    VAudioProcessorFactory();
    ~VAudioProcessorFactory();

    static constexpr const char* identifierPrefix = "com.quellmooraudio.processor.";
    static constexpr const char* externalPrefix = "com.quellmooraudio.processor.external.";

    /** A new chain element for the identifier. Unknown and external identifiers give an element
        without processor; identifiers of processors that are listed but not built into this
        program give null. */
    VAudioProcessor::Ptr createProcessor (const juce::String& identifier) const;

    /** Whether createProcessor makes a working processor for the identifier. */
    static bool canCreate (const juce::String& identifier);

    juce::String getShortName (const juce::String& identifier) const { return getShortNameFor (identifier); }
    juce::String getLongName (const juce::String& identifier) const { return getLongNameFor (identifier); }
    /** Empty for identifiers not in the table (external ones included). */
    static juce::String getShortNameFor (const juce::String& identifier);
    static juce::String getLongNameFor (const juce::String& identifier);

    /** The identifiers that menus offer, in menu order (menu numbers 1000 + index). */
    const juce::StringArray& getOfferedIdentifiers() const noexcept { return offeredIdentifiers; }
    /** How menus offer a processor: not at all, as an item of the processor menu (where a
        separator precedes the first item of each group but the first), or through a command of
        its own. */
    enum class MenuPlace { none, item, itemStartingGroup, ownCommand };
    static MenuPlace getMenuPlace (const juce::String& identifier);
    /** Every identifier of the table: the offered ones, then the level meter and the dither. */
    static juce::StringArray getAllIdentifiers();

    // Plug-ins. Creation is asynchronous: the completion runs later on the message thread.
    /** Receives a created plug-in processor; the main view adds it to the playback chain and
        opens its editor (for a batch job when the menu was opened for one). */
    using OpenProcessorFunction = std::function<void (const juce::String& identifier, VAudioProcessor::Ptr processor)>;

    /** "com.quellmooraudio.processor.external." + the instance's own name. */
    static juce::String getExternalIdentifier (const juce::String& instanceName);

    /** The known list's entry for a plug-in (the same format, file and unique id, wherever the list
        now keeps it) when its file is still there and no scan excluded it; null for one the list no
        longer has, whose file is gone or was excluded. The one rule by which the menus, the opener,
        the batch and the load decide a plug-in is usable. */
    std::unique_ptr<juce::PluginDescription> findAvailablePlugin (const juce::PluginDescription& plugin) const;
    /** The message that names a plug-in findAvailablePlugin does not find, by its name and file,
        and says what to do: scan, or take an excluded file off the excluded ones. */
    juce::String describeUnavailablePlugin (const juce::PluginDescription& plugin) const;

    /** Creates the plug-in and hands it to openProcessor; a failed load shows the
        maker's box instead. Nothing for a null description. */
    void createExternalProcessorAndOpenUI (const juce::PluginDescription* description, OpenProcessorFunction openProcessor);

    /** Creates the plug-in and calls the completion with it (or with null and an error). Nothing
        for a null description or completion. Only plug-ins findAvailablePlugin finds are loaded
        into this process. */
    void createPluginInstance (const juce::PluginDescription* description,
                               juce::AudioPluginFormat::PluginCreationCallback completion);

    /** The batch completion: gives the job's state to the plug-in and processes the document's
        range [start, max (start, end)) in seconds, where an empty range is the whole document;
        nothing when the document was closed meanwhile; a failed load shows the box. */
    static juce::AudioPluginFormat::PluginCreationCallback makeBatchCompletion (VAudioFile* file, const juce::MemoryBlock& state,
                                                                               double startTime, double endTime);

    /** The current device's rate and block size, 44100 and 512 without a device. */
    static double getInitialSampleRate();
    static int getInitialBlockSize();

    static constexpr double fallbackSampleRate = 44100.0;
    static constexpr int fallbackBlockSize = 512;

    juce::AudioPluginFormatManager& getFormatManager() noexcept { return formatManager; }
    juce::KnownPluginList& getKnownPlugins() noexcept { return knownPlugins; }

private:
    bool isExcludedFile (const juce::String& fileOrIdentifier) const;

    juce::StringArray offeredIdentifiers;
    juce::AudioPluginFormatManager formatManager;
    juce::KnownPluginList knownPlugins;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VAudioProcessorFactory)
};
