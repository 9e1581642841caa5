// The parts of os::File that are the same on every host: ownership of the
// stream, the text mode (CR LF written for LF, CR LF read as LF) over the C
// stream, the fault hook asked before each read and write, and the state
// queries.  Opening, flushing, closing and the file's size and place are the
// host's (posix.cpp, win32.cpp), as are one byte read from the stream and
// what the host needs around a write.
#include "platform/platform.h"

#include <cstdio>
#include <cstring>

namespace ry::os {

File::~File() { Close(); }

File::File(File &&other) noexcept
    : stream_(other.stream_), buffer_(std::move(other.buffer_)), gathering_(other.gathering_),
      path_(std::move(other.path_)), text_(other.text_), failed_(other.failed_), pipe_(other.pipe_) {
    other.stream_ = nullptr;
}

File &File::operator=(File &&other) noexcept {
    if (this != &other) {
        Close();
        stream_ = other.stream_;
        buffer_ = std::move(other.buffer_);
        gathering_ = other.gathering_;
        path_ = std::move(other.path_);
        text_ = other.text_;
        failed_ = other.failed_;
        pipe_ = other.pipe_;
        other.stream_ = nullptr;
    }
    return *this;
}

int File::ReadByte() {
    int c = HostGetByte();
    if (text_ && c == '\r') {
        int d = HostGetByte();
        if (d == '\n') return '\n';
        if (d != EOF) std::ungetc(d, stream_);
    }
    return c;
}

size_t File::Read(void *buffer, size_t size) {
    if (!stream_ || size == 0) return 0;
    if (FaultInjected(FaultPoint::Read, path_)) {
        failed_ = true;
        return 0;
    }
    if (!text_) return std::fread(buffer, 1, size, stream_);
    auto *out = static_cast<unsigned char *>(buffer);
    size_t n = 0;
    while (n < size) {
        int c = ReadByte();
        if (c == EOF) break;
        out[n++] = static_cast<unsigned char>(c);
    }
    return n;
}

bool File::ReadLine(std::string *line, size_t max) {
    line->clear();
    if (!stream_) return false;
    if (FaultInjected(FaultPoint::Read, path_)) {
        failed_ = true;
        return false;
    }
    while (line->size() < max) {
        int c = ReadByte();
        if (c == EOF) break;
        line->push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    return !line->empty();
}

size_t File::Write(const void *data, size_t size) {
    if (!stream_) return 0;
    if (FaultInjected(FaultPoint::Write, path_)) {
        failed_ = true;
        return 0;
    }
    return HostWrite(data, size);
}

size_t File::WriteStream(const void *data, size_t size) {
    if (!text_) return std::fwrite(data, 1, size, stream_);
    const auto *in = static_cast<const char *>(data);
    size_t done = 0;
    while (done < size) {
        const void *lf = std::memchr(in + done, '\n', size - done);
        size_t chunk = lf ? static_cast<size_t>(static_cast<const char *>(lf) - (in + done)) : size - done;
        if (chunk && std::fwrite(in + done, 1, chunk, stream_) != chunk) return done;
        done += chunk;
        if (!lf) break;
        if (std::fwrite("\r\n", 1, 2, stream_) != 2) return done;
        ++done;
    }
    return done;
}

bool File::FlushLater() {
    if (!stream_) return false;
    if (FaultInjected(FaultPoint::Flush, path_) || std::ferror(stream_)) {
        failed_ = true;
        return false;
    }
    return true;
}

bool File::Eof() const { return stream_ && std::feof(stream_); }

bool File::Error() const { return failed_ || (stream_ && std::ferror(stream_)); }

bool ReadWholeFile(const std::string &path, std::vector<uint8_t> *data, size_t limit, bool *tooLong) {
    if (tooLong) *tooLong = false;
    data->clear();
    File file;
    if (!file.Open(path, "rb")) return false;
    int64_t size = file.Size();
    if (size > 0 && static_cast<uint64_t>(size) > limit) {
        if (tooLong) *tooLong = true;
        return false;
    }
    if (size > 0) data->reserve(static_cast<size_t>(size));
    uint8_t buffer[65536];
    for (;;) {
        size_t n = file.Read(buffer, sizeof buffer);
        if (n == 0) break;
        if (data->size() + n > limit) {
            if (tooLong) *tooLong = true;
            return false;
        }
        data->insert(data->end(), buffer, buffer + n);
    }
    return !file.Error();
}

}  // namespace ry::os
