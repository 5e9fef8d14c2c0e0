// File names, paths and tags in Chinese, Japanese kana, Korean, accented Greek, Hebrew, Arabic and
// Cyrillic, in the Files panel, its search
// field, the Metadata panel and the Browser, judged by the glyphs drawn at display scale 1 and 2: no character
// is drawn as the missing-glyph box, and two names that differ only in those characters look
// different. Snapshots go to $KLANGORN_SHOT_DIR.
#include "DrawnGlyphs.h"
#include "ShellTestSupport.h"
#include "editor/EditorTestSupport.h"

#include "platform/VMessageBoxWindow.h"
#include "ui/controls/VFileBrowserComponent.h"
#include "ui/panels/VFileBrowserView.h"
#include "ui/panels/VFileView.h"
#include "ui/panels/VMetadataView.h"

using namespace klangorn::test;

namespace
{
/** A name, a twin that differs from it only in the script's characters, a folder, and tags. */
struct Script
{
    const char* name;
    const char* fileName;
    const char* twinName;
    const char* folderName;
    const char* title;
    const char* artist;
    const char* album;
};

const Script scripts[] = {
    { "chinese", "中文名字.wav", "中文名称.wav", "录音", "夜曲", "歌手", "专辑" },
    { "kana", "かなのうた.wav", "かなのうみ.wav", "ろくおん", "ひらがな", "カタカナ", "アルバム" },
    { "hangul", "한국어노래.wav", "한국어음악.wav", "녹음", "노래", "가수", "앨범" },
    // Scripts neither the interface face nor the program's face covers in both languages: drawn
    // from a system face.
    { "greek", "Ελένη.wav", "Ελάνη.wav", "Ηχογραφήσεις", "Τραγούδι", "Φωνή", "Άλμπουμ" },
    { "hebrew", "שלום.wav", "תודה.wav", "הקלטות", "שיר", "זמרת", "אלבום" },
    { "arabic", "سلام.wav", "كتاب.wav", "تسجيلات", "أغنية", "مغنية", "ألبوم" },
    { "cyrillic", "Ёлка.wav", "Ёжик.wav", "Записи", "Песня", "Певица", "Альбом" },
};

juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

constexpr float scales[] = { 1.0f, 2.0f };

/** The display at a scale while it lives. */
struct ScopedDisplayScale
{
    explicit ScopedDisplayScale (float scale)
    {
        juce::Desktop::getInstance().setGlobalScaleFactor (scale);
        pumpMessages (100);
    }
    ~ScopedDisplayScale() { juce::Desktop::getInstance().setGlobalScaleFactor (1.0f); }
};

juce::String languageName (const char* language) { return juce::String (language).startsWith ("zh") ? "zh" : "en"; }

/** In English and Chinese (the program's fonts in that language), a view made for the language in
    a window, once ready holds, painted at display scale 1 and 2: check gets the glyphs it drew, and
    the painting goes to $KLANGORN_SHOT_DIR as <shot>-<en|zh>-scale<n>.png. */
template <typename View>
void paintInEachLanguageAndScale (const juce::String& shot, const std::function<std::unique_ptr<View>()>& makeView,
                                  const std::function<bool (View&)>& ready,
                                  const std::function<void (View&, float, const std::vector<DrawnGlyph>&)>& check)
{
    for (const auto* language : { "en_US.UTF-8", "zh_CN.UTF-8" })
    {
        ScopedProgramFonts fonts (language);
        auto view = makeView();
        PeerInput input (*view, { 30, 30, 320, 400 });
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ready (*view); }));
        for (const float scale : scales)
        {
            ScopedDisplayScale display (scale);
            const auto name = shot + "-" + languageName (language) + "-scale" + juce::String ((int) scale);
            SCOPED_TRACE (name);
            juce::Image image;
            const auto drawn = paintRecordingGlyphs (*view, scale, image);
            writeShot (image, name);
            check (*view, scale, drawn);
        }
    }
}

/** The image of one row of the Files panel at a scale. */
juce::Image paintFileRow (VFileView& view, int row, float scale)
{
    const int width = view.getFileList().getVisibleRowWidth();
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) width * scale),
                       juce::roundToInt ((float) VFileView::rowHeight * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    view.paintListBoxItem (row, g, width, VFileView::rowHeight, false);
    return image;
}

int rowOf (VFileView& view, const juce::String& fileName)
{
    for (int row = 0; row < view.getNumRows(); ++row)
        if (auto* file = view.getFileForRow (row); file != nullptr && file->getFileName() == fileName)
            return row;
    return -1;
}

/** Every script's file and its twin, in a folder named in that script, and a current file. */
struct OpenNames
{
    OpenNames()
    {
        for (const auto& script : scripts)
            for (const auto* name : { script.fileName, script.twinName })
            {
                const auto file = folder[utf8 (script.folderName)].getChildFile (utf8 (name));
                EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
                EXPECT_NE (openCurrentDocument (file), nullptr) << name;
            }
        // Current last, so that no row of the names is drawn in the current file's colour.
        EXPECT_NE (openCurrentDocument (folder["current.wav"]), nullptr);
        pumpMessages (30);
    }

    TempFolder folder;
    ClosesDocuments closes;
};
} // namespace

// The Files panel in English and Chinese at scale 1 and 2 draws every name as real glyphs, and the
// rows of two names that differ only in the script's characters differ. Typed into its search
// field with real keys, Chinese is drawn there as real glyphs too, and finds the Chinese names.
TEST (TextInOtherScripts, FilesPanelAndItsSearchFieldDrawRealGlyphs)
{
    OpenNames open;
    paintInEachLanguageAndScale<VFileView> (
        "files-panel-other-scripts", [] { return std::make_unique<VFileView> (programUiContext()); },
        [] (VFileView&) { return true; },
        [] (VFileView& view, float scale, const std::vector<DrawnGlyph>& drawn)
        {
            for (const auto& script : scripts)
            {
                SCOPED_TRACE (script.name);
                for (const auto* name : { script.fileName, script.twinName })
                    EXPECT_EQ (charactersNotDrawnAsGlyphs (drawn, utf8 (name)).joinIntoString (" "), "") << name;
                const int row = rowOf (view, utf8 (script.fileName)), twinRow = rowOf (view, utf8 (script.twinName));
                ASSERT_GE (row, 0);
                ASSERT_GE (twinRow, 0);
                EXPECT_FALSE (imagesEqual (paintFileRow (view, row, scale), paintFileRow (view, twinRow, scale)));
            }
        });

    ScopedProgramFonts fonts ("en_US.UTF-8");
    VFileView view { programUiContext() };
    PeerInput input (view, { 30, 30, 320, 400 });
    auto& search = view.getSearchBox();
    ASSERT_TRUE (focusByClick (search));
    const auto typed = utf8 ("中文");
    typeText (search, typed);
    ASSERT_TRUE (pumpMessagesUntil ([&view] { return view.getNumRows() == 2; })) << view.getNumRows();
    EXPECT_EQ (search.getText(), typed);
    for (const float scale : scales)
    {
        ScopedDisplayScale display (scale);
        SCOPED_TRACE (scale);
        juce::Image image;
        EXPECT_EQ (charactersNotDrawnAsGlyphs (paintRecordingGlyphs (search, scale, image), typed).joinIntoString (" "), "");
        writeShot (image, "files-search-other-scripts-en-scale" + juce::String ((int) scale));
    }
}

// Tags typed with real keys into the Metadata panel's Title, Artist and Album fields in each script
// reach the document; the panel in English and Chinese at scale 1 and 2 draws the
// name, the location and the tags as real glyphs, and the name rows of twins differ.
TEST (TextInOtherScripts, MetadataPanelDrawsNamesPathsAndTypedTagsAsRealGlyphs)
{
    OpenNames open;
    auto* engine = VAudioEngine::getInstance();
    const auto documentOf = [engine] (const char* fileName)
    {
        for (int i = 0; i < engine->getNumFiles(); ++i)
            if (engine->getFile (i)->getFileName() == utf8 (fileName))
                return engine->getFile (i);
        return (VAudioFile*) nullptr;
    };

    {
        ScopedProgramFonts fonts ("en_US.UTF-8");
        VMetadataView view { *engine };
        PeerInput input (view, { 30, 30, 320, 420 });
        auto& holder = view.getHolder();
        for (const auto& script : scripts)
        {
            SCOPED_TRACE (script.name);
            auto* file = documentOf (script.fileName);
            ASSERT_NE (file, nullptr);
            engine->setCurrentFile (file);
            pumpMessages (50);
            for (auto [field, text] : { std::pair (&holder.titleEditor, script.title), std::pair (&holder.artistEditor, script.artist),
                                        std::pair (&holder.albumEditor, script.album) })
            {
                ASSERT_TRUE (focusByClick (*field));
                typeText (*field, utf8 (text));
            }
            ASSERT_TRUE (pumpMessagesUntil ([&] { return file->getTags().album == utf8 (script.album); }));
            EXPECT_EQ (file->getTags(), (VAudioFileTags { utf8 (script.title), utf8 (script.artist), utf8 (script.album) }));
        }
    }

    for (const auto* language : { "en_US.UTF-8", "zh_CN.UTF-8" })
    {
        ScopedProgramFonts fonts (language);
        VMetadataView view { *engine };
        PeerInput input (view, { 30, 30, 320, 420 });
        auto& holder = view.getHolder();
        for (const float scale : scales)
        {
            ScopedDisplayScale display (scale);
            for (const auto& script : scripts)
            {
                const auto shot = juce::String ("metadata-") + script.name + "-" + languageName (language) + "-scale" + juce::String ((int) scale);
                SCOPED_TRACE (shot);
                const auto show = [&] (const char* fileName)
                {
                    auto* file = documentOf (fileName);
                    ASSERT_NE (file, nullptr) << fileName;
                    engine->setCurrentFile (file);
                    ASSERT_TRUE (pumpMessagesUntil ([&] { return holder.nameEditor.getText() == utf8 (fileName); }));
                };
                show (script.twinName);
                juce::Image twinImage;
                paintRecordingGlyphs (holder.nameEditor, scale, twinImage);

                show (script.fileName);
                juce::Image image, nameImage;
                const auto drawn = paintRecordingGlyphs (view, scale, image);
                writeShot (image, shot);
                for (const auto* text : { script.fileName, script.folderName, script.title, script.artist, script.album })
                    EXPECT_EQ (charactersNotDrawnAsGlyphs (drawn, utf8 (text)).joinIntoString (" "), "") << text;
                paintRecordingGlyphs (holder.nameEditor, scale, nameImage);
                EXPECT_FALSE (imagesEqual (nameImage, twinImage));
            }
        }
    }
}

// The Browser in English and Chinese at scale 1 and 2 draws the names of folders and files in
// each script as real glyphs.
TEST (TextInOtherScripts, BrowserDrawsNamesAsRealGlyphs)
{
    ClosesDocuments closes;
    TempFolder home;
    juce::StringArray names;
    for (const auto& script : scripts)
    {
        ASSERT_TRUE (home["Docs"].getChildFile (utf8 (script.folderName)).createDirectory().wasOk());
        ASSERT_TRUE (writeWav (home["Docs"].getChildFile (utf8 (script.fileName)), 1, 44100.0, 16, 441, editorTestSample));
        names.add (utf8 (script.folderName));
        names.add (utf8 (script.fileName));
    }
    ASSERT_TRUE (home[".config"].createDirectory());
    home[".config/user-dirs.dirs"].replaceWithText ("XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    ScopedEnv homeEnv ("HOME", home.getFile().getFullPathName());
    ScopedEnv configEnv ("XDG_CONFIG_HOME", home[".config"].getFullPathName());

    paintInEachLanguageAndScale<VFileBrowserView> (
        "browser-other-scripts", [] { return std::make_unique<VFileBrowserView> (programUiContext()); },
        [&names] (VFileBrowserView& view)
        {
            auto* tree = view.getBrowser().getFileTree();
            auto* root = tree != nullptr ? tree->getRootItem() : nullptr;
            return root != nullptr && root->getNumSubItems() == names.size();
        },
        [&names] (VFileBrowserView&, float, const std::vector<DrawnGlyph>& drawn)
        {
            for (const auto& name : names)
                EXPECT_EQ (charactersNotDrawnAsGlyphs (drawn, name).joinIntoString (" "), "") << name;
        });
}

// The file chooser's list and a message box (the window of every box, the save question's
// included) in English and Chinese at scale 1 and 2 draw names in each script as real glyphs.
TEST (TextInOtherScripts, FileChooserAndMessageBoxDrawNamesAsRealGlyphs)
{
    TempFolder folder;
    juce::StringArray names;
    for (const auto& script : scripts)
    {
        const auto name = utf8 (script.fileName);
        ASSERT_TRUE (writeWav (folder[name], 1, 44100.0, 16, 441, editorTestSample));
        names.add (name);
    }
    const auto checkNames = [&names] (auto&, float, const std::vector<DrawnGlyph>& drawn)
    {
        for (const auto& name : names)
            EXPECT_EQ (charactersNotDrawnAsGlyphs (drawn, name).joinIntoString (" "), "") << name;
    };

    juce::WildcardFileFilter filter ("*.wav", {}, {});
    paintInEachLanguageAndScale<juce::FileBrowserComponent> (
        "chooser-other-scripts",
        [&] { return std::make_unique<juce::FileBrowserComponent> (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                                                   folder.getFile(), &filter, nullptr); },
        [&names] (juce::FileBrowserComponent& browser)
        {
            auto* list = dynamic_cast<juce::ListBox*> (browser.getDisplayComponent());
            return list != nullptr && list->getModel()->getNumRows() == names.size();
        },
        checkNames);

    paintInEachLanguageAndScale<VMessageBoxWindow> (
        "message-box-other-scripts",
        [&names] { return std::make_unique<VMessageBoxWindow> (names[0], names.joinIntoString ("\n"), juce::MessageBoxIconType::QuestionIcon); },
        [] (VMessageBoxWindow&) { return true; },
        checkNames);
}
