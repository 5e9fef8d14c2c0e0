#pragma once

#include "platform/VMessageBox.h"

#include <juce_core/juce_core.h>

namespace klangorn::test
{
/** Takes every message box shown while it lives, from any thread (a failed save's box comes from
    its document's thread), instead of showing it, and keeps their texts. */
class BoxRecorder
{
public:
    BoxRecorder()
    {
        VMessageBox::setHook ([this] (int, const juce::String&, const juce::String& text)
                              {
                                  const juce::ScopedLock sl (lock);
                                  texts.add (text);
                                  return true;
                              });
    }
    ~BoxRecorder() { VMessageBox::setHook (nullptr); }

    /** The texts of the boxes shown so far. */
    juce::StringArray shown() const
    {
        const juce::ScopedLock sl (lock);
        return texts;
    }
    /** The same, one a line. */
    juce::String said() const { return shown().joinIntoString ("\n"); }

    void clear()
    {
        const juce::ScopedLock sl (lock);
        texts.clear();
    }

private:
    juce::CriticalSection lock;
    juce::StringArray texts;

    JUCE_DECLARE_NON_COPYABLE (BoxRecorder)
};
} // namespace klangorn::test
