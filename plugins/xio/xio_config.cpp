#include "xio_config.h"

#include "xio_os.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace xio {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool ParseAdapter(const std::string &field, uint16_t *out) {
    if (field.empty() || field.size() > 5) return false;
    unsigned long value = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (value > 65535) return false;
    *out = static_cast<uint16_t>(value);
    return true;
}

// A host name, an IPv4 literal or an IPv6 literal (optionally in brackets,
// optionally with a "%scope").  getaddrinfo decides whether it resolves;
// this only refuses text that no host can be.
bool ParseHost(const std::string &field, std::string *out) {
    std::string host = field;
    if (!host.empty() && host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') return false;
        host = host.substr(1, host.size() - 2);
        if (host.find(':') == std::string::npos) return false;
    }
    if (host.empty() || host.size() > 255) return false;
    if (host.front() == '-' || host.front() == '.' || host.front() == '%') return false;
    for (char c : host) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '-' || c == '_' || c == ':' || c == '%';
        if (!ok) return false;
    }
    *out = host;
    return true;
}

// Splits one line (comment already removed) into fields.
std::vector<std::string> Fields(const std::string &line) {
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        size_t start = i;
        while (i < line.size() && !IsBlank(line[i])) ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

}  // namespace

const std::string *Config::HostOf(uint16_t adapter) const {
    if (status != ConfigStatus::Ok) return nullptr;
    for (const HostEntry &e : entries)
        if (e.adapter == adapter) return &e.host;
    return nullptr;
}

Config ParseConfig(const std::string &text) {
    Config config;
    config.status = ConfigStatus::Malformed;
    if (text.size() > kMaxConfigSize || text.find('\0') != std::string::npos) return config;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.size() > kMaxLineLength) return config;
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::vector<std::string> fields = Fields(line);
        if (fields.empty()) continue;
        HostEntry entry;
        if (fields.size() != 2 || !ParseAdapter(fields[0], &entry.adapter) ||
            !ParseHost(fields[1], &entry.host))
            return config;
        for (const HostEntry &e : config.entries)
            if (e.adapter == entry.adapter) return config;
        config.entries.push_back(std::move(entry));
    }
    config.status = ConfigStatus::Ok;
    return config;
}

Config LoadConfig(const char *path) {
    Config missing;
    if (!path || !*path) return missing;
    // Only a regular file is a configuration: a FIFO would block the open
    // (and every read) until someone writes to it, a device never ends.
    std::string text;
    const os::ReadStatus status = os::ReadSmallFile(path, kMaxConfigSize, &text);
    if (status == os::ReadStatus::kMissing) return missing;
    if (status == os::ReadStatus::kTooLarge) {
        Config bad;
        bad.status = ConfigStatus::Malformed;
        return bad;
    }
    return ParseConfig(text);
}

std::string ConfigPath() {
    const char *env = os::Environment("RYAPI_XIO_CONFIG");
    if (env && *env) return env;
#ifdef RYAPI_XIO_DEFAULT_CONFIG
    return RYAPI_XIO_DEFAULT_CONFIG;
#else
    return "/usr/local/etc/ryapi/xio.conf";
#endif
}

}  // namespace xio
