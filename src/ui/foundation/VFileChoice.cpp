#include "ui/foundation/VFileChoice.h"

namespace
{
VFileChoice::Hook& hookStorage()
{
    static VFileChoice::Hook hook;
    return hook;
}
} // namespace

juce::File VFileChoice::chooseFile (const Request& request)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto& hook = hookStorage())
        return hook (request);

    juce::FileChooser chooser (TRANS (request.title), request.initialFileOrFolder, request.pattern, true);
    const bool chosen = request.mode == Mode::saveFile       ? chooser.browseForFileToSave (true)
                        : request.mode == Mode::chooseFolder ? chooser.browseForDirectory()
                                                             : chooser.browseForFileToOpen();
    return chosen ? chooser.getResult() : juce::File();
}

void VFileChoice::setHook (Hook hook)
{
    hookStorage() = std::move (hook);
}
