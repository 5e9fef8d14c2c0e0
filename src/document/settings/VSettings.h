#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

/** The editor's settings: "Settings.xml" in the settings folder, a property file that answers
    every key it lacks from a fallback set, saves 3 s after the last change and at deletion, and
    writes "Version" when it is deleted at shut-down. Created on first use on the message thread.

    Cache files live in a sub-folder of "Caches" that belongs to this process alone and is held by
    a lock file while the process runs; creating the settings deletes the sub-folders of processes
    that no longer run, never those of a running copy. */
class VSettings : public juce::PropertiesFile, public juce::DeletedAtShutdown
{
public:
    ~VSettings() override;

    /** <application data>/Quellmoor/Klangorn, each level created when missing. */
    static juce::File getSettingsFolder();

    /** The "Caches" folder that holds the per-process cache folders. */
    static juce::File getCachesFolder();

    /** This process's own cache folder inside "Caches", created (and locked) when missing.
        Callable from any thread. */
    static juce::File getCacheFolder();

    /** The options both property files are created with. */
    static juce::PropertiesFile::Options makeOptions (const juce::String& applicationName);

    /** When the settings file could not be read at creation (the program then runs on the
        defaults, which its next save writes over the file): a message that says so and where the
        damaged file was kept, given once; empty otherwise. */
    juce::String takeDamageNotice();

    static constexpr const char* fileName = "Settings.xml";
    /** The name a damaged settings file is kept under beside it (" (2)" and on when taken). */
    static constexpr const char* damagedCopyName = "Settings.xml.damaged";
    static constexpr const char* translationFileName = "localizedString_cn.txt";
    static constexpr int saveDelayMs = 3000;

    JUCE_DECLARE_SINGLETON (VSettings, false)

private:
    VSettings();

    static void loadTranslations();
    void keepDamagedFile();
    static void removeCachesOfEndedProcesses();

    std::unique_ptr<juce::PropertySet> fallback;
    bool damaged = false;
    juce::File damagedCopy;     // none when the copy could not be made

    JUCE_DECLARE_NON_COPYABLE (VSettings)
};
