#pragma once

#include "ui/commands/VDialogResultListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class VAudioEngine;
class VAudioFile;
class VSettings;

/** The export dialog of a save that needed a path, bound to the document that asked (which need
    not be the current one), and the end of that save: saved once the save has completed, not
    saved when the dialog was closed without saving, the document closed or the save failed.
    Message thread only. */
class VSaveAsFlow
{
public:
    /** showWindow puts the new dialog window among the owner's floating windows. */
    VSaveAsFlow (VAudioEngine& engine, VSettings& settings, std::function<void (juce::Component&)> showWindow);
    ~VSaveAsFlow();

    /** Told once for each document whose save through the dialog has ended. */
    std::function<void (VAudioFile*, bool saved)> onFinished;

    /** Opens the dialog for the document, unless the dialog is open already. */
    void start (VAudioFile* file);
    /** The engine's notices the flow follows. */
    void actionFinished (VAudioFile* file);
    void filesChanged();

private:
    class Pending;
    void finish (VAudioFile* file, bool saved);

    VAudioEngine& engine;
    VSettings& settings;
    std::function<void (juce::Component&)> showWindow;
    std::unique_ptr<Pending> pending;
    JUCE_DECLARE_WEAK_REFERENCEABLE (VSaveAsFlow)
};
