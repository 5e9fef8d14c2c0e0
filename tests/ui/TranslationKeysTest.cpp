// Every text the program shows goes through the translation, read from the program's own sources:
// each key given to TRANS, juce::translate or NEEDS_TRANS (a text translated where it is shown) has
// its Chinese in resources/localizedString_cn.txt; the places that show a text (error messages,
// job names, message boxes, window and chooser titles) never take a bare English literal; and a
// title is translated or the maker's name.
#include "UiTestSupport.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <string>

namespace
{
// The sources are read as UTF-8 bytes: every helper works on std::string, which keeps a scan of
// the whole tree quick.
using Text = std::string;

const std::vector<Text> brandNames { "Quellmoor", "Klangorn" };
const std::vector<Text> brandIdentifiers { "makerTitle", "makerName" };
const std::vector<Text> keyCalls { "TRANS", "NEEDS_TRANS", "translate" };

bool contains (const std::vector<Text>& list, const Text& item)
{
    return std::find (list.begin(), list.end(), item) != list.end();
}

struct Source
{
    juce::String path;
    Text code;   // comments blanked out, string literals kept, line breaks kept
};

/** The text with comments replaced by blanks (line breaks kept), string and character literals
    as they are. */
Text withoutComments (const Text& text)
{
    Text out (text);
    enum { code, string, character, lineComment, blockComment } state = code;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i], next = i + 1 < text.size() ? text[i + 1] : '\0';
        switch (state)
        {
            case code:
                if (c == '/' && next == '/') { state = lineComment; out[i] = out[i + 1] = ' '; ++i; }
                else if (c == '/' && next == '*') { state = blockComment; out[i] = out[i + 1] = ' '; ++i; }
                else if (c == '"') state = string;
                else if (c == '\'') state = character;
                break;
            case string:
            case character:
                if (c == '\\') ++i;
                else if ((state == string && c == '"') || (state == character && c == '\'')) state = code;
                break;
            case lineComment:
                if (c == '\n') state = code; else out[i] = ' ';
                break;
            case blockComment:
                if (c == '*' && next == '/') { state = code; out[i] = out[i + 1] = ' '; ++i; }
                else if (c != '\n') out[i] = ' ';
                break;
        }
    }
    return out;
}

std::vector<Source> programSources()
{
    std::vector<Source> sources;
    const juce::File top (KLANGORN_SOURCE_DIR);
    for (const auto& entry : juce::RangedDirectoryIterator (top, true, "*.cpp;*.h"))
        sources.push_back ({ entry.getFile().getRelativePathFrom (top), withoutComments (entry.getFile().loadFileAsString().toStdString()) });
    return sources;
}

bool isIdentifierChar (char c) { return std::isalnum ((unsigned char) c) != 0 || c == '_'; }
bool isBlank (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

Text trim (const Text& t)
{
    size_t a = 0, b = t.size();
    while (a < b && isBlank (t[a])) ++a;
    while (b > a && isBlank (t[b - 1])) --b;
    return t.substr (a, b - a);
}

/** The index just past the string or character literal that starts at i. */
size_t skipLiteral (const Text& code, size_t i)
{
    const auto quote = code[i];
    for (++i; i < code.size(); ++i)
    {
        if (code[i] == '\\')
            ++i;
        else if (code[i] == quote)
            return i + 1;
    }
    return code.size();
}

/** The text between the bracket at open and its partner (exclusive). */
Text bracketed (const Text& code, size_t open)
{
    int depth = 0;
    for (size_t i = open; i < code.size();)
    {
        const auto c = code[i];
        if (c == '"' || c == '\'')
        {
            i = skipLiteral (code, i);
            continue;
        }
        if (c == '(' || c == '{' || c == '[')
            ++depth;
        else if ((c == ')' || c == '}' || c == ']') && --depth == 0)
            return code.substr (open + 1, i - open - 1);
        ++i;
    }
    return {};
}

/** The arguments of a call's parenthesised text, split at its top-level commas. */
std::vector<Text> arguments (const Text& inside)
{
    std::vector<Text> args;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < inside.size();)
    {
        const auto c = inside[i];
        if (c == '"' || c == '\'')
        {
            i = skipLiteral (inside, i);
            continue;
        }
        if (c == '(' || c == '{' || c == '[')
            ++depth;
        else if (c == ')' || c == '}' || c == ']')
            --depth;
        else if (c == ',' && depth == 0)
        {
            args.push_back (trim (inside.substr (start, i - start)));
            start = i + 1;
        }
        ++i;
    }
    args.push_back (trim (inside.substr (start)));
    return args;
}

/** One call of a function name (a whole identifier, possibly a template's argument as in
    make_unique<Name> (...)): where it is and its parenthesised text. */
struct Call
{
    size_t offset;
    Text inside;
};

std::vector<Call> callsOf (const Text& code, const Text& name)
{
    std::vector<Call> calls;
    for (auto at = code.find (name); at != Text::npos; at = code.find (name, at + 1))
    {
        const auto after = at + name.size();
        if ((at > 0 && isIdentifierChar (code[at - 1])) || (after < code.size() && isIdentifierChar (code[after])))
            continue;
        auto i = after;
        while (i < code.size() && (code[i] == ' ' || code[i] == '>'))
            ++i;
        if (i < code.size() && code[i] == '(')
            calls.push_back ({ at, bracketed (code, i) });
    }
    return calls;
}

int lineOf (const Text& code, size_t offset)
{
    return (int) std::count (code.begin(), code.begin() + (std::ptrdiff_t) offset, '\n') + 1;
}

/** The text of a C++ string literal's body with its escapes read (bytes of UTF-8). */
Text decodeLiteral (const Text& body)
{
    Text out;
    for (size_t i = 0; i < body.size(); ++i)
    {
        if (body[i] != '\\' || i + 1 >= body.size())
        {
            out += body[i];
            continue;
        }
        const auto e = body[++i];
        if (e == 'n') out += '\n';
        else if (e == 't') out += '\t';
        else if (e == 'x')
        {
            int value = 0, digits = 0;
            while (i + 1 < body.size() && digits < 2 && std::isxdigit ((unsigned char) body[i + 1]))
                value = value * 16 + juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) body[++i]), ++digits;
            out += (char) value;
        }
        else out += e;
    }
    return out;
}

/** The literals of an expression made of string literals alone, joined; false for anything else. */
bool literalText (const Text& expression, Text& text)
{
    text.clear();
    bool any = false;
    for (size_t i = 0; i < expression.size();)
    {
        if (isBlank (expression[i]))
        {
            ++i;
            continue;
        }
        if (expression[i] != '"')
            return false;
        const auto end = skipLiteral (expression, i);
        text += decodeLiteral (expression.substr (i + 1, end - i - 2));
        any = true;
        i = end;
    }
    return any;
}

/** The expression with the arguments of every translation call blanked out. */
Text withoutKeyCalls (Text expression)
{
    for (auto& name : keyCalls)
        for (auto at = expression.find (name); at != Text::npos; at = expression.find (name, at + 1))
        {
            const auto after = at + name.size();
            if ((at > 0 && isIdentifierChar (expression[at - 1])) || (after < expression.size() && isIdentifierChar (expression[after])))
                continue;
            auto open = expression.find ('(', after);
            if (open == Text::npos || trim (expression.substr (after, open - after)).size() > 0)
                continue;
            const auto inside = bracketed (expression, open);
            std::fill_n (expression.begin() + (std::ptrdiff_t) open + 1, inside.size(), ' ');
        }
    return expression;
}

bool hasKeyCall (const Text& expression)
{
    for (auto& name : keyCalls)
        if (! callsOf (expression, name).empty())
            return true;
    return false;
}

/** The string literals of an expression outside translation calls that hold a letter and are
    neither the maker's or the program's name nor a placeholder of a translated text (NAME). */
std::vector<Text> bareTexts (const Text& expression)
{
    std::vector<Text> found;
    const auto rest = withoutKeyCalls (expression);
    for (size_t i = 0; i < rest.size();)
    {
        if (rest[i] == '\'')
        {
            i = skipLiteral (rest, i);
            continue;
        }
        if (rest[i] != '"')
        {
            ++i;
            continue;
        }
        const auto end = skipLiteral (rest, i);
        const auto text = decodeLiteral (rest.substr (i + 1, end - i - 2));
        const bool hasLetter = std::any_of (text.begin(), text.end(), [] (char c) { return std::isalpha ((unsigned char) c) != 0; });
        const bool placeholder = std::all_of (text.begin(), text.end(), [] (char c) { return std::isupper ((unsigned char) c) != 0 || c == '_'; });
        if (hasLetter && ! placeholder && ! contains (brandNames, text))
            found.push_back (text);
        i = end;
    }
    return found;
}

/** The last identifier of an expression that is one name (errorTitle, VAudioFile::errorTitle,
    box.title); empty for anything else. */
Text singleName (const Text& expression)
{
    const auto e = trim (expression);
    if (e.empty() || ! std::all_of (e.begin(), e.end(), [] (char c) { return isIdentifierChar (c) || c == ':' || c == '.' || c == '-' || c == '>'; }))
        return {};
    const auto last = e.find_last_of (":.>");
    return last == Text::npos ? e : e.substr (last + 1);
}

/** Named text constants of the sources (constexpr const char* name = ...): their values. */
std::map<Text, Text> textConstants (const std::vector<Source>& sources)
{
    std::map<Text, Text> constants;
    for (auto& source : sources)
    {
        std::istringstream lines (source.code);
        for (Text line; std::getline (lines, line);)
            if (line.find ("constexpr") != Text::npos && line.find ("char*") != Text::npos)
                if (const auto equals = line.find ('='); equals != Text::npos)
                {
                    const auto name = singleName (trim (line.substr (line.find ("char*") + 5, equals - line.find ("char*") - 5)));
                    constants[name] = trim (line.substr (equals + 1, line.rfind (';') - equals - 1));
                }
    }
    return constants;
}

/** A place that shows a text: the function and the arguments that are user-visible texts; a
    title must be translated (or the maker's name), a message must at least not be a bare
    literal (it is built from translated parts). */
struct Sink
{
    const char* function;
    std::vector<size_t> messages;
    std::vector<size_t> titles;
    bool braceInitialiser = false;   // chooseFile ({ title, ... })
};

const Sink sinks[] = {
    { "fail", { 0 }, {} },
    { "failWith", { 0 }, {} },
    // Job names are translated where they are shown (history, progress): a literal one is a
    // key, marked as such.
    { "setJobName", { 0 }, {} },
    { "VAction", { 1 }, {} },
    { "reportError", { 1 }, { 0 } },
    { "showWarningBox", { 1 }, { 0 } },
    { "showMessageBoxAsync", { 2 }, { 1 } },
    { "showOkCancelBox", { 1 }, { 0 } },
    { "showDialogWindow", {}, { 1 } },
    { "VBatchWindow", {}, { 0 } },
    { "VAudioProcessorWindow", {}, { 0 } },
    { "chooseFile", {}, { 0 }, true },
};

/** Whether a title expression is translated: it holds a translation call, names a constant that
    is a marked key, is the maker's or the program's name, or hands on a parameter named title. */
bool isTranslatedTitle (const Text& expression, const std::map<Text, Text>& constants)
{
    const auto e = trim (expression);
    if (hasKeyCall (e))
        return true;
    Text text;
    if (literalText (e, text))
        return contains (brandNames, text);
    const auto name = singleName (e);
    if (name.empty())
        return false;
    if (contains (brandIdentifiers, name) || name == "title")
        return true;
    const auto constant = constants.find (name);
    return constant != constants.end()
        && (hasKeyCall (constant->second) || (literalText (constant->second, text) && contains (brandNames, text)));
}

juce::String place (const Source& source, size_t offset)
{
    return source.path + ":" + juce::String (lineOf (source.code, offset)) + ": ";
}
} // namespace

TEST (TranslationKeys, EveryKeyOfTheSourcesHasItsChinese)
{
    const juce::LocalisedStrings table (klangorn::test::builtResourceFolder().getChildFile ("localizedString_cn.txt"), false);
    const auto& mappings = table.getMappings();
    const auto sources = programSources();
    ASSERT_GT (sources.size(), 100u) << KLANGORN_SOURCE_DIR;

    int keys = 0;
    juce::StringArray missing;
    for (auto& source : sources)
        for (auto& name : keyCalls)
            for (const auto& call : callsOf (source.code, name))
            {
                Text key;
                if (! literalText (arguments (call.inside)[0], key))
                    continue;   // a text made elsewhere: its own literal is checked there
                ++keys;
                if (! mappings.containsKey (juce::String::fromUTF8 (key.c_str())))
                    missing.addIfNotAlreadyThere (place (source, call.offset) + "\"" + juce::String::fromUTF8 (key.c_str()) + "\"");
            }
    EXPECT_GT (keys, 300) << "the sources' keys were not found";
    EXPECT_TRUE (missing.isEmpty()) << missing.size() << " keys without Chinese:\n" << missing.joinIntoString ("\n");
}

TEST (TranslationKeys, ShownTextsAndTitlesGoThroughTheTranslation)
{
    const auto sources = programSources();
    const auto constants = textConstants (sources);
    juce::StringArray untranslated;
    for (auto& source : sources)
    {
        for (const auto& sink : sinks)
            for (const auto& call : callsOf (source.code, sink.function))
            {
                // The framework's own boxes are called with its arguments (a title handed on).
                if (call.offset >= 13 && source.code.compare (call.offset - 13, 13, "AlertWindow::") == 0)
                    continue;
                auto args = arguments (call.inside);
                if (sink.braceInitialiser)
                {
                    if (args[0].empty() || args[0][0] != '{')
                        continue;
                    args = arguments (args[0].substr (1, args[0].rfind ('}') - 1));
                }
                const auto where = place (source, call.offset) + sink.function + ": ";
                for (auto index : sink.messages)
                    if (index < args.size())
                        for (auto& text : bareTexts (args[index]))
                            untranslated.add (where + "\"" + juce::String::fromUTF8 (text.c_str()) + "\"");
                for (auto index : sink.titles)
                {
                    // A declaration (a parameter list) or a destructor shows nothing.
                    if (index >= args.size() || args[index].empty() || args[index].find ("juce::String&") != Text::npos)
                        continue;
                    if (! isTranslatedTitle (args[index], constants))
                        untranslated.add (where + juce::String::fromUTF8 (args[index].c_str()));
                }
            }
        // A chooser's title set on its request.
        for (auto at = source.code.find ("request.title ="); at != Text::npos; at = source.code.find ("request.title =", at + 1))
        {
            const auto from = at + 15;
            const auto value = source.code.substr (from, source.code.find (';', from) - from);
            if (! isTranslatedTitle (value, constants))
                untranslated.add (place (source, at) + "request.title: " + juce::String::fromUTF8 (trim (value).c_str()));
        }
    }
    EXPECT_TRUE (untranslated.isEmpty()) << untranslated.size() << " texts shown untranslated:\n" << untranslated.joinIntoString ("\n");
}
