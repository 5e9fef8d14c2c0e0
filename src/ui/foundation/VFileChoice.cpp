#include "ui/foundation/VFileChoice.h"

namespace
{
VFileChoice::Hook& hookStorage()
{
    static VFileChoice::Hook hook;
    return hook;
}

/** A modal chooser swallows the mouse-exit of whatever was under the pointer when it opened: a
    menu bar title stays highlighted until the pointer crosses the bar again. The bars look where
    the pointer is now (a command message 0 chooses nothing). */
void refreshMenuBars()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::DocumentWindow*> (desktop.getComponent (i)))
            if (auto* bar = dynamic_cast<juce::MenuBarComponent*> (window->getMenuBarComponent()))
                bar->postCommandMessage (0);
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
    refreshMenuBars();
    return chosen ? chooser.getResult() : juce::File();
}

void VFileChoice::setHook (Hook hook)
{
    hookStorage() = std::move (hook);
}
