#include "VMessageBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace VMessageBox
{
namespace
{
juce::CriticalSection hookLock;
Hook currentHook;

bool callHook (int iconKind, const juce::String& title, const juce::String& message, bool& answer)
{
    const juce::ScopedLock sl (hookLock);
    if (! currentHook)
        return false;
    answer = currentHook (iconKind, title, message);
    return true;
}

juce::MessageBoxIconType toJuceIcon (int iconKind)
{
    switch (iconKind)
    {
        case questionIcon: return juce::MessageBoxIconType::QuestionIcon;
        case warningIcon:  return juce::MessageBoxIconType::WarningIcon;
        case infoIcon:     return juce::MessageBoxIconType::InfoIcon;
        default:           return juce::MessageBoxIconType::NoIcon;
    }
}
} // namespace

void showMessageBoxAsync (int iconKind, const juce::String& title, const juce::String& message)
{
    showMessageBoxAsync (iconKind, title, message, nullptr);
}

void showMessageBoxAsync (int iconKind, const juce::String& title, const juce::String& message,
                          std::function<void()> onClosed)
{
    bool ignored = false;
    if (callHook (iconKind, title, message, ignored))
    {
        if (onClosed)
            juce::MessageManager::callAsync (std::move (onClosed));
        return;
    }

    juce::MessageManager::callAsync ([iconKind, title, message, onClosed = std::move (onClosed)]
    {
        juce::AlertWindow::showMessageBoxAsync (toJuceIcon (iconKind), title, message, {}, nullptr,
                                                juce::ModalCallbackFunction::create ([onClosed] (int)
                                                {
                                                    if (onClosed)
                                                        onClosed();
                                                }));
    });
}

bool showOkCancelBox (const juce::String& title, const juce::String& message)
{
    bool answer = false;
    if (callHook (questionIcon, title, message, answer))
        return answer;

    jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());
#if JUCE_MODAL_LOOPS_PERMITTED
    return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message);
#else
    return false;
#endif
}

void setHook (Hook hook)
{
    const juce::ScopedLock sl (hookLock);
    currentHook = std::move (hook);
}
} // namespace VMessageBox
