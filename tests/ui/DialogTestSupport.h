// Shared pieces of the dialog tests: a listener that records what it receives, a hook that answers
// file choices, and the input of PeerInput.h.
#pragma once

#include "PeerInput.h"

#include "ui/dialogs/VDialogFactory.h"
#include "ui/dialogs/VDialogView.h"
#include "ui/dialogs/VDialogWindow.h"
#include "ui/dialogs/VFileChoice.h"

#include <map>

namespace klangorn::test
{
/** Records each (identifier, copy of the map) it receives. */
struct RecordingResultListener : VDialogResultListener
{
    void dialogResultReturned (const juce::String& dialogId, VDialogResults& results) override
    {
        ids.add (dialogId);
        last.clear();
        for (VDialogResults::Iterator i (results); i.next();)
            last[i.getKey()] = i.getValue();
    }

    int calls() const { return ids.size(); }
    bool has (const char* key) const { return last.count (key) != 0; }
    juce::var operator[] (const char* key) const
    {
        const auto found = last.find (key);
        return found == last.end() ? juce::var() : found->second;
    }

    juce::StringArray ids;
    std::map<juce::String, juce::var> last;
};

/** Answers every file choice with the next file of the list (juce::File() = cancel) and keeps
    the requests. Removes itself when it goes. */
struct ScopedFileChoiceAnswers
{
    ScopedFileChoiceAnswers (std::initializer_list<juce::File> answersToGive) : answers (answersToGive)
    {
        VFileChoice::setHook ([this] (const VFileChoice::Request& request)
        {
            requests.add (request);
            return answers.isEmpty() ? juce::File() : answers.removeAndReturn (0);
        });
    }
    ~ScopedFileChoiceAnswers() { VFileChoice::setHook (nullptr); }

    juce::Array<juce::File> answers;
    juce::Array<VFileChoice::Request> requests;
};

/** Closes the dialogs a test left open, when it ends. */
struct ScopedDialogCleanup
{
    ~ScopedDialogCleanup()
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpMessages (50);
    }
};

/** Waits until a window built with "delete when dismissed" is gone. */
inline bool waitUntilDeleted (juce::Component::SafePointer<juce::Component> window)
{
    return pumpMessagesUntil ([&window] { return window == nullptr; });
}

/** The children of a component of one type, in child order. */
template <typename Type>
juce::Array<Type*> childrenOfType (juce::Component& parent)
{
    juce::Array<Type*> found;
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<Type*> (child))
            found.add (typed);
    return found;
}

/** The dialog's panel, of the expected type. */
template <typename Panel>
Panel* panelOf (VDialogWindow* window)
{
    return window != nullptr ? dynamic_cast<Panel*> (window->getContentComponent()) : nullptr;
}
} // namespace klangorn::test
