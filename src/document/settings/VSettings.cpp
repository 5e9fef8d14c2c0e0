#include "document/settings/VSettings.h"

#include "document/settings/VLogger.h"
#include "document/settings/VSpectralFftSizes.h"
#include "document/VSettingKeys.h"
#include "platform/VPlatform.h"
#include "platform/VTemporaryFileJournal.h"

#include <fcntl.h>
#include <mutex>
#include <utility>
#include <sys/file.h>
#include <unistd.h>

JUCE_IMPLEMENT_SINGLETON (VSettings)

namespace
{
constexpr const char* cachesFolderName = "Caches";
constexpr const char* lockFileName = ".lock";                // inside each process's cache folder
constexpr const char* sweepLockFileName = ".sweep-lock";     // inside "Caches"
constexpr const char* processFolderPrefix = "Process-";

/** An exclusive flock on a file, held until destruction. flock belongs to the open file, so a
    second open of the same file, in this or another process, cannot take it while it is held. */
class FileLock
{
public:
    FileLock() = default;
    FileLock (const juce::File& file, bool wait)
    {
        fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0 && ::flock (fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0)
            release();
    }
    ~FileLock() { release(); }
    FileLock (FileLock&& other) noexcept : fd (std::exchange (other.fd, -1)) {}
    FileLock& operator= (FileLock&& other) noexcept
    {
        release();
        fd = std::exchange (other.fd, -1);
        return *this;
    }

    bool isHeld() const noexcept { return fd >= 0; }

    void release()
    {
        if (fd >= 0)
            ::close (fd); // closing the only descriptor releases the lock
        fd = -1;
    }

private:
    int fd = -1;
};

/** This process's cache folder and the lock that marks it as in use. */
struct ProcessCache
{
    std::mutex mutex;
    juce::File folder;
    FileLock lock;
};

ProcessCache& getProcessCache()
{
    static ProcessCache cache;
    return cache;
}

/** Deletes every entry of "Caches" that no running process holds. The caller holds the sweep lock. */
void deleteUnheldEntries (const juce::File& caches, const juce::File& ownFolder)
{
    for (const auto& entry : juce::RangedDirectoryIterator (caches, false, "*", juce::File::findFilesAndDirectories
                                                                                | juce::File::ignoreHiddenFiles))
    {
        const auto file = entry.getFile();
        if (file == ownFolder)
            continue;

        if (! file.isDirectory())
        {
            file.deleteFile(); // left by a run that kept its caches loose in the folder
            continue;
        }

        const auto lockFile = file.getChildFile (lockFileName);
        if (lockFile.existsAsFile())
        {
            FileLock probe (lockFile, false);
            if (! probe.isHeld())
                continue; // a running process holds it
        }
        // Temporary files an ended process was saving through (beside their targets) go first.
        VTemporaryFileJournal::removeListedFiles (file.getChildFile (VTemporaryFileJournal::fileName));
        file.deleteRecursively();
    }
}

/** Creates and locks a new cache folder for this process. The caller holds the sweep lock. */
void claimNewFolder (ProcessCache& cache, const juce::File& caches)
{
    auto folder = caches.getNonexistentChildFile (processFolderPrefix + juce::String (::getpid()), {}, false);
    if (! folder.createDirectory())
        return;

    FileLock lock (folder.getChildFile (lockFileName), false);
    if (lock.isHeld())
    {
        cache.folder = folder;
        cache.lock = std::move (lock);
    }
}

/** Runs under the sweep lock of "Caches", so no other process deletes a folder between its
    creation and its locking. */
void sweepAndClaim (ProcessCache& cache, bool sweep)
{
    const auto caches = VSettings::getCachesFolder();
    caches.createDirectory();
    FileLock sweepLock (caches.getChildFile (sweepLockFileName), true);

    if (cache.folder.isDirectory() && ! cache.folder.getChildFile (lockFileName).existsAsFile())
        cache.lock = FileLock (cache.folder.getChildFile (lockFileName), false); // lock file was deleted

    if (! cache.folder.isDirectory() || ! cache.lock.isHeld())
    {
        cache.lock.release();
        cache.folder = juce::File();
    }
    if (sweep)
        deleteUnheldEntries (caches, cache.folder);
    if (cache.folder == juce::File())
        claimNewFolder (cache, caches);
}
} // namespace

juce::File VSettings::getSettingsFolder()
{
    return VPlatform::getSettingsFolder();
}

juce::File VSettings::getCachesFolder()
{
    return getSettingsFolder().getChildFile (cachesFolderName);
}

juce::File VSettings::getCacheFolder()
{
    auto& cache = getProcessCache();
    const std::lock_guard<std::mutex> guard (cache.mutex);
    if (! cache.folder.isDirectory() || ! cache.lock.isHeld()
        || ! cache.folder.getChildFile (lockFileName).existsAsFile())
        sweepAndClaim (cache, false);
    // When no lock can be had, the caches still need somewhere to go.
    if (cache.folder == juce::File())
    {
        const auto fallbackFolder = getCachesFolder().getChildFile (processFolderPrefix + juce::String (::getpid()));
        fallbackFolder.createDirectory();
        return fallbackFolder;
    }
    return cache.folder;
}

void VSettings::removeCachesOfEndedProcesses()
{
    auto& cache = getProcessCache();
    const std::lock_guard<std::mutex> guard (cache.mutex);
    sweepAndClaim (cache, true);
}

juce::PropertiesFile::Options VSettings::makeOptions (const juce::String& applicationName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = ".xml";
    options.folderName = VPlatform::applicationName;
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = saveDelayMs;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

VSettings::VSettings()
    : PropertiesFile (getSettingsFolder().getChildFile (fileName), makeOptions ("Settings"))
{
    loadTranslations();
    if (! isValidFile())
        keepDamagedFile();

    fallback = std::make_unique<juce::PropertySet> (false);
    const auto desktop = VPlatform::getDesktopFolder().getFullPathName();
    fallback->setValue (VSettingKeys::playbackTurnPage, true);
    fallback->setValue (VSettingKeys::playbackScroll, "");
    fallback->setValue (VSettingKeys::timeUnit, "");
    fallback->setValue (VSettingKeys::amplitudeUnit, "");
    fallback->setValue (VSettingKeys::showSpectralView, "");
    fallback->setValue (VSettingKeys::saveAsPath, desktop);
    fallback->setValue (VSettingKeys::importRawDataFilePath, desktop);
    const char* const quickButtonProcessors[] = {
        "com.quellmooraudio.processor.FadeEnvelope",
        "com.quellmooraudio.processor.Equalizer",
        "com.quellmooraudio.processor.analyzer.Spectrum",
        "com.quellmooraudio.processor.NoiseReduction",
        "com.quellmooraudio.processor.PhaseVocoder",
        "com.quellmooraudio.processor.StereoSourceSeparation",
        "com.quellmooraudio.processor.Reverb",
        "com.quellmooraudio.processor.MultiBandCompressor",
    };
    for (int i = 0; i < (int) std::size (quickButtonProcessors); ++i)
        fallback->setValue (VSettingKeys::quickButtonPrefix + juce::String (i + 1), quickButtonProcessors[i]);
    fallback->setValue (VSettingKeys::editCrossfadeTime, 5);
    fallback->setValue (VSettingKeys::deleteCrossfadeTime, 2);
    fallback->setValue (VSettingKeys::zoomSensitivity, 0.1);
    fallback->setValue (VSettingKeys::spectralFftSize, VSpectralFftSizes::defaultSize);
    setFallbackPropertySet (fallback.get());

    removeCachesOfEndedProcesses();
}

VSettings::~VSettings()
{
    // Stored without the change notification: it would start the save timer, and at shut-down,
    // after the framework's timer thread is gone, a new timer thread nobody ends.
    {
        const juce::ScopedLock lock (getLock());
        auto& stored = getAllProperties();
        if (stored[VSettingKeys::version] != VPlatform::applicationVersion)
        {
            stored.set (VSettingKeys::version, VPlatform::applicationVersion);
            setNeedsToBeSaved (true);
        }
    }
    // At shut-down nobody is left to tell: the log keeps the reason the changes were lost.
    if (! saveIfNeeded())
        VLogger::log ("The settings could not be written to " + getFile().getFullPathName());
    setFallbackPropertySet (nullptr);
    fallback.reset();
    clearSingletonInstance();
}

void VSettings::keepDamagedFile()
{
    // The defaults replace the file at the next save: the user's settings stay in a copy beside
    // it, never over an earlier copy.
    damaged = true;
    const auto folder = getFile().getParentDirectory();
    auto copy = folder.getChildFile (damagedCopyName);
    for (int n = 2; copy.exists(); ++n)
        copy = folder.getChildFile (juce::String (damagedCopyName) + " (" + juce::String (n) + ")");
    if (getFile().copyFileTo (copy))
        damagedCopy = copy;
    VLogger::log ("The settings file " + getFile().getFullPathName() + " could not be read; "
                  + (damagedCopy != juce::File() ? "kept as " + damagedCopy.getFullPathName() : juce::String ("no copy could be kept")));
}

juce::String VSettings::takeDamageNotice()
{
    if (! std::exchange (damaged, false))
        return {};
    const auto unread = TRANS ("The settings file PATH could not be read: Klangorn starts with the default settings.")
                            .replace ("PATH", getFile().getFullPathName().quoted());
    if (damagedCopy == juce::File())
        return unread + "\n" + TRANS ("No copy of the damaged file could be kept.");
    return unread + "\n" + TRANS ("The damaged file is kept as PATH.").replace ("PATH", damagedCopy.getFullPathName().quoted());
}

void VSettings::loadTranslations()
{
    if (! VPlatform::getUserLanguageCode().contains ("zh"))
        return;

    const auto folder = VPlatform::getResourceFolder();
    const auto table = VPlatform::findResourceFile (folder, translationFileName);
    if (folder != juce::File() && table.existsAsFile())
        juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (table, false));
}
