// A message box shows its whole text at display scale 1 and 2, in English and in Chinese. JUCE's
// alert window laid a long text out wider than the window it then made (on a narrow screen), and
// broke Chinese lines nowhere, so their ends were cut off at the window's right edge.
#include "GlyphsPainted.h"
#include "UiTestSupport.h"
#include "editor/EditorTestSupport.h"
#include "platform/VPlatform.h"

using namespace klangorn::test;

namespace
{
juce::AlertWindow* shownAlert()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    return modal.getNumModalComponents() > 0 ? dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (0)) : nullptr;
}

/** Pixels drawn into the window's right edge gap, between the title and the button, where no text
    belongs. */
int pixelsInRightGap (juce::AlertWindow& box)
{
    constexpr int edgeGap = 10, tolerance = 40;
    const auto shot = box.createComponentSnapshot (box.getLocalBounds(), true, 1.0f);
    const auto background = box.findColour (juce::AlertWindow::backgroundColourId);
    int buttonTop = box.getHeight();
    for (auto* child : box.getChildren())
        if (dynamic_cast<juce::Button*> (child) != nullptr)
            buttonTop = juce::jmin (buttonTop, child->getY());

    int drawn = 0;
    for (int y = edgeGap; y < buttonTop - 4; ++y)
        for (int x = box.getWidth() - edgeGap + 1; x < box.getWidth() - 2; ++x)
        {
            const auto p = shot.getPixelAt (x, y);
            if (std::abs (p.getRed() - background.getRed()) + std::abs (p.getGreen() - background.getGreen())
                    + std::abs (p.getBlue() - background.getBlue()) > tolerance)
                ++drawn;
        }
    return drawn;
}
} // namespace

// Snapshots of each box (message-box-en-scale1.png, ...) go to $KLANGORN_SHOT_DIR.
TEST (VMessageBox, LongMessagesStayInsideTheirBox)
{
    const juce::String english ("The file \"broadcast.mp2\" cannot be saved: files of its format (.mp2) are read but not written. "
                                "Use File > Export... to save the audio in another format.");
    juce::String chinese;
    for (int i = 0; i < 4; ++i)
        chinese << juce::String (juce::CharPointer_UTF8 ("\xe5\x8e\x9f\xe5\xa7\x8b\xe9\x87\x87\xe6\xa0\xb7\xe6\x95\xb0\xe6\x8d\xae"
                                                        "\xe6\xb2\xa1\xe6\x9c\x89\xe7\xbb\x99\xe5\x87\xba\xe5\x85\xb6\xe9\x87\x87"
                                                        "\xe6\xa0\xb7\xe7\x8e\x87\xe3\x80\x81\xe5\xa3\xb0\xe9\x81\x93\xe6\x95\xb0"
                                                        "\xe5\x92\x8c\xe4\xbd\x8d\xe6\xb7\xb1\xe5\xba\xa6\xe7\x9a\x84\xe6\x96\x87"
                                                        "\xe4\xbb\xb6\xe5\xa4\xb4\xe3\x80\x82"));
    struct Case { const char* language; const char* locale; juce::String text; };
    for (const auto& c : { Case { "en", "en_GB.UTF-8", english }, Case { "zh", "zh_CN.UTF-8", chinese } })
    {
        ScopedResourceFolder resources (builtResourceFolder().getFullPathName());
        VMessageBox::setHook (nullptr);   // the boxes are shown here, not counted
        ScopedLanguage language (c.locale);
        VLookAndFeel lookAndFeel;
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        // 1.6 makes the screen 800 units wide, as a scale of 2 does on 1600 pixels.
        for (const float scale : { 1.0f, 1.6f, 2.0f })
        {
            SCOPED_TRACE (juce::String (c.language) + " at scale " + juce::String (scale));
            juce::Desktop::getInstance().setGlobalScaleFactor (scale);
            VMessageBox::showMessageBoxAsync (VMessageBox::warningIcon, "Error", c.text);
            ASSERT_TRUE (pumpMessagesUntil ([] { return shownAlert() != nullptr && shownAlert()->isShowing(); }));
            auto& box = *shownAlert();
            pumpMessages (50);
            EXPECT_EQ (pixelsInRightGap (box), 0);
            // The whole text, broken into lines only (the window describes itself as its title and text).
            EXPECT_EQ (box.getDescription().fromFirstOccurrenceOf ("Error. ", false, false).removeCharacters (" \n"),
                       c.text.removeCharacters (" "));
            writeShot (renderComponentAt (box, scale), juce::String ("message-box-") + c.language + "-scale" + juce::String (scale));
            // The box is deleted when the modal manager next tidies up: wait for that, so that no box
            // outlives its look and feel or the message thread's timers at shut-down.
            juce::Component::SafePointer<juce::AlertWindow> shown (&box);
            box.exitModalState (0);
            ASSERT_TRUE (pumpMessagesUntil ([&shown] { return shown == nullptr; }));
        }
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
}

namespace
{
enum class Length { fewLines, tallerThan400, beyondTheTextLimit };

struct BoxCase
{
    bool chinese;
    float scale;
    Length length;
};

void PrintTo (const BoxCase& c, std::ostream* os)
{
    static const char* lengths[] = { "FewLines", "TallerThan400", "BeyondTheTextLimit" };
    *os << (c.chinese ? "Chinese" : "English") << "Scale" << (int) c.scale << lengths[(int) c.length];
}

/** A batch summary whose export failed for that many files, as the batch window words it. */
juce::String failureSummary (bool chinese, int files)
{
    juce::String text = chinese ? juce::String (juce::CharPointer_UTF8 ("\xe6\x89\xb9\xe5\xa4\x84\xe7\x90\x86\xe5\xb7\xb2\xe7\xbb\x93\xe6\x9d\x9f\xe3\x80\x82"))
                                : juce::String ("The batch has ended.");
    text << "\n\n"
         << (chinese ? juce::String (juce::CharPointer_UTF8 ("\xe5\xa4\xb1\xe8\xb4\xa5\xef\xbc\x88\x4e\xef\xbc\x89\xef\xbc\x9a")) : juce::String ("Failed (N):"))
                .replace ("N", juce::String (files));
    const juce::String failed = chinese ? juce::String (juce::CharPointer_UTF8 ("\xef\xbc\x9a\xe5\xaf\xbc\xe5\x87\xba\x20\xe5\xa4\xb1\xe8\xb4\xa5\xef\xbc\x8c"
                                                                                "\xe5\x85\xb6\xe5\x90\x8e\xe7\x9a\x84\xe4\xbb\xbb\xe5\x8a\xa1\xe5\x9d\x87\xe6\x9c\xaa"
                                                                                "\xe8\xbf\x90\xe8\xa1\x8c\xef\xbc\x9a\xe6\x97\xa0\xe6\xb3\x95\xe5\x86\x99\xe5\x85\xa5"
                                                                                "\xe6\xad\xa4\xe6\xa0\xbc\xe5\xbc\x8f"))
                                        : juce::String (": Export failed, the jobs after it did not run: files of this format are not written");
    for (int i = 1; i <= files; ++i)
        text << "\n    take-" << juce::String (i).paddedLeft ('0', 2) << ".wav" << failed;
    return text;
}

int filesFor (Length length)
{
    switch (length)
    {
        case Length::fewLines:      return 2;
        case Length::tallerThan400: return 20;
        default:                    return 70;
    }
}

juce::TextEditor* textOf (juce::Component& box)
{
    for (auto* child : box.getChildren())
        if (auto* editor = dynamic_cast<juce::TextEditor*> (child); editor != nullptr && editor->isVisible())
            return editor;
    return nullptr;
}

/** The text the box holds: in its text field, or (painted) as it describes itself after its title. */
juce::String heldText (juce::AlertWindow& box)
{
    if (auto* editor = textOf (box))
        return editor->getText();
    return box.getDescription().fromFirstOccurrenceOf (box.getName() + ". ", false, false);
}

/** Pixels other than the background drawn at or below the top of the buttons, with the buttons
    hidden: text drawn where the buttons sit or cut off at the bottom of the box. */
int textPixelsFromButtonsDown (juce::AlertWindow& box)
{
    constexpr int tolerance = 40;
    juce::Array<juce::Component*> buttons;
    int buttonTop = box.getHeight();
    for (auto* child : box.getChildren())
        if (dynamic_cast<juce::Button*> (child) != nullptr)
        {
            buttons.add (child);
            buttonTop = juce::jmin (buttonTop, child->getY());
        }
    for (auto* button : buttons)
        button->setVisible (false);
    const auto shot = box.createComponentSnapshot (box.getLocalBounds(), true, 1.0f);
    for (auto* button : buttons)
        button->setVisible (true);

    const auto background = box.findColour (juce::AlertWindow::backgroundColourId);
    int drawn = 0;
    for (int y = buttonTop; y < box.getHeight() - 2; ++y)
        for (int x = 2; x < box.getWidth() - 2; ++x)
        {
            const auto p = shot.getPixelAt (x, y);
            if (std::abs (p.getRed() - background.getRed()) + std::abs (p.getGreen() - background.getGreen())
                    + std::abs (p.getBlue() - background.getBlue()) > tolerance)
                ++drawn;
        }
    return drawn;
}

/** The look and feel and display scale of a case, and the box it shows, which goes before its
    look and feel does (also when the case stops early). */
class BoxScene
{
public:
    BoxScene (bool chinese, float scale)
        : resources (builtResourceFolder().getFullPathName()), language (chinese ? "zh_CN.UTF-8" : "en_GB.UTF-8")
    {
        VMessageBox::setHook (nullptr);
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        juce::Desktop::getInstance().setGlobalScaleFactor (scale);
    }

    ~BoxScene()
    {
        if (juce::Component::SafePointer<juce::AlertWindow> shown (shownAlert()); shown != nullptr)
        {
            shown->exitModalState (0);
            EXPECT_TRUE (pumpMessagesUntil ([&shown] { return shown == nullptr; }));
        }
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

private:
    ScopedResourceFolder resources;
    ScopedLanguage language;
    VLookAndFeel lookAndFeel;
};

class LongMessageBox : public ::testing::TestWithParam<BoxCase> {};
} // namespace

// A batch summary of many failures: the box holds all of its text, fits on the screen, and shows a
// text taller than that in a field that scrolls to its last line, with the buttons below it. The
// alert window kept 2048 characters, cut the rest off at the screen's bottom and drew its button
// over the last lines of any text taller than about 400 units.
TEST_P (LongMessageBox, HoldsAllItsTextOnTheScreenAboveTheButtons)
{
    const auto c = GetParam();
    BoxScene scene (c.chinese, c.scale);
    const auto message = failureSummary (c.chinese, filesFor (c.length));
    if (c.length == Length::beyondTheTextLimit)
        ASSERT_GT (message.length(), 2048);

    VMessageBox::showMessageBoxAsync (VMessageBox::warningIcon, "Batch", message);
    ASSERT_TRUE (pumpMessagesUntil ([] { return shownAlert() != nullptr && shownAlert()->isShowing(); }));
    auto& box = *shownAlert();
    const auto screen = juce::Desktop::getInstance().getDisplays().getDisplayForRect (box.getScreenBounds())->userArea;

    EXPECT_TRUE (screen.contains (box.getScreenBounds())) << box.getScreenBounds().toString() << " on " << screen.toString();
    EXPECT_EQ (heldText (box).removeCharacters (" \n"), message.removeCharacters (" \n"));
    EXPECT_EQ (textPixelsFromButtonsDown (box), 0);
    if (auto* text = textOf (box))
    {
        EXPECT_TRUE (box.getLocalBounds().contains (text->getBounds()));
        EXPECT_TRUE (text->isReadOnly());
        // The last line can be brought into view, inside the field.
        text->moveCaretToEnd();
        const auto lastLine = text->getTextBounds ({ text->getTotalNumChars() - 1, text->getTotalNumChars() }).getBounds();
        EXPECT_TRUE (text->getLocalBounds().reduced (1).contains (lastLine)) << lastLine.toString() << " in " << text->getLocalBounds().toString();
    }
    writeShot (renderComponentAt (box, c.scale), juce::String ("long-message-box-") + (c.chinese ? "zh" : "en") + "-scale"
                                                        + juce::String ((int) c.scale) + "-" + juce::String (filesFor (c.length)) + "-files");
}

INSTANTIATE_TEST_SUITE_P (LanguagesScalesLengths, LongMessageBox, ::testing::ValuesIn ([]
{
    std::vector<BoxCase> cases;
    for (const bool chinese : { false, true })
        for (const float scale : { 1.0f, 2.0f })
            for (const auto length : { Length::fewLines, Length::tallerThan400, Length::beyondTheTextLimit })
                cases.push_back ({ chinese, scale, length });
    return cases;
}()));

namespace
{
enum class Run { longFileName, longPath, longNames, manyLongPaths };

struct RunCase
{
    Run run;
    bool chinese;
    float scale;
};

void PrintTo (const RunCase& c, std::ostream* os)
{
    static const char* runs[] = { "LongFileName", "LongPath", "LongNames", "ManyLongPaths" };
    *os << runs[(int) c.run] << (c.chinese ? "Chinese" : "English") << "Scale" << (int) c.scale;
}

/** Letters and digits only: no character a line could break after. */
juce::String fileNameOf (int length, const juce::String& extension)
{
    juce::String name ("FieldRecording");
    for (int i = 0; name.length() < length - extension.length(); ++i)
        name << juce::String::charToString ((juce::juce_wchar) ('a' + i % 26)) << (i % 10);
    return name.substring (0, length - extension.length()) + extension;
}

/** A path without blanks, its folders a few dozen characters long. */
juce::String pathOf (int length, int variant)
{
    juce::String path ("/home/studio/archive-" + juce::String (variant));
    for (int i = 0; path.length() < length - 4; ++i)
        path << "/session-" << juce::String (i).paddedLeft ('0', 3) << "-takes-and-overdubs";
    return path.substring (0, length - 4) + ".wav";
}

/** The texts of the boxes that show a path or a file name, as the program words them. */
juce::String messageOf (Run run, const juce::LocalisedStrings* translations)
{
    const auto tr = [translations] (const char* text) { return translations != nullptr ? translations->translate (text) : juce::String (text); };
    switch (run)
    {
        case Run::longFileName:
            return tr ("The file NAME cannot be saved: files of its format (FORMAT) are read but not written. "
                       "Use File > Export... to save the audio in another format.")
                .replace ("NAME", fileNameOf (214, ".mp2"))
                .replace ("FORMAT", ".mp2");
        case Run::longNames:
        {
            // Three names alike but for their middle, which a cut at both edges hid.
            juce::StringArray names;
            for (const auto* middle : { "first", "second", "third" })
                names.add (juce::String ("interview-with-the-orchestra-before-the-concert-rehearsal-") + middle
                           + "-version-exported-from-the-multitrack-session-of-the-day.wav");
            return tr ("Klangorn keeps running: these files could not be saved, so they are still open: FILES.")
                .replace ("FILES", "\"" + names.joinIntoString ("\", \"") + "\"");
        }
        case Run::longPath:
        case Run::manyLongPaths:
        {
            juce::StringArray causes;
            for (int i = 0; i < (run == Run::longPath ? 1 : 5); ++i)
                causes.add (tr ("NAME does not exist.").replace ("NAME", pathOf (500, i).quoted()));
            return tr ("These paths could not be opened:") + "\n\n" + causes.joinIntoString ("\n");
        }
    }
    return {};
}

class LongRunBox : public ::testing::TestWithParam<RunCase> {};
} // namespace

// A file name or path wider than the box breaks inside it: every character of the message is drawn
// within the box, also in the text field of a long message. The alert window broke lines at blanks
// only and left a longer run sticking out at both edges, so three long names looked the same.
TEST_P (LongRunBox, BreaksTheRunInsideTheBox)
{
    const auto c = GetParam();
    std::unique_ptr<juce::LocalisedStrings> translations;
    if (c.chinese)
    {
        const auto table = builtResourceFolder().getChildFile ("localizedString_cn.txt");
        ASSERT_TRUE (table.existsAsFile());
        translations = std::make_unique<juce::LocalisedStrings> (table, false);
    }
    BoxScene scene (c.chinese, c.scale);
    const auto message = messageOf (c.run, translations.get());
    const juce::String title (VPlatform::makerName);
    const auto icon = c.run == Run::longNames ? VMessageBox::noIcon : VMessageBox::warningIcon;

    VMessageBox::showMessageBoxAsync (icon, title, message);
    ASSERT_TRUE (pumpMessagesUntil ([] { return shownAlert() != nullptr && shownAlert()->isShowing(); }));
    auto& box = *shownAlert();
    const auto screen = juce::Desktop::getInstance().getDisplays().getDisplayForRect (box.getScreenBounds())->userArea;
    EXPECT_TRUE (screen.contains (box.getScreenBounds())) << box.getScreenBounds().toString() << " on " << screen.toString();
    EXPECT_EQ (heldText (box).removeCharacters (" \n"), message.removeCharacters (" \n"));

    // Inside the box's border: the message where the box paints it, or the title above its field,
    // and the icon's letter.
    const auto drawn = glyphsPainted (box);
    const int iconLetters = icon == VMessageBox::noIcon ? 0 : 1;
    EXPECT_EQ (glyphsOutside (drawn, box.getLocalBounds().reduced (2).toFloat()), juce::String());

    if (auto* text = textOf (box))
    {
        EXPECT_EQ ((int) drawn.size(), iconLetters + charactersWithInk (title));
        // Every line of the field, scrolled into view or not, within its visible width.
        juce::Viewport* viewport = nullptr;
        for (auto* child : text->getChildren())
            if (auto* v = dynamic_cast<juce::Viewport*> (child))
                viewport = v;
        ASSERT_NE (viewport, nullptr);
        ASSERT_NE (viewport->getViewedComponent(), nullptr);
        const auto lines = glyphsPainted (*viewport->getViewedComponent());
        EXPECT_EQ ((int) lines.size(), charactersWithInk (message));
        EXPECT_EQ (glyphsOutside (lines, juce::Rectangle<int> (viewport->getMaximumVisibleWidth(), viewport->getViewedComponent()->getHeight()).toFloat()),
                   juce::String());
    }
    else
    {
        EXPECT_NE (c.run, Run::manyLongPaths);
        EXPECT_EQ ((int) drawn.size(), iconLetters + charactersWithInk (title + message));
    }
    writeShot (renderComponentAt (box, c.scale), juce::String ("long-run-box-") + juce::String (::testing::PrintToString (c)).toLowerCase());
}

INSTANTIATE_TEST_SUITE_P (RunsLanguagesScales, LongRunBox, ::testing::ValuesIn ([]
{
    std::vector<RunCase> cases;
    for (const auto run : { Run::longFileName, Run::longPath, Run::longNames, Run::manyLongPaths })
        for (const bool chinese : { false, true })
            for (const float scale : { 1.0f, 2.0f })
                cases.push_back ({ run, chinese, scale });
    return cases;
}()));
