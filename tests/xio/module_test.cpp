// The module's six functions called directly, for the rules the library
// does not exercise: call order, counts, reconnecting for a second document,
// the information block.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <vector>
#include <string>

#include "output/xio.h"
#include "printer_double.h"
#include "xio_support.h"

using rytest::Pattern;
using rytest::PrinterDouble;
using rytest::TempDir;
using rytest::XioConfigFile;

namespace {

// A private copy of the module, so each test starts from a fresh state; its
// six functions as the library's channel looks them up.
class Module : public ry::XioFunctions {
public:
    Module() {
        const std::string path = dir_ / "libORVXIO.so";
        rytest::WriteFile(path, rytest::ReadFile(XIO_MODULE_PATH));
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            ADD_FAILURE() << dlerror();
            return;
        }
        Bind([this](const char *name) { return dlsym(handle_, name); });
    }
    ~Module() {
        if (handle_) dlclose(handle_);
    }
    int32_t Write(uint16_t port, const std::string &bytes, uint32_t *count = nullptr) {
        uint32_t n = static_cast<uint32_t>(bytes.size());
        int32_t r = write(1, port, 0x20, bytes.data(), &n, 1);
        if (count) *count = n;
        return r;
    }

private:
    TempDir dir_;
    void *handle_ = nullptr;
};

}  // namespace

TEST(XioModule, ExportsTheSixFunctionsOnly) {
    Module m;
    EXPECT_TRUE(m.complete());
    TempDir dir;
    ASSERT_EQ(rytest::Shell(std::string("nm -D --defined-only '") + XIO_MODULE_PATH + "' > '" +
                            (dir / "symbols") + "'"),
              0);
    std::vector<std::string> names;
    std::istringstream in(rytest::ReadFile(dir / "symbols"));
    for (std::string line; std::getline(in, line);) {
        std::string name = line.substr(line.rfind(' ') + 1);
        if (line.find(" T ") != std::string::npos || line.find(" D ") != std::string::npos ||
            line.find(" B ") != std::string::npos)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"XioClose", "XioEndDoc", "XioGetPrtInfo", "XioOpen",
                                               "XioStartDoc", "XioWrite"}));
}

TEST(XioModule, CallsOutOfOrderFail) {
    XioConfigFile config("1 127.0.0.1\n");
    PrinterDouble printer;
    Module m;
    const uint16_t port = printer.port();
    EXPECT_NE(m.Write(port, "x"), 0);                // nothing open
    EXPECT_NE(m.startDoc(port, 0x20, 0), 0);
    EXPECT_NE(m.endDoc(port, 0x20), 0);
    EXPECT_NE(m.close(1, port), 0);
    EXPECT_NE(m.open(1, 0, 0), 0);                   // port 0
    ASSERT_EQ(m.open(1, port, 0), 0);
    uint32_t count = 99;
    EXPECT_NE(m.Write(port, "x", &count), 0);        // no document started
    EXPECT_EQ(count, 0u);
    EXPECT_NE(m.endDoc(port, 0x20), 0);
    ASSERT_EQ(m.startDoc(port, 0x20, 0), 0);
    EXPECT_NE(m.startDoc(port, 0x20, 0), 0);         // one already is
    EXPECT_NE(m.write(1, port, 0x20, "x", nullptr, 1), 0);
    uint32_t n = 4;
    EXPECT_NE(m.write(1, port, 0x20, nullptr, &n, 1), 0);
    EXPECT_NE(m.Write(port + 1, "x"), 0);            // another port
    EXPECT_EQ(m.Write(port, "ok", &count), 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(m.endDoc(port, 0x20), 0);
    EXPECT_NE(m.endDoc(port, 0x20), 0);              // ended already
    EXPECT_EQ(m.close(1, port), 0);
    EXPECT_NE(m.close(1, port), 0);
    ASSERT_TRUE(printer.WaitJobs(1));
    EXPECT_EQ(printer.Jobs(), std::vector<std::string>{"ok"});
}

TEST(XioModule, ManySmallAndLargeWritesArriveInOrder) {
    XioConfigFile config("1 127.0.0.1\n");
    PrinterDouble printer;
    Module m;
    ASSERT_EQ(m.open(1, printer.port(), 0), 0);
    ASSERT_EQ(m.startDoc(printer.port(), 0x20, 0), 0);
    // Sizes that straddle the module's gathering buffer every way: single
    // bytes, blocks, one write larger than the buffer, an empty write.
    const std::string data = Pattern(6 * 1024 * 1024 + 5, 11);
    const size_t sizes[] = {1, 1, 2047, 2048, 0, 100000, 2 * 1024 * 1024 + 3, 7, 1048576, 1048575, 2048};
    size_t at = 0;
    for (size_t i = 0; at < data.size(); ++i) {
        size_t n = std::min(sizes[i % (sizeof sizes / sizeof sizes[0])], data.size() - at);
        uint32_t count = 0;
        ASSERT_EQ(m.Write(printer.port(), data.substr(at, n), &count), 0);
        ASSERT_EQ(count, n);
        at += n;
    }
    EXPECT_EQ(m.endDoc(printer.port(), 0x20), 0);
    EXPECT_EQ(m.close(1, printer.port()), 0);
    ASSERT_TRUE(printer.WaitJobs(1));
    EXPECT_TRUE(printer.Jobs()[0] == data);
}

TEST(XioModule, SecondDocumentOnOnePortIsANewConnection) {
    XioConfigFile config("1 127.0.0.1\n");
    PrinterDouble printer;
    Module m;
    const uint16_t port = printer.port();
    ASSERT_EQ(m.open(1, port, 0), 0);
    for (const char *doc : {"first", "second"}) {
        ASSERT_EQ(m.startDoc(port, 0x20, 0), 0);
        EXPECT_EQ(m.Write(port, doc), 0);
        EXPECT_EQ(m.endDoc(port, 0x20), 0);
    }
    EXPECT_EQ(m.close(1, port), 0);
    ASSERT_TRUE(printer.WaitJobs(2));
    EXPECT_EQ(printer.Jobs(), (std::vector<std::string>{"first", "second"}));
}

TEST(XioModule, OpeningAnOpenPortStartsOver) {
    XioConfigFile config("1 127.0.0.1\n2 127.0.0.1\n");
    PrinterDouble printer;
    Module m;
    const uint16_t port = printer.port();
    ASSERT_EQ(m.open(1, port, 0), 0);
    ASSERT_EQ(m.startDoc(port, 0x20, 0), 0);
    EXPECT_EQ(m.Write(port, "dropped"), 0);
    ASSERT_EQ(m.open(2, port, 0), 0);  // the port now belongs to adapter 2
    EXPECT_NE(m.close(1, port), 0);
    ASSERT_EQ(m.startDoc(port, 0x20, 0), 0);
    uint32_t n = 4;
    EXPECT_NE(m.write(1, port, 0x20, "kept", &n, 1), 0);
    n = 4;
    EXPECT_EQ(m.write(2, port, 0x20, "kept", &n, 1), 0);
    EXPECT_EQ(m.endDoc(port, 0x20), 0);
    EXPECT_EQ(m.close(2, port), 0);
    ASSERT_TRUE(printer.WaitJobs(2));
    EXPECT_EQ(printer.Jobs(), (std::vector<std::string>{"", "kept"}));
}

TEST(XioModule, ClosingWithoutEndingAbortsTheDocument) {
    XioConfigFile config("1 127.0.0.1\n");
    PrinterDouble printer;
    Module m;
    ASSERT_EQ(m.open(1, printer.port(), 0), 0);
    ASSERT_EQ(m.startDoc(printer.port(), 0x20, 0), 0);
    EXPECT_EQ(m.Write(printer.port(), "never sent"), 0);
    EXPECT_EQ(m.close(1, printer.port()), 0);
    ASSERT_TRUE(printer.WaitJobs(1));
    EXPECT_EQ(printer.Jobs()[0], "");
    // The port can be opened again afterwards.
    ASSERT_EQ(m.open(1, printer.port(), 0), 0);
    ASSERT_EQ(m.startDoc(printer.port(), 0x20, 0), 0);
    EXPECT_EQ(m.Write(printer.port(), "again"), 0);
    EXPECT_EQ(m.endDoc(printer.port(), 0x20), 0);
    EXPECT_EQ(m.close(1, printer.port()), 0);
    ASSERT_TRUE(printer.WaitJobs(2));
    EXPECT_EQ(printer.Jobs()[1], "again");
}

TEST(XioModule, FailedConnectionFailsEveryLaterCallAtOnce) {
    XioConfigFile config("1 127.0.0.1\n");
    rytest::ScopedEnv timeout("RYAPI_XIO_SEND_TIMEOUT", "0.3");
    PrinterDouble printer(PrinterDouble::Mode::StopReading);
    Module m;
    const uint16_t port = printer.port();
    ASSERT_EQ(m.open(1, port, 0), 0);
    ASSERT_EQ(m.startDoc(port, 0x20, 0), 0);
    const std::string block = Pattern(1024 * 1024);
    int32_t r = 0;
    for (int i = 0; i < 64 && r == 0; ++i) r = m.Write(port, block);
    EXPECT_NE(r, 0) << "64 MiB went into a printer that reads nothing";
    rytest::Stopwatch clock;
    EXPECT_NE(m.Write(port, block), 0);
    EXPECT_NE(m.endDoc(port, 0x20), 0);
    EXPECT_LT(clock.Seconds(), 0.2);
    EXPECT_EQ(m.close(1, port), 0);
}

TEST(XioModule, UnloadingClosesWhatIsStillOpen) {
    XioConfigFile config("1 127.0.0.1\n");
    PrinterDouble printer;
    {
        Module m;
        ASSERT_EQ(m.open(1, printer.port(), 0), 0);
        ASSERT_EQ(m.startDoc(printer.port(), 0x20, 0), 0);
    }
    // The printer sees the connection end.
    EXPECT_TRUE(printer.WaitJobs(1, 5));
}

TEST(XioModule, InformationBlockCarriesOnlyTheFlagWord) {
    XioConfigFile config("3 127.0.0.1\n");
    Module m;
    unsigned char block[ry::kXioInfoSize];
    std::memset(block, 0xAA, sizeof block);
    m.getPrtInfo(9100, block, 0);
    for (unsigned i = 0; i < sizeof block; ++i) {
        if (i >= ry::kXioFlagOffset && i < ry::kXioFlagOffset + 4) continue;
        ASSERT_EQ(block[i], 0xAA) << "byte " << i;
    }
    EXPECT_EQ(block[92], 0x20);
    EXPECT_EQ(block[93] | block[94] | block[95], 0);
    EXPECT_NE(m.getPrtInfo(9100, nullptr, 0), 0);
}

namespace {

size_t OpenDescriptors() { return rytest::ListDir("/proc/self/fd").size(); }

}  // namespace

// Every way a connection can end, good or bad, closes its socket.
TEST(XioModule, EveryPathClosesItsSocket) {
    XioConfigFile config("1 127.0.0.1\n");
    rytest::ScopedEnv connect("RYAPI_XIO_CONNECT_TIMEOUT", "0.2");
    rytest::ScopedEnv send("RYAPI_XIO_SEND_TIMEOUT", "0.2");
    rytest::ScopedEnv drain("RYAPI_XIO_DRAIN_TIMEOUT", "0.2");
    Module m;
    const size_t before = OpenDescriptors();
    const std::string block = Pattern(1024 * 1024 + 1);
    {
        rytest::ClosedPort refused;
        EXPECT_NE(m.open(1, refused.port(), 0), 0);
        EXPECT_NE(m.open(2, refused.port(), 0), 0);  // unknown adapter
        rytest::SilentPort silent;
        ASSERT_TRUE(silent.ready());
        EXPECT_NE(m.open(1, silent.port(), 0), 0);
    }
    {
        PrinterDouble closing(PrinterDouble::Mode::CloseAfter, AF_INET, 0);
        ASSERT_EQ(m.open(1, closing.port(), 0), 0);
        ASSERT_EQ(m.startDoc(closing.port(), 0x20, 0), 0);
        int32_t r = 0;
        for (int i = 0; i < 8 && r == 0; ++i) r = m.Write(closing.port(), block);
        EXPECT_NE(r, 0);
        EXPECT_NE(m.endDoc(closing.port(), 0x20), 0);
        EXPECT_EQ(m.close(1, closing.port()), 0);
    }
    for (PrinterDouble::Mode mode : {PrinterDouble::Mode::StopReading, PrinterDouble::Mode::KeepOpen,
                                     PrinterDouble::Mode::HalfClose}) {
        PrinterDouble printer(mode);
        ASSERT_EQ(m.open(1, printer.port(), 0), 0);
        ASSERT_EQ(m.startDoc(printer.port(), 0x20, 0), 0);
        EXPECT_EQ(m.Write(printer.port(), block.substr(0, 64 * 1024)), 0);
        m.endDoc(printer.port(), 0x20);
        EXPECT_EQ(m.close(1, printer.port()), 0);
    }
    {
        PrinterDouble printer;
        const uint16_t port = printer.port();
        ASSERT_EQ(m.open(1, port, 0), 0);
        ASSERT_EQ(m.open(1, port, 0), 0);  // starts over
        ASSERT_EQ(m.startDoc(port, 0x20, 0), 0);
        EXPECT_EQ(m.Write(port, "first"), 0);
        EXPECT_EQ(m.endDoc(port, 0x20), 0);
        ASSERT_EQ(m.startDoc(port, 0x20, 0), 0);  // a new connection
        EXPECT_EQ(m.Write(port, "second"), 0);
        EXPECT_EQ(m.close(1, port), 0);           // aborted
        ASSERT_EQ(m.open(1, port, 0), 0);         // closed again, unused
        EXPECT_EQ(m.close(1, port), 0);
        EXPECT_TRUE(printer.WaitJobs(4));
    }
    EXPECT_EQ(OpenDescriptors(), before);
}
