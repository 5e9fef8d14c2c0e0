#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Where the user-visible errors of a document or of the engine go: a handler when one is set
    (a batch collects the errors of every document it runs on), else the owner's fallback. The
    handler may be set and called from any thread; it runs under the funnel's lock, so it must
    not set another handler on the same funnel. */
class VErrorFunnel
{
public:
    using Handler = std::function<void (const juce::String& title, const juce::String& message)>;

    /** Replaces the handler; an empty one restores the fallback. */
    void setHandler (Handler newHandler);

    /** Passes the error to the handler; false when none is set and the caller's fallback applies. */
    bool deliver (const juce::String& title, const juce::String& message) const;

    /** The handler, else a warning box. */
    void report (const juce::String& title, const juce::String& message) const;

    /** The last resort of every funnel: an asynchronous warning box. */
    static void showWarningBox (const juce::String& title, const juce::String& message);

private:
    juce::CriticalSection lock;
    Handler handler;
};
