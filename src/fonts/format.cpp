// What the font formats' identify steps share: companion files and sizes.
#include "fonts/format.h"

#include "files/fields.h"
#include "files/paths.h"
#include "platform/descriptor.h"
#include "platform/platform.h"
#include "platform/spelling.h"

namespace ry {

std::string Companion(const std::string &path, const char *extension) {
    return ReplaceExtension(path, extension);
}

// Companion extensions are derived in capitals while font directories mostly
// spell them in lower case; a name exists when any of its case variants
// does, so the spelling with a lower case extension is tried as spelled
// first, which spares the directory search of the case-insensitive
// resolution.
bool CompanionExists(const std::string &companion, std::string *spelling) {
    if (companion.empty()) return false;
    if (spelling) *spelling = companion;
    if (os::ReadableAsSpelled(companion)) return true;
    const size_t dot = companion.rfind('.');
    if (dot != std::string::npos && dot >= FileNamePart(companion)) {
        std::string lower = companion;
        for (size_t i = dot + 1; i < lower.size(); ++i)
            if (lower[i] >= 'A' && lower[i] <= 'Z') lower[i] = static_cast<char>(lower[i] - 'A' + 'a');
        if (lower != companion && os::ReadableAsSpelled(lower)) {
            if (spelling) *spelling = lower;
            return true;
        }
    }
    return FileExists(companion.c_str());
}

bool OpenRegularFile(os::File *file, const std::string &path, const char *mode) {
    os::FileStatus status;
    return os::Stat(path, &status) && status.isRegular && file->Open(path, mode);
}

bool OpenQueriedFile(const FontQuery &query, os::File *file, const char *mode) {
    if (query.opened && query.opened->IsOpen() && file->Adopt(std::move(*query.opened), query.hostPath, mode))
        return true;
    return file->Open(query.path, mode);
}

uint32_t ClampToU32(double value) {
    if (!(value > 0)) return 0;
    if (value >= 4294967295.0) return 0xffffffffu;
    return static_cast<uint32_t>(value);
}

uint32_t AddClamped(uint32_t a, uint32_t b) { return a > 0xffffffffu - b ? 0xffffffffu : a + b; }

void DescribeByName(const FontQuery &query, uint32_t category, uint32_t kind) {
    RyFontInfo *info = query.info;
    CopyField(info->description, query.baseName);
    info->flags |= RY_FONT_FLAG_BINARY;
    info->category = category;
    info->kind = kind;
}

}  // namespace ry
