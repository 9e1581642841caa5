// The walk under every search: link cycles, FIFOs and devices, unreadable
// directories, paths at the 260-byte bound, entries whose kind the listing
// does not tell, and entries that change after their directory was listed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <future>
#include <string>
#include <vector>

#include "platform/listing.h"
#include "search_fixtures.h"

namespace {

using searchtest::Found;
using searchtest::List;
using searchtest::MakeDir;

#ifndef _WIN32
void Link(const std::string &target, const std::string &link) {
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
}

int32_t IgnoreProgress(RyFontInfo *, uint32_t) { return 0; }
#endif

TEST(SearchWalk, LinkCyclesEndAndEachDirectoryIsSearchedOnce) {
    RYTEST_NEEDS_POSIX_HOST("symbolic links");
#ifndef _WIN32
    rytest::TempDir dir;
    const std::string root = dir / "tree";
    MakeDir(root);
    MakeDir(root + "/a");
    rytest::WriteFile(root + "/x.sfp", searchtest::Pcl(0, "Outer"));
    rytest::WriteFile(root + "/a/y.sfp", searchtest::Pcl(0, "Inner"));
    Link("..", root + "/a/up");       // back to the root
    Link(".", root + "/a/self");      // to itself
    Link(root + "/a", root + "/b");   // a second name of a
    Link(root + "/nowhere", root + "/dangling.sfp");

    auto search = std::async(std::launch::async, [&] {
        uint16_t demos = 0, fonts = 0;
        List d(RyDemFind(root.c_str(), &demos, 0, 1));
        List f(RyFonFind2(root.c_str(), &fonts, 26, 5, 0, 1, IgnoreProgress));
        return std::make_pair(d.Paths(), f.Paths());
    });
    ASSERT_EQ(search.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the walk loops";
    const auto found = search.get();
    EXPECT_EQ(found.first, (std::vector<std::string>{root + "/x.sfp", root + "/a/y.sfp"}));
    EXPECT_EQ(found.second, found.first);

    // A link to a directory outside the tree is followed like a directory.
    rytest::TempDir other;
    rytest::WriteFile(other / "z.sfp", searchtest::Pcl(0, "Elsewhere"));
    Link(other.path(), root + "/c");
    uint16_t count = 0;
    List d(RyDemFind(root.c_str(), &count, 0, 1));
    EXPECT_EQ(d.Paths(), (std::vector<std::string>{root + "/x.sfp", root + "/c/z.sfp", root + "/a/y.sfp"}));
#endif
}

TEST(SearchWalk, FifosAndDevicesAreNeverOpened) {
    RYTEST_NEEDS_POSIX_HOST("FIFOs and links to devices");
#ifndef _WIN32
    rytest::TempDir dir;
    const std::string root = dir / "tree";
    MakeDir(root);
    rytest::WriteFile(root + "/real.sfp", searchtest::Pcl(0, "Real"));
    ASSERT_EQ(::mkfifo((root + "/fifo.sfp").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((root + "/GLUE.TXT").c_str(), 0644), 0);
    Link("/dev/zero", root + "/zero.sfp");
    Link("/dev/null", root + "/null.mac");
    // A glue file elsewhere naming the FIFO and the device.
    MakeDir(root + "/g");
    rytest::WriteFile(root + "/g/GLUE.TXT", "[Cartridge]\n{ " + root + "/fifo.sfp a }\n{ /dev/zero b }\n{ " + root +
                                                "/real.sfp c }\n");

    auto search = std::async(std::launch::async, [&] {
        std::vector<std::vector<std::string>> results;
        uint16_t count = 0;
        List fonts(RyFonFind(root.c_str(), &count, 26, 5, 0, 1));
        results.push_back(fonts.Paths());
        count = 0;
        List demos(RyDemFind(root.c_str(), &count, 0, 1));
        results.push_back(demos.Paths());
        for (int32_t language : {2, 3, 5}) {
            count = 0;
            List macros(RyMacFind(root.c_str(), &count, language, 0, 1));
            results.push_back(macros.Paths());
        }
        return results;
    });
    ASSERT_EQ(search.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "blocked on a FIFO or device";
    const auto results = search.get();
    EXPECT_EQ(results[0], (std::vector<std::string>{root + "/real.sfp"}));  // found through g/GLUE.TXT first
    EXPECT_EQ(results[1], (std::vector<std::string>{root + "/real.sfp", root + "/g/GLUE.TXT"}));
    for (size_t i = 2; i < results.size(); ++i) EXPECT_TRUE(results[i].empty()) << i;
#endif
}

#ifndef _WIN32
// Runs `body` with the permissions of an unprivileged user (root reads
// every directory whatever its mode); the body's result is the child's.
bool AsUnprivilegedUser(const std::function<bool()> &body) {
    if (::geteuid() != 0) return body();
    const pid_t child = ::fork();
    if (child == 0) {
        const bool ok = ::setgid(65534) == 0 && ::setuid(65534) == 0 && body();
        std::fflush(nullptr);
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif

TEST(SearchWalk, UnreadableDirectoriesAreSkipped) {
    RYTEST_NEEDS_POSIX_HOST("permission bits and another user");
#ifndef _WIN32
    rytest::TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string root = dir / "tree";
    MakeDir(root);
    MakeDir(root + "/locked");
    MakeDir(root + "/open");
    rytest::WriteFile(root + "/locked/hidden.sfp", searchtest::Pcl(0, "Hidden"));
    rytest::WriteFile(root + "/open/seen.sfp", searchtest::Pcl(0, "Seen"));
    rytest::WriteFile(root + "/top.sfp", searchtest::Pcl(0, "Top"));
    for (const char *f : {"/locked/hidden.sfp", "/open/seen.sfp", "/top.sfp"}) ::chmod((root + f).c_str(), 0644);
    ASSERT_EQ(::chmod((root + "/locked").c_str(), 0), 0);

    const std::vector<std::string> expected = {root + "/top.sfp", root + "/open/seen.sfp"};
    EXPECT_TRUE(AsUnprivilegedUser([&] {
        uint16_t demos = 0, fonts = 0;
        List d(RyDemFind(root.c_str(), &demos, 0, 1));
        List f(RyFonFind2(root.c_str(), &fonts, 26, 5, 0, 1, IgnoreProgress));
        return d.Paths() == expected && f.Paths() == expected && demos == 2 && fonts == 2;
    }));
    ::chmod((root + "/locked").c_str(), 0755);
#endif
}

// A directory path of exactly `length` characters below `base`.
std::string DirectoryOfLength(const std::string &base, size_t length) {
    std::string path = base;
    MakeDir(path);
    while (path.size() < length) {
        const size_t room = length - path.size() - 1;  // after the separator
        // Leave no last piece shorter than one character.
        size_t piece = room > 200 ? 100 : room;
        path += searchtest::Host("/") + std::string(piece, 'd');
        MakeDir(path);
    }
    return path;
}

TEST(SearchWalk, PathsAtTheBound) {
    rytest::TempDir dir;
    const std::string d254 = DirectoryOfLength(dir / "a", 254);
    const std::string d255 = DirectoryOfLength(dir / "b", 255);
    const std::string d256 = DirectoryOfLength(dir / "c", 256);
    ASSERT_EQ(d254.size(), 254u);
    ASSERT_EQ(d255.size(), 255u);
    ASSERT_EQ(d256.size(), 256u);
    rytest::WriteFile(d254 + "/abcd", "259 characters");
    rytest::WriteFile(d254 + "/abcde", "260 characters: no room for the NUL");
    rytest::WriteFile(d254 + "/x", "directory part of 255");
    rytest::WriteFile(d255 + "/y", "directory part of 256");
    rytest::WriteFile(d256 + "/z", "pattern of 260 characters");

    for (const std::string &base : {dir / "a", dir / "b", dir / "c"}) {
        uint16_t count = 0;
        List list(RyDemFind(base.c_str(), &count, 0, 1));
        for (const Found &f : list.Entries()) {
            SCOPED_TRACE(f.path);
            EXPECT_LT(f.path.size(), 260u);
            if (f.path == d254 + searchtest::Host("/x") || f.path == d254 + searchtest::Host("/abcd")) {
                EXPECT_EQ(f.nameOffset, 255);
            }
            // A directory part longer than 255 characters gives 0.
            if (f.path == d255 + searchtest::Host("/y")) {
                EXPECT_EQ(f.nameOffset, 0);
            }
        }
        if (base == dir / "a") {
            EXPECT_EQ(list.Paths(),
                      (std::vector<std::string>{d254 + searchtest::Host("/x"), d254 + searchtest::Host("/abcd")}));
        } else if (base == dir / "b") {
            EXPECT_EQ(list.Paths(), (std::vector<std::string>{d255 + searchtest::Host("/y")}));
        } else {
            // The directory's pattern would not fit: it is not searched.
            EXPECT_EQ(list.head(), nullptr);
        }
    }

    // A scalable font whose TFM path would not fit: the TFM file counts as
    // missing, even where a file of that name exists.
    rytest::WriteFile(d254 + "/A.SF", searchtest::Pcl(10, "Bounded"));
    rytest::WriteFile(d254 + "/A.S0000S.TFM", "tfm");
    uint16_t count = 0;
    List strict(RyFonFind(d254.c_str(), &count, 17, 5, 2, 0));
    EXPECT_EQ(count, 0);
    count = 0;
    List lenient(RyFonFind(d254.c_str(), &count, 17, 5, 0, 0));
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(lenient.Entries()[0].font.companionPath1, "");
    EXPECT_STREQ(lenient.Entries()[0].font.companionPath2, "");
}

// Listings made while it lives take every entry's kind as unknown.
class KindsUnknown {
public:
    explicit KindsUnknown(bool unknown) { ry::os::SetListingKindsUnknown(unknown); }
    ~KindsUnknown() { ry::os::SetListingKindsUnknown(false); }
};

TEST(SearchWalk, EntryKindsTheListingDoesNotTellAreLookedUp) {
    RYTEST_NEEDS_POSIX_HOST("symbolic links and a FIFO");
#ifndef _WIN32
    rytest::TempDir dir, other;
    const std::string root = dir / "tree";
    MakeDir(root);
    MakeDir(root + "/sub");
    rytest::WriteFile(root + "/a.sfp", searchtest::Pcl(0, "Alpha"));
    rytest::WriteFile(root + "/notes.txt", "twelve bytes");
    rytest::WriteFile(root + "/sub/b.sfp", searchtest::Pcl(0, "Beta"));
    rytest::WriteFile(other / "y.sfp", searchtest::Pcl(0, "Ypsilon") + std::string(7, 'y'));
    rytest::WriteFile(other / "z.sfp", searchtest::Pcl(0, "Zeta"));
    Link(other / "y.sfp", root + "/filelink.sfp");  // a link to a file is that file
    Link(other.path(), root + "/dirlink");          // a link to a directory is walked
    Link(root + "/nowhere", root + "/dangling.sfp");
    ASSERT_EQ(::mkfifo((root + "/fifo.sfp").c_str(), 0644), 0);
    const uint32_t linkedSize = static_cast<uint32_t>(rytest::ReadFile(other / "y.sfp").size());

    // In listing order: a.sfp, dangling.sfp, dirlink/, fifo.sfp, filelink.sfp,
    // notes.txt, sub/; each accepted file goes to the front.
    const std::vector<std::string> demos = {root + "/sub/b.sfp", root + "/notes.txt", root + "/filelink.sfp",
                                            root + "/dirlink/z.sfp", root + "/dirlink/y.sfp", root + "/a.sfp"};
    const std::vector<std::string> fonts = {root + "/sub/b.sfp", root + "/dirlink/z.sfp", root + "/dirlink/y.sfp",
                                            root + "/a.sfp"};
    const std::vector<std::string> flat = {root + "/notes.txt", root + "/filelink.sfp", root + "/a.sfp"};
    for (const bool unknown : {false, true}) {
        SCOPED_TRACE(unknown ? "kinds unknown" : "kinds from the listing");
        KindsUnknown kinds(unknown);
        auto search = std::async(std::launch::async, [&] {
            uint16_t demoCount = 0, fontCount = 0, flatCount = 0;
            List d(RyDemFind(root.c_str(), &demoCount, 0, 1));
            List f(RyFonFind(root.c_str(), &fontCount, 26, 5, 0, 1));
            List n(RyDemFind(root.c_str(), &flatCount, 0, 0));
            EXPECT_EQ(demoCount, demos.size());
            EXPECT_EQ(fontCount, 4);
            std::vector<uint32_t> sizes;
            for (const Found &e : d.Entries())
                if (e.path == root + "/filelink.sfp" || e.path == root + "/notes.txt") sizes.push_back(e.size);
            EXPECT_EQ(sizes, (std::vector<uint32_t>{12, linkedSize}));
            return std::make_tuple(d.Paths(), f.Paths(), n.Paths());
        });
        ASSERT_EQ(search.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "blocked on the FIFO";
        const auto found = search.get();
        EXPECT_EQ(std::get<0>(found), demos);
        EXPECT_EQ(std::get<1>(found), fonts);
        EXPECT_EQ(std::get<2>(found), flat);
    }
#endif
}

// Files removed, replaced by a FIFO, or turned into a directory after the
// listing (the progress callback runs before each file, after its
// directory was listed).
TEST(SearchWalk, EntriesThatChangeAfterTheListing) {
    RYTEST_NEEDS_POSIX_HOST("a FIFO");
#ifndef _WIN32
    rytest::TempDir dir;
    const std::string root = dir / "tree";
    MakeDir(root);
    MakeDir(root + "/d");
    rytest::WriteFile(root + "/a.sfp", searchtest::Pcl(0, "Alpha"));
    rytest::WriteFile(root + "/b.sfp", searchtest::Pcl(0, "Beta"));
    rytest::WriteFile(root + "/c.sfp", searchtest::Pcl(0, "Gamma"));
    rytest::WriteFile(root + "/d/e.sfp", searchtest::Pcl(0, "Epsilon"));
    rytest::WriteFile(root + "/f.sfp", searchtest::Pcl(0, "Phi"));
    static std::function<void()> s_change;
    s_change = [&] {
        ::unlink((root + "/b.sfp").c_str());
        ::unlink((root + "/c.sfp").c_str());
        ::mkfifo((root + "/c.sfp").c_str(), 0644);
        ::rename((root + "/d").c_str(), (root + "/gone").c_str());
        rytest::WriteFile(root + "/d", "now a file");
        ::unlink((root + "/f.sfp").c_str());
        MakeDir(root + "/f.sfp");
        s_change = nullptr;
    };
    const RyFindProgress progress = [](RyFontInfo *, uint32_t) -> int32_t {
        if (s_change) s_change();
        return 0;
    };
    auto search = std::async(std::launch::async, [&] {
        uint16_t count = 0;
        List f(RyFonFind2(root.c_str(), &count, 26, 5, 0, 1, progress));
        EXPECT_EQ(count, 1);
        return f.Paths();
    });
    ASSERT_EQ(search.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "blocked on the FIFO";
    EXPECT_EQ(search.get(), (std::vector<std::string>{root + "/a.sfp"}));
#endif
}

// A size is asked for when a search needs it: a file that has gone or is no
// longer a regular file has none.
TEST(SearchWalk, ListingSizesAreLookedUpWhenAsked) {
    rytest::TempDir dir;
    rytest::WriteFile(dir / "grows", "1234");
    rytest::WriteFile(dir / "goes", "1234");
    rytest::WriteFile(dir / "turns", "1234");
    for (const bool unknown : {false, true}) {
        SCOPED_TRACE(unknown ? "kinds unknown" : "kinds from the listing");
        KindsUnknown kinds(unknown);
        ry::os::DirectoryListing listing;
        ASSERT_TRUE(listing.Open(dir.path()));
        ASSERT_EQ(listing.size(), 3u);
        rytest::WriteFile(dir / "grows", "123456789");
        ::unlink((dir / "goes").c_str());
        ::unlink((dir / "turns").c_str());
        MakeDir(dir / "turns");
        uint64_t sizes[3] = {7, 7, 7};
        const bool known[3] = {listing.FileSize(0, &sizes[0]), listing.FileSize(1, &sizes[1]),
                               listing.FileSize(2, &sizes[2])};
        EXPECT_STREQ(listing.name(0), "goes");
        EXPECT_FALSE(known[0]);
        EXPECT_STREQ(listing.name(1), "grows");
        EXPECT_TRUE(known[1]);
        EXPECT_EQ(sizes[1], 9u);
        EXPECT_FALSE(known[2]);
        rytest::WriteFile(dir / "goes", "1234");
        ::rmdir((dir / "turns").c_str());
        rytest::WriteFile(dir / "turns", "1234");
    }
}

// Names resolved from a listing resolve as the directory itself would
// resolve them: the name as spelled, else its first variant in byte order,
// else the name kept as given; only for the listed directory, only while
// the scope lives, the innermost scope counting.
TEST(SearchWalk, NamesResolvedFromAListingAsFromTheDirectory) {
    RYTEST_NEEDS_POSIX_HOST("names that differ only in letter case");
#ifndef _WIN32
    rytest::TempDir dir;
    const std::string root = dir / "Listed";
    MakeDir(root);
    MakeDir(root + "/Inner");
    for (const char *name : {"abc.TXT", "Abc.txt", "ABC.txt", "only.PFM", "Inner/deep.AFM", "Inner/x.y"})
        rytest::WriteFile(root + "/" + name, "x");
    const std::vector<std::string> asked = {
        root + "/abc.txt",         root + "/ABC.TXT",        root + "/abc.TXT",  root + "/ONLY.pfm",
        root + "/missing.afm",     root + "/inner/DEEP.afm", root + "/Inner/DEEP.afm",
        root + "/Inner/X.Y",       root + "/inner",          dir / "listed/only.pfm",
        root + "/ABC.txt/x",       root + "/./ONLY.pfm",     root + "/",
    };
    std::vector<std::string> expected;
    for (const std::string &path : asked) expected.push_back(ry::os::ResolvePath(path));
    EXPECT_EQ(expected[0], root + "/ABC.txt");  // the first variant in byte order
    EXPECT_EQ(expected[3], root + "/only.PFM");

    ry::os::DirectoryListing listing, inner;
    ASSERT_TRUE(listing.Open(root));
    ASSERT_TRUE(inner.Open(root + "/Inner"));
    for (int nesting = 0; nesting < 3; ++nesting) {
        SCOPED_TRACE(nesting);
        ry::os::ListingNameScope outer(listing, root);
        std::optional<ry::os::ListingNameScope> deeper;
        if (nesting > 0) deeper.emplace(inner, root + "/Inner");
        std::optional<ry::os::ListingNameScope> innermost;
        if (nesting > 1) innermost.emplace(listing, root + "/");
        for (size_t i = 0; i < asked.size(); ++i) EXPECT_EQ(ry::os::ResolvePath(asked[i]), expected[i]) << asked[i];
    }

    // A listing opened under another spelling of its directory lends
    // nothing: the name it is asked under does not name it as spelled.
    ry::os::DirectoryListing resolved;
    ASSERT_TRUE(resolved.Open(dir / "LISTED"));
    EXPECT_FALSE(resolved.openedAsSpelled());
    EXPECT_TRUE(listing.openedAsSpelled());
    ry::os::ListingNameScope scope(resolved, dir / "LISTED");
    EXPECT_EQ(ry::os::ResolvePath(dir / "LISTED/abc.txt"), root + "/ABC.txt");
#endif
}

}  // namespace
