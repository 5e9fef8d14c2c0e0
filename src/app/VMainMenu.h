#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The model behind the main window's menu bar and the owner of the program's only command
    manager. Other menus (the time displays' and rulers' context menus) take their unit items from
    it and hand the chosen identifier back to menuItemSelected. So far it offers the time-unit
    items; the bar's own menus come with the main window. Message thread only. */
class VMainMenu : public juce::MenuBarModel,
                  public juce::DeletedAtShutdown
{
public:
    ~VMainMenu() override;

    /** Item identifiers of the time units; the unit is the identifier minus timeUnitTime. */
    enum ItemId
    {
        timeUnitTime = 2000,
        timeUnitSamples = 2001
    };

    /** The units a time display shows, as stored under timeUnitKey. */
    enum TimeUnit
    {
        unitTime = 0,
        unitSamples = 1
    };

    static constexpr const char* timeUnitKey = "Time Unit";

    /** Told when the user switches the program's time unit; the main view registers itself. */
    class TimeUnitListener
    {
    public:
        virtual ~TimeUnitListener() = default;
        virtual void timeUnitChanged (int unit) = 0;
    };

    void addTimeUnitListener (TimeUnitListener*);
    void removeTimeUnitListener (TimeUnitListener*);

    /** The stored time unit (unitTime when unset or unknown). */
    static int getTimeUnit();

    /** Adds "Time" (2000) and "Samples" (2001), the one of the stored unit ticked. */
    void addTimeUnitItems (juce::PopupMenu&);

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    /** Acts on the identifiers that are not commands; others are ignored. */
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    juce::ApplicationCommandManager commandManager;

    JUCE_DECLARE_SINGLETON (VMainMenu, false)

private:
    VMainMenu();

    juce::ListenerList<TimeUnitListener> timeUnitListeners;

    JUCE_DECLARE_NON_COPYABLE (VMainMenu)
};
