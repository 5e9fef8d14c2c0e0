// Renders every dialog panel, the alert, the progress overlay over a busy editor and the about
// panel into PNG files, in the language of the environment (LANG) at the display scale given:
//   klangorn_dialog_shots --out FOLDER --scale 1|2      (scripts/dialog-shots.sh runs all four)
#include "document/VAudioFile.h"
#include "platform/VPlatform.h"
#include "ui/foundation/VAboutPanel.h"
#include "ui/foundation/VAlertView.h"
#include "ui/foundation/VExportFileView.h"
#include "ui/foundation/VImportRawDataView.h"
#include "ui/foundation/VLookAndFeel.h"
#include "ui/foundation/VNewFileView.h"
#include "ui/foundation/VNormalizedView.h"
#include "ui/foundation/VProgressView.h"
#include "ui/foundation/VSampleTypeConversionView.h"

#include "ShotToolSupport.h"

namespace
{
struct NoListener : VDialogResultListener
{
    void dialogResultReturned (const juce::String&, VDialogResults&) override {}
};

/** A stand-in for the editor under the overlay: a waveform on the editor's background. */
struct FakeEditor : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff232527));
        g.setColour (juce::Colour (0xff3fb6c9));
        const float mid = getHeight() * 0.5f;
        for (int x = 0; x < getWidth(); ++x)
        {
            const float a = (float) (std::abs (std::sin (x * 0.031)) * (0.3 + 0.6 * std::abs (std::sin (x * 0.004))));
            g.drawVerticalLine (x, mid - a * mid * 0.9f, mid + a * mid * 0.9f);
        }
    }
};

int run (const juce::File& out, float scale)
{
    const auto suffix = shotSuffix (scale);

    NoListener listener;
    VAudioFile wav ("");
    wav.setInfo (VAudioFileInfo::make (codecPCM, formatWAV, 44100, 2, 16));
    wav.setDisplayName ("Interview");
    VAudioFile mp3 ("");
    mp3.setInfo (VAudioFileInfo::make (codecMP3, formatMP3, 48000, 2, 0, 256000, 1));
    mp3.setDisplayName ("Podcast");

    bool ok = true;
    {
        VNewFileView panel (&listener);
        ok &= save (panel, scale, out.getChildFile ("newfile-" + suffix));
    }
    {
        VImportRawDataView panel (&listener, "/home/user/Recordings/field take 3.pcm");
        ok &= save (panel, scale, out.getChildFile ("importraw-" + suffix));
    }
    {
        VNormalizedView panel (&listener);
        ok &= save (panel, scale, out.getChildFile ("normalize-" + suffix));
    }
    {
        VSampleTypeConversionView panel (&listener, &wav);
        ok &= save (panel, scale, out.getChildFile ("convert-" + suffix));
    }
    {
        VExportFileView panel (&listener, &wav);
        ok &= save (panel, scale, out.getChildFile ("export-pcm-" + suffix));
    }
    {
        VExportFileView panel (&listener, &mp3);
        ok &= save (panel, scale, out.getChildFile ("export-mp3-" + suffix));
    }
    {
        VAlertView panel;
        panel.getMessage().setText (TRANS ("Note that the following files appeared to be plugin files, but failed to load correctly")
                                    + ": /usr/lib/vst/broken-plugin.so");
        ok &= save (panel, scale, out.getChildFile ("alert-" + suffix));
    }
    {
        FakeEditor editor;
        editor.setSize (640, 260);
        VProgressView overlay ("Normalize");
        editor.addAndMakeVisible (overlay);
        overlay.setBounds (editor.getLocalBounds());
        overlay.setTargetArea ({ 0, 20, 640, 220 });
        overlay.setProgress (0.4, "Normalize");
        editor.addToDesktop (0);   // the bar takes the progress on its own timer while showing
        editor.setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (900);   // the bar moves 0.08 per 100 ms
        ok &= save (editor, scale, out.getChildFile ("progress-" + suffix));
    }
    {
        VAboutPanel panel;
        panel.setSize (400, 260);
        ok &= save (panel, scale, out.getChildFile ("about-" + suffix));
    }
    return ok ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    return runShotTool (argc, argv, "dialog-shots", run);
}
