// The resource folder and the typeface: located once per process, one alert when missing, and
// the Chinese texts and glyphs that the build writes.
#include "UiTestSupport.h"

#include "processors/core/VAudioProcessorFactory.h"
#include "ui/lookandfeel/VCheckBoxLookAndFeel.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"
#include "ui/lookandfeel/VKnobLabelLookAndFeel.h"
#include "ui/lookandfeel/VTimeDisplayLookAndFeel.h"

#include <map>

using namespace klangorn::test;

TEST (VLookAndFeelResources, MissingFolderAlertsOncePerProcess)
{
    struct Case { const char* what; juce::String path; int alerts; };
    TempFolder empty;
    const Case cases[] = {
        { "missing folder", empty["not-there"].getFullPathName(), 1 },
        { "empty folder", empty.getFile().getFullPathName(), 0 },
    };
    for (const auto& c : cases)
    {
        ScopedResourceFolder resources (c.path);
        {
            VLookAndFeel first;
            VCheckBoxLookAndFeel second;
            VTimeDisplayLookAndFeel third;
            VKnobLabelLookAndFeel fourth;
            EXPECT_EQ (first.typefaceFont.getTypefaceName(), juce::Font().getTypefaceName()) << c.what;
        }
        VLookAndFeel afterTheOthersWentAway;
        EXPECT_EQ (resources.boxesShown(), c.alerts) << c.what;
        if (c.alerts > 0)
        {
            EXPECT_EQ (resources.lastTitle, "Quellmoor");
        }
        EXPECT_EQ (VLookAndFeel::getResourceFile ("icons/close_normal.svg") == juce::File(), c.alerts > 0) << c.what;
        EXPECT_NE (dynamic_cast<juce::TextButton*> (createIconOrTextButton ("close").get()), nullptr) << c.what;
    }
}

TEST (VLookAndFeelResources, LaterConstructionsReadNoFile)
{
    TempFolder folder;
    ScopedResourceFolder resources (folder.getFile().getFullPathName());
    VLookAndFeel first;
    EXPECT_EQ (first.typefaceFont.getTypefaceName(), juce::Font().getTypefaceName());

    // The typeface appearing later changes nothing: only the first construction looks.
    ASSERT_TRUE (builtResourceFolder().getChildFile (VLookAndFeel::typefaceFileName)
                     .copyFileTo (folder[VLookAndFeel::typefaceFileName]));
    VCheckBoxLookAndFeel later;
    EXPECT_EQ (later.typefaceFont.getTypefaceName(), juce::Font().getTypefaceName());
    EXPECT_EQ (resources.boxesShown(), 0);
}

TEST (VLookAndFeelResources, ChineseTextsComeFromTheTableAndHaveRealGlyphs)
{
    ScopedResourceFolder resources (builtResourceFolder().getFullPathName());
    ScopedLanguage chinese ("zh_CN.UTF-8");
    VLookAndFeel lf;

    const auto table = VLookAndFeel::getResourceFile ("localizedString_cn.txt");
    ASSERT_TRUE (table.existsAsFile());
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (table, false));

    auto typeface = lf.typefaceFont.getTypefacePtr();
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (lf.typefaceFont.getTypefaceName(), "Noto Sans CJK SC");

    // Every caption a missing icon falls back to is translated, as are the alert buttons.
    juce::StringArray texts { "OK", "Cancel", VLookAndFeel::missingResourceMessage };
    for (auto* icon : { "close", "minimize", "maximize", "back", "play", "stop", "loop", "rec", "prev", "next",
                        "switch", "switchOn", "remove", "saveAs" })
        texts.add (getIconCaption (icon));

    for (const auto& english : texts)
    {
        const auto chineseText = TRANS (english);
        EXPECT_NE (chineseText, english) << english;

        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        typeface->getGlyphPositions (chineseText, glyphs, offsets);
        ASSERT_FALSE (glyphs.isEmpty()) << english;
        for (auto glyph : glyphs)
            EXPECT_NE (glyph, 0) << english << " -> " << chineseText;
    }
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    // Texts in the default font render in the typeface too, since JUCE has no glyph fallback.
    EXPECT_EQ (lf.getTypefaceForFont (juce::Font (12.0f))->getName(), "Noto Sans CJK SC");
}

// Every processor's short and long name, as menus, windows, the batch list and the meter show
// them, and the messages of saving a preset have Chinese.
TEST (VLookAndFeelResources, ProcessorNamesAndPresetMessagesHaveChinese)
{
    const juce::LocalisedStrings table (builtResourceFolder().getChildFile ("localizedString_cn.txt"), false);
    juce::StringArray texts { "The preset could not be saved:", "There is no processor to save.", "The file is read-only.",
                              "The processor gave no settings to save.", "The file could not be written.",
                              "The folder cannot be written to." };
    for (const auto& identifier : VAudioProcessorFactory::getAllIdentifiers())
    {
        texts.addIfNotAlreadyThere (VAudioProcessorFactory::getShortNameFor (identifier));
        texts.addIfNotAlreadyThere (VAudioProcessorFactory::getLongNameFor (identifier));
    }
    for (auto* name : { "Noise Generator", "Level Meter", "Eng. Filter" })
        EXPECT_TRUE (texts.contains (name)) << name;
    for (const auto& text : texts)
        EXPECT_NE (table.translate (text), text) << text;
}

// Several people add to the table at once and merges join their lines: a text given twice
// silently takes the later translation, so every text appears once.
TEST (VLookAndFeelResources, ChineseTableGivesEachTextOnce)
{
    const auto table = builtResourceFolder().getChildFile ("localizedString_cn.txt");
    juce::StringArray lines;
    table.readLines (lines);
    ASSERT_GT (lines.size(), 100);

    std::map<juce::String, int> firstLine;
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto line = lines[i].trim();
        if (! line.startsWithChar ('"'))
            continue;
        const auto english = line.upToFirstOccurrenceOf ("\" = \"", false, false);
        EXPECT_NE (english, line) << "line " << i + 1 << " is no translation: " << line;
        const auto [it, added] = firstLine.emplace (english, i + 1);
        EXPECT_TRUE (added) << english << "\" on lines " << it->second << " and " << i + 1;
    }
}

TEST (VLookAndFeelResources, BuildWritesEveryResourceTheInterfaceReads)
{
    const auto folder = builtResourceFolder();
    for (auto* icon : { "close", "minimize", "maximize", "back", "play", "stop", "loop", "rec", "prev", "next",
                        "switch", "switchOn", "remove", "saveAs" })
        for (auto* state : { "_normal", "_hover", "_pressed" })
        {
            const auto file = folder.getChildFile ("icons/" + juce::String (icon) + state + ".svg");
            const auto drawable = juce::Drawable::createFromImageFile (file);
            ASSERT_NE (drawable, nullptr) << file.getFullPathName();
            EXPECT_FALSE (drawable->getDrawableBounds().isEmpty()) << file.getFullPathName();
        }

    for (auto* image : { "256.png", "Quellmoor Logo.png", "quellmoor_logo.png", "FB-f-Logo__blue_100.png", "weibo_logo.png" })
        EXPECT_TRUE (juce::ImageFileFormat::loadFrom (folder.getChildFile (image)).isValid()) << image;

    // The licence file names the program's licence, JUCE, the font and every library it links.
    const auto licence = folder.getChildFile ("LibLicense.txt").loadFileAsString();
    for (auto* text : { "GNU General Public License", "juce-modules-source", "fonts-noto-cjk", "libc6" })
        EXPECT_TRUE (licence.contains (text)) << text;
}

TEST (VLookAndFeelResources, LookAndFeelsOwnedByCallersSurviveTheShutdownOfSingletons)
{
    // A window or a test may own a look and feel while singletons are shut down (the tests'
    // engine teardown does it between cases); only the singletons may go then. A look and feel
    // that was itself a DeletedAtShutdown was deleted there too, and then again by its owner.
    ScopedResourceFolder resources (builtResourceFolder().getFullPathName());
    auto owned = std::make_unique<VLookAndFeel>();
    VCheckBoxLookAndFeel ownedVariant;
    juce::Component user;
    user.setLookAndFeel (owned.get());
    ASSERT_NE (VLookAndFeel::getInstance(), nullptr);
    ASSERT_NE (VCheckBoxLookAndFeel::getInstance(), nullptr);

    shutdownSingletons();

    EXPECT_EQ (&user.getLookAndFeel(), owned.get());
    EXPECT_EQ (ownedVariant.findColour (juce::TextEditor::textColourId), owned->findColour (juce::TextEditor::textColourId));
    EXPECT_NE (VLookAndFeel::getInstance(), owned.get()) << "a new singleton after the shutdown";
    user.setLookAndFeel (nullptr);
    owned.reset();
}
