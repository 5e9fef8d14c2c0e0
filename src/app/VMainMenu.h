#pragma once

#include "app/VCommandIds.h"
#include "processors/VAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VProcessorBatchJob;

/** The model behind the main window's menu bar and the owner of the program's only command
    manager. It builds the six bar menus afresh each time one opens and acts on the items that are
    not commands: processors and plug-ins, recent files, units, the spectrogram's resolution and
    full screen. Other menus (the rulers', views' and time displays' context menus, the batch view)
    take their items from the builders below and hand the chosen identifier back to
    menuItemSelected. Message thread only. */
class VMainMenu : public juce::MenuBarModel,
                  public juce::DeletedAtShutdown
{
public:
    ~VMainMenu() override;

    /** Identifiers of the items that are not commands; one space with the command identifiers
        (VCommandIds) shared by the bar and every context menu. */
    enum ItemId : int
    {
        processorFirst = 1000,      // + index into the factory's offered identifiers
        processorLast = 1500,
        timeUnitTime = 2000,
        timeUnitSamples = 2001,
        amplitudeNormalized = 2020,
        amplitudeDecibels = 2021,
        spectralResolutionUp = 2050,
        spectralResolutionDown = 2051,
        fullScreen = 2052,
        recentFileFirst = 3000,     // + position in the engine's recent-file list
        recentFileLast = 3050,
        pluginFirst = 843383796     // + index into the known-plug-in list
    };

    /** The units a time display shows, as stored under VSettingKeys::timeUnit. */
    enum TimeUnit
    {
        unitTime = 0,
        unitSamples = 1
    };

    /** The units of the amplitude ruler, as stored under VSettingKeys::amplitudeUnit. */
    enum AmplitudeUnit
    {
        unitNormalized = 0,
        unitDecibels = 1
    };

    static constexpr int minSpectralFftSize = 64;
    static constexpr int maxSpectralFftSize = 16384;
    static constexpr int menuBarHeight = 23;

    /** Told when the user switches the program's time unit; the main view registers itself. */
    class TimeUnitListener
    {
    public:
        virtual ~TimeUnitListener() = default;
        virtual void timeUnitChanged (int unit) = 0;
    };

    /** Told when the user switches the amplitude unit (the amplitude rulers register themselves). */
    class AmplitudeUnitListener
    {
    public:
        virtual ~AmplitudeUnitListener() = default;
        virtual void amplitudeUnitChanged (int unit) = 0;
    };

    /** What the menu asks of the main view; VMainView implements it. */
    class MainViewHost
    {
    public:
        virtual ~MainViewHost() = default;
        /** Opens the editor window of a processor on the current file; a null processor is
            created from the identifier. */
        virtual void openProcessor (const juce::String& identifier, VAudioProcessor::Ptr processor,
                                    VProcessorBatchJob* batchJob) = 0;
        /** Steps the main editor's spectrogram resolution up or down. */
        virtual void stepSpectralResolution (bool up) = 0;
    };

    void addTimeUnitListener (TimeUnitListener*);
    void removeTimeUnitListener (TimeUnitListener*);
    void addAmplitudeUnitListener (AmplitudeUnitListener*);
    void removeAmplitudeUnitListener (AmplitudeUnitListener*);

    /** The stored time unit (unitTime when unset or unknown). */
    static int getTimeUnit();
    /** The stored amplitude unit (unitNormalized when unset or unknown). */
    static int getAmplitudeUnit();

    //==============================================================================
    // Item builders for the bar and for other menus.
    /** "Time" (2000) and "Samples" (2001), the one of the stored unit ticked. */
    void addTimeUnitItems (juce::PopupMenu&);
    /** "Normalized" (2020) and "Decibels" (2021), the one of the stored unit ticked. */
    void addAmplitudeUnitItems (juce::PopupMenu&);
    /** "Spectral Resolution Up" (2050) and "Down" (2051): enabled while the spectrogram is shown
        on a ready current file and the stored FFT size can step that way. */
    void addSpectralResolutionItems (juce::PopupMenu&);
    /** Gives every command item of the menu (sub-menus included) the text of its keys as the key
        itself ("=", "ctrl + S"); the framework would write a one-character key as
        "shortcut: '='". */
    static void describeShortcuts (juce::PopupMenu&);
    /** Undo, redo; select all; cut, copy, paste, delete (command items). */
    void addEditItems (juce::PopupMenu&);
    /** The 23 built-in processors in six groups, then the "VST" sub-menu; enabled when
        enableAlways is set or the engine has a current file. */
    void addProcessorItems (juce::PopupMenu&, bool enableAlways);

    /** The processor identifier of a processor or plug-in item, or empty. For a plug-in item
        description receives its entry (null when the entry is gone); other ids leave it alone. */
    juce::String getProcessorForMenuId (int menuItemID, std::unique_ptr<juce::PluginDescription>& description) const;
    /** Opens the processor of a processor or plug-in item through the main view; nothing for
        other identifiers or entries that do not exist. */
    void openProcessorForMenuId (int menuItemID, VProcessorBatchJob* batchJob);

    //==============================================================================
    /** Remembers the main window and its main view, becomes the window's menu bar and adds the
        command keys to it. Null pointers detach (the main view does so when it goes). */
    void attachToWindow (juce::DocumentWindow* mainWindow, MainViewHost* mainView);
    MainViewHost* getMainView() const noexcept { return mainView; }

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    /** Acts on the identifiers that are not commands; others are ignored. */
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    juce::ApplicationCommandManager commandManager;

    JUCE_DECLARE_SINGLETON (VMainMenu, false)

private:
    VMainMenu();

    void addRecentFileItems (juce::PopupMenu&);
    void addPluginFolder (juce::PopupMenu&, const juce::KnownPluginList::PluginTree&,
                          const juce::Array<juce::PluginDescription>& types, bool enabled);
    void toggleFullScreen();

    juce::ListenerList<TimeUnitListener> timeUnitListeners;
    juce::ListenerList<AmplitudeUnitListener> amplitudeUnitListeners;
    juce::Component::SafePointer<juce::DocumentWindow> mainWindow;
    MainViewHost* mainView = nullptr;

    JUCE_DECLARE_NON_COPYABLE (VMainMenu)
};
