/*
 * Checks the address helpers in core/net/weburl.h. AbsoluteWebAddress resolves a reference against
 * a base page, and the small accessors take an address apart. The table shows the normalising it
 * must do: trimming surrounding whitespace, percent-encoding spaces, non-ASCII bytes and "|",
 * lowercasing the scheme and host, removing dot segments and keeping the port. Any result that is
 * not an http or https address comes back as "", and so does an empty reference or a bare "#".
 */
#include "core/net/weburl.h"

#include <gtest/gtest.h>

namespace clipvane {
namespace {

// References as pages and playlists write them, made absolute as a browser
// makes them.
TEST(WebUrl, ReferencesAreMadeAbsoluteAsABrowserMakesThem)
{
    const char* base = "http://a.example/b/c.html";
    const struct
    {
        const char* base;
        const char* reference;
        const char* absolute; // "" for none
    } cases[] = {
        {base, "x.mp4", "http://a.example/b/x.mp4"},
        {base, "../x.m3u8", "http://a.example/x.m3u8"},
        {base, "//cdn.example/v.mp4?a=1&b=2", "http://cdn.example/v.mp4?a=1&b=2"},
        {base, "?q=1", "http://a.example/b/c.html?q=1"},
        {base, "#comments", "http://a.example/b/c.html#comments"},
        {base, "https://h.example/sync?", "https://h.example/sync?"},
        {base, "https://h.example/l?d=https%3A%2F%www", "https://h.example/l?d=https%3A%2F%www"},
        {base, "video.mp4#t=5", "http://a.example/b/video.mp4#t=5"},
        {base, "  /x y.mp4\n", "http://a.example/x%20y.mp4"},
        {base, "x%20y.mp4", "http://a.example/b/x%20y.mp4"},
        {base, "http://h.example/a b/\xC3\xBC.mp4", "http://h.example/a%20b/%C3%BC.mp4"},
        {base, "https://h.example/p?x=a|b", "https://h.example/p?x=a%7Cb"},
        {base, "HTTP://H.EXAMPLE/X.mp4", "http://h.example/X.mp4"},
        {base, "https://h.example/a/./b/../c.mp4", "https://h.example/a/c.mp4"},
        {"http://a.example:8080/b/", "x.ts", "http://a.example:8080/b/x.ts"},
        {base, "ftp://h.example/x.mp4", ""},
        {base, "//:0", ""},
        {base, "data:video/mp4;base64,AAAA", ""},
        {base, "javascript:play()", ""},
        {base, "#", ""},
        {base, "", ""},
    };
    // The reference is traced, so a failure names the row that broke.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        EXPECT_EQ(AbsoluteWebAddress(c.base, c.reference), c.absolute);
    }
}

TEST(WebUrl, PartsOfAnAddress)
{
    EXPECT_EQ(HostPortOf("http://127.0.0.1:1/video/play?vid=1"), "127.0.0.1:1");
    EXPECT_EQ(HostPortOf("https://site.example/x"), "site.example");
    EXPECT_EQ(HostOf("https://site.example:8443/x"), "site.example");
    EXPECT_EQ(SchemeOf("FTP://files.example/clip.flv"), "ftp");
    EXPECT_EQ(PathOf("http://h.example/v/clip.mp4?x=1"), "/v/clip.mp4");
    // A reference without a scheme still yields a rooted path, with its query dropped.
    EXPECT_EQ(PathOf("clip.mp4?x=1"), "/clip.mp4") << "a reference's path";
    EXPECT_EQ(PercentDecoded("caf%C3%A9%20terrace"), "caf\xC3\xA9 terrace");
    EXPECT_EQ(HostPortOf("not an address"), "");
}

} // namespace
} // namespace clipvane
