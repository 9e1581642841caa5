#include "macros/stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace ry::mac {

namespace {
constexpr uint64_t kWriteBackEvery = 8u << 20;
}  // namespace

void ChannelSink::Put(const uint8_t *data, size_t size) {
    constexpr size_t kChunk = 1u << 30;
    while (size > 0) {
        const uint32_t n = static_cast<uint32_t>(std::min(size, kChunk));
        channel_.Write(data, n);
        if (channel_.error) return;
        data += n;
        size -= n;
    }
}

void FileSink::Put(const uint8_t *data, size_t size) {
    if (error_) return;
    if (file_.Write(data, size) != size || !file_.Flush()) {
        error_ = RY_E_WRITE;
        return;
    }
    // Large files go to the disk while the rest is still being made, so the
    // commit's sync does not wait for all of it at the end.
    written_ += size;
    if (written_ - backed_ >= kWriteBackEvery) {
        file_.StartWriteBack(static_cast<int64_t>(backed_), static_cast<int64_t>(written_ - backed_));
        backed_ = written_;
    }
}

ScanInput::ScanInput(os::File &file, size_t bufferSize) : file_(file), buffer_(bufferSize) {}

bool ScanInput::Refill() {
    pos_ = fill_ = 0;
    if (failed_) return false;
    fill_ = file_.Read(buffer_.data(), buffer_.size());
    if (fill_ == 0 && file_.Error()) failed_ = true;
    return fill_ > 0;
}

size_t ScanInput::Read(uint8_t *out, size_t n) {
    size_t done = 0;
    while (done < n && !stack_.empty()) {
        out[done++] = stack_.back();
        stack_.pop_back();
    }
    while (done < n) {
        if (pos_ == fill_ && !Refill()) break;
        const size_t k = std::min(n - done, fill_ - pos_);
        std::memcpy(out + done, buffer_.data() + pos_, k);
        pos_ += k;
        done += k;
    }
    return done;
}

void ScanInput::Unget(const uint8_t *bytes, size_t n) {
    for (size_t i = n; i-- > 0;) stack_.push_back(bytes[i]);
}

bool ScanInput::Skip(uint64_t n) {
    while (n > 0 && !stack_.empty()) {
        stack_.pop_back();
        --n;
    }
    while (n > 0) {
        if (pos_ == fill_ && !Refill()) return false;
        const size_t k = static_cast<size_t>(std::min<uint64_t>(n, fill_ - pos_));
        pos_ += k;
        n -= k;
    }
    return true;
}

size_t ScanInput::ReadLine(std::string *line, size_t max) {
    line->clear();
    while (line->size() < max) {
        int b = Get();
        if (b < 0) break;
        line->push_back(static_cast<char>(b));
        if (b == '\n') break;
    }
    return line->size();
}

bool ScanInput::SeekFromEnd(uint64_t offset) {
    stack_.clear();
    pos_ = fill_ = 0;
    const int64_t size = file_.Size();
    if (size < 0 || static_cast<uint64_t>(size) < offset) return false;
    return file_.Seek(size - static_cast<int64_t>(offset), SEEK_SET);
}

ScanOutput::ScanOutput(Sink &sink, size_t bufferSize) : sink_(sink), buffer_(bufferSize) {}

void ScanOutput::PutLarge(const uint8_t *data, size_t size) {
    Flush();
    if (size >= buffer_.size()) {
        if (!failed_) sink_.Put(data, size);
        failed_ = sink_.Error() != RY_OK;
        return;
    }
    std::memcpy(buffer_.data(), data, size);
    count_ = size;
}

void ScanOutput::Flush() {
    if (count_ && !failed_) sink_.Put(buffer_.data(), count_);
    count_ = 0;
    failed_ = sink_.Error() != RY_OK;
}

}  // namespace ry::mac
