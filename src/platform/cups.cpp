// The print spooler on POSIX hosts: CUPS through libcups.
//
// Each queue has its own connection to the server, so that nothing of one
// job leaks into another and the connection's behaviour is the library's own:
//
// - Bounded: libcups' shared default connection waits for ever on a server
//   that stops reading.  Ours connects with a timeout and carries a read and
//   write timeout (httpSetTimeout, whose callback gives up at once), so a
//   hung server fails the operation after SpoolerTimeout() seconds.  After a
//   write failed, nothing more is sent or awaited on that connection: the
//   queue's close does not wait a second time.
// - Truthful: cupsFinishDocument reports success when the server died after
//   the last write (it reads no answer and sets no error).  The document
//   counts as delivered only when, after the finish, the server still
//   answers for the job.
// - One connection only: cupsGetNamedDest and cupsCreateJob fall back to
//   libcups' default connection (which has no timeout) when our request
//   fails, so the queue lookup and the job creation are our own IPP requests
//   on our connection.
#include <cups/cups.h>

#include <cstring>

#include "platform/diagnostics.h"
#include "platform/platform.h"
#include "platform/spooler.h"

namespace ry::os {

namespace {

double g_timeout = kDefaultSpoolerTimeout;

// Names that cannot be CUPS queue names are never looked up.
bool PlausibleQueueName(const char *name) {
    if (!name || !*name || std::strlen(name) > 127) return false;
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(name); *c; ++c) {
        if (*c <= ' ' || *c == 0x7f || *c == '/' || *c == '\\' || *c == '#') return false;
    }
    return true;
}

// libcups asks this when a read or write waited the whole timeout: 0 ends
// the operation with an error.
int GiveUp(http_t *, void *timedOut) {
    *static_cast<bool *>(timedOut) = true;
    return 0;
}

// An IPP request about the queue, with the attributes every request carries.
ipp_t *QueueRequest(ipp_op_t operation, const std::string &resource) {
    ipp_t *request = ippNewRequest(operation);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "%s",
                     resource.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return request;
}

bool Succeeded(ipp_t *response) { return response && ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING; }

// The queue as the server names it ("/printers/<name>" or "/classes/<name>"),
// or false when the server has no such queue or does not answer.
bool LookUpQueue(http_t *http, const bool &timedOut, const char *name, std::string *queue, std::string *resource) {
    for (const char *collection : {"/printers/", "/classes/"}) {
        const std::string where = collection + std::string(name);
        ipp_t *request = QueueRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, where);
        static const char *const kAttributes[] = {"printer-name"};
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr,
                      kAttributes);
        ipp_t *response = cupsDoRequest(http, request, "/");
        ipp_attribute_t *found = Succeeded(response) ? ippFindAttribute(response, "printer-name", IPP_TAG_NAME)
                                                     : nullptr;
        const char *text = found ? ippGetString(found, 0, nullptr) : nullptr;
        if (text && PlausibleQueueName(text)) {
            *queue = text;
            *resource = collection + *queue;
        }
        ippDelete(response);
        if (!queue->empty()) return true;
        if (timedOut) return false;
    }
    return false;
}

class CupsQueue final : public PrinterQueue {
public:
    CupsQueue(http_t *http, std::string name, std::string resource, std::unique_ptr<bool> timedOut)
        : http_(http), name_(std::move(name)), resource_(std::move(resource)), timedOut_(std::move(timedOut)) {}
    ~CupsQueue() override {
        if (jobId_ && !finished_ && !*timedOut_) {
            // A document that was not ended is not printed.  A server that
            // stopped answering is not asked again.
            if (!broken_) cupsFinishDocument(http_, name_.c_str());
            Diagnose("the CUPS server %s refused the document of job %d on '%s': %s", cupsServer(), jobId_,
                     name_.c_str(), cupsLastErrorString());
            if (!*timedOut_) cupsCancelJob2(http_, name_.c_str(), jobId_, 0);
        }
        httpClose(http_);
    }

    bool StartDocument(const char *title) override {
        jobId_ = CreateJob(title);
        if (jobId_ == 0) {
            Diagnose("the CUPS server %s did not create a job on '%s': %s", cupsServer(), name_.c_str(),
                     cupsLastErrorString());
            return false;
        }
        if (cupsStartDocument(http_, name_.c_str(), jobId_, title, CUPS_FORMAT_RAW, 1) !=
            HTTP_STATUS_CONTINUE) {
            if (!*timedOut_) cupsCancelJob2(http_, name_.c_str(), jobId_, 0);
            jobId_ = 0;
            return false;
        }
        return true;
    }

    uint32_t Write(const void *data, uint32_t size) override {
        if (!jobId_ || finished_ || broken_) return 0;
        if (size == 0) return 0;
        if (cupsWriteRequestData(http_, static_cast<const char *>(data), size) != HTTP_STATUS_CONTINUE) {
            broken_ = true;
            return 0;
        }
        return size;
    }

    bool EndDocument() override {
        if (!jobId_ || finished_) return false;
        finished_ = true;
        if (broken_ || *timedOut_) return false;
        if (cupsFinishDocument(http_, name_.c_str()) > IPP_STATUS_OK_CONFLICTING) return false;
        return !*timedOut_ && JobKnown();
    }

    uintptr_t Handle() const override { return reinterpret_cast<uintptr_t>(this); }

private:
    // Create-Job; the job's id, or 0.
    int CreateJob(const char *title) {
        ipp_t *request = QueueRequest(IPP_OP_CREATE_JOB, resource_);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title);
        ipp_t *response = cupsDoRequest(http_, request, resource_.c_str());
        ipp_attribute_t *id = Succeeded(response) ? ippFindAttribute(response, "job-id", IPP_TAG_INTEGER) : nullptr;
        int job = id ? ippGetInteger(id, 0) : 0;
        ippDelete(response);
        return job > 0 ? job : 0;
    }

    // The server still holds the job: a finish that the server did not see
    // (it died after the last write) must not count as a success.
    bool JobKnown() {
        ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                         "/jobs/%d", jobId_);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     cupsUser());
        static const char *const kAttributes[] = {"job-state"};
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1,
                      nullptr, kAttributes);
        ipp_t *response = cupsDoRequest(http_, request, "/");
        // A job the server canceled or aborted (a restarted server reloads
        // an unfinished one that way) did not get through either.
        ipp_attribute_t *state = Succeeded(response) ? ippFindAttribute(response, "job-state", IPP_TAG_ENUM) : nullptr;
        const int value = state ? ippGetInteger(state, 0) : 0;
        const bool known = state && value != IPP_JSTATE_CANCELED && value != IPP_JSTATE_ABORTED;
        ippDelete(response);
        return known;
    }

    http_t *http_;
    std::string name_;
    std::string resource_;
    // Set by the timeout callback; owned here so its address stays valid
    // for as long as the connection.
    std::unique_ptr<bool> timedOut_;
    int jobId_ = 0;
    bool finished_ = false;
    bool broken_ = false;  // a write failed: the request body is incomplete
};

}  // namespace

void SetSpoolerTimeout(double seconds) { g_timeout = seconds > 0 ? seconds : kDefaultSpoolerTimeout; }

double SpoolerTimeout() { return g_timeout; }

std::unique_ptr<PrinterQueue> OpenPrinterQueue(const char *name) {
    if (!PlausibleQueueName(name)) return nullptr;
    const double timeout = g_timeout;
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                static_cast<int>(timeout * 1000), nullptr);
    if (!http) {
        Diagnose("the CUPS server %s cannot be reached", cupsServer());
        return nullptr;
    }
    auto timedOut = std::make_unique<bool>(false);
    httpSetTimeout(http, timeout, GiveUp, timedOut.get());
    std::string queue, resource;
    if (!LookUpQueue(http, *timedOut, name, &queue, &resource)) {
        httpClose(http);
        return nullptr;
    }
    return std::make_unique<CupsQueue>(http, queue, resource, std::move(timedOut));
}

}  // namespace ry::os
