// CopyStream: the part every host shares.  The host copies pieces of a few
// mebibytes; the fault points (asked only in test builds) are reached block
// by block, as a copy through the library's own buffers reaches them, so a
// test that fails the Nth read, write or flush sees the same result.
#include "platform/filecopy.h"

#include <algorithm>

#include "platform/filecopy_host.h"

namespace ry::os {

namespace {

// The largest piece handed to the host at once.
constexpr size_t kPiece = size_t{8} << 20;

// How many of the next `length` bytes a block-by-block copy takes before a
// fault stops it; *failure tells which side the fault was on.
size_t BytesBeforeFault(const File &source, const File &target, size_t length, size_t block,
                        CopyFailure *failure) {
#ifdef RYAPI_FAULT_HOOK
    const std::string &in = StreamAccess::Path(source);
    const std::string &out = StreamAccess::Path(target);
    for (size_t done = 0; done < length;) {
        const size_t step = std::min(block, length - done);
        if (FaultInjected(FaultPoint::Read, in)) {
            *failure = CopyFailure::Read;
            return done;
        }
        if (FaultInjected(FaultPoint::Write, out)) {
            *failure = CopyFailure::Write;
            return done;
        }
        done += step;
        if (FaultInjected(FaultPoint::Flush, out)) {  // the block is written, its flush fails
            *failure = CopyFailure::Write;
            return done;
        }
    }
#else
    (void)source, (void)target, (void)block, (void)failure;
#endif
    return length;
}

}  // namespace

StreamCopy CopyStream(File &source, File &target, size_t block) {
    if (block == 0 || !source.IsOpen() || !target.IsOpen() || !target.Gathering() || StreamAccess::Text(source) ||
        StreamAccess::Text(target) || source.Error() || target.Error())
        return StreamCopy::NotTaken;
    HostCopy copy;
    copy.in = StreamAccess::Of(source);
    copy.out = StreamAccess::Of(target);
    CopyFailure failure = CopyFailure::None;
    if (!HostBegin(copy, &failure)) return StreamCopy::NotTaken;
    // Whole blocks only in a piece, so that a piece ends where a block does.
    const size_t piece = std::max(block, kPiece / block * block);
    while (failure == CopyFailure::None) {
        const int64_t remaining = HostRemaining(copy);
        if (remaining < 0) {
            failure = CopyFailure::Read;
            break;
        }
        const size_t planned = static_cast<size_t>(std::min<int64_t>(remaining, static_cast<int64_t>(piece)));
        if (planned == 0) {
            // The read that finds the end.
            if (FaultInjected(FaultPoint::Read, StreamAccess::Path(source))) failure = CopyFailure::Read;
            break;
        }
        CopyFailure fault = CopyFailure::None;
        const size_t allowed = BytesBeforeFault(source, target, planned, block, &fault);
        const size_t copied = allowed ? HostCopyBytes(copy, allowed, &failure) : 0;
        if (failure != CopyFailure::None) break;
        failure = fault;
        // A source that came to its end early, or a short last block, ends
        // the copy as a short read ends a block-by-block one.
        if (copied < allowed || planned % block != 0) break;
    }
    HostEnd(copy);
    switch (failure) {
    case CopyFailure::None:
        return StreamCopy::Done;
    case CopyFailure::Read:
        StreamAccess::MarkFailed(source);
        return StreamCopy::ReadFailed;
    case CopyFailure::Write:
        break;
    }
    StreamAccess::MarkFailed(target);
    return StreamCopy::WriteFailed;
}

}  // namespace ry::os
