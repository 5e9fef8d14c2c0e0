#pragma once

/** The program's commands: identifiers of the command table (VProgramCommands) that the main view
    answers and the menu bar shows (through VMenuCommands' command manager). */
namespace VCommandIds
{
/** The commands' categories, untranslated: the key editor groups commands by them and the menu
    bar lists the commands of a category together. */
namespace Category
{
inline constexpr const char* file = "File";
inline constexpr const char* edit = "Edit";
inline constexpr const char* view = "View";
inline constexpr const char* transport = "Transport";
inline constexpr const char* process = "Process";
inline constexpr const char* help = "Help";
inline constexpr const char* debug = "Debug";
} // namespace Category

enum : int
{
    // The units, the spectrogram's resolution and full screen share the menus' item numbers.
    timeUnitTime = 2000,
    timeUnitSamples = 2001,
    amplitudeNormalized = 2020,
    amplitudeDecibels = 2021,
    spectralResolutionUp = 2050,
    spectralResolutionDown = 2051,
    fullScreen = 2052,
    newFile = 2097169,
    open = 2097170,
    importRawData = 2097171,
    save = 2097172,
    exportFile = 2097173,
    batch = 2097174,
    preferences = 2097175,
    exitProgram = 2097176,
    undo = 2097177,
    redo = 2097178,
    selectAll = 2097179,
    cut = 2097180,
    copy = 2097181,
    paste = 2097182,
    deleteSelection = 2097183,
    moveLeft = 2097184,
    moveRight = 2097185,
    zoomIn = 2097186,
    zoomOut = 2097187,
    toggleSpectrogram = 2097188,
    followTurnPage = 2097189,
    followScroll = 2097190,
    playPause = 2097191,
    loop = 2097192,
    sampleTypeConversion = 2097193,
    normalize = 2097194,
    generateNoise = 2097195,
    about = 2097196,
    documentation = 2097198,
    engineBasicTest = 2097199,
    sampleTypeConvertTest = 2097200,

    first = timeUnitTime,
    last = sampleTypeConvertTest
};
} // namespace VCommandIds
