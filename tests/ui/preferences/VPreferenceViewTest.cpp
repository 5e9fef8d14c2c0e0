// The preferences window and its General page: the tabs, what Return, Escape and the close button
// do, the values shown for missing or unusable settings, what the sliders store, the layout and
// the fonts in English and Chinese.
#include "preferences/PreferencesTestSupport.h"

#include "document/VSettingKeys.h"
#include "document/settings/VSettings.h"
#include "ui/commands/VCommandIds.h"
#include "ui/commands/VMenuCommands.h"
#include "ui/preferences/VSettingsView.h"

using namespace klangorn::test;

namespace
{
// The order matters: the tests below pair these keys by index with arrays of values listed as
// edit, delete, zoom, so a key moved here would be checked against another setting's value.
const char* const generalKeys[] = { VSettingKeys::editCrossfadeTime, VSettingKeys::deleteCrossfadeTime,
                                    VSettingKeys::zoomSensitivity };

// The settings object is one shared instance, so a value stored by one test would still be there
// for the next. Clearing at both ends gives a test a start with no stored values and leaves none
// behind; whatever was stored before is removed, not put back.
struct ScopedGeneralSettings
{
    ScopedGeneralSettings() { clear(); }
    ~ScopedGeneralSettings() { clear(); }
    static void clear()
    {
        for (auto* key : generalKeys)
            VSettings::getInstance()->removeValue (key);
    }
};

// Gives the raw stored text, with a marker for a missing key, so that a key that was never written
// can be told from one stored as empty text.
juce::String storedText (const char* key)
{
    auto* settings = VSettings::getInstance();
    return settings->containsKey (key) ? settings->getValue (key) : juce::String ("(absent)");
}
} // namespace

TEST (VPreferenceView, FactoryShowsThreeTabsAt450By500WithoutItsOkAndCancelButtons)
{
    ScopedDeviceEngine engine;
    PreferencesWindow prefs;
    // The checks that follow go through both pointers, so the test stops here if either is null.
    ASSERT_NE (prefs.window, nullptr);
    ASSERT_NE (prefs.panel, nullptr);
    EXPECT_EQ (prefs.window->getName(), "Preferences");
    EXPECT_EQ (prefs.window->getComponentID(), VDialogIds::preferences);
    EXPECT_EQ (prefs.panel->getBounds().getWidth(), 450);
    EXPECT_EQ (prefs.panel->getBounds().getHeight(), 500);
    EXPECT_EQ (prefs.panel->getTabs().getTabNames(), juce::StringArray ({ "General", "Audio", "Plug-ins" }));
    // The tabs take the whole panel; the two buttons still exist as objects but must have empty
    // bounds, so they cover none of it.
    EXPECT_EQ (prefs.panel->getTabs().getBounds(), prefs.panel->getLocalBounds());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (prefs.panel->getTabs().getTabBackgroundColour (i), juce::Colour (VPreferenceView::tabColour));
    EXPECT_TRUE (prefs.panel->getOkButton().getBounds().isEmpty());
    EXPECT_TRUE (prefs.panel->getCancelButton().getBounds().isEmpty());

    // Indices follow the tab names above: 1 is Audio, 0 is General. Going to Audio first means
    // General is checked after a real change of page.
    EXPECT_NE (prefs.showPage<VAudioDeviceSetupView> (1), nullptr);
    EXPECT_NE (prefs.showPage<VSettingsView> (0), nullptr);
}

TEST (VPreferenceView, ReturnCallsTheListenerOnceWithNoValuesWhileEscapeAndCloseCallNothing)
{
    ScopedDeviceEngine engine;
    struct Case
    {
        const char* name;
        std::function<void (juce::Component&)> close;
        int calls;
    };
    const Case cases[] = {
        { "Return", [] (juce::Component& w) { pressKey (w, juce::KeyPress (juce::KeyPress::returnKey)); }, 1 },
        { "Escape", [] (juce::Component& w) { pressKey (w, juce::KeyPress (juce::KeyPress::escapeKey)); }, 0 },
        { "close button", [] (juce::Component& w) { w.getPeer()->handleUserClosingWindow(); }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Declared before the window, so it is destroyed after it and the pointer handed over
        // stays valid even if a call comes while the window closes.
        RecordingResultListener listener;
        PreferencesWindow prefs (&listener);
        ASSERT_NE (prefs.window, nullptr);
        c.close (*prefs.window);
        // The count is read only once the window is gone, so a second call made during closing
        // would be counted too.
        EXPECT_TRUE (waitUntilDeleted (prefs.window));
        // A fatal check, because ids[0] below exists only if a call was recorded.
        ASSERT_EQ (listener.calls(), c.calls);
        if (c.calls > 0)
        {
            EXPECT_EQ (listener.ids[0], VDialogIds::preferences);
            EXPECT_TRUE (listener.last.empty());
        }
    }
}

TEST (VSettingsView, ShowsTheStoredValuesOrTheFallbacksAndOpeningAndClosingWritesNothing)
{
    ScopedDeviceEngine engine;
    ScopedGeneralSettings scoped;
    struct Case
    {
        const char* edit;   // null: absent
        const char* remove;
        const char* zoom;
        // In the units of the sliders: milliseconds for the two crossfades and percent for the
        // zoom, which is stored as a fraction, so "0.25" shows as 25.
        double shownEdit, shownDelete, shownZoom;
    };
    // Values that are not finite give the fallbacks 5, 2 and 10, whatever their sign: "-inf" shows
    // 5, not the lower bound 0, and "1e999" is too large for a double and counts as infinite.
    // Finite values are clamped instead: 250 shows as 100, -4 as 0, and a zoom of 0 as 1 percent.
    const Case cases[] = {
        { nullptr, nullptr, nullptr, 5, 2, 10 },
        { "nan", "inf", "nan", 5, 2, 10 },
        { "-inf", "1e999", "inf", 5, 2, 10 },
        { "12", "0", "0.25", 12, 0, 25 },
        { "250", "-4", "0", 100, 0, 1 },   // out of range: shown at the bound, not written back
    };
    for (const auto& c : cases)
    {
        // The null pointer that stands for an absent value can't be used as trace text, so that
        // case gets a word of its own.
        SCOPED_TRACE (c.edit == nullptr ? "absent" : c.edit);
        // Needed in each round: a null entry below writes nothing, so without this the previous
        // case's value would remain.
        ScopedGeneralSettings::clear();
        const char* values[] = { c.edit, c.remove, c.zoom };
        for (int i = 0; i < 3; ++i)
            if (values[i] != nullptr)
                VSettings::getInstance()->setValue (generalKeys[i], values[i]);

        // Opened only after the settings are in place, since the test is about what the page shows
        // on opening.
        PreferencesWindow prefs;
        auto* page = prefs.showPage<VSettingsView> (0);
        ASSERT_NE (page, nullptr);
        EXPECT_EQ (page->getEditCrossfadeSlider().getValue(), c.shownEdit);
        EXPECT_EQ (page->getDeleteCrossfadeSlider().getValue(), c.shownDelete);
        EXPECT_EQ (page->getZoomSlider().getValue(), c.shownZoom);
        EXPECT_EQ (page->getEditCrossfadeSlider().getTextValueSuffix(), " ms");
        EXPECT_EQ (page->getZoomSlider().getTextValueSuffix(), " %");

        pressKey (*prefs.window, juce::KeyPress (juce::KeyPress::escapeKey));
        // Waiting for the window to go lets the comparison below also catch anything written while
        // it closes.
        ASSERT_TRUE (waitUntilDeleted (prefs.window));
        // Compared as text, not as numbers: "nan" or "250" must still be there exactly as stored,
        // which shows that neither the fallback nor the clamped value was written back.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (storedText (generalKeys[i]), values[i] == nullptr ? juce::String ("(absent)") : juce::String (values[i]))
                << generalKeys[i];
    }
}

TEST (VSettingsView, DraggedSlidersStoreTheirValuesAndZoomStopsAtOnePercent)
{
    ScopedDeviceEngine engine;
    ScopedGeneralSettings scoped;
    PreferencesWindow prefs;
    auto* page = prefs.showPage<VSettingsView> (0);
    ASSERT_NE (page, nullptr);

    // 100 pixels cover a slider's range: far down stops at the minimum.
    auto& zoom = page->getZoomSlider();
    const auto centre = zoom.getLocalBounds().getCentre();
    // Y grows downwards, so +300 lowers the value. That is three times the full range, far more
    // than the way from the fallback of 10 percent to the bottom.
    dragFrom (zoom, centre, centre + juce::Point<int> (0, 300));
    EXPECT_EQ (zoom.getValue(), 1.0);
    // The slider's 1 percent is stored as the fraction 1 / 100 = 0.01.
    EXPECT_DOUBLE_EQ (VSettings::getInstance()->getDoubleValue (VSettingKeys::zoomSensitivity), 0.01);

    // Up by 10 pixels: 5 ms + a tenth of 0..100 ms, stored as a whole number.
    auto& edit = page->getEditCrossfadeSlider();
    dragFrom (edit, edit.getLocalBounds().getCentre(), edit.getLocalBounds().getCentre() - juce::Point<int> (0, 10));
    EXPECT_EQ (edit.getValue(), 15.0);
    // The text itself is checked, so a stored "15.0" would fail although it is the same number.
    EXPECT_EQ (storedText (VSettingKeys::editCrossfadeTime), "15");
    EXPECT_EQ (storedText (VSettingKeys::deleteCrossfadeTime), "(absent)") << "an untouched slider writes nothing";

    // Closing keeps what was changed.
    prefs.window->getPeer()->handleUserClosingWindow();
    ASSERT_TRUE (waitUntilDeleted (prefs.window));
    EXPECT_EQ (VSettings::getInstance()->getIntValue (VSettingKeys::editCrossfadeTime), 15);
}

TEST (VSettingsView, LaysOutItsRowsAndUsesTheTypefaceAt17And16InChinese)
{
    ScopedResourceFolder resources (builtResourceFolder().getFullPathName());
    struct Case
    {
        const char* lang;
        float titleHeight, labelHeight;
        bool typeface;
    };
    for (auto c : { Case { "en_GB.UTF-8", 15.0f, 13.0f, false }, Case { "zh_CN.UTF-8", 17.0f, 16.0f, true } })
    {
        SCOPED_TRACE (c.lang);
        // Set before the page is built, and the page is built anew in each round, so its labels
        // and fonts are made under the language being tested.
        ScopedLanguage language (c.lang);
        VSettingsView page { programUiContext().settings };
        // The size decides the layout: the sliders end at 380 + 50 = 430, 20 px short of the
        // width, and their rows are 32 px apart. The zoom label (111 + 13) and its slider (114 +
        // 10) share the centre line y = 124.
        page.setSize (450, 468);
        EXPECT_EQ (page.getTitleLabel().getBounds(), juce::Rectangle<int> (20, 15, 260, 26));
        EXPECT_EQ (page.getZoomLabel().getBounds(), juce::Rectangle<int> (20, 111, 260, 26));
        EXPECT_EQ (page.getEditCrossfadeSlider().getBounds(), juce::Rectangle<int> (380, 50, 50, 20));
        EXPECT_EQ (page.getDeleteCrossfadeSlider().getBounds(), juce::Rectangle<int> (380, 82, 50, 20));
        EXPECT_EQ (page.getZoomSlider().getBounds(), juce::Rectangle<int> (380, 114, 50, 20));

        EXPECT_EQ (page.getTitleLabel().getFont().getHeight(), c.titleHeight);
        EXPECT_EQ (page.getZoomLabel().getFont().getHeight(), c.labelHeight);
        const auto face = page.getZoomLabel().getFont().getTypefaceName();
        // English must keep the default typeface, whose name depends on the system and is
        // therefore asked for rather than written out.
        if (c.typeface)
            EXPECT_EQ (face, "Noto Sans CJK SC");
        else
            EXPECT_EQ (face, juce::Font().getTypefaceName());

        // The rule under the title: 3 px below it, from x 20 to w - 20.
        juce::Image image (juce::Image::ARGB, 450, 468, true);
        juce::Graphics g (image);
        page.paintEntireComponent (g, false);
        // The title ends at 15 + 26 = 41, so the rule lies at y = 44. One pixel is taken from its
        // middle, and one just outside each end, at 19 and 431, must still be background.
        EXPECT_EQ (image.getPixelAt (225, 44), juce::Colour (VSettingsView::labelColour));
        EXPECT_EQ (image.getPixelAt (19, 44), juce::Colour (VSettingsView::backgroundColour));
        EXPECT_EQ (image.getPixelAt (431, 44), juce::Colour (VSettingsView::backgroundColour));
    }
}

// While a page has the focus, Space, Ctrl+Z and Ctrl+Shift+Z reach the main window's commands;
// other keys stay with the page.
TEST (VPreferenceView, PlayAndUndoKeysReachTheMainCommandsFromAFocusedPage)
{
    ScopedDeviceEngine engine;
    // Stands in for the main window as command target: it offers the three commands and only notes
    // which were invoked, so no playback or document is needed.
    struct RecordingTarget : juce::ApplicationCommandTarget
    {
        // Null ends the search for a target here, so a command isn't passed on to another one.
        juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
        void getAllCommands (juce::Array<juce::CommandID>& ids) override
        {
            ids.addArray ({ VCommandIds::playPause, VCommandIds::undo, VCommandIds::redo });
        }
        void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
        {
            info.setInfo (juce::String (id), {}, {}, 0);
        }
        bool perform (const InvocationInfo& info) override
        {
            invoked.add (info.commandID);
            // True tells the command manager that the command was handled; otherwise it would go
            // on looking for another target.
            return true;
        }
        juce::Array<int> invoked;
    } target;
    auto& commands = programUiContext().commands.commandManager;
    // The manager outlives this test while target is a local, so the earlier target is kept and
    // put back by the guard below. The guard is declared after target and before the window, so on
    // leaving, the window goes first, then the old target returns, then this one is destroyed.
    auto* previousTarget = commands.getFirstCommandTarget (0);
    commands.registerAllCommandsForTarget (&target);
    commands.setFirstCommandTarget (&target);
    const juce::ScopeGuard restore { [&] { commands.setFirstCommandTarget (previousTarget); } };

    PreferencesWindow prefs;
    auto* page = prefs.showPage<VAudioDeviceSetupView> (1);
    ASSERT_NE (page, nullptr);
    juce::ComboBox* box = nullptr;
    // A depth-first search that keeps the first combo box it meets; the null checks stop it from
    // replacing or searching further once one is found. It is a std::function because a lambda has
    // no name by which to call itself.
    std::function<void (juce::Component&)> findBox = [&] (juce::Component& c) {
        for (auto* child : c.getChildren())
        {
            if (box == nullptr)
                box = dynamic_cast<juce::ComboBox*> (child);
            if (box == nullptr)
                findBox (*child);
        }
    };
    findBox (*page);
    ASSERT_NE (box, nullptr);
    // The keys are sent to a control inside the page, so they have to get from there to the main
    // commands; without the focus the test would not show that.
    ASSERT_TRUE (focusComponent (*box));

    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto ctrlShift = juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier;
    struct Case
    {
        const char* name;
        juce::KeyPress key;
        int command;   // 0: not one of the listener's keys
    };
    // Shift makes no difference to Space but turns undo into redo. The last three are near misses
    // that must invoke nothing: Z without Ctrl, Z with the wrong modifier, and Ctrl with another
    // letter.
    const Case cases[] = {
        { "Space", juce::KeyPress (juce::KeyPress::spaceKey, {}, ' '), VCommandIds::playPause },
        { "Shift+Space", juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, ' '), VCommandIds::playPause },
        { "Ctrl+Z", juce::KeyPress ('Z', ctrl, 0), VCommandIds::undo },
        { "Ctrl+Shift+Z", juce::KeyPress ('Z', ctrlShift, 'Z'), VCommandIds::redo },
        { "Z alone", juce::KeyPress ('Z', {}, 'z'), 0 },
        { "Alt+Z", juce::KeyPress ('Z', juce::ModifierKeys::altModifier, 0), 0 },
        { "Ctrl+Y", juce::KeyPress ('Y', ctrl, 0), 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Emptied for each key, so the comparison with a one-element array also fails if a single
        // press invokes its command twice.
        target.invoked.clear();
        pressKey (*box, c.key);
        if (c.command != 0)
            EXPECT_EQ (target.invoked, juce::Array<int> ({ c.command }));
        else
            EXPECT_TRUE (target.invoked.isEmpty());
    }
}
