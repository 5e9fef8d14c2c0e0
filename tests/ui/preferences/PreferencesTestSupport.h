// Shared pieces of the preferences tests: the engine on the device without hardware, the
// preferences window from the dialog factory, and choosing a combo box item by key.
#pragma once

#include "DialogTestSupport.h"
#include "DocumentTestHelpers.h"
#include "EngineTestSupport.h"

#include "document/VAudioFile.h"
#include "document/engine/VAudioEngine.h"
#include "platform/VTestAudioDevice.h"
#include "platform/VTestAudioDeviceType.h"
#include "ui/preferences/VAudioDeviceSetupView.h"
#include "ui/preferences/VPreferenceView.h"

namespace klangorn::test
{
/** The engine on the test device, with options the test sets up first; everything the engine made
    goes when the object does. */
class ScopedDeviceEngine
{
public:
    explicit ScopedDeviceEngine (const std::function<void (VTestAudioDevice::Options&)>& configure = {})
    {
        ::setenv (VTestAudioDeviceType::environmentVariable, "1", 1);
        auto& options = VTestAudioDevice::getDefaultOptions();
        options = {};
        options.startPaused = true;
        options.captureCapacity = 20 * 48000;
        if (configure)
            configure (options);
        engine = VAudioEngine::getInstance();
        device = dynamic_cast<VTestAudioDevice*> (engine->getDeviceManager().getCurrentAudioDevice());
    }

    ~ScopedDeviceEngine()
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpMessages (50);
        engine->stopPlayback();
        shutdownSingletons();
        klangorn::test::useTestAudioDeviceByDefault();
        VTestAudioDevice::getDefaultOptions() = {};
    }

    /** The test device now in use (after a switch, the new one). */
    VTestAudioDevice* currentDevice() const
    {
        return dynamic_cast<VTestAudioDevice*> (engine->getDeviceManager().getCurrentAudioDevice());
    }

    /** A stereo 16-bit document of testSample frames, opened, ready and current; null on failure. */
    VAudioFile* openDocument (int numFrames, double sampleRate = 48000.0)
    {
        TestDocumentOptions options;
        options.sampleRate = sampleRate;
        options.sample = sample;
        options.requireReady = true;
        options.makeCurrent = true;
        return openTestDocument (folder, numFrames, options);
    }

    /** Frame values of the documents: exact in 16 bits, never 0, different per channel. */
    static float sample (int channel, int frame)
    {
        const int v = (frame * 7 + channel * 53) % 254 - 127;   // -127 .. 126
        return (float) (v >= 0 ? v + 1 : v) / 256.0f;
    }

    VAudioEngine* engine = nullptr;
    VTestAudioDevice* device = nullptr;
    TempFolder folder;
};

/** The preferences window as the program opens it, with its panel. */
struct PreferencesWindow
{
    explicit PreferencesWindow (VDialogResultListener* listener = nullptr)
    {
        VPreferenceView::registerWithDialogFactory();
        window = VDialogFactory::getInstance()->createDialogWindow (programUiContext(), VDialogIds::preferences, listener);
        panel = panelOf<VPreferenceView> (window.getComponent() != nullptr ? dynamic_cast<VDialogWindow*> (window.getComponent()) : nullptr);
        pumpMessages (100);
    }

    ~PreferencesWindow() { delete window.getComponent(); }

    /** Brings a page to the front by clicking its tab, as the user does. */
    template <typename Page>
    Page* showPage (int index)
    {
        auto& bar = panel->getTabs().getTabbedButtonBar();
        if (auto* tab = bar.getTabButton (index))
            click (*tab);
        pumpMessages (50);
        return dynamic_cast<Page*> (panel->getTabs().getCurrentContentComponent());
    }

    juce::Component::SafePointer<juce::Component> window;
    VPreferenceView* panel = nullptr;
};

/** Gives a component of a shown window the keyboard focus once its window has the X focus. */
inline bool focusComponent (juce::Component& c)
{
    pumpMessagesUntil ([&c] { auto* p = c.getPeer(); return p != nullptr && p->isFocused(); }, 3000);
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        c.grabKeyboardFocus();
        pumpMessages (300);   // a late focus event of the X server may take it back
        if (c.hasKeyboardFocus (false))
            return true;
    }
    return false;
}

/** Chooses the next (or previous) item of a combo box with the arrow keys, as a user with the
    keyboard does; the box sends its change as for a choice from its menu. */
inline void stepComboBox (juce::ComboBox& box, bool down = true)
{
    ASSERT_TRUE (focusComponent (box));
    pressKey (box, juce::KeyPress (down ? juce::KeyPress::downKey : juce::KeyPress::upKey));
    pumpMessages (50);
}

/** The texts of a combo box's items, in order. */
inline juce::StringArray itemTexts (const juce::ComboBox& box)
{
    juce::StringArray texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i));
    return texts;
}
} // namespace klangorn::test
