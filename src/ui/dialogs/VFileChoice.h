#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Every file the interface asks the user for goes through chooseFile, which blocks in a modal loop
    until the user answers (engine messages are delivered meanwhile: callers check afterwards that
    their component still exists). Tests install a hook that answers instead of a window. */
namespace VFileChoice
{
enum class Mode
{
    openExistingFile,
    saveFile,     // asks before an existing file is overwritten
    chooseFolder  // an existing folder
};

struct Request
{
    juce::String title;
    juce::File initialFileOrFolder;
    juce::String pattern;
    Mode mode = Mode::openExistingFile;
    /** Save mode: the file a save writes for the chosen one, when that can differ (the format's
        extension). The overwrite question is about this file, and it is what chooseFile returns. */
    std::function<juce::File (const juce::File&)> fileToWrite;
};

/** The chosen file, or juce::File() when the user cancelled. Message thread only. */
juce::File chooseFile (const Request&);

/** The words of the box by which a folder request refuses a path that is no folder. */
juce::String describeNotAFolder (const juce::File& chosen);

/** Test hook: receives every request instead of a window; its result is the answer. Pass nullptr to
    show real choosers again. */
using Hook = std::function<juce::File (const Request&)>;
void setHook (Hook);
} // namespace VFileChoice
