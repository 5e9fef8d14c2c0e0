#pragma once

#include "ui/commands/VCommandIds.h"

#include <juce_gui_basics/juce_gui_basics.h>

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
        recentFileFirst = 3000,     // + position in the engine's recent-file list
        recentFileLast = 3050,
        pluginFirst = 843383796     // + index into the known-plug-in list
    };

    /** The units a time display shows (time, or sample frames), as stored under
        VSettingKeys::timeUnit. */
    enum TimeUnit : int
    {
        unitTime = 0,
        unitSamples = 1
    };

    /** The units of the amplitude ruler, as stored under VSettingKeys::amplitudeUnit. */
    enum AmplitudeUnit : int
    {
        unitNormalized = 0,
        unitDecibels = 1
    };

    static constexpr int menuBarHeight = 23;
};

/** What views need of the program's menu: the command manager behind the menu bar, the keys and
    the views' context menus, the items those menus share with the bar, and the units the settings
    store. The units, the spectrogram's resolution and full screen are commands (VCommandIds) like
    the others, so a context menu's items are command items that invoke themselves. The menu bar
    registers itself for the items only it knows (processors, plug-ins, recent files). Views
    announce changes of command state through the command manager, which the menu bar watches. The
    application owns the one the program uses and hands it to the views. Message thread only. */
class VMenuCommands : public VMenuItemIds
{
public:
    /** The units are read from the settings. */
    explicit VMenuCommands (VSettings& settings);
    ~VMenuCommands();

    /** The stored time unit (unitTime when unset or unknown). */
    TimeUnit getTimeUnit() const;
    /** The stored amplitude unit (unitNormalized when unset or unknown). */
    AmplitudeUnit getAmplitudeUnit() const;
    /** Store the unit and announce the commands' new state; the views that show it follow the
        settings. */
    void setTimeUnit (TimeUnit);
    void setAmplitudeUnit (AmplitudeUnit);

    /** "Time" and "Samples", the one of the stored unit ticked (command items). */
    void addTimeUnitItems (juce::PopupMenu&);
    /** "Normalized" and "Decibels", the one of the stored unit ticked (command items). */
    void addAmplitudeUnitItems (juce::PopupMenu&);
    /** "Spectral Resolution Up" and "Down" (command items). */
    void addSpectralResolutionItems (juce::PopupMenu&);
    /** Undo, redo; select all; cut, copy, paste, delete (command items). */
    void addEditItems (juce::PopupMenu&);
    /** Gives every command item of the menu (sub-menus included) the text of its keys as the key
        itself ("=", "ctrl + S"); the framework would write a one-character key as
        "shortcut: '='". */
    static void describeShortcuts (juce::PopupMenu&);

    /** Tells the menu bar, the keys and the command buttons that command states changed. */
    void commandStatesChanged();

    /** The menu bar that answers the items only it knows (null detaches). */
    void setMenuBar (juce::MenuBarModel* menuBar);
    juce::MenuBarModel* getMenuBar() const noexcept { return menuBar; }

    /** Keeps a view showing a unit the settings store (Unit is TimeUnit or AmplitudeUnit):
        whenever the settings announce a change (on the message thread, after the change) that
        changed the unit, show is called with it. A view reads the unit itself when it is made, and
        holds its follower as its last member. */
    template <typename Unit>
    class UnitFollower : private juce::ChangeListener
    {
    public:
        UnitFollower (VMenuCommands& commands, std::function<void (Unit)> show);
        ~UnitFollower() override;

    private:
        void changeListenerCallback (juce::ChangeBroadcaster*) override;
        Unit read() const;

        VMenuCommands& commands;
        std::function<void (Unit)> show;
        Unit shown;

        JUCE_DECLARE_NON_COPYABLE (UnitFollower)
    };
    using TimeUnitFollower = UnitFollower<TimeUnit>;
    using AmplitudeUnitFollower = UnitFollower<AmplitudeUnit>;

    VSettings& settings;
    juce::ApplicationCommandManager commandManager;

private:
    juce::MenuBarModel* menuBar = nullptr;

    JUCE_DECLARE_NON_COPYABLE (VMenuCommands)
};
