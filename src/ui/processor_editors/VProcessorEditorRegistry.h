#pragma once

/** Hands every built-in processor's editor to VInternalAudioProcessor::registerEditor, so that
    processors create their editors without including interface code. The application calls it
    once at start-up, before any editor is asked for; calling it again changes nothing. */
namespace VProcessorEditorRegistry
{
void registerBuiltInEditors();
} // namespace VProcessorEditorRegistry
