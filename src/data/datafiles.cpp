// Lists of described data files (RyDatQueryFiles, RyDatQueryFilesFree).
//
// A CFG or PSS data file names itself in its first line, after "#!".  The
// list holds every regular file of one directory (matching the pattern of
// the kind asked for) that carries such a description, in name order.  Each
// node is its own zero-filled malloc block; RyDatQueryFilesFree frees them
// all.  (The exports are in data/api.cpp.)
#include "data/datafiles.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "RyApi.h"
#include "platform/platform.h"

namespace ry {
namespace {

constexpr size_t kFirstLineKept = 263;  // characters of the first line looked at

const char *PatternOfKind(int32_t kind) {
    if (kind == 1) return "*.CFG";
    if (kind == 2) return "*.PSS";
    return "*.*";
}

// The directory as the library joins names to it: "." for an empty text,
// ending in the host's separator (a trailing "\\" or "/" is written as it,
// so that "dir" and "dir\\" give the same paths).  Any other last character,
// a ":" too, gets the separator appended: names go inside the directory.
std::string DirectoryText(const char *directory) {
    std::string dir = *directory ? directory : ".";
    char &last = dir.back();
    if (last == '\\' || last == '/')
        last = os::kSeparator;
    else
        dir += os::kSeparator;
    return dir;
}

// The description of a data file: up to 47 characters after the first "#!"
// of its first line ("" when there is none).  The line is looked at up to
// its first NUL byte.
std::string ReadDescription(const std::string &path) {
    os::File file;
    if (!file.Open(path, "r")) return "";
    std::string line;
    file.ReadLine(&line, kFirstLineKept);
    line.resize(strnlen(line.c_str(), line.size()));
    const size_t mark = line.find("#!");
    if (mark == std::string::npos) return "";
    std::string text = line.substr(mark + 2);
    const size_t end = text.find('\n');
    if (end != std::string::npos) text.resize(end);
    if (text.size() > sizeof(RyDataFileEntry::description) - 1)
        text.resize(sizeof(RyDataFileEntry::description) - 1);
    return text;
}

// The list being built, freed whole unless it is handed out.
class DataFileList {
public:
    DataFileList() = default;
    ~DataFileList() { FreeDataFiles(first_); }
    DataFileList(const DataFileList &) = delete;
    DataFileList &operator=(const DataFileList &) = delete;

    // A new zero-filled node at the end; std::bad_alloc when none.
    RyDataFileEntry &Append() {
        auto *node = static_cast<RyDataFileEntry *>(std::calloc(1, sizeof(RyDataFileEntry)));
        if (!node) throw std::bad_alloc();
        // (next is unaligned in the packed node: set it by name)
        if (last_) {
            last_->next = node;
        } else {
            first_ = node;
        }
        last_ = node;
        return *node;
    }
    RyDataFileEntry *Release() {
        RyDataFileEntry *first = first_;
        first_ = last_ = nullptr;
        return first;
    }

private:
    RyDataFileEntry *first_ = nullptr;
    RyDataFileEntry *last_ = nullptr;
};

}  // namespace

RyDataFileEntry *ListDataFiles(const char *directory, int32_t kind, uint16_t *count) {
    if (count) *count = 0;
    DataFileList list;
    uint16_t listed = 0;
    const std::string dir = DirectoryText(directory);
    const std::vector<os::DirEntry> entries = os::Enumerate(dir + PatternOfKind(kind));
    for (const os::DirEntry &entry : entries) {
        if (listed == UINT16_MAX) break;  // the count could not say more
        if (entry.name.empty() || entry.name[0] == '.') continue;
        // Only regular files: a FIFO or device would block or never end.
        if (!entry.isRegular) continue;
        const std::string path = dir + entry.name;
        if (path.size() > sizeof(RyDataFileEntry::path) - 1) continue;  // would not fit the node
        const std::string description = ReadDescription(path);
        if (description.empty()) continue;

        RyDataFileEntry &node = list.Append();
        std::memcpy(node.path, path.data(), path.size());
        std::memcpy(node.description, description.data(), description.size());
        ++listed;
    }
    if (count) *count = listed;
    return list.Release();
}

void FreeDataFiles(RyDataFileEntry *list) {
    while (list) {
        RyDataFileEntry *next = list->next;
        std::free(list);
        list = next;
    }
}

}  // namespace ry
