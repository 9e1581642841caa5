// The print spooler on Windows: winspool (OpenPrinterA, StartDocPrinterA
// with the RAW datatype, WritePrinter, EndDocPrinter, ClosePrinter).
#include "platform/diagnostics.h"
#include "platform/platform.h"
#include "platform/spooler.h"

#include <windows.h>
#include <winspool.h>

#include <memory>
#include <string>

namespace ry::os {

namespace {

double g_timeout = kDefaultSpoolerTimeout;

// Queue names are printable (local names, or "\\\\server\\queue"); control
// characters never name a queue.
bool PlausibleQueueName(const char *name) {
    if (!name || !*name) return false;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; ++p)
        if (*p < 0x20 || *p == 0x7f) return false;
    return true;
}

class WinspoolQueue : public PrinterQueue {
public:
    explicit WinspoolQueue(HANDLE printer) : printer_(printer) {}
    ~WinspoolQueue() override {
        if (inDocument_) EndDocument();
        ClosePrinter(printer_);
    }

    bool StartDocument(const char *title) override {
        if (inDocument_) return false;
        DOC_INFO_1A info = {};
        std::string name = title && *title ? title : "RyApi";
        std::string datatype = "RAW";
        info.pDocName = &name[0];
        info.pDatatype = &datatype[0];
        if (StartDocPrinterA(printer_, 1, reinterpret_cast<LPBYTE>(&info)) == 0) {
            Diagnose("the spooler refused the document on queue handle %p (error %lu)", printer_,
                     static_cast<unsigned long>(GetLastError()));
            return false;
        }
        inDocument_ = true;
        broken_ = false;
        return true;
    }

    uint32_t Write(const void *data, uint32_t size) override {
        if (!inDocument_ || broken_) return 0;
        DWORD written = 0;
        if (!WritePrinter(printer_, const_cast<void *>(data), size, &written) || written != size) broken_ = true;
        return written;
    }

    bool EndDocument() override {
        if (!inDocument_) return false;
        inDocument_ = false;
        return EndDocPrinter(printer_) != 0 && !broken_;
    }

    uintptr_t Handle() const override { return reinterpret_cast<uintptr_t>(printer_); }

private:
    HANDLE printer_;
    bool inDocument_ = false;
    bool broken_ = false;
};

}  // namespace

// winspool has no per-call timeout to set; the value is kept for callers.
void SetSpoolerTimeout(double seconds) { g_timeout = seconds > 0 ? seconds : kDefaultSpoolerTimeout; }

double SpoolerTimeout() { return g_timeout; }

std::unique_ptr<PrinterQueue> OpenPrinterQueue(const char *name) {
    if (!PlausibleQueueName(name)) return nullptr;
    HANDLE printer = nullptr;
    std::string queue = name;
    if (!OpenPrinterA(&queue[0], &printer, nullptr) || !printer) {
        Diagnose("the spooler has no queue %s (error %lu)", name, static_cast<unsigned long>(GetLastError()));
        return nullptr;
    }
    return std::make_unique<WinspoolQueue>(printer);
}

}  // namespace ry::os
