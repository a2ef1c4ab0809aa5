/*
 * Finds skin and expansion packages, installs them under the content folders and reports the
 * outcome through the editor port. A run goes from startImport through installPackages to
 * finishImport on one object, because the counters, the error text and the queued info texts
 * gathered while installing are only turned into a summary and registered at the end. A skin
 * package is copied whole under the name its info gives, while an expansion is unpacked into a
 * staging folder and then renamed into place. Outcomes travel as integer codes that index the
 * counters and select the message keys.
 */
#include "content/ContentImport.h"

#include "content/Catalog.h"
#include "content/ContentEditorPort.h"
#include "content/ContentInfo.h"
#include "content/ContentLibrary.h"
#include "content/ContentSearchSteps.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/Scrambler.h"
#include "platform/SystemServices.h"
#include "platform/TextHelpers.h"
#include "platform/Threads.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace orvan {
namespace {

// Ties a failure code to two message keys: line follows the file name in the error list,
// explanation appears once per code at the end of the summary.
struct ResultKeys {
    int code;
    const char* line;
    const char* explanation;
};

// importOk has no row here, so its lookup gives null; recordImportResult relies on that to tell
// success from a reportable failure.
constexpr ResultKeys kResultKeys[] = {
    {importNoAccess, "NTC_EXP_IMPORT_NOACCESS_B", "NTC_EXP_IMPORT_NOACCESS_EXP_B"},
    {importIncomplete, "NTC_EXP_IMPORT_INCOMPLETE_B", "NTC_EXP_IMPORT_INCOMPLETE_EXP_B"},
    {importFailure, "NTC_EXP_IMPORT_FAILURE_B", "NTC_EXP_IMPORT_FAILURE_EXP_B"},
    {importNoSpace, "NTC_EXP_IMPORT_NOSPACE_B", "NTC_EXP_IMPORT_NOSPACE_EXP_B"},
    {importNewerVersion, "NTC_EXP_IMPORT_VERSION_B", "NTC_EXP_IMPORT_VERSION_EXP_B"},
};

namespace Keys {
constexpr const char* title = "NTC_EXP_IMPORT_H";
constexpr const char* summary = "NTC_EXP_IMPORT_SUMMARY_B";
constexpr const char* errors = "NTC_EXP_IMPORT_ERRORS_B";
constexpr const char* success = "NTC_EXP_IMPORT_SUCCESS_B";
constexpr const char* ready = "NTC_EXP_IMPORT_READY_B";
} // namespace Keys

namespace Controls {
constexpr const char* status = "BusyStatus.status";
constexpr const char* detail = "BusyStatus.currentFile";
constexpr const char* progress = "Import.progress";
constexpr const char* spinners[3] = {"BusyStatus.busy1", "BusyStatus.busy2", "BusyStatus.busy3"};
} // namespace Controls

constexpr const char* kSkinExtension = ".osk";
constexpr const char* kExpansionExtension = ".orp";
constexpr const char* kProductName = "Orvan";
constexpr const char* kSkinInfoMember = "Info.osd";
// The info file inside the expansion's sample folder.
constexpr const char* kExpansionInfoMember = "#.*\\!Info\\.oed$";
// mkdtemp replaces the six X characters. The folder sits inside the content root because rename
// cannot move a file to another file system.
constexpr const char* kStagingPattern = ".import-XXXXXX";

// The preset categories; a preset named "<code> <name>.fxp" replaces an older "<name>.fxp".
constexpr const char kCategoryCodes[] = "AR AT BA BR CL DL DR FX GT LD OR PD PL PN SQ ST SY TG VO WW ";

constexpr unsigned kErrorOk = MessageBoxFlag::errorIcon | 0x1;
constexpr unsigned kWarningOk = MessageBoxFlag::warningIcon | 0x1;

const ResultKeys* keysOf(int code)
{
    for (const ResultKeys& keys : kResultKeys)
        if (keys.code == code)
            return &keys;
    return nullptr;
}

// The text from the last "." on, compared case-insensitively.
bool hasExtension(const std::string& path, const char* extension)
{
    // The dot must come after the last slash, so "/a.osk/readme" has no extension although a
    // folder in it does.
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
           compareNoCase(path.c_str() + dot, extension) == 0;
}

bool isPackage(const std::string& path)
{
    return hasExtension(path, kSkinExtension) || hasExtension(path, kExpansionExtension);
}

bool listed(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Without a slash rfind returns npos, and npos + 1 wraps to 0, so the whole string comes back.
std::string fileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A skin's info name becomes a file name of the skins folder as it stands, so it must be one.
bool isSafeFileName(const char* name)
{
    // Refusing a leading dot covers "." and ".." as well as hidden names.
    if (!name[0] || name[0] == '.' || name[0] == ' ')
        return false;
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would otherwise be negative
    // and count as control characters.
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\' || static_cast<unsigned char>(*p) < 0x20)
            return false;
    return true;
}

// Strictly less, which leaves one byte for the terminating zero in a buffer of pathCapacity bytes.
bool fitsPath(const std::string& path) { return path.size() < File::pathCapacity; }

void createFolders(const std::string& path)
{
    // The error is dropped here; a folder that could not be made shows up when a file is written
    // or renamed into it.
    std::error_code ignored;
    std::filesystem::create_directories(path, ignored);
}

void createParentFolders(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0)
        createFolders(path.substr(0, slash));
}

// Deletes the older copy of a categorised preset: "PD Warm.fxp" replaces "Warm.fxp".
void removeUncategorisedCopy(const std::string& target)
{
    const size_t slash = target.rfind('/');
    const std::string name = target.substr(slash + 1);
    if (name.size() < 4 || name[2] != ' ' || !hasExtension(name, ".fxp"))
        return;
    const char code[4] = {asciiToUpper(name[0]), asciiToUpper(name[1]), ' ', 0};
    // Each code takes three bytes with its space, so a match starts at a multiple of 3: "pd
    // Warm.fxp" gives "PD ", found at offset 33.
    const char* at = std::strstr(kCategoryCodes, code);
    if (!at || (at - kCategoryCodes) % 3 != 0)
        return;
    const std::string older = target.substr(0, slash + 1) + name.substr(3);
    struct stat info;
    // lstat does not follow links, so a link or a folder bearing the older name is left alone.
    if (::lstat(older.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        ::unlink(older.c_str());
}

int openFailure(const File& file) { return file.error() == File::notAnArchive ? importIncomplete : importNoAccess; }

// Members unpacked into the staging folder, moved into place once all are written.
struct StagedExpansion {
    std::string staging; // ends in "/"
    std::vector<std::string> folders;
    std::vector<std::string> files;

    // Runs on every way out of installExpansionPackage once staging is set. A failed or stopped
    // import thus drops its unpacked files, and after a commit only what was not moved is left to
    // remove.
    ~StagedExpansion()
    {
        if (!staging.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(staging, ignored);
        }
    }

    // Moves the files below root and returns false when a rename failed. It does not stop at a
    // failure, and files already moved stay in place.
    bool commit(const std::string& root) const
    {
        bool ok = true;
        // Folders are made from their own list, since an empty one has no file that would create
        // it.
        for (const std::string& folder : folders)
            createFolders(root + folder);
        for (const std::string& name : files) {
            const std::string target = root + name;
            createParentFolders(target);
            removeUncategorisedCopy(target);
            // The rename stands before "&& ok" so that it still runs after an earlier failure. It
            // replaces an existing file of the same name.
            ok = ::rename((staging + name).c_str(), target.c_str()) == 0 && ok;
        }
        return ok;
    }
};

} // namespace

const char* importLineKey(int code)
{
    const ResultKeys* keys = keysOf(code);
    return keys ? keys->line : nullptr;
}

const char* importExplanationKey(int code)
{
    const ResultKeys* keys = keysOf(code);
    return keys ? keys->explanation : nullptr;
}

// Fills the placeholders of a translated text by hand, so a text with too many of them cannot read
// arguments that were not passed. "%d of %d, 100%%" with {2, 5} gives "2 of 5, 100%"; a surplus
// "%d" stays as text and surplus values are ignored.
std::string formatCounts(const std::string& format, std::initializer_list<int> values)
{
    std::string out;
    auto next = values.begin();
    for (size_t k = 0; k < format.size(); ++k) {
        const char c = format[k];
        const char after = k + 1 < format.size() ? format[k + 1] : 0;
        if (c == '%' && after == '%') {
            out += '%';
            ++k;
        } else if (c == '%' && (after == 'd' || after == 'i' || after == 'u') && next != values.end()) {
            out += std::to_string(*next++);
            ++k;
        } else {
            out += c;
        }
    }
    return out;
}

// Accepts a relative name whose parts are neither empty nor "." nor "..". "Samples/a.wav" and
// "Samples/" pass; "a//b", "/a" and "../a" do not.
bool isSafeMemberName(const char* name)
{
    if (!name || !name[0] || name[0] == '/' || std::strchr(name, '\\'))
        return false;
    const char* part = name;
    while (*part) {
        const char* end = std::strchr(part, '/');
        const size_t n = end ? size_t(end - part) : std::strlen(part);
        if (n == 0 || (n == 1 && part[0] == '.') || (n == 2 && part[0] == '.' && part[1] == '.'))
            return false;
        if (!end)
            break;
        part = end + 1; // a trailing "/" marks a folder
    }
    return true;
}

// Appends the packages of folder, which must end in "/" because names are joined to it directly.
// Folders whose path contains the product name are entered too, but one level deep only, as nested
// is true there.
void collectPackageFiles(std::vector<std::string>& list, const char* folder, bool nested)
{
    const std::string base = folder;
    // The list doubles as the record of visited folders, so a folder reached again through a link
    // is not read twice. Callers therefore find folder paths among the packages; installPackages
    // passes over them because a path ending in "/" has no extension.
    if (listed(list, base))
        return;
    list.push_back(base);

    std::vector<std::string> names;
    // A folder that cannot be opened counts as empty.
    if (DIR* dir = ::opendir(base.c_str())) {
        while (const dirent* item = ::readdir(dir))
            if (item->d_name[0] != '.')
                names.emplace_back(item->d_name);
        ::closedir(dir);
    }
    // readdir gives no fixed order; sorting makes the import order within a folder repeatable.
    std::sort(names.begin(), names.end());

    for (const std::string& name : names) {
        const std::string path = base + name;
        struct stat info;
        // lstat describes the link itself; stat would report its target and the link branch would
        // never be taken.
        if (::lstat(path.c_str(), &info) != 0)
            continue;
        if (S_ISLNK(info.st_mode)) {
            char target[File::pathCapacity];
            copyBounded(target, path.c_str(), sizeof target);
            // A path too long for the buffer was cut by the copy above, so it is skipped rather
            // than resolved.
            if (!fitsPath(path) || !resolveShortcutPath(target, sizeof target))
                continue;
            const std::string resolved = target;
            if (resolved.back() == '/') {
                if (!nested && findNoCase(target, kProductName))
                    collectPackageFiles(list, target, true);
            } else if (isPackage(resolved) && !listed(list, resolved)) {
                list.push_back(resolved);
            }
        } else if (S_ISDIR(info.st_mode)) {
            const std::string sub = path + "/";
            if (!nested && fitsPath(sub) && findNoCase(sub.c_str(), kProductName))
                collectPackageFiles(list, sub.c_str(), true);
        } else if (S_ISREG(info.st_mode) && isPackage(path) && !listed(list, path)) {
            list.push_back(path);
        }
    }
}

ContentImport::ContentImport(ContentEditorPort& port) : port_(port) {}

// pendingInfo_ is not reset here, because registerInfo empties it.
void ContentImport::clearCounts()
{
    skins_ = 0;
    expansions_ = 0;
    std::fill(std::begin(counts_), std::end(counts_), 0);
    errorText_.clear();
}

void ContentImport::showCounts()
{
    char line[96];
    std::snprintf(line, sizeof line, "Skins: %d     Expansions: %d", skins_, expansions_);
    port_.setText(Controls::detail, line);
}

// Takes the list by value so that the separators can be changed in place. Without a content path
// there is nowhere to install to, and the call ends with no message.
void ContentImport::importChosenPackages(std::vector<std::string> paths, const ContentFolders& folders)
{
    if (!contentPath()[0])
        return;
    for (std::string& path : paths)
        std::replace(path.begin(), path.end(), '\\', '/');
    importPackages(std::move(paths), folders);
}

std::vector<std::string> desktopPackageFiles()
{
    std::vector<std::string> list;
    char desktop[File::pathCapacity];
    specialFolderPath(desktop, sizeof desktop, desktopFolder, nullptr);
    if (desktop[0])
        collectPackageFiles(list, desktop, false);
    return list;
}

void ContentImport::rescanDesktop(const ContentFolders& folders)
{
    if (!contentPath()[0])
        return;
    importPackages(desktopPackageFiles(), folders);
}

void ContentImport::importPackages(std::vector<std::string> list, const ContentFolders& folders)
{
    // Returning before startImport keeps the port's importStarted and importFinished calls paired.
    if (list.empty())
        return;
    startImport();
    installPackages(list, folders.skins);
    finishImport(folders, true);
}

// The counters are reset before showCounts so that the line starts at zero, and the repaint brings
// the screen up before the installing begins.
void ContentImport::startImport()
{
    port_.importStarted();
    clearCounts();
    port_.setText(Controls::status, "Importing ORVAN content, please wait");
    showCounts();
    port_.repaint();
}

// Goes through the list twice, skins first and expansions second, whatever their order in the
// list. Each pass ignores entries of the other kind, including the folder paths left by
// collectPackageFiles.
void ContentImport::installPackages(const std::vector<std::string>& list, const char* skinsFolder)
{
    bool outOfSpace = false;
    // Tested before each package, so a stop request or a full disk skips all that remain in both
    // passes.
    auto stopped = [&] { return outOfSpace || threadStopRequested(); };
    for (const std::string& path : list) {
        if (stopped() || !hasExtension(path, kSkinExtension))
            continue;
        const int code = installSkinPackage(path.c_str(), skinsFolder);
        if (recordImportResult(path.c_str(), code))
            ++skins_;
        outOfSpace = code == importNoSpace;
    }
    for (const std::string& path : list) {
        if (stopped() || !hasExtension(path, kExpansionExtension))
            continue;
        const int code = installExpansionPackage(path.c_str());
        if (recordImportResult(path.c_str(), code))
            ++expansions_;
        // Set after the result is recorded, so the package that did not fit still appears in the
        // summary.
        outOfSpace = code == importNoSpace;
    }
}

// Parses the info texts queued by the install methods, then empties the queue so that a later run
// does not register them again.
void ContentImport::registerInfo()
{
    for (const std::string& text : pendingInfo_)
        parseContentInfo(text.data(), int32_t(text.size()));
    pendingInfo_.clear();
}

// The message and the rescans come before importFinished, which the port defines as following
// both. With tellUser false only the message box is left out.
void ContentImport::finishImport(const ContentFolders& folders, bool tellUser)
{
    registerInfo();
    port_.setText(Controls::status, "Import finished. Waiting for user");
    if (tellUser) {
        const std::string text = summaryText();
        port_.showMessageText(hadErrors() ? kErrorOk : kWarningOk, Keys::title, text.c_str());
    }
    rebuildExpansionList(folders);
    for (Catalog* catalog : {&sampleCatalog(), &presetCatalog(), &arpCatalog(), &gateCatalog(), &fxCatalog()})
        catalog->rescan();
    port_.importFinished();
}

// Counts the code and adds an error line if it has one. Returns true for importOk alone, which
// lets the caller raise its own counter.
bool ContentImport::recordImportResult(const char* path, int code)
{
    // The code is a plain int, so its range is checked before it indexes the counters.
    if (code >= 0 && code < kImportResultCount)
        ++counts_[code];
    const char* lineKey = importLineKey(code);
    if (!lineKey)
        return code == importOk;
    const std::string line = "\"" + fileNameOf(path) + "\" - " + port_.translate(lineKey) + "\n";
    // A line that does not fit is dropped whole, never cut. Its code is already counted, so its
    // explanation still shows.
    if (errorText_.size() + line.size() < errorTextCapacity)
        errorText_ += line;
    return false;
}

// Reads the info member first and copies the package file unchanged only when version, name and
// path length pass.
int ContentImport::installSkinPackage(const char* path, const char* skinsFolder)
{
    if (!skinsFolder || !skinsFolder[0])
        return importFailure;
    createFolders(skinsFolder);
    if (!fitsPath(path))
        return importNoAccess;
    File package;
    package.setScrambleKey(ScrambleKey::skin);
    // Passing the path through "%s" keeps a percent sign in a file name from being read as a
    // format.
    if (!package.openZip("%s", path))
        return openFailure(package);
    int32_t size = 0;
    char* text = static_cast<char*>(package.extract("%s", &size, kSkinInfoMember));
    package.close();
    if (!text)
        return importFailure;
    ContentInfo info;
    readContentInfo(text, size, info);
    // Checked before the text is queued, so the info of a refused package is never registered.
    if (info.version > kProgramContentVersion) {
        File::release(text);
        return importNewerVersion;
    }
    // The string holds its own copy of the size bytes, which allows the release on the next line.
    pendingInfo_.emplace_back(text, size_t(size));
    File::release(text);

    const std::string target = std::string(skinsFolder) + info.name + kSkinExtension;
    if (!isSafeFileName(info.name) || !fitsPath(target))
        return importFailure;
    File copy;
    return copy.copyFile("%s", path, target.c_str()) == 0 ? importOk : importFailure;
}

// Checks names and free space, unpacks into staging, and commits last. Until the commit, nothing
// in the content folder changes apart from the staging folder.
int ContentImport::installExpansionPackage(const char* path)
{
    const std::string root = contentPath();
    if (root.empty())
        return importFailure;
    if (!fitsPath(path))
        return importNoAccess;
    File package;
    package.setScrambleKey(ScrambleKey::expansion);
    if (!package.openZip("%s", path))
        return openFailure(package);

    int32_t size = 0;
    // A package without this member goes on to be installed, with no version compared and nothing
    // queued.
    if (char* text = static_cast<char*>(package.extract("%s", &size, kExpansionInfoMember))) {
        ContentInfo info;
        readContentInfo(text, size, info);
        const bool newer = info.version > kProgramContentVersion;
        if (!newer)
            pendingInfo_.emplace_back(text, size_t(size));
        File::release(text);
        if (newer)
            return importNewerVersion;
    }

    // Every member must land below the content folder, also through the staging folder.
    const size_t stagingLength = root.size() + std::strlen(kStagingPattern) + 1;
    // One bad name refuses the whole package before anything is unpacked. With the root "/c/" the
    // staging prefix takes 3 + 14 + 1 = 18 bytes, so a member name of n bytes needs 18 + n to stay
    // below pathCapacity; the final path is shorter and then fits too.
    for (const ZipEntry* entry = package.entries(); entry; entry = entry->next)
        if (!isSafeMemberName(entry->name) || stagingLength + std::strlen(entry->name) >= File::pathCapacity)
            return importFailure;

    const uint64_t total = package.unpackedSize();
    // The staged copy exists beside the current content, so room for the full unpacked size is
    // needed even when files will be replaced. An exact fit is refused too.
    if (total >= diskFreeBytes(root.c_str()))
        return importNoSpace;

    StagedExpansion staged;
    {
        std::string pattern = root + kStagingPattern;
        // mkdtemp writes the chosen name into pattern and creates the folder. On failure staging
        // stays empty, which tells the destructor there is nothing to remove.
        if (!::mkdtemp(pattern.data()))
            return importFailure;
        staged.staging = pattern + "/";
    }

    port_.setValue(Controls::progress, 0.0f);
    uint64_t written = 0;
    File out;
    for (const ZipEntry* entry = package.entries(); entry; entry = entry->next) {
        if (threadStopRequested()) // an import worker asked to stop leaves the content as it was
            return importFailure;
        const std::string name = entry->name;
        // back() needs a non-empty name, which the isSafeMemberName pass above has ensured.
        if (name.back() == '/') {
            createFolders(staged.staging + name);
            staged.folders.push_back(name);
            continue;
        }
        int32_t length = 0;
        void* data = package.extractEntry(entry, &length);
        if (!data)
            return importFailure;
        // An empty member produces no file and adds nothing to written, but its buffer still has
        // to be released.
        if (length == 0) {
            File::release(data);
            continue;
        }
        const std::string target = staged.staging + name;
        createParentFolders(target);
        const int32_t saved = out.saveWhole("%s", data, length, File::freeData, target.c_str());
        if (saved != length)
            return importFailure;
        staged.files.push_back(name);
        written += uint64_t(saved);
        // The share of bytes, not of files: 30 of 120 bytes written gives 0.25.
        port_.setValue(Controls::progress, total > 0 ? float(double(written) / double(total)) : 1.0f);
        animateBusyStatus();
        port_.repaint();
    }
    package.close();
    // The bytes written must equal the size the archive states; on a mismatch the commit is not
    // even started.
    if (written != total || !staged.commit(root))
        return importFailure;
    return importOk;
}

// Called once per written file, so the spinners move with the work and not with time. They advance
// by 0.01, 0.02 and 0.03, the middle one backwards.
void ContentImport::animateBusyStatus()
{
    constexpr float step = 0.01f;
    for (int k = 0; k < 3; ++k) {
        float& phase = spinners_[k];
        const float move = step * float(k + 1);
        if (k == 1) {
            phase -= move;
            // Wraps into the range 0 to 1: from 0.01 the middle spinner goes to -0.01 and then to
            // 0.99.
            if (phase < 0.0f)
                phase += 1.0f;
        } else {
            phase += move;
            if (phase > 1.0f)
                phase -= 1.0f;
        }
        port_.setValue(Controls::spinners[k], phase);
    }
    // While a content search is under way the detail line is left as it is.
    if (!ContentSearchSteps::searchStarted() && !ContentSearchSteps::searchThreadRunning())
        showCounts();
}

std::string ContentImport::summaryText()
{
    std::string text = formatCounts(port_.translate(Keys::summary), {skins_, expansions_});
    // An empty error text selects the success message; otherwise the collected lines are followed
    // by one explanation per code, however many files failed with it.
    if (!errorText_.empty()) {
        text += port_.translate(Keys::errors);
        text += errorText_;
        bool first = true;
        for (int code = 0; code < kImportResultCount; ++code) {
            const char* explanation = importExplanationKey(code);
            if (counts_[code] == 0 || !explanation)
                continue;
            // The last error line already ends in a newline, so one more makes the blank line
            // before the first explanation; later ones need two.
            text += first ? "\n" : "\n\n";
            text += port_.translate(explanation);
            first = false;
        }
    } else {
        text += port_.translate(Keys::success);
    }
    // Also added after errors, as long as at least one package was installed.
    if (skins_ + expansions_ > 0)
        text += port_.translate(Keys::ready);
    return text;
}

} // namespace orvan
