// Screenshots of Klangorn's windows for looking at them (scripts/shots.sh runs every kind in both
// languages at both display scales):
//
//   klangorn_shots dialogs | batch | preferences | processor-editors  [--out FOLDER] [--scale N]
//   klangorn_shots gallery [--scale S] [--shot FILE] [--menu | --edit | --border]
//
// The first four render their components into PNG files in FOLDER (default: the kind's name) in
// the language of the environment (LANG); the gallery is a window of its own, see Gallery.cpp.
#include "ShotToolSupport.h"

#include "platform/VXSharedImages.h"

#include <iostream>

namespace
{
ShotUiContext* currentContext = nullptr;
} // namespace

ShotUiContext::ShotUiContext()
    : commands (*VSettings::getInstance()), fileOpener (*VAudioEngine::getInstance()), processorOpener (processorFactory),
      context { *VAudioEngine::getInstance(), commands.settings, commands, processorFactory, fileOpener, processorOpener }
{
    jassert (currentContext == nullptr);
    currentContext = this;
}

ShotUiContext::~ShotUiContext()
{
    currentContext = nullptr;
}

VUiContext& shotUiContext()
{
    jassert (currentContext != nullptr);
    return currentContext->context;
}

namespace
{
struct Kind
{
    const char* name;
    int (*save) (const juce::File&, float);
};

constexpr Kind kinds[] = {
    { "dialogs", saveDialogShots },
    { "batch", saveBatchShots },
    { "preferences", savePreferenceShots },
    { "processor-editors", saveProcessorEditorShots },
};

/** Runs one kind with the program's look and feel and, in Chinese, its translations. */
int runKind (const Kind& kind, int argc, char** argv)
{
    // JUCE installs its X error handlers only for a standalone application; without them a window
    // on a fresh X display can end the process ("X Error BadAtom").
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI gui;
    juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile (kind.name);
    float scale = 1.0f;
    for (int i = 2; i + 1 < argc; ++i)
    {
        if (juce::String (argv[i]) == "--out")
            out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[i + 1]);
        if (juce::String (argv[i]) == "--scale")
            scale = (float) juce::String (argv[i + 1]).getDoubleValue();
    }
    VXSharedImages::install();
    juce::Desktop::getInstance().setDefaultLookAndFeel (VLookAndFeel::getInstance());
    const auto table = VLookAndFeel::getResourceFile ("localizedString_cn.txt");
    if (VLookAndFeel::isChineseLanguage() && table.existsAsFile())
        juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (table, false));
    out.createDirectory();

    int result = 0;
    {
        ShotUiContext context;
        result = kind.save (out, scale);
    }

    juce::LocalisedStrings::setCurrentMappings (nullptr);
    juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::String what (argc > 1 ? argv[1] : "");
    if (what == "gallery")
        return runGallery (argc, argv);
    for (const auto& kind : kinds)
        if (what == kind.name)
            return runKind (kind, argc, argv);

    std::cerr << "usage: klangorn_shots gallery|dialogs|batch|preferences|processor-editors [options]\n";
    return 2;
}
