// The plug-in scan as a user starts it from the Preferences window, and its end, for the
// scenarios that scan; the list a scan leaves, for the scenarios that start with one.
#pragma once

#include "KlangornDriver.h"

#include "document/VSettingKeys.h"
#include "document/settings/VSettings.h"
#include "platform/VPlatform.h"
#include "plugins/VPluginListSettings.h"
#include "plugins/VVstPluginFormat.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace klangorn::test::e2e
{
/** The description a scan gives the plug-in file (read in this process). */
inline juce::PluginDescription describePluginFile (const juce::File& file)
{
    juce::OwnedArray<juce::PluginDescription> types;
    VVstPluginFormat().findAllTypesForFile (types, file.getFullPathName());
    return types.isEmpty() ? juce::PluginDescription() : *types[0];
}

/** Writes the plug-in list a scan would have left into the program's profile. */
inline bool writeKnownPlugins (const juce::File& profile, const std::vector<juce::PluginDescription>& plugins)
{
    juce::KnownPluginList list;
    for (const auto& p : plugins)
        list.addType (p);
    const auto file = profile.getChildFile (".config").getChildFile (VPlatform::makerName)
                          .getChildFile (VPlatform::applicationName).getChildFile (VPluginListSettings::fileName);
    if (! file.getParentDirectory().createDirectory())
        return false;
    juce::PropertiesFile settings (file, VSettings::makeOptions ("PluginList"));
    const auto xml = list.createXml();
    settings.setValue (VSettingKeys::pluginList, xml.get());
    return settings.save();
}

inline bool isScanMessageShown (KlangornProcess& app)
{
    return app.windowBounds ("Scan message").getWidth() > 0;
}

inline juce::String scanMessageText (const KlangornDriver& drive)
{
    return drive.findComponent ([] (const ProbedComponent& c) { return c.window == "Scan message" && c.kind == "TextEditor"; })
        .state["text"];
}

/** The progress window of a running scan is up. */
inline bool isScanRunning (KlangornProcess& app)
{
    return app.windowBounds ("Scanning for plug-ins...").getWidth() > 0;
}

/** File ▸ Preferences..., the "Plug-ins" page, "Options..." ▸ the VST scan, "Scan" in the folder
    chooser (it offers $VST_PATH): the scan is running (or, for a scan too short to be seen, the
    condition given holds) when this returns true. */
inline testing::AssertionResult startScan (KlangornProcess& app, KlangornDriver& drive,
                                           const std::function<bool()>& ended = [] { return false; })
{
    const auto inPreferences = [] (const char* label, const char* kind)
    { return [label, kind] (const ProbedComponent& c) { return c.label == label && c.kind == kind && c.window == "Preferences"; }; };
    if (! app.waitFor ([&] { return drive.findComponent (inPreferences ("Options...", "Button")).isValid(); }, 1))
    {
        if (! drive.focusWindow ("^Klangorn$") || ! drive.chooseMenuItem ("File", "Preferences..."))
            return testing::AssertionFailure() << "no Preferences window:\n" << drive.describe();
        if (! drive.clickUntil (inPreferences ("Plug-ins", "Button"),
                                [&] { return drive.findComponent (inPreferences ("Options...", "Button")).isValid(); }))
            return testing::AssertionFailure() << "no Plug-ins page:\n" << drive.describe();
    }
    if (! drive.chooseFromPopup (inPreferences ("Options...", "Button"), [] (const ProbedComponent& c)
                                 { return c.label == "Scan for new or updated VST plug-ins" && c.window == "menu"; }))
        return testing::AssertionFailure() << "no scan item:\n" << drive.describe();
    const auto scanButton = [] (const ProbedComponent& c) { return c.label == "Scan" && c.kind == "Button" && c.window == "Select VST folders..."; };
    if (! drive.clickUntil (scanButton, [&] { return isScanRunning (app) || isScanMessageShown (app) || ended(); }))
        return testing::AssertionFailure() << "the scan does not start:\n" << drive.describe();
    return testing::AssertionSuccess();
}

/** Waits for the scan's end and its "Scan message", calling meanwhile while it waits; the
    message's text. */
inline juce::String waitForScanMessage (KlangornProcess& app, KlangornDriver& drive, int timeoutMs,
                                        const std::function<void()>& meanwhile = [] {})
{
    if (! app.waitFor ([&] { meanwhile(); return isScanMessageShown (app) && scanMessageText (drive).isNotEmpty(); }, timeoutMs))
        return {};
    return scanMessageText (drive);
}

inline bool closeScanMessage (KlangornProcess& app, KlangornDriver& drive)
{
    return drive.clickUntil ([] (const ProbedComponent& c) { return c.label == "OK" && c.kind == "Button" && c.window == "Scan message"; },
                             [&] { return ! isScanMessageShown (app); });
}

/** When the probe's report was taken (milliseconds since 1970), 0 before the first. */
inline juce::int64 reportTakenAt (const KlangornProcess& app)
{
    const auto taken = app.lines ("taken");
    return taken.isEmpty() ? 0 : taken[0].fromFirstOccurrenceOf ("\t", false, false).getLargeIntValue();
}

/** Once the probe shows a scan ended: closes the box its end brought, if any ("Scan message" with
    a report, "Scan complete" naming files that failed to load). The scan's windows close in the
    call that shows or posts that box, so it is up by the report after the one that first showed
    the end. */
inline testing::AssertionResult closeScanEndBox (KlangornProcess& app, KlangornDriver& drive)
{
    const auto endSeenAt = reportTakenAt (app);
    if (! app.waitFor ([&] { return reportTakenAt (app) > endSeenAt; }))
        return testing::AssertionFailure() << "the probe writes no report";
    if (isScanMessageShown (app) && ! closeScanMessage (app, drive))
        return testing::AssertionFailure() << "the scan message does not close:\n" << drive.describe();
    const auto complete = [] (const ProbedComponent& c) { return c.label == "OK" && c.kind == "Button" && c.window == "Scan complete"; };
    if (drive.findComponent (complete).isValid()
        && ! drive.clickUntil (complete, [&] { return app.windowBounds ("Scan complete").isEmpty(); }))
        return testing::AssertionFailure() << "the box naming the files that failed to load does not close:\n" << drive.describe();
    return testing::AssertionSuccess();
}
} // namespace klangorn::test::e2e
