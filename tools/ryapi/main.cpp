// ryapi: the library's functions from a shell.  One executable over the
// public C interface only; it links libRyApiW32.so like any application.
//
// Exit status: 0 success, 1 usage error, 2 the library reported a failure
// (its result code by name, number and text on standard error).
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <strings.h>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "RyApi.h"
#include "inspect.h"
#include "printer.h"
#include "tool_output.h"

namespace {

using nlohmann::json;
using ryapi_tool::Output;

constexpr const char *kVersion = "1.0.0";

// Exit codes of the tool.
enum Exit { kExitOk = 0, kExitUsage = 1, kExitFailure = 2 };

// Bound to --json and --quiet in main and read by the helpers while a command runs. CLI11 fills
// both fields before it calls a command's callback, so no helper needs to have them passed in.
struct Globals {
    // When set, the result goes to standard output as JSON; failure lines still go to standard
    // error, so the two streams can be captured apart.
    bool json = false;
    // Besides the progress bars, this hides the "destination:" line that Finish prints after a
    // successful send. It does not hide failures or the diagnostics that come with them.
    bool quiet = false;
};

Globals g;

// The map is built on the first call and then reused. The pointer returned is to a string literal,
// so callers may keep it. A code that is not in the table gives "RY_E_UNKNOWN"; the messages print
// the number beside the name, so such a code can still be told apart.
const char *ResultName(RyResult code) {
    static const std::map<RyResult, const char *> names = {
        {RY_OK, "RY_OK"},
        {RY_E_ARGUMENT, "RY_E_ARGUMENT"},
        {RY_E_NOT_FOUND, "RY_E_NOT_FOUND"},
        {RY_E_OPEN, "RY_E_OPEN"},
        {RY_E_CLOSE, "RY_E_CLOSE"},
        {RY_E_ACCESS, "RY_E_ACCESS"},
        {RY_E_READ, "RY_E_READ"},
        {RY_E_WRITE, "RY_E_WRITE"},
        {RY_E_SEEK, "RY_E_SEEK"},
        {RY_E_TRUNCATED, "RY_E_TRUNCATED"},
        {RY_E_MEMORY, "RY_E_MEMORY"},
        {RY_E_PRINTER, "RY_E_PRINTER"},
        {RY_E_BAD_DRIVE, "RY_E_BAD_DRIVE"},
        {RY_E_DISK_FULL, "RY_E_DISK_FULL"},
        {RY_E_SYSTEM, "RY_E_SYSTEM"},
        {RY_E_UNSUPPORTED_FILE, "RY_E_UNSUPPORTED_FILE"},
        {RY_E_DRIVE_LOCKED, "RY_E_DRIVE_LOCKED"},
        {RY_E_WRONG_KIND, "RY_E_WRONG_KIND"},
        {RY_E_IN_USE, "RY_E_IN_USE"},
        {RY_E_NOT_SUPPORTED, "RY_E_NOT_SUPPORTED"},
        {RY_E_OTHER, "RY_E_OTHER"},
        {RY_E_LIMIT, "RY_E_LIMIT"},
        {RY_E_KEY_NOT_FOUND, "RY_E_KEY_NOT_FOUND"},
        {RY_E_BUFFER_TOO_SMALL, "RY_E_BUFFER_TOO_SMALL"},
        {RY_E_CHECKSUM, "RY_E_CHECKSUM"},
        {RY_E_OTHER_KIND, "RY_E_OTHER_KIND"},
        {RY_E_SECTION_NOT_FOUND, "RY_E_SECTION_NOT_FOUND"},
    };
    auto it = names.find(code);
    return it == names.end() ? "RY_E_UNKNOWN" : it->second;
}

// Each inner pair starts with a string, so nlohmann::json builds an object and not an array.
// Finish stores it under "result", and FontJson does the same for every font file, so scripts see
// one shape for all results.
json ResultJson(RyResult code) {
    return json{{"code", code}, {"name", ResultName(code)}, {"text", RyGenResultText(code)}};
}

// Reports a library failure on standard error: "ryapi: WHAT: NAME (N): text".
int Failure(const std::string &what, RyResult code) {
    std::fprintf(stderr, "ryapi: %s: %s (%u): %s\n", what.c_str(), ResultName(code), static_cast<unsigned>(code),
                 RyGenResultText(code));
    // The status is the same for every library code, which lets callers report and leave in one
    // step with "return Failure(...)". The code itself is found only in the message or in the
    // JSON.
    return kExitFailure;
}

// The library's diagnostics lines of one call: RYAPI_LOG points at a private
// file for the call (unless the user set RYAPI_LOG, whose choice stands).
class Diagnostics {
public:
    // Must be constructed before the library call it is to capture, since the file name reaches
    // the library only through the environment. When the user has set a non-empty RYAPI_LOG, or
    // the temporary file cannot be made, path_ stays empty, and Lines and the destructor then
    // treat the object as inactive.
    Diagnostics() {
        const char *user = std::getenv("RYAPI_LOG");
        if (user && *user) return;
        // mkstemp replaces the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char path[] = "/tmp/ryapi-log-XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0) return;
        // Only the name is needed from here on: the library is told it through RYAPI_LOG, and
        // Lines opens the file again by name.
        close(fd);
        path_ = path;
        setenv("RYAPI_LOG", path, 1);
    }
    // Defined further down, because it uses g_diagnostics, which can be declared only once this
    // class is known.
    ~Diagnostics();
    // A copy would hold the same path, and the first of the two to be destroyed would remove the
    // file and the environment variable while the other still relied on them.
    Diagnostics(const Diagnostics &) = delete;
    Diagnostics &operator=(const Diagnostics &) = delete;

    // The lines written so far, without their "ryapi: " prefix.
    std::vector<std::string> Lines() const {
        // An empty result can mean that nothing was written, that the user's own RYAPI_LOG is in
        // force, or that the file could not be opened. Callers cannot tell these apart and treat
        // them alike.
        std::vector<std::string> lines;
        if (path_.empty()) return lines;
        FILE *f = std::fopen(path_.c_str(), "r");
        if (!f) return lines;
        char line[2048];
        // fgets takes at most 2047 characters at a time, so a longer line comes back as several
        // entries, and normally only the first of them has the prefix to strip.
        while (std::fgets(line, sizeof line, f)) {
            std::string text = line;
            if (!text.empty() && text.back() == '\n') text.pop_back();
            // rfind with position 0 tests only the start of the text, so "ryapi: " further along
            // the line is kept. The 7 is the length of that prefix, which Finish puts back when it
            // prints the line.
            if (text.rfind("ryapi: ", 0) == 0) text.erase(0, 7);
            lines.push_back(text);
        }
        std::fclose(f);
        return lines;
    }

private:
    // The temporary file this object owns, or empty when it made none. Empty also means that
    // RYAPI_LOG was not changed here and must not be unset.
    std::string path_;
};

Diagnostics *g_diagnostics = nullptr;  // of the running command, when it sends

// Clears the global pointer first, so that a later Finish cannot read through a destroyed object.
// The variable is unset and the file removed only when this object set them up, which leaves a
// user's own RYAPI_LOG and its file untouched.
Diagnostics::~Diagnostics() {
    if (g_diagnostics == this) g_diagnostics = nullptr;
    if (path_.empty()) return;
    unsetenv("RYAPI_LOG");
    unlink(path_.c_str());
}

// Ends a call whose only output is its result.  For the senders it also says
// where the job went (and, when the call failed, every reason the library
// gave).
int Finish(const std::string &what, RyResult code, json detail = json::object()) {
    // Read here, after the call has ended and while the command's Diagnostics object still exists.
    // Commands that do not go through Sending leave g_diagnostics null and get an empty list.
    const std::vector<std::string> lines = g_diagnostics ? g_diagnostics->Lines() : std::vector<std::string>();
    // In JSON mode the caller's detail object is completed and printed whole, on failure as well
    // as on success. The "diagnostics" key is present for every sending command, as an empty array
    // when there were no lines, and absent for the others.
    if (g.json) {
        detail["result"] = ResultJson(code);
        if (g_diagnostics) detail["diagnostics"] = lines;
        std::cout << detail.dump(2) << "\n";
    } else {
        // After a failure every line is shown, even with --quiet. After a success only lines that
        // start with "destination:" are shown, and --quiet drops those too.
        for (const std::string &line : lines)
            if (code != RY_OK || (!g.quiet && line.rfind("destination:", 0) == 0))
                std::fprintf(stderr, "ryapi: %s\n", line.c_str());
    }
    if (code != RY_OK) return Failure(what, code);
    return kExitOk;
}

// Runs a sending call with its diagnostics captured for Finish.
template <typename Call>
RyResult Sending(Diagnostics &diagnostics, Call call) {
    // The pointer is left set when the call returns, because Finish reads the lines afterwards.
    // Callers therefore declare the Diagnostics object in the same scope, ahead of both steps, and
    // its destructor clears the pointer.
    g_diagnostics = &diagnostics;
    return call();
}

// ---------------------------------------------------------------- names

struct Named {
    // The library constant that the name stands for. The tables below serve both directions:
    // NameOf turns values into text for output, and ParseNamed turns option text into values.
    int32_t value;
    const char *name;
};

// One entry is named "1". ParseNamed tries names before numbers, so that text selects RY_LANG_1 by
// its name and is not read as a decimal value.
const Named kLanguages[] = {{RY_LANG_NONE, "none"}, {RY_LANG_1, "1"},  {RY_LANG_PPDS, "ppds"},
                            {RY_LANG_POSTSCRIPT, "postscript"}, {RY_LANG_GL, "gl"}, {RY_LANG_PCL, "pcl"}};
const Named kDevices[] = {{RY_DEVICE_RAM, "ram"},       {RY_DEVICE_FLASH1, "flash1"}, {RY_DEVICE_FLASH2, "flash2"},
                          {RY_DEVICE_DISK1, "disk1"},   {RY_DEVICE_DISK2, "disk2"}};
const Named kKinds[] = {{RY_FONT_KIND_TYPE1, "type1"},
                        {RY_FONT_KIND_DLF, "dlf"},
                        {RY_FONT_KIND_PCL_RESOLUTION, "pcl-bitmap-resolution"},
                        {RY_FONT_KIND_PCL_BITMAP, "pcl-bitmap"},
                        {RY_FONT_KIND_PCL_OTHER, "pcl-other"},
                        {RY_FONT_KIND_PCL_SCALABLE, "pcl-scalable"},
                        {RY_FONT_KIND_PCL_UNBOUND, "pcl-scalable-unbound"},
                        {RY_FONT_KIND_PCL_SCALABLE15, "pcl-scalable-15"},
                        {RY_FONT_KIND_TRUETYPE, "truetype"},
                        {RY_FONT_KIND_TFM, "tfm"},
                        {RY_FONT_KIND_FMF, "fmf"},
                        {RY_FONT_KIND_PFM, "pfm"}};
const Named kCategories[] = {{RY_FONT_CATEGORY_NONE, "none"},
                             {RY_FONT_CATEGORY_METRICS, "metrics"},
                             {RY_FONT_CATEGORY_PROGRAM, "program"},
                             {RY_FONT_CATEGORY_METRICS_BESIDE, "metrics-with-program"},
                             {RY_FONT_CATEGORY_TRUETYPE, "truetype"}};

// Taking the table by array reference lets the compiler deduce its length, so a new entry needs no
// count to be updated. A value without an entry comes back as its decimal digits, which means
// output shows an unknown kind as a number and not as an empty cell.
template <size_t N>
std::string NameOf(const Named (&table)[N], int64_t value) {
    for (const Named &n : table)
        if (n.value == value) return n.name;
    return std::to_string(value);
}

// The value of a name of the table (letter case ignored) or of a decimal
// number; false when the text is neither.
template <size_t N>
bool ParseNamed(const Named (&table)[N], const std::string &text, int32_t *value) {
    // Names win over numbers. Text that matches no name is read as a number, which need not belong
    // to any entry of the table: the call succeeds for every decimal value that fits in 32 bits.
    for (const Named &n : table) {
        if (strcasecmp(text.c_str(), n.name) == 0) {
            *value = n.value;
            return true;
        }
    }
    char *end = nullptr;
    // strtol reports overflow only through errno and does not clear it on success, so an earlier
    // error would otherwise make a good number look bad.
    errno = 0;
    const long number = std::strtol(text.c_str(), &end, 10);
    // The empty text needs its own test: strtol stops at once on the terminating zero, so *end is
    // 0 as if a number had been read in full. Trailing characters, as in "12x", leave *end
    // non-zero. The range test matters where long is wider than 32 bits, as with 4294967296.
    if (text.empty() || *end != 0 || errno || number < INT32_MIN || number > INT32_MAX) return false;
    *value = static_cast<int32_t>(number);
    return true;
}

// For text that a NamedValue validator has accepted, or for a default written in this program.
// Text that does not parse gives 0 without an error, so a new option that ends up here needs the
// validator too.
template <size_t N>
int32_t ValueOf(const Named (&table)[N], const std::string &text) {
    int32_t value = 0;
    ParseNamed(table, text, &value);  // checked by NamedValue when parsed
    return value;
}

// Checks that an option's text is a name of the table or a number.
template <size_t N>
CLI::Validator NamedValue(const Named (&table)[N], const char *what) {
    // CLI11 takes an empty string as acceptance and any other as the error message to show. The
    // lambda keeps a reference to the table and runs later, during parsing, so the table must
    // outlive this call; the ones used here live as long as the program.
    return CLI::Validator(
        [&table](const std::string &text) -> std::string {
            int32_t value;
            return ParseNamed(table, text, &value) ? "" : "unknown value '" + text + "'";
        },
        what);
}

// ---------------------------------------------------------------- job options

struct JobArgs {
    // The option values of one command, as CLI11 writes them. Numbers are held as int and narrowed
    // in MakeOptions after the range checks, and the language stays text until then. The object
    // has to outlive both parsing and the library call, because the options and the message
    // pointer refer into it.
    bool pjl = false;
    bool sw = false;
    std::string language = "pcl";
    int copies = 0;
    int port = 0;
    int adapter = 0;
    std::string message;
    // Not set by AddJobOptions: commands that take an ID bind their own --id option to it. In the
    // others it stays 0.
    int resourceId = 0;
    int storagePrefix = 0;
};

// Binds the options shared by the sending commands to `job` by reference, so `job` must still
// exist when main parses the command line. `send` passes "none" as the default language, while the
// other callers keep "pcl".
void AddJobOptions(CLI::App *app, JobArgs &job, const char *defaultLanguage = "pcl") {
    // Has to come before the --language option is added, since capture_default_str copies the
    // value held at that moment into the help text.
    job.language = defaultLanguage;
    auto *pjl = app->add_flag("--pjl", job.pjl, "frame the job in PJL");
    auto *sw = app->add_flag("--switch", job.sw, "frame the job with the escape-bracket-K language switch");
    // The two framings are alternatives, so giving both is a usage error found while parsing, and
    // MakeOptions sets at most one of the two flags.
    pjl->excludes(sw);
    app->add_option("--language", job.language, "printer language: none, ppds, postscript, gl, pcl or 0-5")
        ->check(NamedValue(kLanguages, "LANGUAGE"))
        ->capture_default_str();
    app->add_option("--copies", job.copies, "copies command (0: none)")->check(CLI::Range(0, 65535));
    app->add_option("--port", job.port, "network printer port of the network module (0: queue or file)")
        ->check(CLI::Range(0, 65535));
    app->add_option("--adapter", job.adapter, "network adapter number")->check(CLI::Range(0, 65535));
    app->add_option("--message", job.message, "panel message and document name");
}

// Turns the parsed options into the library's structure. The result borrows the text of
// job.message, so `job` must neither be changed nor destroyed while the structure is in use. Each
// callback calls this after parsing, right before its library call.
RyJobOptions MakeOptions(const JobArgs &job) {
    RyJobOptions options;
    // Clears every field, including those not assigned below. fontQueryMode, for one, stays 0
    // unless the font download command sets it afterwards.
    std::memset(&options, 0, sizeof options);
    if (job.pjl) options.flags |= RY_JOB_PJL;
    if (job.sw) options.flags |= RY_JOB_SWITCH;
    options.language = ValueOf(kLanguages, job.language);
    // These casts lose nothing, because the options behind them are limited to 0 to 65535 when
    // parsed. A caller that fills JobArgs in another way has to keep to that range itself.
    options.copies = static_cast<uint16_t>(job.copies);
    options.port = static_cast<uint16_t>(job.port);
    options.adapter = static_cast<uint16_t>(job.adapter);
    options.resourceId = static_cast<uint16_t>(job.resourceId);
    options.storagePrefix = job.storagePrefix;
    // An omitted message and an empty one both become a null pointer, so the library cannot tell
    // the two apart.
    options.message = job.message.empty() ? nullptr : job.message.c_str();
    return options;
}

// ---------------------------------------------------------------- progress

// A progress bar on standard error, only when it is a terminal.
struct Progress {
    // Checked on each call, so callers need not ask first. With --quiet, or with standard error
    // sent to a file or pipe, no bar and no control characters are written.
    static bool Enabled() { return !g.quiet && isatty(STDERR_FILENO); }
    static void Show(const char *label, unsigned percent) {
        if (!Enabled()) return;
        // Callers may pass more than 100, for example when an output file is larger than its
        // input. Without this limit the width left for blanks would become negative and the bar
        // would run past its closing bracket.
        if (percent > 100) percent = 100;
        // The bar is 30 cells wide and rounds down: 50 percent fills 50 * 30 / 100 = 15 cells, and
        // 45 percent fills 13. The literal in the next statement must hold at least `width` equals
        // signs, as the precision only cuts it short.
        const int width = 30, filled = static_cast<int>(percent * width / 100);
        std::fprintf(stderr, "\r%-10.10s [%.*s%*s] %3u%%", label, filled, "==============================",
                     width - filled, "", percent);
        std::fflush(stderr);
    }
    static void Done() {
        // Overwrites the bar with 50 blanks and returns to the start of the line. The bar takes 48
        // columns (10 for the label, 32 for the bracketed cells, 4 for the percentage and 2
        // spaces), so a wider bar needs more blanks here.
        if (Enabled()) std::fprintf(stderr, "\r%*s\r", 50, "");
    }
};

// The library reports each member's compressed size; the bar shows how much
// of the archive's bytes the members written so far account for.
uint64_t g_zipBytes = 0, g_zipDone = 0;

// Called by the library during extraction, with no context argument, which is why the totals are
// globals. For an archive of 1000 bytes, members of 400 and then 500 compressed bytes show 40 and
// then 90 percent.
int32_t ZipProgress(const char *, uint32_t compressedSize, uint32_t) {
    g_zipDone += compressedSize;
    // A total of 0 means that the archive's size could not be read or that it is empty. The bar
    // then shows 100, and the division by zero is avoided.
    const uint64_t percent = g_zipBytes ? g_zipDone * 100 / g_zipBytes : 100;
    Progress::Show("extract", static_cast<unsigned>(percent));
    return 0;
}

// Given only to the font search; the macro and demonstration searches are called without a
// progress callback.
int32_t FindProgress(RyFontInfo *, uint32_t percent) {
    Progress::Show("search", percent);
    return 0;
}

// A large send to a file destination shows its progress: a watcher thread
// compares the destination's size with the input's (it only looks at the
// file; the library runs on the calling thread alone).
class SendProgress {
public:
    // Starts the watcher only when a bar can be shown and the input is at least 8 MiB (8 << 20
    // bytes). Otherwise no thread exists and Stop has nothing to join. The size limit also keeps
    // `total` above zero for the division in the thread.
    SendProgress(const std::string &input, const std::string &destination, bool append) {
        struct stat in, out;
        if (!Progress::Enabled() || stat(input.c_str(), &in) != 0 || in.st_size < (8 << 20)) return;
        // When appending, the bytes already in the destination are not part of this send, so they
        // are noted before it begins and subtracted later. A destination that does not exist yet
        // counts as 0.
        const off_t start = append && stat(destination.c_str(), &out) == 0 ? out.st_size : 0;
        // The strings and sizes are captured by value, so the thread does not depend on the
        // constructor's arguments. It does use `this` for done_, so the thread must be joined
        // before the object goes away, which the destructor does through Stop.
        watcher_ = std::thread([this, destination, start, total = in.st_size] {
            while (!done_.load()) {
                struct stat st;
                // A queue name normally has no file behind it, so stat fails and no bar appears;
                // devices and pipes are passed over as well. The size must have reached `start`,
                // or the difference would be negative and turn into a huge unsigned number.
                // Appending 40 MiB to a 10 MiB file shows (30 - 10) * 100 / 40 = 50 percent once
                // the file has reached 30 MiB.
                if (stat(destination.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= start)
                    Progress::Show("send", static_cast<unsigned>((st.st_size - start) * 100 / total));
                // Also bounds how long Stop may wait: the thread notices done_ after at most about
                // one such pause.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    ~SendProgress() { Stop(); }
    // May be called more than once: after the first join the thread is no longer joinable, so the
    // destructor's call does nothing further. The bar is erased only after the join, because the
    // thread could otherwise draw it again.
    void Stop() {
        done_ = true;
        if (watcher_.joinable()) {
            watcher_.join();
            Progress::Done();
        }
    }

private:
    // Written by the calling thread and read by the watcher, hence atomic.
    std::atomic<bool> done_{false};
    std::thread watcher_;
};

// ---------------------------------------------------------------- font info

json FontJson(const std::string &path, RyResult result, const RyFontInfo &info) {
    // Numeric codes are given next to their names, so scripts can compare numbers while people
    // read the text. The character arrays of `info` are copied into the JSON value, so the caller
    // may reuse or free the structure afterwards.
    return json{{"path", path},
                {"result", ResultJson(result)},
                {"kind", info.kind},
                {"kindName", NameOf(kKinds, info.kind)},
                {"category", info.category},
                {"categoryName", NameOf(kCategories, info.category)},
                {"flags", info.flags},
                {"description", info.description},
                {"detail", info.detail},
                {"symbolSet", info.symbolSet},
                {"fileSize", info.fileSize},
                {"printerMemory", info.printerMemory},
                {"xResolution", info.xResolution},
                {"yResolution", info.yResolution},
                {"companionPath1", info.companionPath1},
                {"companionPath2", info.companionPath2}};
}

// Queries each file in turn and carries on after a failure, so one bad file does not hide the
// others. All results go into both the JSON list and the table, and one of the two is printed at
// the end; the exit status is a failure if any file failed.
int FontInfo(const std::vector<std::string> &files, int mode, bool noMetrics) {
    json list = json::array();
    Output table({"FILE", "RESULT", "KIND", "CATEGORY", "SIZE", "DESCRIPTION"});
    int status = kExitOk;
    for (const std::string &file : files) {
        RyFontInfo info;
        // Cleared for each file, because the fields are put into the list and the table even when
        // the query fails. They then read as empty text and zeros and not as leftovers from the
        // stack.
        std::memset(&info, 0, sizeof info);
        const RyResult r = RyFonQueryInfo(file.c_str(), &info, mode, noMetrics ? 0 : 1);
        list.push_back(FontJson(file, r, info));
        table.Row({file, r == RY_OK ? "ok" : ResultName(r), NameOf(kKinds, info.kind),
                   NameOf(kCategories, info.category), std::to_string(info.fileSize), info.description});
        // RY_E_NOT_SUPPORTED shows in the RESULT column but does not count as a failure, so a run
        // over mixed files can still end with status 0.
        if (r != RY_OK && r != RY_E_NOT_SUPPORTED) {
            Failure(file, r);
            status = kExitFailure;
        }
    }
    if (g.json) std::cout << list.dump(2) << "\n";
    else table.Print(std::cout);
    return status;
}

// ---------------------------------------------------------------- find

int Find(const std::string &what, const std::string &dir, bool recurse, int type, int category, int limit, int mode,
         int language) {
    // Passed by address: it takes the limit into the search and is printed afterwards as the
    // number found. The --limit option is held to 0 to 65535, so the cast loses nothing.
    uint16_t count = static_cast<uint16_t>(limit);
    RyFindEntry *list = nullptr;
    if (what == "fonts")
        list = RyFonFind2(dir.c_str(), &count, type, category, mode, recurse ? 1 : 0, FindProgress);
    else if (what == "macros")
        list = RyMacFind(dir.c_str(), &count, language, mode, recurse ? 1 : 0);
    else
        list = RyDemFind(dir.c_str(), &count, 0, recurse ? 1 : 0);
    Progress::Done();
    json items = json::array();
    Output table(what == "fonts" ? std::vector<std::string>{"PATH", "KIND", "CATEGORY", "SIZE", "DESCRIPTION"}
                                 : std::vector<std::string>{"PATH", "TYPE", "SIZE", "NAME"});
    for (const RyFindEntry *e = list; e; e = e->next) {
        json item{{"path", e->path}, {"type", e->type}, {"size", e->size}, {"nameOffset", e->nameOffset}};
        // `info` is an untyped pointer and is read as a RyFontInfo only for a font search. Entries
        // of the other searches, and font entries without it, take the plain branch.
        if (what == "fonts" && e->info) {
            const RyFontInfo &info = *static_cast<const RyFontInfo *>(e->info);
            item["font"] = FontJson(e->path, RY_OK, info);
            table.Row({e->path, NameOf(kKinds, info.kind), NameOf(kCategories, info.category), std::to_string(e->size),
                       info.description});
        } else {
            // Shows the name part of the path. For "/a/b.prn" with nameOffset 3 the table shows
            // "b.prn". An offset at or past the end falls back to 0, so the whole path is shown
            // and nothing is read beyond the text.
            const size_t offset = e->nameOffset < std::strlen(e->path) ? e->nameOffset : 0;
            table.Row({e->path, std::to_string(e->type), std::to_string(e->size), e->path + offset});
        }
        items.push_back(item);
    }
    // One release function serves all three searches. It must come after the loop, because the
    // entries are read from the list there; the JSON items and table rows passed on above are what
    // is printed below.
    RyFonFindFree(list);
    if (g.json) std::cout << json{{"count", count}, {"entries", items}}.dump(2) << "\n";
    else {
        table.Print(std::cout);
        std::cout << count << " found\n";
    }
    return kExitOk;
}

// ---------------------------------------------------------------- ini

int Ini(const std::string &op, const std::string &file, const std::string &section, const std::string &key,
        const std::string &value) {
    // Read mode for get, read-write (created when missing) for set, read-write
    // of an existing file for delete.
    RyIniHandle *ini = RyIniOpen2(file.c_str(), op == "get" ? RY_INI_READ : op == "set" ? RY_INI_APPEND : RY_INI_READ_WRITE);
    // The open call gives only a null pointer and no code, so RY_E_OPEN stands for whatever the
    // reason was. From here on each path closes the handle before it returns.
    if (!ini) return Failure(file, RY_E_OPEN);
    int status = kExitOk;
    char buffer[4096];
    uint32_t count = 0;
    // The lookup is made for all three operations. For get it is the answer itself, for delete it
    // shows whether there is an entry to remove, and for set its result is ignored, since a key
    // that does not exist yet is normal there.
    const RyResult found = RyIniRead2(ini, section.c_str(), key.c_str(), nullptr, buffer, sizeof buffer, &count);
    // Reports a missing entry with the lookup's own code before any change is made; RyIniDelete's
    // result, tested below, only tells success from failure.
    if (op == "delete" && found != RY_OK) {
        RyIniClose(ini);
        return Failure(section + "/" + key, found);
    }
    if (op == "get") {
        const RyResult r = found;
        if (r != RY_OK) status = Failure(section + "/" + key, r);
        else if (g.json)
            std::cout << json{{"section", section}, {"key", key}, {"value", std::string(buffer)}}.dump(2) << "\n";
        else
            std::cout << buffer << "\n";
        RyIniClose(ini);
        return status;
    }
    // Both calls return 0 on failure, unlike the RyResult functions, where RY_OK means success.
    // For delete, an empty value is passed as null, so an omitted VALUE and an empty one mean the
    // same.
    const int32_t r = op == "set" ? RyIniWrite(ini, section.c_str(), key.c_str(), value.c_str())
                                  : RyIniDelete(ini, section.c_str(), key.c_str(), value.empty() ? nullptr : value.c_str());
    // Closed before either result is tested, so the handle is released when the change failed as
    // well. The close has its own result because it can fail too: a change accepted in memory is
    // not done until the file is written back.
    const int32_t closed = RyIniClose(ini);
    if (r == 0) return Failure(section + "/" + key, RY_E_MEMORY);
    if (closed == 0) {
        std::fprintf(stderr, "ryapi: %s: the file could not be written back\n", file.c_str());
        return kExitFailure;
    }
    if (g.json) std::cout << json{{"section", section}, {"key", key}, {"done", op}}.dump(2) << "\n";
    return kExitOk;
}

// ---------------------------------------------------------------- inspect

// Describes a PCL font descriptor through the library's own identification
// (the descriptor alone is a soft font file it can read).
void DescribeFont(const std::string &descriptor, ryapi_tool::Item &font) {
    // The query function takes a path and not a buffer, so the descriptor's bytes go through a
    // temporary file that exists only for this call. If it cannot be created, the item is left as
    // it was, without even the "identified" field.
    char path[] = "/tmp/ryapi-inspect-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return;
    // A short write counts as a failure. The query is then skipped and the item marked as not
    // identified, because a cut descriptor could be described wrongly.
    const bool written = write(fd, descriptor.data(), descriptor.size()) == static_cast<ssize_t>(descriptor.size());
    close(fd);
    RyFontInfo info;
    std::memset(&info, 0, sizeof info);
    const RyResult r = written ? RyFonQueryInfo(path, &info, 0, 1) : RY_E_WRITE;
    // Removed before the result is looked at, so both the failing and the successful path leave no
    // file behind. This runs once for each descriptor the inspector passes in, so leftovers would
    // add up.
    unlink(path);
    if (r != RY_OK) {
        font.fields["identified"] = false;
        return;
    }
    font.fields["identified"] = true;
    font.fields["kind"] = info.kind;
    font.fields["kindName"] = NameOf(kKinds, info.kind);
    font.fields["description"] = info.description;
    font.fields["detail"] = info.detail;
    font.fields["symbolSet"] = info.symbolSet;
    font.fields["proportional"] = (info.flags & RY_FONT_FLAG_PROPORTIONAL) != 0;
    // Two numbers in braces make a JSON array, such as [300, 300]. The field is left out when the
    // horizontal resolution is 0.
    if (info.xResolution) font.fields["resolution"] = {info.xResolution, info.yResolution};
    // Appends to the inspector's own summary text and does not replace it, so the line still
    // begins with what the inspector wrote.
    font.summary += ": " + std::string(info.description);
    if (info.symbolSet[0]) font.summary += ", symbol set " + std::string(info.symbolSet);
}

// Counts of a job's items, for the test printer's one line per job.
class JobSummary {
public:
    // Data runs are added up in bytes, while other items are counted by type. An item of type
    // "language" is counted and also has its name collected, in stream order and with repeats
    // kept. Such an item must carry a string field "language", since the lookup on a const object
    // has no fallback for a missing key.
    void Add(const ryapi_tool::Item &item) {
        if (item.type == "data") data_ += item.length;
        else ++counts_[item.type];
        if (item.type == "language") languages_ += (languages_.empty() ? "" : ",") + item.fields["language"].get<std::string>();
    }
    // The types come out in alphabetical order, because the map is sorted. Two fonts, one language
    // item naming PCL and 500 bytes of data give "2 font, 1 language, language PCL, 500 bytes of
    // data". The data part is there even when it is 0, so the line is never empty.
    std::string Line() const {
        std::string line;
        for (const auto &[type, n] : counts_) line += (line.empty() ? "" : ", ") + std::to_string(n) + " " + type;
        if (!languages_.empty()) line += (line.empty() ? "" : ", ") + std::string("language ") + languages_;
        line += (line.empty() ? "" : ", ") + std::to_string(data_) + " bytes of data";
        return line;
    }

private:
    std::map<std::string, int> counts_;
    std::string languages_;
    uint64_t data_ = 0;
};

int InspectJob(const std::string &file, bool showSecrets) {
    // A single "-" selects standard input, so a file of that name has to be given as "./-".
    FILE *in = file == "-" ? stdin : std::fopen(file.c_str(), "rb");
    if (!in) {
        std::fprintf(stderr, "ryapi: %s: %s\n", file.c_str(), std::strerror(errno));
        return kExitUsage;
    }
    ryapi_tool::InspectOptions options;
    options.showSecrets = showSecrets;
    options.describeFont = DescribeFont;
    bool first = true;
    // The array is written piece by piece as items arrive and is not collected first, which keeps
    // memory use independent of the job's length. The brackets and commas are therefore placed by
    // hand.
    if (g.json) std::cout << "[";
    const bool clean = ryapi_tool::Inspect(in, options, [&](const ryapi_tool::Item &item) {
        if (g.json) {
            json j{{"offset", item.offset}, {"length", item.length}, {"type", item.type}, {"summary", item.summary}};
            // An item's own fields are placed beside the fixed keys, not nested. A field called
            // "offset", "length", "type" or "summary" would replace the fixed value, so new fields
            // need other names.
            for (auto it = item.fields.begin(); it != item.fields.end(); ++it) j[it.key()] = it.value();
            // Each item takes one line. `first` picks the separator, so a comma stands only
            // between items and the array stays valid JSON.
            std::cout << (first ? "\n" : ",\n") << j.dump();
        } else {
            char offset[32];
            std::snprintf(offset, sizeof offset, "%10llu", static_cast<unsigned long long>(item.offset));
            // Pads the type to a column of 16: "uel" is followed by 13 spaces. A type of 16
            // characters or more still gets one space, and the length test keeps the unsigned
            // subtraction from wrapping.
            std::cout << offset << "  " << item.type << std::string(item.type.size() < 16 ? 16 - item.type.size() : 1, ' ')
                      << item.summary << "\n";
        }
        first = false;
    });
    // With no items the output is "[]" on one line; otherwise the closing bracket goes on a line
    // of its own.
    if (g.json) std::cout << (first ? "]\n" : "\n]\n");
    if (in != stdin) std::fclose(in);
    // A malformed stream ends with status 1, the same as a file that cannot be opened. Status 2 is
    // kept for failures reported by the library.
    return clean ? kExitOk : kExitUsage;
}

// The one-line summary of a stored job.
std::string DescribeJob(const std::string &path) {
    FILE *in = std::fopen(path.c_str(), "rb");
    if (!in) return "";
    ryapi_tool::InspectOptions options;
    options.describeFont = DescribeFont;
    JobSummary summary;
    const bool clean = ryapi_tool::Inspect(in, options, [&](const ryapi_tool::Item &item) { summary.Add(item); });
    std::fclose(in);
    return summary.Line() + (clean ? "" : " (malformed)");
}

// "[HOST:]PORT", "[v6]:PORT".
bool ParseListen(const std::string &text, ryapi_tool::PrinterOptions *options) {
    std::string host = options->host, port = text;
    // The brackets keep the colons of an IPv6 address apart from the one before the port. For
    // "[::1]:9100" the "]:" is at position 4, so the host is the 3 characters "::1" and the port
    // text starts at position 6.
    if (!text.empty() && text[0] == '[') {
        const size_t close = text.find("]:");
        if (close == std::string::npos) return false;
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else if (text.find(':') != std::string::npos) {
        // Splits at the last colon, so "localhost:9100" gives "localhost" and "9100". In ":9100"
        // the host part is empty, and the check below refuses it.
        host = text.substr(0, text.rfind(':'));
        port = text.substr(text.rfind(':') + 1);
    }
    char *end = nullptr;
    const long number = std::strtol(port.c_str(), &end, 10);
    // The port text must be a number to its last character and lie in 0 to 65535, which makes the
    // cast below exact. An empty port needs its own test, since strtol would give 0 for it, and 0
    // is a valid choice here.
    if (port.empty() || *end || number < 0 || number > 65535 || host.empty()) return false;
    options->host = host;
    options->port = static_cast<uint16_t>(number);
    return true;
}

}  // namespace

// Declares each command with its variables and callback, then parses. CLI11 runs the chosen
// command's callback from within parse, and the callback leaves its exit code in `status`. Options
// and callbacks hold references to the locals of this function, so these must be declared here and
// not in an inner scope that ends before parse.
int main(int argc, char **argv) {
    CLI::App app{"ryapi: send jobs, fonts, macros and demonstration pages to printers; identify and convert "
                 "fonts; search resource trees; extract ZIP archives; edit INI files."};
    app.set_version_flag("--version", std::string("ryapi ") + kVersion);
    app.add_flag("--json", g.json, "print one JSON document instead of text");
    app.add_flag("-q,--quiet", g.quiet, "no progress bars");
    // Exactly one command must be given, so one set of variables is in use in a run. The groups
    // font, demo, macro and zip ask the same of their own subcommands.
    app.require_subcommand(1);
    int status = kExitOk;

    // send
    std::string sendFile, sendDest;
    bool sendAppend = false;
    JobArgs sendJob;
    auto *send = app.add_subcommand("send", "send a file to a queue, a network printer or a file");
    send->add_option("FILE", sendFile, "the file to send")->required();
    send->add_option("DEST", sendDest, "a CUPS queue, or a file (with --port: the network printer)")->required();
    send->add_flag("--append", sendAppend, "append to a file destination");
    AddJobOptions(send, sendJob, "none");
    send->callback([&] {
        // Built inside the callback, when the option values are known. The same code outside it
        // would run before parsing and see only the defaults.
        RyJobOptions options = MakeOptions(sendJob);
        Diagnostics diagnostics;
        // Comes after `diagnostics`, so RYAPI_LOG is already set when the watcher thread starts,
        // and the thread is gone before the variable is unset.
        SendProgress progress(sendFile, sendDest, sendAppend);
        const RyResult r = Sending(diagnostics, [&] {
            return RyDatSendFile(sendFile.c_str(), sendDest.c_str(), &options, sendAppend ? 1 : 0);
        });
        // Ends the watcher and clears the bar before Finish prints, so the two do not mix on the
        // terminal.
        progress.Stop();
        status = Finish("send " + sendFile, r, json{{"file", sendFile}, {"destination", sendDest}});
    });

    // font
    auto *font = app.add_subcommand("font", "font files: info, convert, download");
    font->require_subcommand(1);
    std::vector<std::string> infoFiles;
    int infoMode = 0;
    bool infoNoMetrics = false;
    auto *info = font->add_subcommand("info", "identify and describe font files");
    info->add_option("FILE", infoFiles, "font files")->required();
    info->add_option("--mode", infoMode, "companion file requirements (2, 4, 5; 0: none)");
    info->add_flag("--no-metrics", infoNoMetrics, "refuse metrics-only files");
    info->callback([&] { status = FontInfo(infoFiles, infoMode, infoNoMetrics); });

    std::string convSource, convTarget, convTfm, convSymbolSet;
    int convMode = 1, convFontType = 2;
    auto *convert = font->add_subcommand("convert", "convert font metrics (AFM, PFM, PCL, TFM, printer fonts)");
    convert->add_option("SRC", convSource, "the file to convert")->required();
    convert->add_option("DST", convTarget, "the output file (default: derived from SRC)");
    convert->add_option("--mode", convMode,
                        "1 AFM->PFM, 2 AFM->PFM+PSM, 3 PFM->AFM, 4 printer font->PBM, 5 PCL->PFM, 6 TFM->PFM")
        ->check(CLI::Range(1, 6))
        ->required();
    convert->add_option("--tfm", convTfm, "mode 6: the TFM file");
    convert->add_option("--symbol-set", convSymbolSet, "mode 6: the symbol set (such as 19U)");
    convert->add_option("--font-type", convFontType, "mode 6: 2 or 4")->check(CLI::IsMember({2, 4}));
    convert->callback([&] {
        // Carries the extra input of mode 6, the TFM path and the symbol set; the other modes pass
        // a null pointer in its place. The same TFM path goes into both companion fields, and
        // snprintf cuts any text that is longer than its field.
        RyFontInfo fi;
        std::memset(&fi, 0, sizeof fi);
        std::snprintf(fi.companionPath1, sizeof fi.companionPath1, "%s", convTfm.c_str());
        std::snprintf(fi.companionPath2, sizeof fi.companionPath2, "%s", convTfm.c_str());
        std::snprintf(fi.symbolSet, sizeof fi.symbolSet, "%s", convSymbolSet.c_str());
        const RyResult r = RyFonConvert(convSource.c_str(), convTarget.empty() ? nullptr : convTarget.c_str(),
                                        convMode == 6 ? &fi : nullptr, convFontType, convMode);
        json detail{{"source", convSource}, {"target", convTarget}, {"mode", convMode}};
        // Taken from the structure after the call, so it shows what the field holds then, which
        // need not be the option's text.
        if (convMode == 6) detail["symbolSet"] = fi.symbolSet;
        status = Finish("convert " + convSource, r, detail);
    });

    std::string dlFont, dlDest, dlTarget = "1";
    JobArgs dlJob;
    int dlFontMode = 0;
    auto *download = font->add_subcommand("download", "download a font into a printer");
    download->add_option("FONT", dlFont, "PCL soft font, escape-equals font or Type 1 font (PFA, PFB)")->required();
    download->add_option("DEST", dlDest, "a CUPS queue or a file (with --port: the network printer)")->required();
    download->add_option("--target", dlTarget, "ram, flash1, flash2, disk1, disk2")
        ->check(NamedValue(kDevices, "DEVICE"));
    download->add_option("--id", dlJob.resourceId, "PCL font ID")->check(CLI::Range(0, 65535));
    download->add_option("--font-mode", dlFontMode, "companion requirements passed to identification");
    AddJobOptions(download, dlJob);
    download->callback([&] {
        RyJobOptions options = MakeOptions(dlJob);
        // Set separately because MakeOptions knows only JobArgs, which has no such field.
        options.fontQueryMode = dlFontMode;
        Diagnostics diagnostics;
        const RyResult r = Sending(diagnostics, [&] {
            return RyFonDownload(dlFont.c_str(), dlDest.c_str(), &options, ValueOf(kDevices, dlTarget));
        });
        status = Finish("download " + dlFont, r, json{{"font", dlFont}, {"destination", dlDest}});
    });

    // demo
    std::string demoFile, demoDest, demoName, demoDevice = "2";
    int demoKind = 1;
    JobArgs demoJob;
    auto *demo = app.add_subcommand("demo", "demonstration pages");
    demo->require_subcommand(1);
    auto *demoDownload = demo->add_subcommand("download", "store a demonstration page in printer storage");
    demoDownload->add_option("FILE", demoFile, "the demonstration file")->required();
    demoDownload->add_option("DEST", demoDest, "a CUPS queue or a file")->required();
    demoDownload->add_option("--kind", demoKind, "download form 1 to 5")->check(CLI::Range(1, 5));
    demoDownload->add_option("--name", demoName, "the stored name (default: the file name)");
    demoDownload->add_option("--device", demoDevice, "flash1, flash2, disk1, disk2")
        ->check(NamedValue(kDevices, "DEVICE"));
    AddJobOptions(demoDownload, demoJob);
    demoDownload->callback([&] {
        RyJobOptions options = MakeOptions(demoJob);
        RyDemoInfo info;
        std::memset(&info, 0, sizeof info);
        // The page's form, device and stored name travel in this structure, next to the general
        // job options. Without --name the name is an empty string.
        info.kind = demoKind;
        info.device = ValueOf(kDevices, demoDevice);
        std::snprintf(info.name, sizeof info.name, "%s", demoName.c_str());
        Diagnostics diagnostics;
        const RyResult r =
            Sending(diagnostics, [&] { return RyDemDownload(demoFile.c_str(), demoDest.c_str(), &options, &info); });
        status = Finish("demo download " + demoFile, r, json{{"file", demoFile}, {"destination", demoDest}});
    });

    // macro
    auto *macro = app.add_subcommand("macro", "PCL and PPDS macros, PostScript overlays");
    macro->require_subcommand(1);
    // Shared by all macro subcommands. macOutput is the file to write for create and the
    // destination for download, activate and delete.
    std::string macSource, macOutput, macName, macDevice = "1";
    int macMode = 2;
    // The default is the same code that validate treats as "a print file", so without --state the
    // source is taken to be a print file and not a finished macro.
    uint32_t macState = RY_E_WRONG_KIND;
    bool macEnable = true, macDisable = false;
    JobArgs macJob;
    // Captures by reference, so the values are read when a callback calls it, after parsing. The
    // macro ID goes into callId here and into resourceId through MakeOptions; both come from the
    // one --id option.
    auto macroInfo = [&]() {
        RyMacroInfo info;
        std::memset(&info, 0, sizeof info);
        std::snprintf(info.name, sizeof info.name, "%s", macName.c_str());
        info.device = ValueOf(kDevices, macDevice);
        info.callId = static_cast<uint16_t>(macJob.resourceId);
        return info;
    };
    auto macroJson = [](const RyMacroInfo &info) {
        return json{{"name", info.name},     {"flags", info.flags},     {"callId", info.callId},
                    {"device", info.device}, {"foundId", info.foundId}, {"filterMask", info.filterMask}};
    };
    auto *macCreate = macro->add_subcommand("create", "turn a print file into a macro or overlay file");
    macCreate->add_option("SRC", macSource, "the print file")->required();
    macCreate->add_option("OUT", macOutput, "the macro file to write")->required();
    macCreate->add_option("--name", macName, "macro or overlay name");
    macCreate->add_option("--id", macJob.resourceId, "macro ID")->check(CLI::Range(0, 65535));
    macCreate->add_option("--language", macJob.language, "ppds, postscript or pcl")
        ->check(NamedValue(kLanguages, "LANGUAGE"));
    macCreate->callback([&] {
        RyJobOptions options = MakeOptions(macJob);
        RyMacroInfo info = macroInfo();
        const RyResult r = RyMacCreate(macSource.c_str(), macOutput.c_str(), &options, &info);
        // No Diagnostics object is used, since create writes a local file and does not send. The
        // JSON shows the structure as it stands after the call.
        status = Finish("macro create " + macSource, r, json{{"macro", macroJson(info)}});
    });
    auto *macValidate = macro->add_subcommand("validate", "tell whether a file is a macro or overlay");
    macValidate->add_option("FILE", macSource, "the file")->required();
    macValidate->add_option("--language", macJob.language, "ppds, postscript or pcl")
        ->check(NamedValue(kLanguages, "LANGUAGE"));
    macValidate->callback([&] {
        RyJobOptions options = MakeOptions(macJob);
        RyMacroInfo info = macroInfo();
        const RyResult r = RyMacValidate(macSource.c_str(), &options, &info);
        json detail{{"file", macSource}, {"macro", macroJson(info)}, {"resourceId", options.resourceId}};
        // The check comes ahead of Finish, which would report this code as a failure with status
        // 2. In JSON mode the code still appears under "result", so scripts can tell a print file
        // from a macro although both end with status 0.
        if (r == RY_E_WRONG_KIND) {  // a print file, not a macro: an answer, not a failure
            if (g.json) {
                detail["result"] = ResultJson(r);
                std::cout << detail.dump(2) << "\n";
            } else {
                std::cout << macSource << ": a print file (not a macro)\n";
            }
            status = kExitOk;
            return;
        }
        // In text mode Finish prints nothing on success for a command without diagnostics, so the
        // answer is printed here. JSON output is left to Finish.
        if (r == RY_OK && !g.json) std::cout << macSource << ": a macro, ID " << options.resourceId << "\n";
        status = Finish("macro validate " + macSource, r, detail);
    });
    auto *macDownload = macro->add_subcommand("download", "download a macro or overlay");
    macDownload->add_option("SRC", macSource, "the macro or print file")->required();
    macDownload->add_option("DEST", macOutput, "a CUPS queue or a file")->required();
    macDownload->add_option("--mode", macMode, "1 print once as overlay, 2 store, 3 send unchanged")
        ->check(CLI::Range(1, 3));
    macDownload->add_option("--state", macState, "0: the file is a macro; 29: a print file (framed)")
        ->check(CLI::IsMember({0u, 29u}));
    macDownload->add_option("--name", macName, "macro or overlay name");
    macDownload->add_option("--id", macJob.resourceId, "macro ID")->check(CLI::Range(0, 65535));
    macDownload->add_option("--device", macDevice, "ram, flash1, flash2, disk1, disk2")
        ->check(NamedValue(kDevices, "DEVICE"));
    AddJobOptions(macDownload, macJob);
    macDownload->callback([&] {
        RyJobOptions options = MakeOptions(macJob);
        RyMacroInfo info = macroInfo();
        Diagnostics diagnostics;
        const RyResult r = Sending(diagnostics, [&] {
            return RyMacDownload(macSource.c_str(), macOutput.c_str(), &options, &info, macMode, macState);
        });
        status = Finish("macro download " + macSource, r, json{{"source", macSource}, {"destination", macOutput}});
    });
    auto *macActivate = macro->add_subcommand("activate", "turn the automatic overlay on or off");
    macActivate->add_option("DEST", macOutput, "a CUPS queue or a file")->required();
    macActivate->add_flag("--disable", macDisable, "turn it off");
    AddJobOptions(macActivate, macJob);
    macActivate->callback([&] {
        RyJobOptions options = MakeOptions(macJob);
        // The library's argument and the JSON both say "enable", while the command line offers
        // only --disable, so the flag is turned round once here.
        macEnable = !macDisable;
        Diagnostics diagnostics;
        const RyResult r =
            Sending(diagnostics, [&] { return RyMacActivate(macOutput.c_str(), &options, macEnable ? 1 : 0); });
        status = Finish("macro activate", r, json{{"destination", macOutput}, {"enable", macEnable}});
    });
    auto *macDelete = macro->add_subcommand("delete", "delete macros from the printer");
    macDelete->add_option("DEST", macOutput, "a CUPS queue or a file")->required();
    AddJobOptions(macDelete, macJob);
    macDelete->callback([&] {
        RyJobOptions options = MakeOptions(macJob);
        Diagnostics diagnostics;
        const RyResult r = Sending(diagnostics, [&] { return RyMacDelete(macOutput.c_str(), &options); });
        status = Finish("macro delete", r, json{{"destination", macOutput}});
    });

    // find
    std::string findWhat, findDir;
    bool findRecurse = false;
    int findType = RY_FONT_FILTER_ANY, findCategory = RY_FONT_CATEGORY_ANY, findLimit = 0, findMode = 0;
    std::string findLanguage = "pcl";
    auto *find = app.add_subcommand("find", "search a directory tree for fonts, macros or demonstration files");
    find->add_option("WHAT", findWhat, "fonts, macros or demos")->required()->check(CLI::IsMember({"fonts", "macros", "demos"}));
    find->add_option("DIR", findDir, "the directory to search")->required();
    find->add_flag("-r,--recurse", findRecurse, "search subdirectories too");
    find->add_option("--type", findType, "fonts: type filter 1-26 (26: every kind)")->check(CLI::Range(1, 26));
    find->add_option("--category", findCategory, "fonts: category filter 1-5 (5: every category)")
        ->check(CLI::Range(1, 5));
    find->add_option("--limit", findLimit, "at most this many entries (0: 32767)")->check(CLI::Range(0, 65535));
    find->add_option("--mode", findMode, "companion requirements / search mode");
    find->add_option("--language", findLanguage, "macros: ppds, postscript or pcl")
        ->check(NamedValue(kLanguages, "LANGUAGE"));
    find->callback([&] {
        status = Find(findWhat, findDir, findRecurse, findType, findCategory, findLimit, findMode,
                      ValueOf(kLanguages, findLanguage));
    });

    // zip
    std::string zipArchive, zipPattern, zipDir;
    auto *zip = app.add_subcommand("zip", "ZIP archives");
    zip->require_subcommand(1);
    auto *extract = zip->add_subcommand("extract", "extract the members of an archive");
    extract->add_option("ARCHIVE", zipArchive, "the archive")->required();
    extract->add_option("PATTERN", zipPattern, "members to extract (wildcards * and ?; default: all)");
    extract->add_option("-C,--directory", zipDir, "extract into this directory (default: the current one)");
    extract->callback([&] {
        std::string archive = zipArchive;
        if (!zipDir.empty()) {
            // RyZipExplode gets no target directory, so the process changes into it first. A
            // relative archive path has to be made absolute before that: "a.zip" given in /home/u
            // becomes "/home/u/a.zip". After the change it would be looked up in the target
            // directory.
            char cwd[4096];
            if (archive[0] != '/' && getcwd(cwd, sizeof cwd)) archive = std::string(cwd) + "/" + archive;
            if (chdir(zipDir.c_str()) != 0) {
                std::fprintf(stderr, "ryapi: %s: %s\n", zipDir.c_str(), std::strerror(errno));
                status = kExitUsage;
                return;
            }
        }
        struct stat st;
        // Must follow the steps above, so that the path is right for the directory the process is
        // now in. If the size cannot be read, 0 is stored and ZipProgress shows a full bar; a
        // missing archive is left for the library to report.
        g_zipBytes = stat(archive.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
        g_zipDone = 0;
        const RyResult r =
            RyZipExplode(archive.c_str(), zipPattern.empty() ? nullptr : zipPattern.c_str(), ZipProgress);
        // The members' compressed sizes add up to less than the archive, which also holds headers
        // and a directory, and a pattern may leave members out. The bar is therefore brought to
        // 100 by hand on success.
        if (r == RY_OK) Progress::Show("extract", 100);
        Progress::Done();
        status = Finish("extract " + zipArchive, r, json{{"archive", zipArchive}});
    });

    // ini
    std::string iniOp, iniFile, iniSection, iniKey, iniValue;
    auto *ini = app.add_subcommand("ini", "read and change INI files");
    ini->add_option("OP", iniOp, "get, set or delete")->required()->check(CLI::IsMember({"get", "set", "delete"}));
    ini->add_option("FILE", iniFile, "the INI file")->required();
    ini->add_option("SECTION", iniSection, "the section")->required();
    ini->add_option("KEY", iniKey, "the key")->required();
    ini->add_option("VALUE", iniValue, "set: the value; delete: only the entry with this value");
    ini->callback([&] {
        // Tests whether VALUE was given, not whether it is empty, so a key can be set to an empty
        // text by passing "". The check is made here because VALUE is optional for get and delete.
        if (iniOp == "set" && ini->count("VALUE") == 0) {
            std::fprintf(stderr, "ryapi: ini set needs a VALUE\n");
            status = kExitUsage;
            return;
        }
        status = Ini(iniOp, iniFile, iniSection, iniKey, iniValue);
    });

    // queues
    auto *queues = app.add_subcommand("queues", "what the library answers for queue enumeration");
    queues->callback([&] {
        char buffer[1024] = {0};
        const int32_t r = RyGenQueryQueues(nullptr, nullptr, buffer, sizeof buffer);
        if (g.json) std::cout << json{{"result", r}, {"queues", json::array()}}.dump(2) << "\n";
        else
            std::cout << "The library lists no queues (RyGenQueryQueues = " << r
                      << "); a destination is a CUPS queue when the CUPS server knows its name, else a file.\n";
        status = r == 0 ? kExitOk : kExitFailure;
    });

    // inspect
    std::string inspectFile;
    bool showSecrets = false;
    auto *inspect = app.add_subcommand("inspect", "list what a print job holds, in printer terms, with offsets");
    inspect->add_option("FILE", inspectFile, "the job file, or - for standard input")->required();
    inspect->add_flag("--show-secrets", showSecrets, "show the server password of exitserver headers");
    inspect->callback([&] { status = InspectJob(inspectFile, showSecrets); });

    // printer
    ryapi_tool::PrinterOptions printerOptions;
    std::string listen;
    auto *printer = app.add_subcommand("printer", "a raw-TCP test printer that stores every job it receives");
    printer->add_option("--listen", listen, "[HOST:]PORT to listen on (host 127.0.0.1 unless given; port 0: any)")
        ->required();
    printer->add_option("--store", printerOptions.store, "directory for job-NNNN.prn files")->required();
    printer->add_flag("--answer-pjl", printerOptions.answerPjl, "answer @PJL INFO ID, INFO STATUS and USTATUS");
    printer->add_option("--identity", printerOptions.identity, "the answer to @PJL INFO ID")->capture_default_str();
    printer->add_option("--max-job", printerOptions.maxJob, "largest job in bytes (larger ones are dropped)")
        ->capture_default_str();
    printer->add_option("--idle", printerOptions.idleSeconds, "seconds a connection may stay silent")
        ->check(CLI::Range(0.001, 86400.0))
        ->capture_default_str();
    printer->callback([&] {
        // The text is parsed here and not by a CLI11 check, because it fills two fields of
        // printerOptions at once. The defaults of that structure apply to whatever the user leaves
        // out.
        if (!ParseListen(listen, &printerOptions)) {
            std::fprintf(stderr, "ryapi: printer: --listen %s is not [HOST:]PORT\n", listen.c_str());
            status = kExitUsage;
            return;
        }
        status = ryapi_tool::RunPrinter(printerOptions, DescribeJob);
    });

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        // Prints the help, the version or the error text as the case requires. CLI11 raises --help
        // and --version as exceptions too, with exit code 0; its other codes, which differ by kind
        // of error, are all mapped to status 1.
        const int code = app.exit(e);
        return code == 0 ? kExitOk : kExitUsage;
    }
    return status;
}
