#pragma once

class VAudioEngine;
class VAudioProcessorFactory;
class VFileOpener;
class VMenuCommands;
class VProcessorOpener;
class VSettings;

/** What the views need of the program: the engine with its documents, the settings, the
    menu's commands (with the command manager behind the menu bar and the keys), the processor
    factory (the built-in processors and the known plug-ins), the one way to open files and the one
    way to open processor windows. The
    application takes the engine and the settings (the document layer's singletons) and owns the
    rest; it makes the context once and hands it to the main window, which hands it on to every
    view it creates; it outlives them all. Tests make their own. */
struct VUiContext
{
    VAudioEngine& engine;
    VSettings& settings;
    VMenuCommands& commands;
    VAudioProcessorFactory& processorFactory;
    VFileOpener& fileOpener;
    VProcessorOpener& processorOpener;
};
