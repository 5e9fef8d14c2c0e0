#pragma once

/** The keys under which the settings ("Settings.xml") and the plug-in list ("PluginList.xml")
    keep their values. Readers and writers use these, never literals: the strings are what stored
    files already contain, so they never change. */
namespace VSettingKeys
{
// "Settings.xml": the audio device, the transport and the main window.
inline constexpr const char* audioDeviceState = "audio";
inline constexpr const char* testAudioDevice = "testAudioDevice";
inline constexpr const char* recentFiles = "recentFiles";
inline constexpr const char* mainWindowState = "window";
inline constexpr const char* mainViewWidth = "Main view width";
inline constexpr const char* mainViewHeight = "Main view height";
/** The version of the program that wrote the file last. */
inline constexpr const char* version = "Version";

// "Settings.xml": the editor's views.
inline constexpr const char* timeUnit = "Time Unit";
inline constexpr const char* amplitudeUnit = "Amplitude Unit";
inline constexpr const char* spectralFftSize = "Spectral FftSize";
inline constexpr const char* showSpectralView = "Show Spectral View";
inline constexpr const char* playbackTurnPage = "Playback Turn Page";
inline constexpr const char* playbackScroll = "Playback Scroll";
inline constexpr const char* editCrossfadeTime = "Edit Crossfade Time";
inline constexpr const char* deleteCrossfadeTime = "Delete Crossfade Time";
inline constexpr const char* zoomSensitivity = "Zoom Sensitivity";
/** Followed by the button's number, from 1: the processor identifier on that transport button. */
inline constexpr const char* quickButtonPrefix = "Quick Button ";

// "Settings.xml": the folders the choosers start in.
inline constexpr const char* openPath = "Open Path";
inline constexpr const char* saveAsPath = "Save As Path";
inline constexpr const char* importRawDataFilePath = "Import Raw Data File Path";

// "Settings.xml": the proportions of a resizable border's columns, each key preceded by the
// owner's component name: "<name> left stack prop", "<name> left <index>".
inline constexpr const char* leftStackProportion = " left stack prop";
inline constexpr const char* rightStackProportion = " right stack prop";
inline constexpr const char* leftEntryProportion = " left ";
inline constexpr const char* rightEntryProportion = " right ";

// "PluginList.xml".
inline constexpr const char* pluginList = "PluginList";
/** Why each excluded file was excluded. */
inline constexpr const char* pluginExclusionReasons = "PluginExclusionReasons";
/** Followed by the plug-in format's name: the folders last searched for that format. */
inline constexpr const char* lastPluginScanPathPrefix = "lastPluginScanPath_";
} // namespace VSettingKeys
