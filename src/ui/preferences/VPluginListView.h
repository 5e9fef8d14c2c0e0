#pragma once

#include "document/settings/VChangeBroadcaster.h"
#include "plugins/VPluginScanCoordinator.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

/** The "Plug-ins" page of the preferences: the known plug-ins in a table, and the scan for new
    ones. The scan never runs in this process: the page starts a copy of the program as scan child
    and follows it through a VPluginScanCoordinator; when the scan ends, the page reloads the list from
    "PluginList.xml" and reports in one message the files the scan excluded (with their reasons),
    those it skipped as excluded before, and the files that failed to load. */
class VPluginListView : public juce::Component,
                        public juce::FileDragAndDropTarget,
                        private juce::ChangeListener,
                        private juce::Button::Listener,
                        private VChangeListener
{
public:
    /** What a scan shows: the folder chooser and the progress window with its Cancel button
        (VPluginScanWindows unless a factory is set). */
    class ScanWindows
    {
    public:
        virtual ~ScanWindows() = default;
        /** Offers the folders; calls done (true, folders) for "Scan" or done (false, {}) for "Cancel". */
        virtual void chooseFolders (const juce::FileSearchPath& folders,
                                    std::function<void (bool scan, const juce::FileSearchPath& chosen)> done) = 0;
        /** Shows the progress window (modal, but returns at once); its bar follows progress until it closes. */
        virtual void showProgress (const juce::String& title, const juce::String& text, double& progress) = 0;
        virtual void setProgressText (const juce::String& text) = 0;
        /** False once the user pressed Cancel or closed the progress window. */
        virtual bool isProgressShowing() const = 0;
        virtual void closeWindows() = 0;
    };
    using ScanWindowsFactory = std::function<std::unique_ptr<ScanWindows>()>;

    class Scanner;
    class TableModel;

    /** The crash list file is "PluginCrashList" beside properties' file; its entries become
        excluded files and the file is deleted. */
    VPluginListView (juce::AudioPluginFormatManager& formatManager, juce::KnownPluginList& knownPluginList,
                     const juce::File& crashListFile, juce::PropertiesFile* properties);
    ~VPluginListView() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** Starts a scan for the format: folder choice, then the child. */
    void scanFor (juce::AudioPluginFormat& format);
    /** Called by the scanner with the chosen folders; nothing while a scan master exists. A child
        that cannot be started is reported and ends the scan at once. */
    void startScanProcess (const juce::String& formatName, const juce::StringArray& searchPaths);
    /** Ends the scan: see the class comment. */
    void scanFinished (const juce::StringArray& failedFiles);
    void stopScanProcess();
    void updateScanProgress (const juce::String& text, double progress);
    void removeSelectedPlugins();

    /** The "Scan message" dialog: the text above an "OK" button, modal without blocking. */
    void showScanMessage (const juce::String& text);
    /** What that dialog says at the end of a scan: the files it excluded and those it skipped
        (file -> reason, as stored), then the files that failed to load; empty when there is
        nothing to say about exclusions. */
    static juce::String getScanReport (const juce::StringPairArray& excludedNow, const juce::StringPairArray& skipped,
                                       const juce::StringArray& failedFiles);
    /** Writes the list and the reasons of its excluded files to "PluginList.xml", so the next
        scan child, which reads the file, starts from what the page shows. */
    void saveList();

    /** The "Options" menu as it stands now: items enabled by the selection and the list. */
    juce::PopupMenu createOptionsMenu() const;
    /** Acts on a chosen menu item (0: nothing). */
    void optionsMenuCallback (int result);
    enum OptionsItem
    {
        clearListItem = 1,
        removeSelectedItem = 2,
        showFolderItem = 3,
        removeMissingItem = 4,
        firstScanItem = 10    // + the format's index in the format manager
    };

    static juce::FileSearchPath getLastSearchPath (juce::PropertiesFile& properties, juce::AudioPluginFormat& format);
    static void setLastSearchPath (juce::PropertiesFile& properties, juce::AudioPluginFormat& format,
                                   const juce::FileSearchPath& newPath);

    /** The program started as scan child: this executable unless set (tests start the built program). */
    void setScanExecutable (const juce::File& executable) { scanExecutable = executable; }
    void setScanWindowsFactory (ScanWindowsFactory factory) { scanWindowsFactory = std::move (factory); }

    juce::KnownPluginList& getKnownPluginList() noexcept { return list; }
    VPluginScanCoordinator* getScanMaster() const noexcept { return scanMaster.get(); }
    Scanner* getScanner() const noexcept { return scanner.get(); }
    juce::TableListBox& getTable() noexcept { return table; }
    juce::TextButton& getOptionsButton() noexcept { return optionsButton; }
    /** The last "Scan message" window while it is open. */
    juce::Component* getScanMessageWindow() const noexcept { return scanMessageWindow.getComponent(); }

    static constexpr const char* scanMessageDialogId = "com.quellmooraudio.dialog.ScanMessage";
    static constexpr int optionsButtonWidth = 72;
    static constexpr int optionsButtonHeight = 24;
    static constexpr int gapBelowTable = 3;
    static constexpr int scanMessageWidth = 560;
    static constexpr int scanMessageMaxHeight = 480;

private:
    friend class Scanner;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void changeMessageCallback (VChangeBroadcaster* source, const juce::String& property) override;
    void buttonClicked (juce::Button*) override;
    /** The selected row's plug-in, or null for none or an excluded file. */
    const juce::PluginDescription* getSelectedPlugin (juce::PluginDescription& storage) const;
    bool canShowSelectedFolder() const;
    void showSelectedFolder();
    void removeMissingPlugins();
    /** Adds the crash list's entries that are not yet excluded; returns them. */
    juce::StringArray excludeCrashedFiles();
    /** Excluded files below the folders that this scan did not exclude itself, with their reasons. */
    juce::StringPairArray getSkippedFiles (const juce::StringArray& folders, const juce::StringPairArray& excludedNow) const;

    juce::AudioPluginFormatManager& formatManager;
    juce::KnownPluginList& list;
    juce::File deadMansPedalFile;
    juce::TableListBox table;
    juce::TextButton optionsButton;
    juce::Component::SafePointer<juce::Component> scanMessageWindow;
    juce::PropertiesFile* propertiesToUse;
    juce::String dialogTitle, dialogText;
    bool allowAsync = false;
    double scanProgress = 0.0;
    std::unique_ptr<TableModel> tableModel;
    std::unique_ptr<VPluginScanCoordinator> scanMaster;
    std::unique_ptr<Scanner> scanner;
    juce::File scanExecutable;
    ScanWindowsFactory scanWindowsFactory;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VPluginListView)
};

/** One scan's dialogue: folders (the last ones, or the format's defaults), the question about a
    doubtful folder, the progress window, and every 1500 ms a check whether the user cancelled or
    the child was lost. */
class VPluginListView::Scanner : private juce::Timer
{
public:
    Scanner (VPluginListView& owner, juce::AudioPluginFormat& format, juce::PropertiesFile* properties, bool allowAsync,
             const juce::String& title, const juce::String& text, std::unique_ptr<ScanWindows> windows);
    ~Scanner() override;

    /** Shows the folder chooser, or starts at once when the format has no default folders. */
    void begin();
    /** A file-system root, or a folder that is or holds the applications, home, documents,
        desktop, temporary, music, movies or pictures folder. */
    static bool isDoubtfulFolder (const juce::File& folder);
    /** Stops the polling, drops the directory scanner and closes the windows. */
    void closeWindows();
    ScanWindows& getWindows() noexcept { return *windows; }
    bool isFinished() const noexcept { return finished; }
    double getProgress() const noexcept { return progress; }

    /** The user's Cancel is seen within a poll; "Cancel" is repeated every cancelRepeatMs. */
    static constexpr int pollIntervalMs = 100;
    static constexpr int cancelRepeatMs = 1500;

private:
    void chooserDone (bool scan, const juce::FileSearchPath& folders);
    void startScan (const juce::FileSearchPath& folders);
    void finishedScan();
    void timerCallback() override;

    VPluginListView& owner;
    juce::AudioPluginFormat& format;
    juce::PropertiesFile* propertiesToUse;
    std::unique_ptr<ScanWindows> windows;
    std::unique_ptr<juce::PluginDirectoryScanner> scanner;
    juce::String title, text;
    double progress = 0.0;
    bool allowAsync;
    bool finished = false;
    juce::uint32 lastCancelSent = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Scanner)
    JUCE_DECLARE_NON_COPYABLE (Scanner)
};

/** The table's rows: the list's plug-ins, then its excluded files. */
class VPluginListView::TableModel : public juce::TableListBoxModel
{
public:
    TableModel (VPluginListView& owner, juce::KnownPluginList& list);

    enum Column { nameColumn = 1, formatColumn = 2, categoryColumn = 3, manufacturerColumn = 4, descriptionColumn = 5 };

    int getNumRows() override;
    void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics& g, int row, int column, int width, int height, bool selected) override;
    void sortOrderChanged (int column, bool forwards) override;
    void deleteKeyPressed (int lastRowSelected) override;

    /** The text a cell shows. */
    juce::String getCellText (int row, int column) const;
    /** Red for excluded files, white for a selected plug-in, grey otherwise. */
    juce::Colour getTextColour (int row, bool selected) const;

    static constexpr const char* deactivatedText = "Deactivated after failing to initialise correctly";

private:
    VPluginListView& owner;
    juce::KnownPluginList& list;
};
