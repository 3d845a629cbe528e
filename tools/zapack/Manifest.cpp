// Manifest reading: TOML through toml++, every key checked, every text
// converted to Windows-1252 and measured against what the installer's record
// reader accepts.
#include "tools/zapack/Manifest.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <toml++/toml.h>

#include "framework/Ascii.h"
#include "framework/Limits.h"
#include "package/FileRow.h"
#include "package/Macro.h"
#include "package/PackageLayout.h"
#include "package/ProjectRecord.h"
#include "package/SameName.h"
#include "tools/zapack/Platform.h"
#include "tools/zapack/Text.h"

namespace fs = std::filesystem;

namespace zapack {

namespace {

// What the installer's record loader takes, in bytes without the zero.
const size_t kTextLimit = CProjectRecord::kBufferSize - 1;
const size_t kPathLimit = CProjectRecord::kRowPathSize - 1;
const size_t kIdentifierLimit = CProjectRecord::kIdentifierSize - 1;
// The welcome page's longest text (137 characters with the 9 of its
// "%PRODUCT%") must still fit a row once the product is in it.
const size_t kProductLimit = kRowLimit - (137 - 9);
// The wizard reads the typed password into kShortTextSize bytes, so a longer
// one could never be given.
const size_t kPasswordLimit = kShortTextLimit;
// The installation run works in kRowBufferSize-byte buffers.
const size_t kInstallPathLimit = kRowLimit;

// Thrown by Fail and turned into the error text by LoadManifestText. The reading stops at the
// first one, so a failed load reports one fault at a time.
struct ManifestError
{
    // Complete as it stands, with the manifest's name, the line and the key already in front.
    std::string message;
};

// Thrown in a Windows-1252 pass of package_encoding = "auto" when a text
// needs UTF-8: the manifest is read again, storing UTF-8.
struct NeedsUtf8
{
};

// Counts the single-character insertions, deletions and replacements that turn a into b, for
// CheckKeys' "did you mean" hint. "sorce" against "source" gives 1, "tagret" against "target"
// gives 2, as a swap costs two replacements.
size_t EditDistance(const std::string& a, const std::string& b)
{
    // One row of the usual distance table is enough. After round i, row[j] is the distance between
    // the first i characters of a and the first j of b.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // The value up and to the left from the previous round, which row[0] and later row[j] are
        // about to lose.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // Saved before the next line overwrites it, since it is the diagonal of the next
            // column.
            size_t above = row[j];
            // On the right-hand side row[j] is still the previous round's value and row[j - 1]
            // already this round's. The three terms are a deletion, an insertion and a
            // replacement, the last free when the characters agree.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

bool HasWildcard(const std::string& s)
{
    // A '[' counts as well, so a source whose own file name holds one of these characters is taken
    // for a pattern by ReadFile.
    return s.find_first_of("*?[") != std::string::npos;
}

bool IsSeparator(char c)
{
    // Both spellings are accepted wherever a stored path is taken apart, as Windows takes either.
    return c == '\\' || c == '/';
}

bool IsWordCharacter(char c)
{
    // Spelled out in ASCII instead of isalnum, so the answer depends on no locale and bytes from
    // 0x80 up are no part of a macro name.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

char AsciiUpper(char c)
{
    // Touches a to z alone, so bytes from 0x80 up stay as they are in Windows-1252 and in UTF-8,
    // and the text keeps its length.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The prefix's length is tested first, which keeps the loop inside a shorter text. An empty text
// therefore begins with none of the macros.
bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    size_t n = strlen(prefix);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (AsciiUpper(text[i]) != AsciiUpper(prefix[i]))
            return false;
    return true;
}

// Two paths the installer would take for the same file give the same key:
// the name rule Windows compares file names by (package/SameName.h), and
// %OS% and %WINDOWS% expand to the same directory.
std::string PathKey(const std::string& path)
{
    // One byte more than the path, for the zero MakeNameKey ends its key with. The resize below
    // then drops that zero, so that keys compare as plain strings.
    std::string key(path.size() + 1, '\0');
    MakeNameKey(path.c_str(), &key[0]);
    key.resize(strlen(key.c_str()));
    // Looks for the capital spelling alone, so it relies on the key being folded already and has
    // to come after MakeNameKey. The loop ends because every replacement uses up one "%OS%".
    for (size_t at; (at = key.find("%OS%")) != std::string::npos;)
        key.replace(at, 4, "%WINDOWS%");
    return key;
}

// The name a "backup" row gives the file it finds: the target cut at the
// first '.' of its file name, then ".bak", as the installer forms it.
std::string BackupName(const std::string& target)
{
    // Only dots after the last separator count. For C:\a.b\read.me.txt nameStart becomes 7, the
    // dot is found at 11 and the result is C:\a.b\read.bak.
    size_t nameStart = 0;
    for (size_t i = 0; i < target.size(); ++i)
        if (IsSeparator(target[i]))
            nameStart = i + 1;
    // Without a dot find gives npos and substr keeps the whole target, so LICENSE becomes
    // LICENSE.bak.
    return target.substr(0, target.find('.', nameStart)) + ".bak";
}

// The directories below the destination that a target needs, outermost
// first: %MAINDIR%\a\b\f.txt gives %MAINDIR%\a and %MAINDIR%\a\b. None for a
// target elsewhere or one that steps through "." or "..", whose directories
// are not the package's own.
std::vector<std::string> DirectoriesBelowDestination(const std::string& target)
{
    // The separator must follow the macro at once: %MAINDIR%x\f.txt is a different directory and
    // gets no rows.
    const size_t start = strlen("%MAINDIR%");
    if (!StartsWithNoCase(target, "%MAINDIR%") || target.size() <= start || !IsSeparator(target[start]))
        return {};
    // Walks back over the file name. In %MAINDIR%\a\b\f.txt start is 9 and end stops at 14, just
    // after the last separator, so f.txt is never taken for a directory.
    size_t end = target.size();
    while (end > start && !IsSeparator(target[end - 1]))
        --end;
    std::vector<std::string> dirs;
    for (size_t at = start; at < end;) {
        // Skips a run of separators, so a doubled one makes no empty component.
        while (at < end && IsSeparator(target[at]))
            ++at;
        size_t stop = at;
        while (stop < end && !IsSeparator(target[stop]))
            ++stop;
        if (stop == at)
            break;
        const std::string component = target.substr(at, stop - at);
        // One such step drops the directories collected before it too, not just the rest of the
        // path.
        if (component == "." || component == "..")
            return {};
        // The prefix is cut from the target itself, so the row keeps the case and separators of
        // the manifest. In the example the cuts are at 11 and 13.
        dirs.push_back(target.substr(0, stop));
        at = stop;
    }
    return dirs;
}

// One table of the manifest with its path for messages ("file[2]", or "" at the top).
struct Scope
{
    // A reference into the parsed document, which has to outlive the scope. LoadManifestText keeps
    // the document for the whole reading.
    const toml::table& table;
    std::string path;

    // "target" in the scope "file[2]" becomes "file[2].target"; at the top the key stands alone.
    std::string Key(const std::string& key) const { return path.empty() ? key : path + "." + key; }
};

// Where a file-list row was written, for messages about it.
struct RowPlace
{
    // Counted from 1; 0 stands for no known line, and Fail then leaves the number out.
    long line = 0;
    std::string key;        // "file[2].target (for sub/a.txt)"
    // CheckRows looks at these rows alone, and WithFolderRows adds folder rows for no others.
    bool fromFile = false;  // a [[file]] row: checked against the others and given its folder rows
    // CheckPaths passes such a row by. CheckUserPlaces does not, since the scope holds for every
    // row of the package.
    bool raw = false;       // a [[raw_file]] row: stored as written, unchecked
};

// A path field of a menu object, checked once the parents are.
struct ObjectPath
{
    // Kept as an index and not as a pointer, because the object is copied into Placed and moved
    // about when the list is sorted.
    size_t index;           // into the object's strings
    long line = 0;
    std::string key;
};

// An entry of the file list or the object list with its place in the manifest,
// so that [[file]], [[folder]] and [[raw_file]] keep the order they are written in.
struct Placed
{
    // The position is that of the table's header, taken from its source region. The readers pass
    // the index plus 0, 1000000 or 2000000 by table kind as tieBreak.
    Placed(toml::source_position where, int tieBreak) : at(where), order(tieBreak) {}

    toml::source_position at;
    int order;          // tie-break: table kind, then index
    // More than one when a [[file]] pattern matched several files; they stay together through the
    // sort.
    std::vector<FileEntry> files;
    std::vector<RowPlace> places;       // one per file entry
    // One for each entry of files that has a body, in the same order. A folder row adds none.
    std::vector<BuildInput::Source> sources;
    // Set for entries of the object list and empty for those of the file list. CheckParents and
    // Read dereference it without a test.
    std::optional<ObjectEntry> object;
    // True stores the parent's text without CheckParents looking for a folder of that name.
    bool parentLiteral = false;
    // Empty when the manifest gave no parent, which CheckParents takes as nothing to check.
    std::string parentKey;
    long parentLine = 0;
    std::vector<ObjectPath> paths;
};

// The rows with a folder row in front of the first [[file]] row that needs a
// directory below the destination no earlier folder row names, parents first.
// The installer logs folder rows as it meets them and the log is undone
// newest first, so each directory comes to be removed after its files.
std::vector<FileEntry> WithFolderRows(const std::vector<FileEntry>& rows, const std::vector<RowPlace>& places)
{
    std::vector<FileEntry> out;
    // Holds PathKey values and not the paths, so C:\App and c:\app count as one directory.
    std::set<std::string> named;
    for (size_t i = 0; i < rows.size(); ++i) {
        // A folder row is noted when it is met, whatever table it came from, so only files after
        // it do without a row of their own.
        if (rows[i].kind == kEntryKindFolder)
            named.insert(PathKey(rows[i].path));
        if (places[i].fromFile) {
            for (const std::string& dir : DirectoriesBelowDestination(rows[i].path))
                if (named.insert(PathKey(dir)).second)
                    out.push_back(FileEntry{kEntryKindFolder, dir, kEntryModeAlways});
        }
        out.push_back(rows[i]);
    }
    return out;
}

// Reads one parsed manifest into one BuildInput. The helpers fetch and check single keys, the
// Read... methods turn tables into Placed entries, and Read sorts, checks and stores those. Any
// fault leaves through Fail as an exception, so the input may be half filled then.
class ManifestReader
{
public:
    // options and input are held by reference and must outlive the reader; the name and the base
    // directory are its own.
    ManifestReader(std::string name, fs::path baseDir, const ManifestOptions& options, BuildInput& input)
        : m_name(std::move(name)), m_base(std::move(baseDir)), m_options(options), m_input(input) {}

    void Read(const toml::table& top);

private:
    // Being noreturn, it lets callers go on after a failed test as if the test had held, for
    // instance to dereference a node just checked for null. A message reads "demo.toml:12:
    // file[2].mode: unknown mode ...".
    [[noreturn]] void Fail(long line, const std::string& key, const std::string& message) const
    {
        std::string text = m_name;
        if (line > 0)
            text += ":" + std::to_string(line);
        text += ": ";
        if (!key.empty())
            text += key + ": ";
        throw ManifestError{text + message};
    }
    [[noreturn]] void Fail(const toml::node& node, const std::string& key, const std::string& message) const
    {
        Fail(static_cast<long>(node.source().begin.line), key, message);
    }
    // The same place text Fail puts in front, kept with sources and warnings so that later
    // messages can point into the manifest.
    std::string Where(const toml::node& node, const std::string& key) const
    {
        return m_name + ":" + std::to_string(node.source().begin.line) + ": " + key;
    }

    void CheckKeys(const Scope& s, std::initializer_list<const char*> allowed) const;
    // Null when the key is absent. Callers use it to tell an absent key from one holding an empty
    // text or list.
    const toml::node* Find(const Scope& s, const char* key) const { return s.table.get(key); }
    // Gives no value only for an absent key that is not required. With required set the result can
    // be dereferenced, because a missing key throws.
    std::optional<std::string> Utf8(const Scope& s, const char* key, bool required) const;
    std::string Text(const Scope& s, const char* key, size_t limit, bool required) const;
    std::string Plain(const Scope& s, const char* key, size_t limit, bool required) const;
    void CheckPlain(const toml::node& node, const std::string& key, const std::string& text) const;
    void CheckDestination(const toml::node& node, const std::string& destination) const;
    std::string Convert(const toml::node& node, const std::string& key, const std::string& utf8, size_t limit) const;
    std::optional<int64_t> Integer(const Scope& s, const char* key, int64_t low, int64_t high) const;
    std::optional<bool> Boolean(const Scope& s, const char* key) const;
    std::vector<std::string> TextList(const Scope& s, const char* key, size_t limit) const;
    std::vector<const toml::table*> Tables(const Scope& s, const char* key) const;
    fs::path ReadableFile(const toml::node& node, const std::string& key, const std::string& source) const;

    void ReadFile(const toml::table& t, int index, std::vector<Placed>& rows);
    void ReadFolder(const toml::table& t, int index, std::vector<Placed>& rows);
    void ReadRawFile(const toml::table& t, int index, std::vector<Placed>& rows);
    void ReadMenuFolder(const toml::table& t, int index, std::vector<Placed>& objects);
    void ReadShortcut(const toml::table& t, int index, std::vector<Placed>& objects);
    void ReadRawObject(const toml::table& t, int index, std::vector<Placed>& objects);
    void ReadRaw(const Scope& s);
    void CheckParents(const std::vector<Placed>& objects) const;
    std::string RowPath(const toml::node& node, const std::string& key, const std::string& target) const;
    void CheckRows(const std::vector<FileEntry>& rows, const std::vector<RowPlace>& places) const;
    void CheckPath(long line, const std::string& key, const std::string& path, const char* what) const;
    void CheckPaths(const std::vector<FileEntry>& rows, const std::vector<RowPlace>& places) const;
    void CheckObjectPaths(const std::vector<Placed>& objects) const;
    void CheckUserPlaces(const Scope& s, const Record& r, const std::vector<RowPlace>& places) const;

    // Messages quote a stored text in UTF-8, whatever the package holds.
    std::string Shown(const std::string& stored) const { return m_input.packageUtf8 ? stored : Cp1252ToUtf8(stored); }
    // A readme or licence file that needs UTF-8 in a Windows-1252 pass.
    void CheckTextBody(const fs::path& path) const;

    std::string m_name;
    fs::path m_base;
public:
    // Set by LoadManifestText before Read. It decides whether a text outside Windows-1252 is an
    // error or a reason to read again.
    bool m_autoEncoding = false;
private:
    const ManifestOptions& m_options;
    // A reference, so const methods can still add to its warnings.
    BuildInput& m_input;
};

// Throws only for a character Windows-1252 lacks. Any other conversion error in the file is passed
// over here.
void ManifestReader::CheckTextBody(const fs::path& path) const
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string body = text.str(), ignored, error;
    if (body.compare(0, 3, "\xEF\xBB\xBF") == 0)
        body.erase(0, 3);   // the byte-order mark is dropped, not stored
    // The reason is told by the wording of Utf8ToCp1252's message, here and in Convert. A change
    // of that wording in Text.h's functions must be made in both places, or "auto" stops switching
    // to UTF-8.
    if (!Utf8ToCp1252(body, ignored, error) && error.find("Windows-1252 cannot") != std::string::npos)
        throw NeedsUtf8{};
}

// Refuses a key the table does not know instead of ignoring it, since a misspelt optional key
// would otherwise just lose its effect.
void ManifestReader::CheckKeys(const Scope& s, std::initializer_list<const char*> allowed) const
{
    for (auto&& [key, value] : s.table) {
        std::string k(key.str());
        bool known = false;
        std::string closest;
        // A hint needs a distance below 3. "sorce" is 1 away from "source" and gets one, while a
        // key 3 or more away from all names gets none. On a tie the name listed first wins.
        size_t best = 3;
        for (const char* a : allowed) {
            if (k == a)
                known = true;
            size_t d = EditDistance(k, a);
            if (d < best) {
                best = d;
                closest = a;
            }
        }
        if (!known) {
            std::string message = "unknown key";
            if (!closest.empty())
                message += " (did you mean " + closest + "?)";
            // The line is that of the key itself, not of the table, which may begin far above.
            Fail(static_cast<long>(key.source().begin.line), s.Key(k), message);
        }
    }
}

// The text as the manifest holds it, before any conversion or length check. It serves for source
// paths and fixed words such as modes, which are not stored in the record as written.
std::optional<std::string> ManifestReader::Utf8(const Scope& s, const char* key, bool required) const
{
    const toml::node* n = Find(s, key);
    if (!n) {
        // A missing key has no place of its own, so the message gives the line of the table that
        // lacks it.
        if (required)
            Fail(static_cast<long>(s.table.source().begin.line), s.Key(key), "missing");
        return std::nullopt;
    }
    if (!n->is_string())
        Fail(*n, s.Key(key), "must be a text");
    return n->as_string()->get();
}

// Turns a manifest text into the bytes the package stores and measures those. The texts for the
// record pass through here, so the limit and the choice of encoding hold for them alike.
std::string ManifestReader::Convert(const toml::node& node, const std::string& key, const std::string& utf8,
                                    size_t limit) const
{
    std::string text, error;
    if (m_input.packageUtf8) {
        // Kept as it is; the conversion only finds what no package text holds.
        std::string ignored;
        // An error that names Windows-1252 is no obstacle in a UTF-8 package and is ignored. Any
        // other is a fault of the text itself and is reported.
        if (!Utf8ToCp1252(utf8, ignored, error) && error.find("Windows-1252") == std::string::npos)
            Fail(node, key, error);
        text = utf8;
    } else if (!Utf8ToCp1252(utf8, text, error)) {
        // Only under "auto": the exception leaves the whole reading, and LoadManifestText begins
        // again with packageUtf8 set. With "windows-1252" asked for, the same text is an error.
        if (m_autoEncoding && error.find("Windows-1252 cannot") != std::string::npos)
            throw NeedsUtf8{};
        Fail(node, key, error);
    }
    // Bytes are counted after conversion. An é takes one byte in Windows-1252 and two in UTF-8, so
    // a text that fits in the first pass can be too long in the second.
    if (text.size() > limit)
        Fail(node, key, "is " + std::to_string(text.size()) + " bytes long; the package holds at most " +
                            std::to_string(limit));
    return text;
}

// An absent optional key and an empty text both come back empty. A caller to whom the difference
// matters asks Find.
std::string ManifestReader::Text(const Scope& s, const char* key, size_t limit, bool required) const
{
    std::optional<std::string> utf8 = Utf8(s, key, required);
    if (!utf8)
        return std::string();
    std::string text = Convert(*Find(s, key), s.Key(key), *utf8, limit);
    // required means more than present: the text may not be empty either.
    if (required && text.empty())
        Fail(*Find(s, key), s.Key(key), "must not be empty");
    return text;
}

// Paths, names and log texts: a control character would end up in a file or
// key name Windows refuses, or split a line of the install log in two.
void ManifestReader::CheckPlain(const toml::node& node, const std::string& key, const std::string& text) const
{
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, because a plain char may be signed and a byte such as 0xE9 would then be
        // negative and fail the test below.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != 0x7F)
            continue;
        // Room for "0x1F" and its zero.
        char code[8];
        snprintf(code, sizeof code, "0x%02X", c);
        std::string message = std::string("contains the control character ") + code + " at byte " + std::to_string(i);
        // The range 8 to 13 covers what \b, \t, \n, \f and \r give. "C:\temp" in double quotes
        // holds a tab at byte 2, a common slip that the hint explains.
        if (c >= '\b' && c <= '\r')
            message += " (in a \"...\" text a backslash starts an escape such as \\n; write paths as '...')";
        Fail(node, key, message);
    }
}

std::string ManifestReader::Plain(const Scope& s, const char* key, size_t limit, bool required) const
{
    std::string text = Text(s, key, limit, required);
    // Text has already refused a missing required key, so null here means an absent optional one,
    // with nothing to check.
    if (const toml::node* n = Find(s, key))
        CheckPlain(*n, s.Key(key), text);
    return text;
}

// The installer expands the destination with %MAINDIR% standing for the empty
// text; what is left must be an absolute directory, or no file can be placed.
void ManifestReader::CheckDestination(const toml::node& node, const std::string& destination) const
{
    std::string expanded = destination;
    // Searches from the start after every removal, since cutting one %MAINDIR% out can join the
    // text around it into another. Every round shortens the text, so the loop ends.
    for (;;) {
        std::string upper = expanded;
        // The upper-case copy has the same length as the text, so a position found in it is valid
        // in expanded.
        std::transform(upper.begin(), upper.end(), upper.begin(), AsciiUpper);
        size_t at = upper.find("%MAINDIR%");
        if (at == std::string::npos)
            break;
        // %MAINDIR%C:\App leaves C:\App, which passes. %MAINDIR%\App leaves \App, which names no
        // drive and is refused.
        expanded.erase(at, strlen("%MAINDIR%"));
    }
    const char letter = AsciiUpper(expanded.empty() ? 0 : expanded[0]);
    // A bare "C:" is too short, and the third character must be a backslash; C:/App is refused
    // here, though CheckPath takes either separator.
    const bool drive = expanded.size() >= 3 && letter >= 'A' && letter <= 'Z' && expanded[1] == ':' &&
                       expanded[2] == '\\';
    const bool share = expanded.compare(0, 2, "\\\\") == 0;
    bool macro = false;
    // These are tested by their beginning alone, so %PROGRAM%\App passes and the rest of the text
    // is not looked at.
    for (const char* m : {"%PROGRAM%", "%WINDOWS%", "%OS%", "%SYSTEM%", "%USERPROGRAM%"})
        macro = macro || StartsWithNoCase(expanded, m);
    if (drive || share || macro)
        return;
    std::string message = "\"" + Shown(destination) + "\" is not an absolute directory";
    if (expanded != destination)
        message += " (%MAINDIR% stands for the empty text here)";
    Fail(node, "destination", message + "; begin it with a drive (C:\\), \\\\server\\share, %PROGRAM%, %WINDOWS%, %OS% or %SYSTEM%");
}

// No value means the key is absent, and the caller's default stays in force. Both bounds are
// included, and callers choose them so that the cast to a narrower type after the call loses
// nothing.
std::optional<int64_t> ManifestReader::Integer(const Scope& s, const char* key, int64_t low, int64_t high) const
{
    const toml::node* n = Find(s, key);
    if (!n)
        return std::nullopt;
    if (!n->is_integer())
        Fail(*n, s.Key(key), "must be an integer");
    int64_t v = n->as_integer()->get();
    if (v < low || v > high)
        Fail(*n, s.Key(key), "must lie between " + std::to_string(low) + " and " + std::to_string(high));
    return v;
}

// Like Integer, it tells absent from false, so that each caller sets its own default with
// value_or.
std::optional<bool> ManifestReader::Boolean(const Scope& s, const char* key) const
{
    const toml::node* n = Find(s, key);
    if (!n)
        return std::nullopt;
    if (!n->is_boolean())
        Fail(*n, s.Key(key), "must be true or false");
    return n->as_boolean()->get();
}

// An absent key and an empty list both give an empty vector. The texts go through Convert alone,
// so control characters are allowed here.
std::vector<std::string> ManifestReader::TextList(const Scope& s, const char* key, size_t limit) const
{
    std::vector<std::string> list;
    const toml::node* n = Find(s, key);
    if (!n)
        return list;
    if (!n->is_array())
        Fail(*n, s.Key(key), "must be a list of texts");
    const toml::array& a = *n->as_array();
    for (size_t i = 0; i < a.size(); ++i) {
        // Elements are counted from 0 in messages, as the tables are.
        std::string k = s.Key(key) + "[" + std::to_string(i) + "]";
        if (!a[i].is_string())
            Fail(a[i], k, "must be a text");
        list.push_back(Convert(a[i], k, a[i].as_string()->get(), limit));
    }
    return list;
}

// The pointers refer to nodes of the parsed document and are good as long as it lives. They come
// in the order written, and their index becomes the number in "file[2]".
std::vector<const toml::table*> ManifestReader::Tables(const Scope& s, const char* key) const
{
    std::vector<const toml::table*> tables;
    const toml::node* n = Find(s, key);
    if (!n)
        return tables;
    // Catches a single [file] table, which TOML reads as a plain table and not as a list of one.
    if (!n->is_array_of_tables())
        Fail(*n, s.Key(key), std::string("must be written as [[") + key + "]] tables");
    for (const toml::node& e : *n->as_array())
        tables.push_back(e.as_table());
    return tables;
}

fs::path ManifestReader::ReadableFile(const toml::node& node, const std::string& key, const std::string& source) const
{
    // A relative source is taken from the manifest's directory, not from the current one. The path
    // operator lets an absolute source replace the base.
    fs::path p = m_base / fs::u8path(source);
    std::error_code ec;
    // Tested before the opening, because on some systems fopen succeeds on a directory and the
    // fault would show up only when it is read.
    if (fs::is_directory(p, ec))
        Fail(node, key, source + " is a directory (write " + source + "/** for the files below it)");
    // Opened just to learn whether it can be read, so that the error names the manifest line. The
    // body is not read here.
    FILE* f = OpenFile(p, "rb");
    if (!f)
        Fail(node, key, "cannot read " + source + ": " + strerror(errno));
    fclose(f);
    return p;
}

// Checks and converts the target of a [[file]] or [[folder]] row. Whether it is a full path and
// collides with others is left to CheckPaths and CheckRows, which need the sorted list.
std::string ManifestReader::RowPath(const toml::node& node, const std::string& key, const std::string& target) const
{
    std::string path = Convert(node, key, target, kPathLimit);
    if (path.empty())
        Fail(node, key, "must not be empty");
    CheckPlain(node, key, path);
    // Too long for the record is an error, raised by Convert above. A path the record can hold but
    // the installer's working buffers cannot gets a warning only, as the package can still be
    // built.
    if (path.size() > kInstallPathLimit)
        m_input.warnings.push_back(Where(node, key) + ": target is " + std::to_string(path.size()) +
                                   " bytes long; the installer works with paths of at most " +
                                   std::to_string(kInstallPathLimit));
    return path;
}

// Makes one Placed entry from one table, with files, places and sources filled in step: the n-th
// of each belongs to the n-th matched file.
void ManifestReader::ReadFile(const toml::table& t, int index, std::vector<Placed>& rows)
{
    Scope s{t, "file[" + std::to_string(index) + "]"};
    CheckKeys(s, {"source", "target", "mode", "shared", "uninstall"});
    std::string source = *Utf8(s, "source", true);
    std::string target = *Utf8(s, "target", true);
    const toml::node& sourceNode = *Find(s, "source");
    const toml::node& targetNode = *Find(s, "target");

    int32_t mode = kEntryModeAlways;
    bool config = false;
    if (std::optional<std::string> m = Utf8(s, "mode", false)) {
        // Marks a name not yet recognised. An absent key skips the whole block and keeps
        // kEntryModeAlways.
        mode = -1;
        // The position of a name in kModeNames is the number stored for it, so the order of that
        // table must not change.
        for (int i = 0; i < 4; ++i)
            if (*m == kModeNames[i])
                mode = i;
        // A configuration file's row is stored in backup mode: an installer
        // that knows no row flags then keeps the user's file as NAME.bak and
        // the uninstaller gives it back, so no edit is lost either way.
        if (*m == "config") {
            mode = kEntryModeBackup;
            config = true;
        }
        if (mode < 0)
            Fail(*Find(s, "mode"), s.Key("mode"),
                 "unknown mode \"" + *m + "\" (use always, if-newer, unless-older, backup or config)");
    }
    // Set by uninstall = false; without the key the file is removed with the product.
    const bool keep = !Boolean(s, "uninstall").value_or(true);

    // A shared file belongs to no one product: there is no file of the user's
    // to keep beside it, and a backup given back on removal would undo
    // another product's copy.
    const bool shared = Boolean(s, "shared").value_or(false);
    // Has to follow the choice of mode. "config" is stored as backup mode and so is caught by the
    // same test; config only picks the word for the message.
    if (shared && mode == kEntryModeBackup)
        Fail(*Find(s, "shared"), s.Key("shared"), std::string("a shared file cannot be kept in ") + (config ? "config" : "backup") +
                                                      " mode (use always, if-newer or unless-older)");

    Placed placed(t.source().begin, index);
    // A single file, or "dir/**" (every file below dir) or "dir/PATTERN"
    // (the matching files directly in dir): one row per file, sorted.
    fs::path pattern = fs::u8path(source);
    std::string last = pattern.filename().u8string();
    // A plain name takes the short way and keeps its target as the full file name. Below, the
    // target is a directory instead.
    if (last != "**" && !HasWildcard(last)) {
        // The last part has none here, so a wildcard found in the whole source must stand in a
        // directory.
        if (HasWildcard(source))
            Fail(sourceNode, s.Key("source"), "wildcards are allowed only in the last part of the path");
        FileEntry row{kEntryKindFile, RowPath(targetNode, s.Key("target"), target), mode, shared, config, keep};
        placed.files.push_back(row);
        placed.places.push_back({static_cast<long>(targetNode.source().begin.line), s.Key("target"), true});
        placed.sources.push_back({ReadableFile(sourceNode, s.Key("source"), source), Where(sourceNode, s.Key("source"))});
        rows.push_back(std::move(placed));
        return;
    }

    // Empty for a pattern such as *.txt, in which case the manifest's own directory is listed and
    // the message below calls it ".".
    std::string dirText = pattern.parent_path().u8string();
    if (HasWildcard(dirText))
        Fail(sourceNode, s.Key("source"), "wildcards are allowed only in the last part of the path");
    fs::path dir = m_base / fs::u8path(dirText);
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        Fail(sourceNode, s.Key("source"), "no directory " + (dirText.empty() ? std::string(".") : dirText));

    std::vector<std::pair<std::string, fs::path>> found;   // relative path with '/', file
    // Takes regular files and passes over directories and whatever cannot be examined, so an empty
    // directory below a ** adds no row.
    auto consider = [&](const fs::directory_entry& e) {
        std::error_code fec;
        if (!e.is_regular_file(fec))
            return;
        // Relative to the listed directory and with '/' on every system, so that sorting and
        // messages do not depend on where the package is built.
        std::string rel = e.path().lexically_relative(dir).generic_u8string();
        // Without ** the listing does not descend, so rel is a bare file name when it is compared
        // with the pattern.
        if (last != "**" && !MatchesPattern(last, rel))
            return;
        found.emplace_back(rel, e.path());
    };
    if (last == "**") {
        // Stepped by increment(ec) and not by a range-for, whose ++ throws a filesystem_error that
        // LoadManifestText does not turn into a message. An error ends the loop and is reported
        // below.
        for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            consider(*it);
    } else {
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            consider(*it);
    }
    if (ec)
        Fail(sourceNode, s.Key("source"), "cannot list " + dir.u8string() + ": " + ec.message());
    // An error and not an empty result, because a mistyped pattern would otherwise leave files out
    // without a word.
    if (found.empty())
        Fail(sourceNode, s.Key("source"), "matches no file");
    // A directory is listed in no promised order. Sorting by relative path gives the same tree the
    // same rows each time.
    std::sort(found.begin(), found.end());

    // The target names a directory here: %MAINDIR%\docs with sub/a.txt gives
    // %MAINDIR%\docs\sub\a.txt. An empty target leaves the bare relative path, which CheckPath
    // refuses later.
    std::string base = target;
    if (!base.empty() && base.back() != '\\')
        base += '\\';
    for (auto& [rel, file] : found) {
        std::string relWindows = rel;
        std::replace(relWindows.begin(), relWindows.end(), '/', '\\');
        // The rows of one pattern share a line number, so the key names the matched file to tell
        // them apart.
        const std::string key = s.Key("target") + " (for " + rel + ")";
        FileEntry row{kEntryKindFile, RowPath(targetNode, key, base + relWindows), mode, shared, config, keep};
        placed.files.push_back(row);
        placed.places.push_back({static_cast<long>(targetNode.source().begin.line), key, true});
        FILE* f = OpenFile(file, "rb");
        if (!f)
            Fail(sourceNode, s.Key("source"), "cannot read " + file.u8string() + ": " + strerror(errno));
        fclose(f);
        placed.sources.push_back({file, Where(sourceNode, s.Key("source")) + " (" + rel + ")"});
    }
    rows.push_back(std::move(placed));
}

void ManifestReader::ReadFolder(const toml::table& t, int index, std::vector<Placed>& rows)
{
    Scope s{t, "folder[" + std::to_string(index) + "]"};
    CheckKeys(s, {"target"});
    std::string target = *Utf8(s, "target", true);
    // The offset puts folders after files when both have the same position, which only the
    // tie-break in Read looks at.
    Placed placed(t.source().begin, 1000000 + index);
    placed.files.push_back(FileEntry{kEntryKindFolder, RowPath(*Find(s, "target"), s.Key("target"), target), kEntryModeAlways});
    // Not marked as a [[file]] row, so naming a folder twice is no error, but CheckPaths still
    // wants a full path.
    placed.places.push_back({static_cast<long>(Find(s, "target")->source().begin.line), s.Key("target"), false});
    rows.push_back(std::move(placed));
}

// Stores a row almost as given: any 32-bit kind, any target that fits, even an empty one. What is
// enforced is the form of the record, where only a file row has a mode and a body.
void ManifestReader::ReadRawFile(const toml::table& t, int index, std::vector<Placed>& rows)
{
    Scope s{t, "raw_file[" + std::to_string(index) + "]"};
    CheckKeys(s, {"kind", "target", "mode", "source"});
    std::optional<int64_t> kind = Integer(s, "kind", INT32_MIN, INT32_MAX);
    if (!kind)
        Fail(static_cast<long>(t.source().begin.line), s.Key("kind"), "missing");
    Placed placed(t.source().begin, 2000000 + index);
    // Text and not Plain or RowPath: control characters pass, and no warning about the length is
    // made.
    FileEntry row{static_cast<int32_t>(*kind), Text(s, "target", kPathLimit, false), 0};
    std::optional<int64_t> mode = Integer(s, "mode", INT32_MIN, INT32_MAX);
    std::optional<std::string> source = Utf8(s, "source", false);
    // A source on another kind, or a missing one here, would put the bodies out of step with the
    // rows, because fileSources has one entry for each file row.
    if (row.kind == kEntryKindFile) {
        if (!source)
            Fail(static_cast<long>(t.source().begin.line), s.Key("source"), "missing (a row of kind 1 has a body)");
        // Any 32-bit number is taken, including ones that [[file]] has no name for; 0 when the key
        // is absent.
        row.mode = mode ? static_cast<int32_t>(*mode) : 0;
        placed.sources.push_back({ReadableFile(*Find(s, "source"), s.Key("source"), *source),
                                  Where(*Find(s, "source"), s.Key("source"))});
    } else {
        if (mode)
            Fail(*Find(s, "mode"), s.Key("mode"), "only rows of kind 1 store a mode");
        if (source)
            Fail(*Find(s, "source"), s.Key("source"), "only rows of kind 1 have a body");
    }
    placed.files.push_back(row);
    placed.places.push_back({static_cast<long>(t.source().begin.line), s.Key("target"), false, true});
    rows.push_back(std::move(placed));
}

// A folder of the start menu is an object of kind 4 with three strings. Its id is what later
// objects name as their parent.
void ManifestReader::ReadMenuFolder(const toml::table& t, int index, std::vector<Placed>& objects)
{
    Scope s{t, "menu_folder[" + std::to_string(index) + "]"};
    CheckKeys(s, {"id", "title", "parent", "parent_literal"});
    Placed placed(t.source().begin, index);
    ObjectEntry o{4, {}};
    o.strings.resize(3);
    o.strings[kFolderId] = Plain(s, "id", kIdentifierLimit, true);
    o.strings[kFolderTitle] = Plain(s, "title", kTextLimit, true);
    // Optional: without it the string is empty and parentKey stays empty too, so CheckParents lets
    // the folder stand at the top.
    o.strings[kFolderParent] = Plain(s, "parent", kIdentifierLimit, false);
    placed.parentLiteral = Boolean(s, "parent_literal").value_or(false);
    if (Find(s, "parent")) {
        placed.parentKey = s.Key("parent");
        placed.parentLine = static_cast<long>(Find(s, "parent")->source().begin.line);
    }
    placed.object = o;
    objects.push_back(std::move(placed));
}

// A shortcut is an object of kind 5 with eight strings. Those the manifest has no key for stay
// empty, but they must be there, as the kind fixes how many are stored.
void ManifestReader::ReadShortcut(const toml::table& t, int index, std::vector<Placed>& objects)
{
    Scope s{t, "shortcut[" + std::to_string(index) + "]"};
    CheckKeys(s, {"parent", "title", "path", "arguments", "working_dir", "parent_literal"});
    Placed placed(t.source().begin, 1000000 + index);
    ObjectEntry o{5, {}};
    o.strings.resize(8);
    o.strings[kProgramParent] = Plain(s, "parent", kIdentifierLimit, true);
    o.strings[kProgramTitle] = Plain(s, "title", kTextLimit, true);
    o.strings[kProgramPath] = Plain(s, "path", kTextLimit, true);
    // Not checked for control characters, unlike the fields around it. CheckParents looks at this
    // string again, because a text of the form OBJECTID=... can be mistaken for a folder.
    o.strings[kProgramArguments] = Text(s, "arguments", kTextLimit, false);
    o.strings[kProgramWorkDir] = Plain(s, "working_dir", kTextLimit, false);
    // The check of the path waits in this list until CheckObjectPaths, so that parent faults are
    // reported first.
    placed.paths.push_back({kProgramPath, static_cast<long>(Find(s, "path")->source().begin.line), s.Key("path")});
    // An absent or empty working directory is allowed and is not checked as a path.
    if (const toml::node* n = Find(s, "working_dir"); n && !o.strings[kProgramWorkDir].empty())
        placed.paths.push_back({kProgramWorkDir, static_cast<long>(n->source().begin.line), s.Key("working_dir")});
    placed.parentLiteral = Boolean(s, "parent_literal").value_or(false);
    placed.parentKey = s.Key("parent");
    placed.parentLine = static_cast<long>(Find(s, "parent")->source().begin.line);
    placed.object = o;
    objects.push_back(std::move(placed));
}

void ManifestReader::ReadRawObject(const toml::table& t, int index, std::vector<Placed>& objects)
{
    Scope s{t, "raw_object[" + std::to_string(index) + "]"};
    CheckKeys(s, {"kind", "strings"});
    std::optional<int64_t> kind = Integer(s, "kind", INT32_MIN, INT32_MAX);
    if (!kind)
        Fail(static_cast<long>(t.source().begin.line), s.Key("kind"), "missing");
    ObjectEntry o{static_cast<int32_t>(*kind), TextList(s, "strings", kTextLimit)};
    // The kind decides how many strings follow, so another number would shift all that is read
    // after this object.
    int expected = ObjectStringCount(o.kind);
    if (static_cast<int>(o.strings.size()) != expected)
        Fail(static_cast<long>(t.source().begin.line), s.Key("strings"),
             "an object of kind " + std::to_string(o.kind) + " carries " + std::to_string(expected) +
                 " strings, not " + std::to_string(o.strings.size()));
    bool hasParent = o.kind == 4 || o.kind == 5;
    for (size_t i = 0; i < o.strings.size(); ++i) {
        // String 0 is the parent in both kinds, and a folder has its id besides. These must fit
        // the shorter identifier limit, although TextList has let them through at kTextLimit.
        bool identifier = hasParent && (i == 0 || (o.kind == 4 && i == kFolderId));
        if (identifier && o.strings[i].size() > kIdentifierLimit)
            Fail(*Find(s, "strings"), s.Key("strings") + "[" + std::to_string(i) + "]",
                 "is " + std::to_string(o.strings[i].size()) + " bytes long; an identifier holds at most " +
                     std::to_string(kIdentifierLimit));
    }
    Placed placed(t.source().begin, 2000000 + index);
    placed.parentLiteral = true;    // raw objects are stored as written
    placed.object = o;
    objects.push_back(std::move(placed));
}

// The installer gives a program or folder the title of the first earlier
// object whose identifier row equals "OBJECTID=" + parent, ignoring ASCII
// case; program rows take part with their argument strings. A parent must
// find a folder that way.
void ManifestReader::CheckParents(const std::vector<Placed>& objects) const
{
    // Needs the objects in their final order, since "earlier" means a lower index. Read sorts
    // before it calls this.
    for (size_t i = 0; i < objects.size(); ++i) {
        const Placed& p = objects[i];
        if (p.parentLiteral || p.parentKey.empty())
            continue;
        const std::string wanted = "OBJECTID=" + p.object->strings[0];
        const ObjectEntry* hit = nullptr;
        // Stops at the first match, as a later folder of the same id would not be reached. An
        // object cannot be its own parent either, because j stays below i.
        for (size_t j = 0; j < i && !hit; ++j) {
            const ObjectEntry& o = *objects[j].object;
            if (o.kind == 4 && VekEqualNoCase(("OBJECTID=" + o.strings[kFolderId]).c_str(), wanted.c_str()))
                hit = &o;
            else if (o.kind == 5 && VekEqualNoCase(o.strings[kProgramArguments].c_str(), wanted.c_str()))
                hit = &o;
        }
        if (!hit)
            Fail(p.parentLine, p.parentKey,
                 "\"" + p.object->strings[0] + "\" names no earlier [[menu_folder]] (set parent_literal = true to store it as it stands)");
        if (hit->kind != 4)
            Fail(p.parentLine, p.parentKey,
                 "\"" + p.object->strings[0] + "\" would find the shortcut \"" + hit->strings[kProgramTitle] +
                     "\", whose arguments read the same, before any folder");
    }
}

// Two [[file]] rows for one target would install it twice, the second over
// the first; two "backup" rows whose backups share a name would let the
// second replace the first backup, the user's own file; and a row that writes
// a backup's name would write over it (the installer refuses such a row).
// "The same" is the name rule Windows compares by, so each message names both
// rows as written.
void ManifestReader::CheckRows(const std::vector<FileEntry>& rows, const std::vector<RowPlace>& places) const
{
    // Both map a PathKey to the index of the first row that has it, so a clash can name the other
    // row.
    std::map<std::string, size_t> targets, backups;
    auto where = [&](size_t i) {
        return places[i].key + " (line " + std::to_string(places[i].line) + ", \"" + Shown(rows[i].path) + "\")";
    };
    auto quoted = [&](size_t i) { return "\"" + Shown(rows[i].path) + "\""; };
    for (size_t i = 0; i < rows.size(); ++i) {
        // Folder rows may repeat, and raw rows are stored unchecked.
        if (!places[i].fromFile)
            continue;
        // emplace leaves an existing entry alone and returns it, which supplies the earlier row
        // for the message.
        auto target = targets.emplace(PathKey(rows[i].path), i);
        if (!target.second)
            Fail(places[i].line, places[i].key, quoted(i) + " is installed already by " + where(target.first->second));
        if (rows[i].mode != kEntryModeBackup)
            continue;
        // C:\x\set.ini and C:\x\set.cfg are different targets but both give C:\x\set.bak, which
        // the next test refuses.
        const std::string backupName = BackupName(rows[i].path);
        auto backup = backups.emplace(PathKey(backupName), i);
        if (!backup.second)
            Fail(places[i].line, places[i].key,
                 quoted(i) + " would be kept as \"" + Shown(backupName) + "\", the backup name of " +
                     where(backup.first->second) + " too");
        // Compares the keys of the two entries just made. A backup row for set.bak itself ends
        // here, as its backup name is set.bak again.
        if (backup.first->first == target.first->first)
            Fail(places[i].line, places[i].key,
                 quoted(i) + " is its own backup name, so the backup would write over the file it keeps");
    }
    // The row that writes a backup's name and the backup row, whichever
    // comes first.
    for (const auto& [key, i] : targets) {
        auto backup = backups.find(key);
        // The second test skips a row that meets itself, a case already refused above.
        if (backup == backups.end() || backup->second == i)
            continue;
        const size_t j = backup->second;
        const std::string name = "\"" + Shown(BackupName(rows[j].path)) + "\"";
        // The fault is put at whichever row stands later in the manifest, and the wording is
        // turned round to suit.
        if (i > j)
            Fail(places[i].line, places[i].key,
                 quoted(i) + " writes " + name + ", the backup name of " + where(j) + ", which keeps the file found there");
        Fail(places[j].line, places[j].key,
             quoted(j) + " would be kept as " + name + ", which " + where(i) + " writes");
    }
}

// A path the installer resolves must not depend on the directory it is
// started from: it begins with a drive ("C:\\"), a share ("\\\\") or one of
// the macros that stand for a full directory, and every %WORD% in it is a
// macro the installer expands (any other stays as it is, and would make a
// directory of that very name).
void ManifestReader::CheckPath(long line, const std::string& key, const std::string& path, const char* what) const
{
    // Looks at each '%' as the possible start of a %WORD%. Starting the next search at at + 1 lets
    // a '%' that closed nothing open a macro further on.
    for (size_t at = path.find('%'); at != std::string::npos; at = path.find('%', at + 1)) {
        size_t end = at + 1;
        while (end < path.size() && IsWordCharacter(path[end]))
            ++end;
        // "%%", a lone percent sign or one followed by other characters, as in "100% done", is
        // ordinary text and is left alone.
        if (end == at + 1 || end >= path.size() || path[end] != '%')
            continue;
        const std::string word = path.substr(at, end + 1 - at);
        bool known = false;
        // Compared without regard to case, so %maindir% is as good as %MAINDIR%.
        for (const char* macro : kMacroNames)
            known = known || VekEqualNoCase(word.c_str(), macro);
        if (!known)
            Fail(line, key, "\"" + Shown(path) + "\": " + word +
                                " is not a macro the installer knows (%MAINDIR%, %PROGRAM%, %WINDOWS%, %OS%, "
                                "%SYSTEM%, %JRE%, %JREW%, %USERPROGRAM%)");
        // Goes on behind the closing '%', so that it does not open another word. In %OS%x% the
        // next sign looked at is the last one, which stands alone; otherwise %x% would be refused
        // as unknown.
        at = end;
    }
    const char letter = AsciiUpper(path.empty() ? 0 : path[0]);
    // Here a forward slash will do as well, so C:/App/a.txt is a full path.
    const bool drive = path.size() >= 3 && letter >= 'A' && letter <= 'Z' && path[1] == ':' && IsSeparator(path[2]);
    const bool share = path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
    bool macro = false;
    // %JRE% and %JREW% are known to the loop above but do not count as the beginning of a full
    // path.
    for (const char* m : {"%MAINDIR%", "%PROGRAM%", "%WINDOWS%", "%OS%", "%SYSTEM%", "%USERPROGRAM%"})
        macro = macro || StartsWithNoCase(path, m);
    if (!drive && !share && !macro)
        Fail(line, key, "\"" + Shown(path) + "\" is not a full path, so it would depend on the directory the " +
                            "installer is started from; begin " + what +
                            " with %MAINDIR%, %PROGRAM%, %WINDOWS%, %OS%, %SYSTEM%, a drive (C:\\) or \\\\server\\share");
}

// A package a user may install without administrator rights writes nowhere
// only an administrator may: not into the Windows or system directory (by
// macro or as a full path), and it counts no shared file, since those counts
// are kept below HKEY_LOCAL_MACHINE.
bool IsSystemPlace(const std::string& path)
{
    // A macro is enough by itself, whatever follows it.
    for (const char* m : {"%WINDOWS%", "%OS%", "%SYSTEM%"})
        if (StartsWithNoCase(path, m))
            return true;
    const char letter = AsciiUpper(path.empty() ? 0 : path[0]);
    // Without a drive, colon and separator there is no place for the directory names below to
    // stand, and substr(3) needs the three characters.
    if (path.size() < 3 || letter < 'A' || letter > 'Z' || path[1] != ':' || !IsSeparator(path[2]))
        return false;
    for (const char* d : {"WINDOWS", "WINNT"}) {
        const size_t n = strlen(d);
        if (StartsWithNoCase(path.substr(3), d) && (path.size() == 3 + n || IsSeparator(path[3 + n])))
            return true;
    }
    return false;
}

// Called only when the scope is not the machine's, which is why anything but kScopeUser can be
// named "either".
void ManifestReader::CheckUserPlaces(const Scope& s, const Record& r, const std::vector<RowPlace>& places) const
{
    const std::string scope = m_input.scope == kScopeUser ? "user" : "either";
    const std::string why = " in a package of scope \"" + scope + "\" (a user without administrator rights cannot write it)";
    if (IsSystemPlace(r.destination)) {
        const toml::node* n = Find(s, "destination");
        Fail(n ? static_cast<long>(n->source().begin.line) : 0, "destination",
             "\"" + Cp1252ToUtf8(r.destination) + "\" is the Windows or system directory" + why);
    }
    // Rows and places are matched by index, so this has to run before WithFolderRows puts rows in
    // between.
    for (size_t i = 0; i < r.files.size(); ++i) {
        if (IsSystemPlace(r.files[i].path))
            Fail(places[i].line, places[i].key,
                 "\"" + Cp1252ToUtf8(r.files[i].path) + "\" is in the Windows or system directory" + why);
        if (r.files[i].shared)
            Fail(places[i].line, places[i].key,
                 "\"" + Cp1252ToUtf8(r.files[i].path) + "\" is shared: shared files are counted below "
                 "HKEY_LOCAL_MACHINE" + why);
    }
}

// File and folder rows ([[raw_file]] rows are stored as written), and a
// warning for a target below the destination that climbs out of it.
void ManifestReader::CheckPaths(const std::vector<FileEntry>& rows, const std::vector<RowPlace>& places) const
{
    for (size_t i = 0; i < rows.size(); ++i) {
        if (places[i].raw)
            continue;
        CheckPath(places[i].line, places[i].key, rows[i].path, "a target");
        if (!StartsWithNoCase(rows[i].path, "%MAINDIR%"))
            continue;
        // Counts how far below the destination the path stands. %MAINDIR%\a\..\..\x goes 1, 0, -1
        // and is warned about; %MAINDIR%\a\..\b never falls below 0.
        int depth = 0;
        std::string component;
        // The added separator closes the last component, which the loop would otherwise collect
        // and never count.
        const std::string rest = rows[i].path.substr(strlen("%MAINDIR%")) + "\\";
        for (char c : rest) {
            if (!IsSeparator(c)) {
                component += c;
                continue;
            }
            if (component == "..")
                --depth;
            else if (!component.empty() && component != ".")
                ++depth;
            component.clear();
            // One step outside is enough for the warning, even if the path comes back in
            // afterwards.
            if (depth < 0)
                break;
        }
        if (depth < 0)
            m_input.warnings.push_back(m_name + ":" + std::to_string(places[i].line) + ": " + places[i].key +
                                       ": target \"" + Shown(rows[i].path) +
                                       "\" leaves the destination through \"..\"");
    }
}

void ManifestReader::CheckObjectPaths(const std::vector<Placed>& objects) const
{
    // Raw objects have no entries in paths, so their strings go unchecked.
    for (const Placed& p : objects)
        for (const ObjectPath& field : p.paths)
            CheckPath(field.line, field.key, p.object->strings[field.index],
                      field.index == kProgramPath ? "a shortcut's path" : "a working directory");
}

// Overrides single fields of the finished record, to build packages the ordinary keys cannot
// describe. It has to run last: it replaces values Read has set and compares counts with the lists
// Read has filled.
void ManifestReader::ReadRaw(const Scope& s)
{
    CheckKeys(s, {"leading_value", "destination", "readme_source", "licence_source", "file_count", "object_count",
                  "reserved_texts", "reserved_list", "reserved_list_count", "reserved_texts_after",
                  "reserved_value", "checksum_adjust", "scope_field"});
    Record& r = m_input.record;
    if (auto v = Boolean(s, "scope_field")) {
        // Depends on the scope having been read. Leaving the field out with scope user or either
        // would lose that choice.
        if (!*v && m_input.scope != kScopeMachine)
            Fail(*Find(s, "scope_field"), s.Key("scope_field"), "a package without the scope field is the machine's");
        m_input.scopeField = *v;
    }
    if (auto v = Integer(s, "leading_value", INT32_MIN, INT32_MAX))
        r.leadingValue = static_cast<int32_t>(*v);
    // Asks for the key and not for a non-empty text, so that an empty text can replace the value
    // too.
    if (Find(s, "destination"))
        r.destination = Text(s, "destination", kTextLimit, false);
    if (Find(s, "readme_source"))
        r.readmeSource = Text(s, "readme_source", kTextLimit, false);
    if (Find(s, "licence_source"))
        r.licenceSource = Text(s, "licence_source", kTextLimit, false);
    struct { const char* key; std::optional<int32_t>* count; size_t entries; } counts[] = {
        {"file_count", &r.fileCount, r.files.size()},
        {"object_count", &r.objectCount, r.objects.size()},
        {"reserved_list_count", &r.reservedListCount, 0},
    };
    r.reservedList = TextList(s, "reserved_list", kTextLimit);
    counts[2].entries = r.reservedList.size();
    for (auto& c : counts) {
        // Only negative counts can be given, and only for an empty list. A count of 0 or more
        // comes from the list itself, so it cannot disagree with the entries that follow it.
        if (auto v = Integer(s, c.key, INT32_MIN, -1)) {
            if (c.entries != 0)
                Fail(*Find(s, c.key), s.Key(c.key), "a stored count of its own needs an empty list");
            *c.count = static_cast<int32_t>(*v);
        }
    }
    std::vector<std::string> texts = TextList(s, "reserved_texts", kTextLimit);
    // The key may be left out, but when given it must fill all the places; this also keeps the
    // loop below within the array.
    if (Find(s, "reserved_texts") && texts.size() != 4)
        Fail(*Find(s, "reserved_texts"), s.Key("reserved_texts"), "needs exactly 4 texts");
    for (size_t i = 0; i < texts.size(); ++i)
        r.reservedTexts[i] = texts[i];
    texts = TextList(s, "reserved_texts_after", kTextLimit);
    if (Find(s, "reserved_texts_after") && texts.size() != 2)
        Fail(*Find(s, "reserved_texts_after"), s.Key("reserved_texts_after"), "needs exactly 2 texts");
    for (size_t i = 0; i < texts.size(); ++i)
        r.reservedTextsAfter[i] = texts[i];
    if (auto v = Integer(s, "reserved_value", INT32_MIN, INT32_MAX))
        r.reservedValue = static_cast<int32_t>(*v);
    // The range takes in signed and unsigned spellings of 32 bits: -1 and 4294967295 both store
    // 0xFFFFFFFF.
    if (auto v = Integer(s, "checksum_adjust", INT32_MIN, UINT32_MAX))
        r.checksumAdjust = static_cast<uint32_t>(*v);
}

// Works from single keys to lists and on to the checks that need the whole list. The order
// matters: text_encoding comes before the readme is examined, compression before the lzma_ keys,
// scope before the path checks and [raw] at the end.
void ManifestReader::Read(const toml::table& top)
{
    Scope s{top, ""};
    CheckKeys(s, {"product", "version", "company", "copyright", "destination", "readme", "licence",
                  "text_encoding", "package_encoding", "password", "uninstaller", "run_early", "run_late", "compression",
                  "lzma_block_mib", "lzma_lookback_mib",
                  "folder_rows", "file", "folder", "raw_file", "menu_folder", "shortcut", "raw_object", "raw",
                  "package_manager", "scope"});
    if (const toml::node* n = Find(s, "package_manager")) {
        if (!n->is_table())
            Fail(*n, "package_manager", "must be a table ([package_manager])");
        Scope pm{*n->as_table(), "package_manager"};
        CheckKeys(pm, {"identifier", "installer_url", "licence", "short_description", "locale"});
        // These texts stay in UTF-8 and have no length limit, as they skip Convert.
        BuildInput::PackageManagerKeys& keys = m_input.packageManager;
        keys.identifier = Utf8(pm, "identifier", false).value_or("");
        keys.installerUrl = Utf8(pm, "installer_url", false).value_or("");
        keys.licence = Utf8(pm, "licence", false).value_or("");
        keys.shortDescription = Utf8(pm, "short_description", false).value_or("");
        keys.locale = Utf8(pm, "locale", false).value_or("");
    }
    Record& r = m_input.record;
    r.product = Plain(s, "product", kProductLimit, true);
    r.version = Plain(s, "version", kTextLimit, false);
    r.company = Text(s, "company", kTextLimit, false);
    r.copyright = Text(s, "copyright", kTextLimit, false);
    // [raw] may store a destination of its own, unchecked.
    const toml::node* raw = Find(s, "raw");
    // The key may be missing only if [raw] brings a destination. When both are there this one is
    // still checked, and ReadRaw then replaces it.
    if (!(raw && raw->is_table() && raw->as_table()->contains("destination")) || Find(s, "destination")) {
        r.destination = Plain(s, "destination", kTextLimit, true);
        CheckDestination(*Find(s, "destination"), r.destination);
    }
    r.runEarly = Plain(s, "run_early", kTextLimit, false);
    r.runLate = Plain(s, "run_late", kTextLimit, false);
    const bool folderRows = Boolean(s, "folder_rows").value_or(true);

    if (std::optional<std::string> e = Utf8(s, "text_encoding", false)) {
        if (*e == "utf-8")
            m_input.textIsUtf8 = true;
        else if (*e == "windows-1252")
            m_input.textIsUtf8 = false;
        else
            Fail(*Find(s, "text_encoding"), "text_encoding", "unknown encoding \"" + *e + "\" (use utf-8 or windows-1252)");
    }
    // Pointers to the fields of each text, so that readme and licence go through the same steps in
    // the loop.
    struct { const char* key; std::optional<BuildInput::Source>* body; int32_t* flag; std::string* source; } texts[] = {
        {"readme", &m_input.readme, &r.readmeFlag, &r.readmeSource},
        {"licence", &m_input.licence, &r.licenceFlag, &r.licenceSource},
    };
    for (auto& t : texts) {
        if (std::optional<std::string> path = Utf8(s, t.key, false)) {
            const toml::node& n = *Find(s, t.key);
            *t.body = BuildInput::Source{ReadableFile(n, t.key, *path), Where(n, t.key)};
            *t.flag = 1;
            // Only the file name: the record carries no path of the build machine.
            *t.source = Convert(n, t.key, fs::u8path(*path).filename().u8string(), kTextLimit);
            // Only the first pass of "auto" needs this. A text already declared Windows-1252 is
            // not decoded, and a UTF-8 package takes any character.
            if (m_autoEncoding && !m_input.packageUtf8 && m_input.textIsUtf8)
                CheckTextBody(t.body->value().path);
        }
    }

    if (const toml::node* n = Find(s, "password")) {
        std::string password = Text(s, "password", kPasswordLimit, false);
        // An empty password is refused, since it could be meant as none or as a password of no
        // characters.
        if (password.empty())
            Fail(*n, "password", "must not be empty (leave the key out for no password)");
        r.passwordFlag = 1;
        // The record gets this check value and not the password.
        r.passwordCheck = PasswordCheck(password);
    }

    // A zlib level, or "lzma": the files as solid LZMA blocks.
    const toml::node* compression = Find(s, "compression");
    // Handled before Integer, which would refuse a text with "must be an integer" and not mention
    // lzma.
    if (compression && compression->is_string()) {
        if (compression->as_string()->get() != "lzma")
            Fail(*compression, "compression", "must be a zlib level 0 to 9 or \"lzma\"");
        m_input.lzma = true;
    } else if (auto level = Integer(s, "compression", 0, 9)) {
        m_input.compression = static_cast<int>(*level);
    }
    // The limits are shifted down to whole MiB so that the error speaks in the unit of the key. 4
    // is stored as 4 << 20, or 4194304 bytes.
    if (auto mib = Integer(s, "lzma_block_mib", kSolidBlockMin >> 20, kSolidBlockMax >> 20)) {
        if (!m_input.lzma)
            Fail(*Find(s, "lzma_block_mib"), "lzma_block_mib", "needs compression = \"lzma\"");
        m_input.lzmaBlockSize = static_cast<uint32_t>(*mib) << 20;
    }
    // 0 is allowed here, unlike for a block size, and means no look-back.
    if (auto mib = Integer(s, "lzma_lookback_mib", 0, kLzmaDictionaryMax >> 20)) {
        if (!m_input.lzma)
            Fail(*Find(s, "lzma_lookback_mib"), "lzma_lookback_mib", "needs compression = \"lzma\"");
        m_input.lzmaLookback = static_cast<uint32_t>(*mib) << 20;
    }

    if (std::optional<std::string> scope = Utf8(s, "scope", false)) {
        const char* const names[] = {"machine", "user", "either"};
        // Stands for an unknown name until the loop finds one; the position in names is the
        // scope's number.
        m_input.scope = -1;
        for (int i = 0; i < 3; ++i)
            if (*scope == names[i])
                m_input.scope = i;
        if (m_input.scope < 0)
            Fail(*Find(s, "scope"), "scope", "unknown scope \"" + *scope + "\" (use machine, user or either)");
    }

    // Without the key the package carries the default uninstaller: a package
    // without one registers nothing a user could remove it with.
    const toml::node* n = Find(s, "uninstaller");
    // The command line wins over whatever the manifest says, including uninstaller = false.
    if (m_options.uninstaller) {
        m_input.uninstaller = BuildInput::Source{*m_options.uninstaller, "--uninstaller"};
    } else if (n == nullptr || n->is_boolean()) {
        // true and an absent key ask for the default. false falls through with no uninstaller set,
        // so the flag below stays as it was.
        if (n == nullptr || n->as_boolean()->get()) {
            std::error_code ec;
            if (!fs::is_regular_file(m_options.defaultUninstaller, ec))
                Fail(n ? static_cast<long>(n->source().begin.line) : 0, "uninstaller",
                     "the default uninstaller " + m_options.defaultUninstaller.string() +
                         " does not exist (build the Win32 tree, set ZAPACK_ZAPREM or pass --uninstaller; "
                         "uninstaller = false packs none)");
            m_input.uninstaller = BuildInput::Source{m_options.defaultUninstaller,
                                                     n ? Where(*n, "uninstaller") : m_name + ": uninstaller"};
        }
    } else {
        if (n->is_string()) {
            m_input.uninstaller = BuildInput::Source{ReadableFile(*n, "uninstaller", n->as_string()->get()),
                                                     Where(*n, "uninstaller")};
        } else {
            Fail(*n, "uninstaller", "must be true, false or the path of the uninstaller program");
        }
    }
    if (m_input.uninstaller) {
        // Whichever way the program was chosen, it must open before the flag promises one in the
        // record.
        FILE* f = OpenFile(m_input.uninstaller->path, "rb");
        if (!f)
            Fail(0, "uninstaller", "cannot read " + m_input.uninstaller->path.string() + ": " + strerror(errno));
        fclose(f);
        r.uninstallerFlag = 1;
    }

    // Files, folders and raw rows are collected kind by kind and brought into manifest order by
    // the sort below.
    std::vector<Placed> rows;
    std::vector<const toml::table*> list = Tables(s, "file");
    for (size_t i = 0; i < list.size(); ++i)
        ReadFile(*list[i], static_cast<int>(i), rows);
    list = Tables(s, "folder");
    for (size_t i = 0; i < list.size(); ++i)
        ReadFolder(*list[i], static_cast<int>(i), rows);
    list = Tables(s, "raw_file");
    for (size_t i = 0; i < list.size(); ++i)
        ReadRawFile(*list[i], static_cast<int>(i), rows);

    std::vector<Placed> objects;
    list = Tables(s, "menu_folder");
    for (size_t i = 0; i < list.size(); ++i)
        ReadMenuFolder(*list[i], static_cast<int>(i), objects);
    list = Tables(s, "shortcut");
    for (size_t i = 0; i < list.size(); ++i)
        ReadShortcut(*list[i], static_cast<int>(i), objects);
    list = Tables(s, "raw_object");
    for (size_t i = 0; i < list.size(); ++i)
        ReadRawObject(*list[i], static_cast<int>(i), objects);

    // Manifest order across the table kinds.
    auto before = [](const Placed& a, const Placed& b) {
        // Line first, then column, for tables that begin on one line. The index settles what is
        // left.
        if (a.at.line != b.at.line)
            return a.at.line < b.at.line;
        if (a.at.column != b.at.column)
            return a.at.column < b.at.column;
        return a.order < b.order;
    };
    std::stable_sort(rows.begin(), rows.end(), before);
    std::stable_sort(objects.begin(), objects.end(), before);
    // Only now is "earlier" the order of the manifest; before the sort all folders stood in front
    // of all shortcuts.
    CheckParents(objects);

    // Grows in step with r.files, so places[i] belongs to r.files[i] until folder rows are added.
    std::vector<RowPlace> places;
    for (Placed& p : rows) {
        r.files.insert(r.files.end(), p.files.begin(), p.files.end());
        places.insert(places.end(), p.places.begin(), p.places.end());
        // Bodies follow the order of the sorted file rows, which is how a row and its source are
        // matched without an index.
        m_input.fileSources.insert(m_input.fileSources.end(), p.sources.begin(), p.sources.end());
    }
    CheckRows(r.files, places);
    CheckPaths(r.files, places);
    if (m_input.scope != kScopeMachine)
        CheckUserPlaces(s, r, places);
    CheckObjectPaths(objects);
    // After the row checks, as the added rows have no entry in places. Those checks would
    // otherwise point at the wrong lines.
    if (folderRows)
        r.files = WithFolderRows(r.files, places);
    for (Placed& p : objects)
        r.objects.push_back(*p.object);

    if (const toml::node* n = Find(s, "raw")) {
        if (!n->is_table())
            Fail(*n, "raw", "must be a table ([raw])");
        ReadRaw(Scope{*n->as_table(), "raw"});
    }
}

}  // namespace

// Returns false with error set for a syntax fault or a ManifestError; input is then incomplete and
// not to be used. The text is parsed once, and Read goes over the same tree in each pass.
bool LoadManifestText(const std::string& text, const std::string& name, const fs::path& baseDir,
                      const ManifestOptions& options, BuildInput& input, std::string& error)
{
    try {
        toml::table top = toml::parse(text, std::string(name));
        // "auto" stores Windows-1252 (the package as it always was) unless a
        // text needs UTF-8; then the whole manifest is read again for UTF-8.
        std::string encoding = "auto";
        // Read ahead of everything else, because it decides how a reader is set up. ManifestReader
        // only accepts the key as known.
        if (const toml::node* n = top.get("package_encoding")) {
            if (!n->is_string() || (n->as_string()->get() != "auto" && n->as_string()->get() != "utf-8" &&
                                    n->as_string()->get() != "windows-1252"))
                throw ManifestError{name + ":" + std::to_string(n->source().begin.line) +
                                    ": package_encoding: must be \"auto\", \"utf-8\" or \"windows-1252\""};
            encoding = n->as_string()->get();
        }
        // Ends after two passes at most: NeedsUtf8 is thrown only while packageUtf8 is false, and
        // the second pass sets it.
        for (int pass = 0;; ++pass) {
            // Starts afresh, so that rows, sources and warnings of a pass that was given up do not
            // appear twice.
            input = BuildInput();
            input.packageUtf8 = encoding == "utf-8" || pass > 0;
            ManifestReader reader(name, baseDir, options, input);
            reader.m_autoEncoding = encoding == "auto";
            // The setting outlives the reader, so every way out of the loop has to put it back to
            // 0. PathKey depends on it through MakeNameKey.
            SetUtf8Names(input.packageUtf8);    // rows collide as the installer will see them
            try {
                reader.Read(top);
                break;
            } catch (const NeedsUtf8&) {
            } catch (...) {
                // Put back before the error travels on to the handlers below.
                SetUtf8Names(0);
                throw;
            }
        }
        SetUtf8Names(0);
    } catch (const toml::parse_error& e) {
        // Given the same form as a ManifestError, name and line first, so that callers need not
        // tell the two apart.
        error = name + ":" + std::to_string(e.source().begin.line) + ": " + std::string(e.description());
        return false;
    } catch (const ManifestError& e) {
        error = e.message;
        return false;
    }
    return true;
}

// Reads the whole file and leaves the rest to LoadManifestText. The path as given serves as the
// name in messages.
bool LoadManifest(const fs::path& manifest, const ManifestOptions& options, BuildInput& input, std::string& error)
{
    std::ifstream in(manifest, std::ios::binary);
    if (!in) {
        error = manifest.string() + ": cannot read: " + strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // Sources in the manifest are relative to the directory it stands in, so a build gives the
    // same result from any current directory.
    fs::path base = manifest.parent_path();
    // A bare file name has no parent path, and "." then stands for the current directory.
    if (base.empty())
        base = ".";
    return LoadManifestText(text.str(), manifest.string(), base, options, input, error);
}

}  // namespace zapack
