// Shared pieces of the interface tests: a fresh resource state for the look and feel, the Chinese
// language, images to draw into, pixel helpers and screenshots.
#pragma once

#include "KlangornTestSupport.h"
#include "TestProcessorFactory.h"
#include "document/engine/VAudioEngine.h"
#include "document/settings/VSettings.h"
#include "platform/VMessageBox.h"
#include "ui/commands/VFileOpener.h"
#include "ui/commands/VProcessorOpener.h"
#include "ui/commands/VMenuCommands.h"
#include "ui/commands/VUiContext.h"
#include "ui/lookandfeel/VLookAndFeel.h"

#include <atomic>
#include <memory>

namespace klangorn::test
{
/** Points the look and feel at a resource folder (or at none) for the objects made while it lives:
    the process-wide resource state is forgotten now and again when it goes. Counts the message
    boxes shown meanwhile instead of showing them. */
/** The program's engine and settings with menu commands and a file opener made for them and the
    test process's processor factory, as the application hands them to the views. Deleted with the singletons
    (shutdownSingletons), before the engine and the settings it refers to, and made again for the
    next engine. */
class ProgramUiContext : public juce::DeletedAtShutdown
{
public:
    ProgramUiContext (VAudioEngine& engine, VSettings& settings, VAudioProcessorFactory& factory)
        : commands (settings), fileOpener (engine), processorOpener (factory),
          context { engine, settings, commands, factory, fileOpener, processorOpener } {}
    ~ProgramUiContext() override
    {
        if (current() == this)
            current() = nullptr;
    }

    static ProgramUiContext*& current()
    {
        static ProgramUiContext* made = nullptr;
        return made;
    }

    VMenuCommands commands;
    VFileOpener fileOpener;
    VProcessorOpener processorOpener;
    VUiContext context;
};

inline VUiContext& programUiContext()
{
    auto& engine = *VAudioEngine::getInstance();
    auto& settings = *VSettings::getInstance();
    auto& factory = processorFactory();
    auto*& made = ProgramUiContext::current();
    if (made != nullptr && (&made->context.engine != &engine || &made->context.settings != &settings
                            || &made->context.processorFactory != &factory))
        delete made;
    if (made == nullptr)
        made = new ProgramUiContext (engine, settings, factory);
    return made->context;
}

class ScopedResourceFolder
{
public:
    explicit ScopedResourceFolder (const juce::String& path)
        : env ("KLANGORN_RESOURCE_DIR", path)
    {
        VLookAndFeel::resetResourcesForTesting();
        VMessageBox::setHook ([this] (int, const juce::String& title, const juce::String&)
        {
            lastTitle = title;
            ++boxes;
            return true;
        });
    }

    ~ScopedResourceFolder()
    {
        VMessageBox::setHook (nullptr);
        VLookAndFeel::resetResourcesForTesting();
    }

    int boxesShown() const { return boxes.load(); }
    juce::String lastTitle;

private:
    ScopedEnv env;
    std::atomic<int> boxes { 0 };
};

/** The resource folder the build writes beside the test executables. */
inline juce::File builtResourceFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("Resource");
}

/** The user's language for the lifetime of the object. */
class ScopedLanguage
{
public:
    explicit ScopedLanguage (const char* lang) : all ("LC_ALL", nullptr), messages ("LC_MESSAGES", nullptr), langEnv ("LANG", lang) {}

private:
    ScopedEnv all, messages, langEnv;
};

/** The program's Chinese texts (the built resource folder's table) and language while it lives. */
class ScopedChinese
{
public:
    ScopedChinese()
    {
        juce::LocalisedStrings::setCurrentMappings (
            new juce::LocalisedStrings (builtResourceFolder().getChildFile ("localizedString_cn.txt"), false));
    }
    ~ScopedChinese() { juce::LocalisedStrings::setCurrentMappings (nullptr); }

private:
    ScopedLanguage language { "zh_CN.UTF-8" };
};

/** Writes the image as <name>.png into $KLANGORN_SHOT_DIR when that is set; returns it. */
inline juce::Image writeShot (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("KLANGORN_SHOT_DIR", {});
    if (folder.isNotEmpty())
    {
        const auto file = juce::File (folder).getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
    return image;
}

/** Writes a snapshot of the component at the display scale as <name>.png into $KLANGORN_SHOT_DIR
    when that is set; returns the image. */
inline juce::Image saveShot (juce::Component& c, float scale, const juce::String& name)
{
    return writeShot (c.createComponentSnapshot (c.getLocalBounds(), true, scale), name);
}

inline juce::Image blankImage (int w, int h, juce::Colour background = juce::Colours::black)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    image.clear (image.getBounds(), background);
    return image;
}

inline bool sameColour (juce::Colour a, juce::Colour b, int tolerance = 0)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
           && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
           && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}

inline bool imagesEqual (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

/** A test's owner of a floating window, as the main view owns one: the window's close hook makes
    it go on a later message, never inside its own call. window follows it until then. */
template <typename Window>
class OwnedWindow
{
public:
    explicit OwnedWindow (std::unique_ptr<Window> w = nullptr) { reset (std::move (w)); }
    ~OwnedWindow() { owner->reset(); }

    /** Deletes the window owned so far and takes this one. */
    void reset (std::unique_ptr<Window> w = nullptr)
    {
        *owner = std::move (w);
        window = owner->get();
        if (window == nullptr)
            return;
        window->onClose = [weakOwner = std::weak_ptr<std::unique_ptr<Window>> (owner), closed = window]
        {
            juce::MessageManager::callAsync ([weakOwner, closed]
                                             {
                                                 auto owned = weakOwner.lock();
                                                 if (owned != nullptr && closed != nullptr && owned->get() == closed.getComponent())
                                                     owned->reset();
                                             });
        };
    }
    Window* get() const { return window.getComponent(); }

    juce::Component::SafePointer<Window> window;

private:
    std::shared_ptr<std::unique_ptr<Window>> owner = std::make_shared<std::unique_ptr<Window>>();

    JUCE_DECLARE_NON_COPYABLE (OwnedWindow)
};
} // namespace klangorn::test
