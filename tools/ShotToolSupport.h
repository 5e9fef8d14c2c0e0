// What the screenshot tools share: writing a component's snapshot as PNG and the program frame
// that reads "--out FOLDER --scale N" and runs the tool's work with JUCE's interface set up.
#pragma once

#include "ui/foundation/VLookAndFeel.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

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

/** Runs work (output folder, display scale) with the program's look and feel and, in Chinese, its
    translations, and returns its exit code. */
inline int runShotTool (int argc, char** argv, const char* defaultFolder,
                        const std::function<int (const juce::File&, float)>& work)
{
    // JUCE installs its X error handlers only for a standalone application; without them a window
    // on a fresh X display can end the process ("X Error BadAtom").
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI gui;
    juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile (defaultFolder);
    float scale = 1.0f;
    for (int i = 1; i + 1 < argc; ++i)
    {
        if (juce::String (argv[i]) == "--out")
            out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[i + 1]);
        if (juce::String (argv[i]) == "--scale")
            scale = (float) juce::String (argv[i + 1]).getDoubleValue();
    }
    juce::Desktop::getInstance().setDefaultLookAndFeel (VLookAndFeel::getInstance());
    const auto table = VLookAndFeel::getResourceFile ("localizedString_cn.txt");
    if (VLookAndFeel::isChineseLanguage() && table.existsAsFile())
        juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (table, false));
    out.createDirectory();

    const int result = work (out, scale);

    juce::LocalisedStrings::setCurrentMappings (nullptr);
    juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
