#pragma once

#include "processors/core/VAudioProcessor.h"
#include "ui/commands/VCommandIds.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VAudioEngine;
class VProcessorBatchJob;
class VSettings;

/** The identifiers, units and settings keys shared by the menu bar and the views' context menus. */
struct VMenuItemIds
{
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

    /** Told when the user switches the program's time unit; the main editor (its editor-and-meter
        composite) registers itself. */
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

    /** What the menus ask of the main view; the main view implements it, and views inside it find
        it among their parents. */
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
};

/** What views need of the program's menu: the command manager behind the menu bar, the keys and
    the views' context menus, the items those menus share with the bar, and acting on a chosen
    item. The menu bar registers itself for the items only it knows (processors, plug-ins, recent
    files, full screen). Views announce changes of command state through the command manager,
    which the menu bar watches. The application owns the one the program uses and hands it to the
    views. Message thread only. */
class VMenuCommands : public VMenuItemIds
{
public:
    /** The units are stored in the settings; the resolution items ask the engine for its file. */
    VMenuCommands (VAudioEngine& engine, VSettings& settings);
    ~VMenuCommands();

    void addTimeUnitListener (TimeUnitListener*);
    void removeTimeUnitListener (TimeUnitListener*);
    void addAmplitudeUnitListener (AmplitudeUnitListener*);
    void removeAmplitudeUnitListener (AmplitudeUnitListener*);

    /** The stored time unit (unitTime when unset or unknown). */
    int getTimeUnit() const;
    /** The stored amplitude unit (unitNormalized when unset or unknown). */
    int getAmplitudeUnit() const;

    /** "Time" (2000) and "Samples" (2001), the one of the stored unit ticked. */
    void addTimeUnitItems (juce::PopupMenu&);
    /** "Normalized" (2020) and "Decibels" (2021), the one of the stored unit ticked. */
    void addAmplitudeUnitItems (juce::PopupMenu&);
    /** "Spectral Resolution Up" (2050) and "Down" (2051): enabled while the spectrogram is shown
        on a ready current file and the stored FFT size can step that way. */
    void addSpectralResolutionItems (juce::PopupMenu&);
    /** Undo, redo; select all; cut, copy, paste, delete (command items). */
    void addEditItems (juce::PopupMenu&);
    /** Gives every command item of the menu (sub-menus included) the text of its keys as the key
        itself ("=", "ctrl + S"); the framework would write a one-character key as
        "shortcut: '='". */
    static void describeShortcuts (juce::PopupMenu&);

    /** Acts on an item chosen from a view's context menu: a command first, then the units and
        the spectrogram's resolution, then the menu bar's own items. A dismissed menu gives 0,
        which nothing answers. */
    void chooseItem (int itemId);
    /** Acts on the unit and resolution items; false for any other identifier. */
    bool handleItem (int itemId);
    /** Tells the menu bar, the keys and the command buttons that command states changed. */
    void commandStatesChanged();

    /** The menu bar that answers the items only it knows (null detaches). */
    void setMenuBar (juce::MenuBarModel* menuBar);
    juce::MenuBarModel* getMenuBar() const noexcept { return menuBar; }
    /** The main view the resolution items step (null detaches). */
    void setMainView (MainViewHost* mainView);
    MainViewHost* getMainView() const noexcept { return mainView; }

    VAudioEngine& engine;
    VSettings& settings;
    juce::ApplicationCommandManager commandManager;

private:

    juce::ListenerList<TimeUnitListener> timeUnitListeners;
    juce::ListenerList<AmplitudeUnitListener> amplitudeUnitListeners;
    juce::MenuBarModel* menuBar = nullptr;
    MainViewHost* mainView = nullptr;

    JUCE_DECLARE_NON_COPYABLE (VMenuCommands)
};
