// Renders the preferences window (its General and Audio pages in front) and the two pages alone
// into PNG files, in the language of the environment (LANG) at the display scale given, with the
// engine on the device without hardware:
//   klangorn_shots preferences --out FOLDER --scale 1|2
#include "document/engine/VAudioEngine.h"
#include "platform/VTestAudioDevice.h"
#include "platform/VTestAudioDeviceType.h"
#include "ui/dialogs/VDialogFactory.h"
#include "ui/dialogs/VDialogWindow.h"
#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/preferences/VAudioDeviceSetupView.h"
#include "ui/preferences/VPreferenceView.h"

#include "ShotToolSupport.h"

#include <cstdlib>

namespace
{
void settle (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

} // namespace

int savePreferenceShots (const juce::File& out, float scale)
{
    const auto suffix = shotSuffix (scale);

    // A device with a stereo pair and a few named channels, as a small interface shows them.
    ::setenv (VTestAudioDeviceType::environmentVariable, "44100,48000,96000", 1);
    auto& options = VTestAudioDevice::getDefaultOptions();
    options.outputChannelNames = { "Out 1", "Out 2", "Headphones L", "Headphones R" };
    options.inputChannelNames = { "Mic 1", "Line In 2" };
    options.bufferSizes = { 256, 128, 512, 1024 };
    VAudioEngine::getInstance();

    bool ok = true;
    VPreferenceView::registerWithDialogFactory();
    auto* window = VDialogFactory::getInstance()->createDialogWindow (shotUiContext(), VDialogIds::preferences, nullptr);
    auto* panel = window != nullptr ? dynamic_cast<VPreferenceView*> (window->getContentComponent()) : nullptr;
    if (panel == nullptr)
        return 1;
    settle (300);
    auto& tabs = panel->getTabs();
    const char* names[] = { "general", "audio" };
    for (int tab = 0; tab < 2; ++tab)
    {
        tabs.setCurrentTabIndex (tab);
        settle (300);
        ok &= save (*window, scale, out.getChildFile (juce::String ("preferences-") + names[tab] + "-" + suffix));
        if (auto* page = tabs.getCurrentContentComponent())
            ok &= save (*page, scale, out.getChildFile (juce::String ("page-") + names[tab] + "-" + suffix));
    }
    delete window;
    return ok ? 0 : 1;
}
