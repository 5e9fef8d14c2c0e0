#pragma once

class VAudioEngine;

/** Hands every built-in processor's editor to VInternalAudioProcessor::registerEditor, so that
    processors create their editors without including interface code. The main view calls it
    before any editor is asked for, with the engine the meters and the equalizer watch (it must
    outlive the editors); calling it again replaces the creators. */
namespace VProcessorEditorRegistry
{
void registerBuiltInEditors (VAudioEngine& engine);
} // namespace VProcessorEditorRegistry
