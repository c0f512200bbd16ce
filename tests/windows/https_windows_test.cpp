// HTTPS through Windows' own TLS (Schannel), against the stand-in speaking
// HTTPS on loopback (scripts/windows/test.sh starts it and names it in
// CLIPVANE_TEST_HTTPS): the test authority trusted through the CAINFO seam,
// and a certificate of another authority refused as untrusted.
#include "core/net/internet.h"
#include "core/net/webfetch.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace clipvane {
namespace {

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

TEST(WindowsHttps, TheTestAuthorityIsTrustedAndAStrangersCertificateIsNot)
{
    const std::string server = Environment("CLIPVANE_TEST_HTTPS");
    const std::string authority = Environment("CLIPVANE_TEST_AUTHORITY");
    const std::string stranger = Environment("CLIPVANE_TEST_STRANGER");
    if (server.empty() || authority.empty() || stranger.empty())
        GTEST_SKIP() << "no HTTPS stand-in named (scripts/windows/test.sh starts one)";

    SetCertificateAuthorityForTests(authority);
    const FetchedDocument page = FetchDocument(server + "/web/article.html", ServicePageRequest());
    EXPECT_TRUE(page.reached) << page.failure.reason;
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("Just words"), std::string::npos);

    // An authority that signed nothing of the server's: its certificate is
    // not to be trusted, whatever Windows' own store would say.
    SetCertificateAuthorityForTests(stranger);
    const FetchedDocument refused =
        FetchDocument(server + "/web/article.html", ServicePageRequest());
    EXPECT_FALSE(refused.reached);
    EXPECT_TRUE(refused.failure.certificate) << refused.failure.reason;
    SetCertificateAuthorityForTests({});
}

} // namespace
} // namespace clipvane
