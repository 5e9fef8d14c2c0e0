#pragma once

#include <juce_core/juce_core.h>

/** The property names a document (VAudioFile) and the engine (VAudioEngine) announce through
    VChangeBroadcaster. Senders and listeners compare against these, never against literals. */
namespace VPropertyNames
{
// Announced by a document.
inline const juce::String status { "status" };
inline const juce::String progress { "progress" };
inline const juce::String data { "data" };
inline const juce::String action { "action" };
inline const juce::String selection { "selection" };
inline const juce::String selectionUpdate { "selectionUpdate" };
inline const juce::String view { "view" };
inline const juce::String viewUpdate { "viewUpdate" };
inline const juce::String playHead { "playHead" };
inline const juce::String saveAs { "saveAs" };

// Announced by the engine about its transport.
inline const juce::String playbackState { "playbackState" };
inline const juce::String recordState { "recordState" };
} // namespace VPropertyNames
