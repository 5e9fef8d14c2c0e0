// What the end-to-end scenarios share: a private X server, folders and the program's start, the
// tone they edit, the current file's state as the probe reports it, and a file read back.
#pragma once

#include "DocumentTestHelpers.h"
#include "KlangornDriver.h"
#include "XvfbDisplay.h"

#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/panels/VFileView.h"

#include <cmath>

namespace klangorn::test::e2e
{
constexpr int sampleRate = 44100;

/** A stereo 16-bit sine of 440 Hz at the level given in dBFS. */
inline bool writeTone (const juce::File& file, int frames, double decibels)
{
    file.getParentDirectory().createDirectory();
    const auto gain = (float) juce::Decibels::decibelsToGain (decibels);
    return writeWav (file, 2, sampleRate, 16, frames, [gain] (int, int f)
                     { return gain * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * f / sampleRate); });
}

/** One piece of what the device played, as the probe lists it: the frames of the document it
    played and its peak. */
struct HeardPiece
{
    juce::Range<juce::int64> frames;
    float peak = 0.0f;
};

/** The probe's pieces numbered after `last`, oldest first; `last` becomes the newest. */
inline std::vector<HeardPiece> takeHeardPieces (const KlangornProcess& app, juce::int64& last)
{
    std::vector<HeardPiece> pieces;
    const auto record = app.lines ("heard");
    if (record.size() != 1)
        return pieces;
    auto fields = juce::StringArray::fromTokens (record[0], "\t", {});
    fields.remove (0);
    for (const auto& field : fields)
    {
        const auto parts = juce::StringArray::fromTokens (field, ":", {});
        const auto number = parts[0].getLargeIntValue();
        if (number <= last)
            continue;
        last = number;
        pieces.push_back ({ { parts[1].getLargeIntValue(), parts[2].getLargeIntValue() }, parts[3].getFloatValue() });
    }
    return pieces;
}

inline juce::int64 length (const KlangornProcess& app)     { return app.currentFileField ("length").getLargeIntValue(); }
inline juce::String selection (const KlangornProcess& app) { return app.currentFileField ("selection"); }
inline juce::int64 selectionLength (const KlangornProcess& app)
{
    const auto s = selection (app);
    return s.fromFirstOccurrenceOf ("-", false, false).getLargeIntValue() - s.upToFirstOccurrenceOf ("-", false, false).getLargeIntValue();
}
/** Loaded, with no edit or save queued or running and no take going in (a take's blocks already
    lengthen the file while it records). */
inline bool isIdle (const KlangornProcess& app)
{
    return app.currentFileField ("status") == "5" && app.currentFileField ("pending") == "0"
        && app.currentFileField ("recording") == "0";
}
inline bool isModified (const KlangornProcess& app) { return app.currentFileField ("modified") == "1"; }

/** Selects a stretch of the current file by dragging over its waveform (from a quarter of its
    width on, by that many pixels) and deletes it with the Delete key: the file's new length once
    it is modified and idle, or -1 when a step did not take. */
inline juce::int64 cutWithTheMouse (KlangornProcess& app, KlangornDriver& drive, int pixels = 40)
{
    const auto waveform = drive.waitForComponent ("VAudioThumbnailView");
    if (! waveform.isValid())
        return -1;
    const juce::Point<int> from (waveform.bounds.getX() + waveform.bounds.getWidth() / 4, waveform.bounds.getCentreY());
    if (! drive.focusWindow ("^Klangorn$")
        || ! drive.dragUntil (from, from.translated (pixels, 0), [&] { return selectionLength (app) > 0; }))
        return -1;
    const auto expected = length (app) - selectionLength (app);
    if (! drive.key ("Delete") || ! app.waitFor ([&] { return isIdle (app) && isModified (app) && length (app) == expected; }))
        return -1;
    return expected;
}

/** The text of a label of the main window (a transport field, the time display). */
inline juce::String fieldText (const KlangornProcess& app, const juce::String& name)
{
    return app.component (name, "Klangorn", "Label").state["text"];
}

/** Seconds of a time readout ("1:02.345"). */
inline double secondsOf (const juce::String& text)
{
    return text.upToFirstOccurrenceOf (":", false, false).getIntValue() * 60.0
         + text.fromFirstOccurrenceOf (":", false, false).getDoubleValue();
}

/** A field ("status", "modified", "history", ...) of the open file with that path, or empty. */
inline juce::String fileField (const KlangornProcess& app, const juce::String& path, const juce::String& key)
{
    for (auto& line : app.lines ("file"))
        if (line.contains ("\tpath=" + path + "\t"))
            for (auto& f : juce::StringArray::fromTokens (line, "\t", {}))
                if (f.startsWith (key + "="))
                    return f.fromFirstOccurrenceOf ("=", false, false);
    return {};
}

/** The keyboard focus is in a text field of that window (a click into one has had its effect). */
inline bool hasFocusedTextEditor (const KlangornProcess& app, const juce::String& window)
{
    const auto focus = app.lines ("focus");
    return focus.size() == 1 && juce::StringArray::fromTokens (focus[0], "\t", {})[2] == "TextEditor"
        && focus[0].endsWith ("\twindow=" + window);
}

/** Types the text into a field of that window (a transport readout, a value box): clicks it until a
    text field of the window has the keyboard focus, replaces its text and presses Return. */
inline bool typeIntoField (const KlangornProcess& app, KlangornDriver& drive, const std::function<bool (const ProbedComponent&)>& isField,
                           const juce::String& window, const juce::String& text)
{
    return drive.clickUntil (isField, [&] { return hasFocusedTextEditor (app, window); })
        && drive.key ("ctrl+a") && drive.type (text) && drive.key ("Return");
}

/** The same for a field of the main window known by its name ("Selection End", "TimeDisplay"). */
inline bool typeIntoField (const KlangornProcess& app, KlangornDriver& drive, const juce::String& name, const juce::String& text)
{
    return typeIntoField (app, drive, [name] (const ProbedComponent& c) { return c.label == name && c.window == "Klangorn"; },
                          "Klangorn", text);
}

/** Selects from startSeconds to endSeconds of a file of that rate by typing them into the
    Selection End field and then the Selection Start one, each typed once the one before has had
    its effect on the open file's selection. */
inline testing::AssertionResult selectRange (KlangornProcess& app, KlangornDriver& drive, int startSeconds, int endSeconds, int rate)
{
    const auto end = juce::String ((juce::int64) endSeconds * rate);
    const auto wanted = juce::String ((juce::int64) startSeconds * rate) + "-" + end;
    if (! typeIntoField (app, drive, "Selection End", juce::String (endSeconds)))
        return testing::AssertionFailure() << "Selection End takes no text:\n" << drive.describe();
    if (! app.waitFor ([&] { return selection (app).endsWith ("-" + end); }))
        return testing::AssertionFailure() << "the selection is " << selection (app) << ", not one ending at " << end;
    if (! typeIntoField (app, drive, "Selection Start", juce::String (startSeconds)))
        return testing::AssertionFailure() << "Selection Start takes no text:\n" << drive.describe();
    if (! app.waitFor ([&] { return selection (app) == wanted; }))
        return testing::AssertionFailure() << "the selection is " << selection (app) << ", not " << wanted;
    return testing::AssertionSuccess();
}

/** The main window's bounds in the program's own (scaled) coordinates, as the probe lists them. */
inline juce::Rectangle<int> mainWindowBounds (const KlangornProcess& app)
{
    for (auto& line : app.lines ("window"))
        if (const auto f = juce::StringArray::fromTokens (line, "\t", {}); f[1] == "Klangorn" && f[2].isEmpty())
            return { f[3].getIntValue(), f[4].getIntValue(), f[5].getIntValue(), f[6].getIntValue() };
    return {};
}

/** The save question of a quit (or of closing a file) is up. */
inline bool saveQuestionShown (const KlangornProcess& app)
{
    return app.lines ("modal").joinIntoString ("").contains ("SaveAlertWindow");
}

/** Clicks the main window's close button (drawn by the program, the rightmost of its title bar's
    buttons) until the condition holds. */
inline bool clickCloseButtonUntil (KlangornProcess& app, KlangornDriver& drive, const std::function<bool()>& condition)
{
    ProbedComponent closeButton;
    for (auto& c : app.components())
        if (c.label == VLookAndFeel::windowButtonName && c.window == "Klangorn"
            && (! closeButton.isValid() || c.bounds.getRight() > closeButton.bounds.getRight()))
            closeButton = c;
    return closeButton.isValid()
        && drive.clickUntil ([&] (const ProbedComponent& c) { return c.bounds == closeButton.bounds && c.window == "Klangorn"; }, condition);
}

/** Right-clicks a row of the Files list until the item of its menu shows. */
inline bool rightClickFileRow (KlangornProcess& app, KlangornDriver& drive, int row, const std::function<bool (const ProbedComponent&)>& item)
{
    const auto list = drive.waitForComponent ("fileList", "Klangorn");
    const juce::Point<int> p (list.bounds.getCentreX(), list.bounds.getY() + row * VFileView::rowHeight + VFileView::rowHeight / 2);
    const auto end = juce::Time::getMillisecondCounter() + 30000;
    while (juce::Time::getMillisecondCounter() < end)
    {
        drive.xdotool ({ "mousemove", juce::String (p.x), juce::String (p.y), "click", "3" });
        if (app.waitFor ([&] { return drive.findComponent (item).isValid(); }, 3000))
            return true;
    }
    return false;
}

/** The text of the box that is up with its line breaks and indents as single blanks, empty when
    none. */
inline juce::String boxText (const KlangornProcess& app)
{
    for (auto& line : app.lines ("window"))
        for (auto& field : juce::StringArray::fromTokens (line, "\t", {}))
            if (field.startsWith ("description="))
            {
                auto words = juce::StringArray::fromTokens (field.fromFirstOccurrenceOf ("=", false, false), " ", {});
                words.removeEmptyStrings();
                return words.joinIntoString (" ");
            }
    return {};
}
/** The program's Open chooser (Ctrl+O) opens that file: the full path typed into its name box.
    Return on a full path may first only move the chooser to the file's folder; it is pressed
    again only while the chooser still shows the file there. */
inline bool openThroughChooser (KlangornProcess& app, KlangornDriver& drive, const juce::File& file)
{
    constexpr const char* chooser = "Open Audio File";
    const auto isNameBox = [] (const ProbedComponent& c) { return c.kind == "TextEditor" && c.window == chooser; };
    if (! drive.keyUntil ("ctrl+o", [&] { return drive.findComponent (isNameBox).isValid(); }))
        return false;
    if (! drive.clickUntil (isNameBox, [&] { return hasFocusedTextEditor (app, chooser); }))
        return false;
    if (! drive.key ("ctrl+a") || ! drive.type (file.getFullPathName()) || ! drive.key ("Return"))
        return false;
    // One Return takes a typed full path (a second one, sent on a probe from before the chooser
    // closed, would answer the box that follows).
    return app.waitFor ([&] { return app.windowBounds (chooser).isEmpty(); });
}

inline juce::Image loadImage (const juce::File& file)
{
    return file.existsAsFile() ? juce::ImageFileFormat::loadFrom (file) : juce::Image();
}

/** The look and feel's outline around the control that has the keyboard focus. */
const juce::Colour focusOutlineColour (0xfff0b13c);

/** Whether two pixels differ by more than the tolerance in any colour channel. */
inline bool differs (juce::Colour p, juce::Colour q, int tolerance)
{
    return std::abs (p.getRed() - q.getRed()) > tolerance || std::abs (p.getGreen() - q.getGreen()) > tolerance
        || std::abs (p.getBlue() - q.getBlue()) > tolerance;
}

/** A channel that moves by more than this counts as changed (no two renderings of one state
    differ by as much). */
constexpr int channelTolerance = 24;

/** The share of an area that may differ between two screenshots of one state: a hover mark, a
    caret. */
constexpr double allowedChange = 0.03;

/** The share of the area's pixels that differ between two screenshots of the display. */
inline double changedShare (const juce::Image& a, const juce::Image& b, const juce::RectangleList<int>& area)
{
    int changed = 0, total = 0;
    for (auto& r : area)
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
            {
                ++total;
                if (differs (a.getPixelAt (x, y), b.getPixelAt (x, y), channelTolerance))
                    ++changed;
            }
    return total > 0 ? (double) changed / total : 1.0;
}

/** Takes screenshots until the condition holds for one, or the timeout passes; the last one. A
    display is painted with its next frames, so a state shows a little after the probe reports it.
    The bound is as generous as the probe's waits: on a loaded machine the program's repaint after
    an X event and each grab of the display take seconds. */
inline juce::Image screenshotUntil (KlangornDriver& drive, const juce::String& step,
                                    const std::function<bool (const juce::Image&)>& shows, int timeoutMs = 30000)
{
    juce::Image shot;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    do
    {
        shot = loadImage (drive.screenshot (step));
        if (shot.isValid() && shows (shot))
            break;
    } while (juce::Time::getMillisecondCounter() < end);
    return shot;
}

/** The column of the waveform's play cursor in its lowest rows (the one nearest its colour where a
    cursor between two pixels lights both), or -1. */
inline int waveformCursorColumn (const juce::Image& shot, const ProbedComponent& waveform)
{
    const juce::Colour cursor (0xfff5df18);
    constexpr int cursorTolerance = 40;
    int found = -1, nearest = cursorTolerance * 3 + 1;
    for (int x = waveform.bounds.getX(); x < waveform.bounds.getRight(); ++x)
    {
        const auto p = shot.getPixelAt (x, waveform.bounds.getBottom() - 4);
        const int distance = std::abs (p.getRed() - cursor.getRed()) + std::abs (p.getGreen() - cursor.getGreen())
                           + std::abs (p.getBlue() - cursor.getBlue());
        if (! differs (p, cursor, cursorTolerance) && distance < nearest)
        {
            found = x;
            nearest = distance;
        }
    }
    return found;
}

struct FileSummary
{
    juce::int64 frames = -1;
    float peak = 0.0f;
};

inline FileSummary readBack (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    juce::Range<float> levels[2];
    reader->readMaxLevels (0, reader->lengthInSamples, levels, 2);
    return { reader->lengthInSamples,
             juce::jmax (levels[0].getEnd(), -levels[0].getStart(), levels[1].getEnd(), -levels[1].getStart()) };
}

/** Opens Processor > Amplification; its faders that take a typed gain: the first while they are
    linked (it sets them all), else each. Empty when the window does not show. */
inline std::vector<ProbedComponent> openAmplificationFaders (KlangornDriver& drive, KlangornProcess& app)
{
    const auto isFader = [] (const ProbedComponent& c) { return c.kind == "Slider" && c.window == "Amplification"; };
    std::vector<ProbedComponent> faders;
    if (! drive.chooseMenuItem ("Processor", "Amplification") || ! drive.waitForComponent (isFader).isValid())
        return faders;
    for (auto& c : app.components())
        if (isFader (c))
            faders.push_back (c);
    if (app.component ("Link", "Amplification", "Button").state["toggled"] == "1")
        faders.resize (1);
    return faders;
}

/** Types the gain into each fader's value box (its lowest row: one click edits it) and waits
    until the fader shows it. */
inline testing::AssertionResult typeAmplificationGain (KlangornDriver& drive, KlangornProcess& app,
                                                       const std::vector<ProbedComponent>& faders, double decibels)
{
    for (auto& fader : faders)
    {
        const juce::Point<int> box (fader.bounds.getCentreX(), fader.bounds.getBottom() - 9);
        const auto editing = [&] { return drive.findComponent ([] (const ProbedComponent& c) { return c.kind == "TextEditor" && c.window == "Amplification"; })
                                       .isValid(); };
        if (! drive.clickUntil ("Amplification", box, editing))
            return testing::AssertionFailure() << "the value box takes no text:\n" << drive.describe();
        if (! drive.key ("ctrl+a") || ! drive.type (juce::String (decibels)) || ! drive.key ("Return"))
            return testing::AssertionFailure() << "the keys do not reach the box";
        const auto shown = [&]
        {
            return drive.findComponent ([&] (const ProbedComponent& c) { return c.kind == "Slider" && c.window == "Amplification" && c.bounds == fader.bounds; })
                       .state["value"].getDoubleValue() == decibels;
        };
        if (! app.waitFor (shown))
            return testing::AssertionFailure() << "the fader does not show " << decibels << " dB:\n" << drive.describe();
    }
    return testing::AssertionSuccess();
}

/** A language and display scale a scenario runs in, for its screenshots in each. */
struct LanguageAndScale
{
    const char* locale;   // LC_ALL
    double scale;
    const char* screen;   // the X server's screen as Xvfb takes it

    bool isChinese() const { return juce::String (locale).startsWith ("zh"); }
    /** The program's text in this language: the English one, or the Chinese given in UTF-8. */
    juce::String text (const char* english, const char* chineseUtf8) const
    {
        return isChinese() ? juce::String::fromUTF8 (chineseUtf8) : juce::String (english);
    }
    juce::StringArray environment() const
    {
        return { "KLANGORN_DISPLAY_SCALE=" + juce::String (scale), juce::String ("LC_ALL=") + locale };
    }
    std::string name() const { return std::string (isChinese() ? "Chinese" : "English") + "Scale" + std::to_string ((int) scale); }
};

/** How gtest (and so ctest's test names) shows the parameter: as its name, not its bytes. */
inline void PrintTo (const LanguageAndScale& languageAndScale, std::ostream* os)
{
    *os << languageAndScale.name();
}

inline const LanguageAndScale everyLanguageAndScale[] = { { "en_GB.UTF-8", 1.0, "1280x800x24" },
                                                          { "zh_CN.UTF-8", 1.0, "1280x800x24" },
                                                          { "en_GB.UTF-8", 2.0, "1600x1000x24" },
                                                          { "zh_CN.UTF-8", 2.0, "1600x1000x24" } };

/** The Batch window's always-on-top state as the probe lists it: "1", "0", or empty when it is
    not shown. */
inline juce::String batchWindowOnTop (const KlangornProcess& app)
{
    for (auto& line : app.lines ("window"))
        if (const auto f = juce::StringArray::fromTokens (line, "\t", {}); f[2] == "com.quellmooraudio.dialog.batch")
            for (auto& field : f)
                if (field.startsWith ("on-top="))
                    return field.fromFirstOccurrenceOf ("=", false, false);
    return {};
}

/** An entry of a pop-up menu, by its text. */
inline std::function<bool (const ProbedComponent&)> inMenu (const juce::String& label)
{
    return [label] (const ProbedComponent& c) { return c.label == label && c.window == "menu"; };
}

/** An item of the main window's menu bar, by its text. */
inline std::function<bool (const ProbedComponent&)> inMenuBar (const juce::String& label)
{
    return [label] (const ProbedComponent& c) { return c.label == label && c.kind == "Component"; };
}

/** Opens the menu whose opener matches (a control or a menu bar's item), follows the entries of
    the path through their sub-menus and picks the last. */
inline testing::AssertionResult chooseThroughMenus (KlangornDriver& drive, const std::function<bool (const ProbedComponent&)>& opener,
                                                    const juce::StringArray& path)
{
    juce::String failure;
    const auto open = [&]
    {
        if (! drive.clickUntil (opener, [&] { return drive.findComponent (inMenu (path[0])).isValid(); }))
        {
            failure = "no entry " + path[0];
            return false;
        }
        for (int i = 0; i + 1 < path.size(); ++i)
            if (! drive.clickUntil (inMenu (path[i]), [&] { return drive.findComponent (inMenu (path[i + 1])).isValid(); }))
            {
                failure = "no entry " + path[i + 1] + " below " + path[i];
                return false;
            }
        return true;
    };
    if (! drive.openAndPick (open, inMenu (path[path.size() - 1])))
        return testing::AssertionFailure() << (failure.isNotEmpty() ? failure : "the entry " + path[path.size() - 1] + " was not taken")
                                           << ":\n" << drive.describe();
    return testing::AssertionSuccess();
}

/** Time and Pitch's editor window, its Target Time field (the one short slider) and its Ratio
    (the leftmost tall one's value). */
constexpr const char* timeAndPitchWindow = "Time and Pitch";
inline bool isTimeAndPitchTarget (const ProbedComponent& c)
{
    return c.window == timeAndPitchWindow && c.kind == "Slider" && c.bounds.getHeight() < 40;
}
inline double timeAndPitchRatio (const KlangornProcess& app)
{
    ProbedComponent knob;
    for (auto& c : app.components())
        if (c.window == timeAndPitchWindow && c.kind == "Slider" && c.bounds.getHeight() >= 40
            && (! knob.isValid() || c.bounds.getX() < knob.bounds.getX()))
            knob = c;
    return knob.state["value"].getDoubleValue();
}

/** Opens Time and Pitch with the transport bar's button of that name; true once its Target Time
    field shows. */
inline bool openTimeAndPitch (KlangornDriver& drive)
{
    return drive.clickUntil ([] (const ProbedComponent& c) { return c.label == timeAndPitchWindow && c.kind == "Button" && c.window == "Klangorn"; },
                             [&] { return drive.findComponent (isTimeAndPitchTarget).isValid(); });
}

/** Opens Time and Pitch and types `seconds` as the target time; succeeds once the Ratio reads `ratio`. */
inline testing::AssertionResult stretchTo (KlangornProcess& app, KlangornDriver& drive, const juce::String& seconds, double ratio)
{
    if (! openTimeAndPitch (drive))
        return testing::AssertionFailure() << "Time and Pitch did not open:\n" << drive.describe();
    if (! typeIntoField (app, drive, isTimeAndPitchTarget, timeAndPitchWindow, seconds))
        return testing::AssertionFailure() << seconds << " s was not typed:\n" << drive.describe();
    if (! app.waitFor ([&] { return std::abs (timeAndPitchRatio (app) - ratio) < 1.0e-6; }))
        return testing::AssertionFailure() << seconds << " s gives the ratio " << timeAndPitchRatio (app) << ", not " << ratio;
    return testing::AssertionSuccess();
}

/** One scenario: its own X server and folder; start() runs the program and makes the driver. */
struct Scenario
{
    /** screen: the X server's screen as Xvfb takes it ("1600x1000x24"). */
    explicit Scenario (const juce::String& scenarioName, const char* screen = "1280x800x24")
        : name (scenarioName), display (screen) {}

    /** extraEnvironment: "NAME=value" entries added to the program's environment. */
    void start (const juce::StringArray& arguments, const juce::StringArray& extraEnvironment = {})
    {
        drive.reset();
        app.reset();
        app = std::make_unique<KlangornProcess> (display.getName(), folder["profile"], arguments, -1, "probe.txt", extraEnvironment);
        drive = std::make_unique<KlangornDriver> (display.getName(), *app, name);
    }

    /** For startOn: a file of any length but none. */
    static constexpr juce::int64 anyLength = -1;

    /** Starts the program on that file (with the extra environment entries) and waits until it is
        open, idle and the given number of frames long, with the main window focused. A failure says which step failed and what the
        program showed. */
    testing::AssertionResult startOn (const juce::File& file, juce::int64 frames, const juce::StringArray& extraEnvironment = {})
    {
        if (display.getName().isEmpty())
            return testing::AssertionFailure() << "no X server";
        start ({ file.getFullPathName() }, extraEnvironment);
        if (! app->waitFor ([&] { return isIdle (*app) && (frames == anyLength ? length (*app) > 0 : length (*app) == frames); }))
            return testing::AssertionFailure() << file.getFileName() << " is not open and idle at " << frames << " frames:\n"
                                               << drive->describe();
        if (! drive->focusWindow ("^Klangorn$"))
            return testing::AssertionFailure() << "the main window takes no focus:\n" << drive->describe();
        return testing::AssertionSuccess();
    }

    /** Writes the tone (see writeTone) to that file and starts on it. */
    testing::AssertionResult startOnTone (const juce::File& tone, int frames, double decibels,
                                          const juce::StringArray& extraEnvironment = {})
    {
        if (! writeTone (tone, frames, decibels))
            return testing::AssertionFailure() << "cannot write " << tone.getFullPathName();
        return startOn (tone, frames, extraEnvironment);
    }

    juce::String name;
    XvfbDisplay display;
    TempFolder folder;
    std::unique_ptr<KlangornProcess> app;
    std::unique_ptr<KlangornDriver> drive;
};
} // namespace klangorn::test::e2e
