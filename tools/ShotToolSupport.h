// What the kinds of screenshot of klangorn_shots share: writing a component's snapshot as PNG, the
// file names' language and scale, and the entry point of each kind.
#pragma once

#include "document/engine/VAudioEngine.h"
#include "document/settings/VSettings.h"
#include "processors/core/VAudioProcessorFactory.h"
#include "ui/commands/VFileOpener.h"
#include "ui/commands/VProcessorOpener.h"
#include "ui/commands/VMenuCommands.h"
#include "ui/commands/VUiContext.h"
#include "ui/lookandfeel/VLookAndFeel.h"

#include <juce_gui_extra/juce_gui_extra.h>

/** The program's engine and settings with a processor factory, menu commands and a file opener of
    the tool's own, handed to the views the shots build as the application hands its own. One lives while a kind runs or the gallery is
    open (made after the framework, gone before it); shotUiContext() is that one. */
class ShotUiContext
{
public:
    ShotUiContext();
    ~ShotUiContext();

    VAudioProcessorFactory processorFactory;
    VMenuCommands commands;
    VFileOpener fileOpener;
    VProcessorOpener processorOpener;
    VUiContext context;
};

VUiContext& shotUiContext();

/** Writes the component as the display draws it at the scale. */
inline bool save (juce::Component& component, float scale, const juce::File& file)
{
    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, scale);
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

/** The end of every file name: language and scale, "cn-scale2.png". */
inline juce::String shotSuffix (float scale)
{
    return juce::String (VLookAndFeel::isChineseLanguage() ? "cn" : "en") + "-scale" + juce::String ((int) scale) + ".png";
}

// Each kind writes its PNG files into a folder at a display scale, in the language of the
// environment (LANG), with the program's look and feel and translations already set up, and
// returns the process's exit code.
int saveDialogShots (const juce::File& out, float scale);
int saveBatchShots (const juce::File& out, float scale);
int savePreferenceShots (const juce::File& out, float scale);
int saveProcessorEditorShots (const juce::File& out, float scale);

/** The control gallery, an application of its own: takes the command line as main() does. */
int runGallery (int argc, char** argv);
