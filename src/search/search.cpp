// The resource searches.
//
// Every search walks its directory (walk.h) and offers each file to its own
// check; an accepted file becomes a new entry at the front of the list, so
// the list holds the entries in reverse order of acceptance.  The search
// ends when the walk ends or the list holds as many entries as the caller
// asked for.  Only regular files are offered: FIFOs, devices, sockets and
// dangling links are passed over, so no search can block on opening one.
// A file whose path would not fit the entry's 260-byte path field is passed
// over too.
//
// The font search first reads a directory's GLUE.TXT (glue.h) when the type
// filter can take scalable PCL fonts, and offers each of its entries to the
// font check before the directory's own files.  Its duplicate test keeps
// the descriptions of the list in a hash set, so the search stays linear in
// the number of files.
//
// Running out of memory ends a search: the list found so far is returned,
// with a count that matches it.
#include "search/search.h"

#include "files/paths.h"
#include "fonts/queryinfo.h"
#include "macros/macros.h"
#include "search/glue.h"
#include "search/walk.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>

namespace ry {

namespace {

constexpr uint16_t kDefaultLimit = 32767;        // a count of 0 on entry
constexpr size_t kMaxNameOffset = 255;           // what nameOffset holds
constexpr int32_t kFirstLanguage = RY_LANG_1;
constexpr int32_t kLastLanguage = RY_LANG_PCL;
constexpr int32_t kFirstTypeFilter = 1;
constexpr int32_t kLastTypeFilter = static_cast<int32_t>(RY_FONT_FILTER_ANY);
constexpr int32_t kFirstCategoryFilter = 1;
constexpr int32_t kLastCategoryFilter = static_cast<int32_t>(RY_FONT_CATEGORY_ANY);
const char kGlueFileName[] = "GLUE.TXT";
const char kTfmNameTail[] = "0000S.TFM";  // replaces a scalable font's name from its fourth character

uint32_t ClampToU32(uint64_t value) { return value > 0xffffffffu ? 0xffffffffu : static_cast<uint32_t>(value); }

// A request the searches take: a directory of at most 260 characters and a
// count pointer.
bool RequestAccepted(const SearchRequest &request) {
    return request.directory && request.count && ::strnlen(request.directory, kMaxPath + 1) <= kMaxPath;
}

// Copies a text into a fixed field, cut to fit, the rest of the field NUL.
template <size_t N>
void CopyText(char (&field)[N], const std::string &text) {
    const size_t n = text.size() < N ? text.size() : N - 1;
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, N - n);
}

// The entries of a search, owned until they are handed to the caller.
class FindList {
public:
    explicit FindList(uint16_t limit) : limit_(limit ? limit : kDefaultLimit) {}
    ~FindList() { FreeFindList(head_); }
    FindList(const FindList &) = delete;
    FindList &operator=(const FindList &) = delete;

    bool Full() const { return count_ >= limit_; }
    // The info block of the entry added last.
    const void *FrontInfo() const { return head_ ? head_->info : nullptr; }

    // Puts a new entry at the front, with a copy of `infoSize` bytes of
    // `info` when info is given.  False when memory runs out.
    bool Add(const std::string &path, uint32_t type, size_t nameOffset, uint64_t size, const void *info,
             size_t infoSize) {
        RyFindEntry *entry = new (std::nothrow) RyFindEntry();
        if (!entry) return false;
        if (info) {
            entry->info = ::operator new(infoSize, std::nothrow);
            if (!entry->info) {
                delete entry;
                return false;
            }
            std::memcpy(entry->info, info, infoSize);
        }
        CopyText(entry->path, path);
        entry->type = type;
        // A directory part longer than the field can tell gives 0: the
        // whole path then reads as the name.
        entry->nameOffset = nameOffset <= kMaxNameOffset ? static_cast<uint8_t>(nameOffset) : 0;
        entry->size = ClampToU32(size);
        entry->next = head_;
        head_ = entry;
        ++count_;
        return true;
    }

    // Hands the list to the caller: its first entry (null when empty), and
    // the number of entries in *count.
    RyFindEntry *Release(uint16_t *count) {
        *count = count_;
        RyFindEntry *head = head_;
        head_ = nullptr;
        count_ = 0;
        return head;
    }

private:
    RyFindEntry *head_ = nullptr;
    uint16_t count_ = 0;
    uint16_t limit_;
};

// A file of the walk that a check may open: a regular file whose path fits
// an entry.
bool Offerable(const std::string &path, const WalkFile &file) { return file.IsRegular() && path.size() < kMaxPath; }

// Runs a search's walk; running out of memory ends it with what was found.
template <typename OnDirectory, typename OnFile>
void RunWalk(const SearchRequest &request, OnDirectory &&onDirectory, OnFile &&onFile, bool nameHints = false) {
    try {
        DirectoryWalk(request.recurse, nameHints).Walk(request.directory, onDirectory, onFile);
    } catch (const std::bad_alloc &) {
        // The list so far stands.
    }
}

WalkStep NoDirectoryWork(const std::string &, const os::DirectoryListing *) { return WalkStep::Continue; }

// ---------------------------------------------------------------------------
// Fonts
// ---------------------------------------------------------------------------

bool KindAccepted(int32_t typeFilter, uint32_t kind) {
    switch (typeFilter) {
    case RY_FONT_FILTER_PCL:
        return kind == RY_FONT_KIND_PCL_RESOLUTION || kind == RY_FONT_KIND_PCL_BITMAP ||
               kind == RY_FONT_KIND_PCL_OTHER || kind == RY_FONT_KIND_PCL_SCALABLE ||
               kind == RY_FONT_KIND_PCL_UNBOUND || kind == RY_FONT_KIND_PCL_SCALABLE15;
    case RY_FONT_FILTER_PCL_11_17: return kind == RY_FONT_KIND_PCL_OTHER || kind == RY_FONT_KIND_PCL_SCALABLE;
    case RY_FONT_FILTER_PCL_9_17: return kind == RY_FONT_KIND_PCL_BITMAP || kind == RY_FONT_KIND_PCL_SCALABLE;
    case RY_FONT_FILTER_PCL_NOT_11:
        return kind == RY_FONT_KIND_PCL_RESOLUTION || kind == RY_FONT_KIND_PCL_BITMAP ||
               kind == RY_FONT_KIND_PCL_SCALABLE || kind == RY_FONT_KIND_PCL_UNBOUND ||
               kind == RY_FONT_KIND_PCL_SCALABLE15;
    case RY_FONT_FILTER_ANY: return true;
    default: return kind == static_cast<uint32_t>(typeFilter);
    }
}

bool CategoryAccepted(int32_t categoryFilter, uint32_t category) {
    return categoryFilter == static_cast<int32_t>(RY_FONT_CATEGORY_ANY) ||
           category == static_cast<uint32_t>(categoryFilter);
}

// Type filters that can take scalable PCL fonts read the glue files.
bool ReadsGlueFiles(int32_t typeFilter) {
    switch (typeFilter) {
    case RY_FONT_FILTER_PCL:
    case RY_FONT_FILTER_PCL_11_17:
    case RY_FONT_FILTER_PCL_9_17:
    case RY_FONT_FILTER_PCL_NOT_11:
    case RY_FONT_KIND_PCL_SCALABLE:
    case RY_FONT_KIND_PCL_UNBOUND:
    case RY_FONT_KIND_PCL_SCALABLE15:
    case RY_FONT_FILTER_ANY: return true;
    default: return false;
    }
}

std::string_view Description(const RyFontInfo &info) {
    return std::string_view(info.description, ::strnlen(info.description, sizeof info.description));
}

bool IsScalablePcl(uint32_t kind) {
    return kind == RY_FONT_KIND_PCL_SCALABLE || kind == RY_FONT_KIND_PCL_UNBOUND ||
           kind == RY_FONT_KIND_PCL_SCALABLE15;
}

// The TFM file beside a scalable PCL font without a glue entry: the font's
// path with its name from the fourth character on replaced, so ABC1234X.SFP
// has ABC0000S.TFM.  (A name shorter than three characters is kept whole.)
std::string TfmPathBeside(const std::string &fontPath) {
    const size_t name = FileNamePart(fontPath);
    const size_t keep = fontPath.size() - name < 3 ? fontPath.size() - name : 3;
    return fontPath.substr(0, name + keep) + kTfmNameTail;
}

// Whether the TFM file beside a font exists, as FileExists(tfm) answers.
// When the font's directory was listed and the TFM's name is a name of that
// directory, the listing answers a missing file (in any letter case) at
// once, and a present one is asked about under the name it has on disk, so
// neither pass looks through the directory again.
bool TfmBesideExists(const std::string &tfm, size_t prefix, const os::DirectoryListing *listing) {
    if (!listing || FileNamePart(tfm) != prefix) return FileExists(tfm.c_str());
    const size_t at = listing->Find(tfm.data() + prefix, tfm.size() - prefix);
    if (at == os::DirectoryListing::npos) return false;
    std::string onDisk = tfm.substr(0, prefix);
    onDisk.append(listing->name(at), listing->nameLength(at));
    return FileExists(onDisk.c_str());
}

class FontSearch {
public:
    FontSearch(FindList *list, int32_t typeFilter, int32_t categoryFilter, int32_t mode, RyFindProgress progress,
               uint64_t total)
        : list_(list), typeFilter_(typeFilter), categoryFilter_(categoryFilter), mode_(mode),
          acceptMetrics_(categoryFilter == static_cast<int32_t>(RY_FONT_CATEGORY_PROGRAM) ? 0 : 1),
          progress_(progress), total_(total) {}

    // The glue phase of one directory.  With the directory's listing at
    // hand, a missing glue file costs nothing, and a present one is read
    // under the name it has on disk (the one the path's resolution finds).
    WalkStep GluePhase(const std::string &directory, const os::DirectoryListing *listing) {
        if (!ReadsGlueFiles(typeFilter_)) return WalkStep::Continue;
        std::string gluePath = JoinPath(directory, kGlueFileName);
        if (gluePath.size() >= kMaxPath) return WalkStep::Continue;
        if (listing) {
            const size_t at = listing->Find(kGlueFileName, sizeof kGlueFileName - 1);
            if (at == os::DirectoryListing::npos) return WalkStep::Continue;
            gluePath.resize(gluePath.size() - (sizeof kGlueFileName - 1));
            gluePath.append(listing->name(at), listing->nameLength(at));
        }
        const GlueFile glue = ReadGlueFile(gluePath);
        for (const GlueEntry &entry : glue.entries) {
            if (Check(entry.fontPath, &entry, 0, nullptr) == Outcome::OutOfMemory || list_->Full())
                return WalkStep::Stop;
        }
        return WalkStep::Continue;
    }

    // The directory phase: one file of the walk.
    WalkStep DirectoryFile(const std::string &path, size_t prefix, const WalkFile &file) {
        if (progress_) {
            ++counter_;
            if (total_ > 0) progress_(nullptr, Percent());
        }
        if (!Offerable(path, file)) return WalkStep::Continue;
        if (Check(path, nullptr, prefix, file.listing()) == Outcome::OutOfMemory || list_->Full())
            return WalkStep::Stop;
        return WalkStep::Continue;
    }

private:
    enum class Outcome { Accepted, Skipped, OutOfMemory };

    // Files seen of all files counted; held at 100 should the tree have
    // grown since it was counted.
    uint32_t Percent() const { return static_cast<uint32_t>(std::min<uint64_t>(counter_ * 100 / total_, 100)); }

    // The font check of one candidate, with or without its glue entry;
    // without one, `prefix` is the length of the path's directory part and
    // `listing` that directory's entries (null when not at hand).
    Outcome Check(const std::string &path, const GlueEntry *glue, size_t prefix,
                  const os::DirectoryListing *listing) {
        if (path.empty() || path.size() >= kMaxPath) return Outcome::Skipped;
        if (glue) {
            // A glue file may name anything: only a regular file is opened.
            os::FileStatus status;
            if (!os::Stat(path, &status) || !status.isRegular) return Outcome::Skipped;
        }
        RyFontInfo info;
        if (QueryFontInfo(path.c_str(), &info, mode_, acceptMetrics_) != RY_OK) return Outcome::Skipped;

        if (IsScalablePcl(info.kind)) {
            std::string tfm;
            if (glue) {
                CopyText(info.symbolSet, glue->symbolSet);
                info.printerMemory = glue->resource;
                tfm = glue->tfmPath;
            } else {
                tfm = TfmPathBeside(path);
            }
            // A TFM path that would not fit the companion fields counts as
            // missing.
            const bool tfmFound = !tfm.empty() && tfm.size() < kMaxPath &&
                                  (glue ? FileExists(tfm.c_str()) : TfmBesideExists(tfm, prefix, listing));
            if (tfmFound) {
                CopyText(info.companionPath1, tfm);
                CopyText(info.companionPath2, tfm);
            } else if (mode_ == RY_QUERY_PROGRAM || mode_ == RY_QUERY_METRICS) {
                return Outcome::Skipped;
            }
        }

        if (!CategoryAccepted(categoryFilter_, info.category) || !KindAccepted(typeFilter_, info.kind))
            return Outcome::Skipped;
        if (descriptions_.count(Description(info))) return Outcome::Skipped;
        if (progress_ && info.description[0] && total_ > 0) progress_(&info, Percent());

        if (!list_->Add(path, RY_FIND_FONT, 0, info.fileSize, &info, sizeof info)) return Outcome::OutOfMemory;
        // The set keeps the description of the entry's own copy, which lives
        // as long as the list.
        descriptions_.insert(Description(*static_cast<const RyFontInfo *>(list_->FrontInfo())));
        return Outcome::Accepted;
    }

    FindList *list_;
    int32_t typeFilter_;
    int32_t categoryFilter_;
    int32_t mode_;
    int32_t acceptMetrics_;
    RyFindProgress progress_;
    uint64_t total_;
    uint64_t counter_ = 0;
    std::unordered_set<std::string_view> descriptions_;  // of the entries in the list, in their info blocks
};

// Every file below the directory, as the search will walk it.
uint64_t CountFiles(const SearchRequest &request) {
    uint64_t total = 0;
    DirectoryWalk(request.recurse).Walk(request.directory, NoDirectoryWork,
                                        [&](const std::string &, size_t, const WalkFile &) {
                                            ++total;
                                            return WalkStep::Continue;
                                        });
    return total;
}

}  // namespace

RyFindEntry *FindFonts(const SearchRequest &request, int32_t typeFilter, int32_t categoryFilter, int32_t mode,
                       RyFindProgress progress) {
    if (!RequestAccepted(request) || typeFilter < kFirstTypeFilter || typeFilter > kLastTypeFilter ||
        categoryFilter < kFirstCategoryFilter || categoryFilter > kLastCategoryFilter)
        return nullptr;
    FindList list(*request.count);
    uint64_t total = 0;
    try {
        if (progress) total = CountFiles(request);
    } catch (const std::bad_alloc &) {
        *request.count = 0;
        return nullptr;
    }
    FontSearch search(&list, typeFilter, categoryFilter, mode, progress, total);
    RunWalk(
        request,
        [&](const std::string &directory, const os::DirectoryListing *listing) {
            return search.GluePhase(directory, listing);
        },
        [&](const std::string &path, size_t prefix, const WalkFile &file) {
            return search.DirectoryFile(path, prefix, file);
        },
        // Without a progress callback the search runs no code of the
        // caller's, so identification may resolve names from the listings.
        progress == nullptr);
    return list.Release(request.count);
}

RyFindEntry *FindMacros(const SearchRequest &request, int32_t language, int32_t mode) {
    if (!RequestAccepted(request) || language < kFirstLanguage || language > kLastLanguage) return nullptr;
    FindList list(*request.count);
    RunWalk(request, NoDirectoryWork, [&](const std::string &path, size_t prefix, const WalkFile &file) {
        uint64_t size = 0;
        if (!Offerable(path, file) || !file.Size(&size)) return WalkStep::Continue;
        RyJobOptions options;
        std::memset(&options, 0, sizeof options);
        options.language = language;
        options.fontQueryMode = mode;
        RyMacroInfo info;
        std::memset(&info, 0, sizeof info);
        info.flags = kMacroOwnMask | kMacroNameFromComment;  // its own filter mask: 0
        if (ValidateMacro(path.c_str(), &options, &info) != RY_OK) return WalkStep::Continue;
        if (!list.Add(path, RY_FIND_MACRO, prefix, size, &info, sizeof info)) return WalkStep::Stop;
        return list.Full() ? WalkStep::Stop : WalkStep::Continue;
    });
    return list.Release(request.count);
}

RyFindEntry *FindDemos(const SearchRequest &request) {
    if (!RequestAccepted(request)) return nullptr;
    FindList list(*request.count);
    RunWalk(request, NoDirectoryWork, [&](const std::string &path, size_t prefix, const WalkFile &file) {
        uint64_t size = 0;
        if (!Offerable(path, file) || IsExcludedExtension(path) || !file.Size(&size)) return WalkStep::Continue;
        if (!list.Add(path, RY_FIND_DEMO, prefix, size, nullptr, 0)) return WalkStep::Stop;
        return list.Full() ? WalkStep::Stop : WalkStep::Continue;
    });
    return list.Release(request.count);
}

void FreeFindList(RyFindEntry *list) {
    while (list) {
        RyFindEntry *next = list->next;
        ::operator delete(list->info);
        delete list;
        list = next;
    }
}

}  // namespace ry
