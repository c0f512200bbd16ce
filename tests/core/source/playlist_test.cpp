/*
 * Tests how playlist XML text becomes a stream address. Each case loads the text into an
 * XmlDocument and passes it to BuildStreamUrl through Build, which turns a thrown Error into an
 * error string and an empty result. A table of cases covers which STREAM element is chosen, the
 * case of names, entity resolution and parse failures. Separate tests check that an external
 * entity's file content never appears, that nested or costly documents are refused with the
 * playlist's message, and that UTF-16 and regional encodings read like UTF-8. A last test checks
 * that a failed load leaves the document empty.
 */
#include "core/base/error.h"
#include "core/source/playlist.h"
#include "support/coreenv.h"

#include <gtest/gtest.h>

namespace clipvane {
namespace {

struct PlaylistCase
{
    const char* name;
    std::string xml;
    std::string address; // expected when no error
    std::string error;   // a part of the expected error text, or empty
};

class PlaylistTable : public ::testing::TestWithParam<PlaylistCase>
{
};

// Callers can tell failure from success only by *error, because an empty address is also a normal
// result (see grandchild_not_found). error must not be null, and it is left untouched on success,
// so callers pass an empty string.
std::string Build(const std::string& xml, std::string* error)
{
    XmlDocument document;
    try {
        document.loadFromText(xml);
        return BuildStreamUrl(document);
    } catch (const Error& e) {
        *error = e.what();
        return {};
    }
}

TEST_P(PlaylistTable, BuildsTheStreamAddress)
{
    const PlaylistCase& c = GetParam();
    std::string error;
    const std::string address = Build(c.xml, &error);
    // An empty expected error means success: there must be no error text at all, and the address
    // must match exactly, even when it is empty because no direct child STREAM exists.
    if (c.error.empty()) {
        EXPECT_EQ(error, "");
        EXPECT_EQ(address, c.address);
    } else {
        // A failure only has to contain the case's fragment, but every failure must also start
        // with the playlist's own prefix, so parser messages are always wrapped; rfind with
        // position 0 is a starts-with test.
        EXPECT_NE(error.find(c.error), std::string::npos) << "error: " << error;
        EXPECT_EQ(error.rfind("The playlist cannot be read (line ", 0), 0u) << error;
    }
}

const std::string kFull =
    R"(URLPREFIX="http://" SERVER="s.example" PATH="/p.flv" QUERYSTRING="a=1")";

// Only the last STREAM among the root's direct children counts, so the second row gives xyz?q. The
// element name matches in either case, and a nested, root or prefixed STREAM gives an empty
// address without error. The '?' is added even for empty values, so all-empty attributes give "?".
// Attribute names must be upper case, so urlprefix counts as missing.
INSTANTIATE_TEST_SUITE_P(
    Documents, PlaylistTable,
    ::testing::Values(
        PlaylistCase{"typical", "<?xml version=\"1.0\"?>\n<list><STREAM " + kFull + "/></list>",
                     "http://s.example/p.flv?a=1", ""},
        PlaylistCase{
            "last_of_two_streams",
            "<l><STREAM " + kFull +
                "/><STREAM URLPREFIX=\"x\" SERVER=\"y\" PATH=\"z\" QUERYSTRING=\"q\"/></l>",
            "xyz?q", ""},
        PlaylistCase{"lower_case_element", "<l><stream " + kFull + "/></l>",
                     "http://s.example/p.flv?a=1", ""},
        PlaylistCase{"grandchild_not_found", "<l><g><STREAM " + kFull + "/></g></l>", "", ""},
        PlaylistCase{"root_named_stream", "<STREAM " + kFull + "/>", "", ""},
        PlaylistCase{"prefixed_name_not_found",
                     "<l xmlns:v=\"urn:v\"><v:STREAM " + kFull + "/></l>", "", ""},
        PlaylistCase{"all_empty",
                     R"(<l><STREAM URLPREFIX="" SERVER="" PATH="" QUERYSTRING=""/></l>)", "?", ""},
        PlaylistCase{"empty_query",
                     R"(<l><STREAM URLPREFIX="h" SERVER="s" PATH="/p" QUERYSTRING=""/></l>)",
                     "hs/p?", ""},
        PlaylistCase{
            "entities_resolved",
            R"(<l><STREAM URLPREFIX="http://" SERVER="s" PATH="/p" QUERYSTRING="a=1&amp;b=&#50;"/></l>)",
            "http://s/p?a=1&b=2", ""},
        PlaylistCase{"internal_entity_resolved",
                     "<!DOCTYPE l [<!ENTITY h \"s.example\">]><l><STREAM URLPREFIX=\"http://\" "
                     "SERVER=\"&h;\" "
                     "PATH=\"/p\" QUERYSTRING=\"\"/></l>",
                     "http://s.example/p?", ""},
        PlaylistCase{"other_children_ignored",
                     "<l><!-- STREAM --><x/>STREAM text<STREAM " + kFull + " EXTRA=\"1\"/><y/></l>",
                     "http://s.example/p.flv?a=1", ""},
        PlaylistCase{"lower_case_attribute",
                     R"(<l><STREAM urlprefix="h" SERVER="s" PATH="/p" QUERYSTRING=""/></l>)", "",
                     "no URLPREFIX attribute"},
        PlaylistCase{"missing_query", R"(<l><STREAM URLPREFIX="h" SERVER="s" PATH="/p"/></l>)", "",
                     "no QUERYSTRING attribute"},
        PlaylistCase{"empty_body", "", "", "Start tag expected"},
        PlaylistCase{"html_page", "<html><body><p>Not found<br></body></html>", "",
                     "Premature end of data"},
        PlaylistCase{"truncated", "<?xml version=\"1.0\"?>\n<list>\n<STREAM URLPREFIX=\"h", "",
                     "(line 4)"}),
    [](const ::testing::TestParamInfo<PlaylistCase>& param) {
        // Each row's name becomes its test name, so names must be unique and made only of letters,
        // digits and underscores.
        return std::string(param.param.name);
    });

// The file is written before it is parsed. Whether Build succeeds or fails, its content must
// appear in neither the address nor the error message.
TEST(Playlist, ExternalEntitiesAreNeverRead)
{
    const std::string secret = test::ScratchFolder("xxe") + "/secret.txt";
    test::WriteBytes(secret, "TOPSECRET");
    const std::string xml =
        "<!DOCTYPE l [<!ENTITY s SYSTEM \"file://" + secret +
        "\">]><l><STREAM URLPREFIX=\"&s;\" SERVER=\"\" PATH=\"\" QUERYSTRING=\"\"/></l>";
    std::string error;
    const std::string address = Build(xml, &error);
    EXPECT_EQ(address.find("TOPSECRET"), std::string::npos);
    EXPECT_EQ(error.find("TOPSECRET"), std::string::npos);
}

// a0 holds 10 characters and each later entity holds ten references to the one before, so a1 is
// 100 characters and a12 would be 10^13. The build must fail, and any address that comes back must
// stay under a million bytes.
TEST(Playlist, EntityExpansionBombIsAParseError)
{
    std::string dtd = "<!DOCTYPE l [<!ENTITY a0 \"xxxxxxxxxx\">";
    for (int i = 1; i <= 12; ++i) {
        std::string refs;
        for (int k = 0; k < 10; ++k)
            refs += "&a" + std::to_string(i - 1) + ";";
        dtd += "<!ENTITY a" + std::to_string(i) + " \"" + refs + "\">";
    }
    dtd += "]>";
    std::string error;
    const std::string address =
        Build(dtd + "<l><STREAM URLPREFIX=\"&a12;\" SERVER=\"\" PATH=\"\" QUERYSTRING=\"\"/></l>",
              &error);
    EXPECT_LT(address.size(), 1000000u);
    EXPECT_NE(error, "") << "a billion-laughs document must be refused";
}

// Documents whose parse would cost far more than their size are refused
// before the parser sees them, at once and with the playlist's message.
TEST(Playlist, CostlyDocumentsAreRefusedBeforeTheyAreParsed)
{
    // One internal entity of 50,000 characters, referenced 4,000 times in an
    // attribute: 62 kB that would grow to 200 MB.
    std::string wide = "<!DOCTYPE l [<!ENTITY w \"" + std::string(50000, 'w') +
                       "\">]>\n<l><STREAM " + kFull.substr(0, kFull.size() - 1) + "\" NOTE=\"";
    // The substring above drops kFull's closing quote, and NOTE supplies it, so these references
    // land in a NOTE attribute. 4,000 × 50,000 = 200,000,000, the figure in the expected message.
    for (int i = 0; i < 4000; ++i)
        wide += "&w;";
    wide += "\"/></l>";
    std::string crowded = "<l>\n<STREAM " + kFull;
    for (int i = 0; i < 200000; ++i)
        crowded += " a" + std::to_string(i) + "=\"\"";
    crowded += "/></l>";
    // A parameter entity is refused even though it declares only a one-character entity.
    const std::string parameter =
        "<!DOCTYPE l [<!ENTITY % p \"<!ENTITY q 'x'>\"> %p;]><l><STREAM " + kFull + "/></l>";
    const struct
    {
        const char* name;
        std::string xml;
        std::string says;
    } cases[] = {
        {"an entity repeated", wide, "(line 1): its entities would make it 200000000 bytes long"},
        {"200,000 attributes", crowded, "(line 2): an element has more than 1000 attributes"},
        {"a parameter entity", parameter, "(line 1): parameter entities are not allowed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(Build(c.xml, &error), "");
        // The whole message is compared, so the line number, the wording and the shared prefix are
        // all fixed.
        EXPECT_EQ(error, "The playlist cannot be read " + c.says);
    }

    // A few references to a short entity are what entities are for.
    std::string few = "<!DOCTYPE l [<!ENTITY h \"s.example\">]><l><STREAM URLPREFIX=\"http://\" "
                      "SERVER=\"&h;\" PATH=\"/p.flv\" QUERYSTRING=\"a=&h;&h;\"/></l>";
    std::string error;
    // SERVER gets the entity's text once and the query gets it twice in a row, which shows that
    // ordinary short entities still expand.
    EXPECT_EQ(Build(few, &error), "http://s.example/p.flv?a=s.examples.example") << error;
}

// A document in UTF-16, with or without its byte order mark, is read as
// the same document in UTF-8 is.
TEST(Playlist, Utf16DocumentsAreRead)
{
    const std::string ascii = "<l><STREAM " + kFull + "/></l>";
    // Widens ASCII text to UTF-16 by pairing each byte with a zero byte, after it for
    // little-endian and before it for big-endian. It adds the FF FE or FE FF byte order mark when
    // asked. This only holds for ASCII input.
    auto utf16 = [](const std::string& text, bool little, bool mark) {
        std::string bytes = mark ? (little ? "\xFF\xFE" : "\xFE\xFF") : "";
        for (const char c : text)
            bytes += little ? std::string{c, '\0'} : std::string{'\0', c};
        return bytes;
    };
    // The third row has no mark, so only the byte layout and the declaration show that it is
    // UTF-16. The last two rows check that ASCII documents declared in other encodings still give
    // the same address.
    const struct
    {
        const char* name;
        std::string xml;
    } cases[] = {
        {"little-endian with its mark",
         utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + ascii, true, true)},
        {"big-endian with its mark",
         utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + ascii, false, true)},
        {"little-endian, declared only",
         utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + ascii, true, false)},
        {"UTF-8 as before", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + ascii},
        {"Latin-1 as before", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + ascii},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(Build(c.xml, &error), "http://s.example/p.flv?a=1");
        EXPECT_EQ(error, "");
    }
}

// A document in an encoding of its region is read as its UTF-8 twin is, on
// every system; one in an encoding nobody knows is refused as before.
TEST(Playlist, DocumentsInTheirRegionsEncodingsAreRead)
{
    // Each row pairs a word's bytes in the named encoding with the same word in UTF-8. The
    // expected address is never spelled out; both forms only have to build the same non-empty one.
    const struct
    {
        const char* encoding;
        std::string path; // "/<a word>.flv" in that encoding
        std::string utf8; // the word in UTF-8
    } cases[] = {
        {"Shift_JIS", "\x93\xAE\x89\xE6", "\xE5\x8B\x95\xE7\x94\xBB"},
        {"EUC-KR", "\xBF\xB5\xBB\xF3", "\xEC\x98\x81\xEC\x83\x81"},
        {"windows-1251", "\xCA\xE8\xED\xEE", "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE"},
        {"GBK", "\xCA\xD3\xC6\xB5", "\xE8\xA7\x86\xE9\xA2\x91"},
        {"Big5", "\xBC\x76\xA4\xF9", "\xE5\xBD\xB1\xE7\x89\x87"},
        {"KOI8-R", "\xEB\xC9\xCE\xCF", "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE"},
    };
    // Declares the encoding, ends the declaration with CRLF and puts the word into PATH between
    // '/' and '.flv'.
    auto playlist = [](const std::string& encoding, const std::string& word) {
        return "<?xml version=\"1.0\" encoding=\"" + encoding +
               "\"?>\r\n<l><STREAM URLPREFIX=\"http://\" SERVER=\"s.example\" PATH=\"/" + word +
               ".flv\" QUERYSTRING=\"a=1\"/></l>";
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        std::string error;
        std::string twinError;
        const std::string built = Build(playlist(c.encoding, c.path), &error);
        EXPECT_EQ(error, "");
        EXPECT_FALSE(built.empty());
        // twinError is not checked. Since built is non-empty, equality already means the UTF-8
        // twin built too.
        EXPECT_EQ(built, Build(playlist("UTF-8", c.utf8), &twinError));
    }
    std::string error;
    // An unknown encoding name must fail with an empty address and a message that mentions
    // encoding.
    EXPECT_EQ(Build(playlist("x-nobody-knows", "a"), &error), "");
    EXPECT_NE(error.find("encoding"), std::string::npos) << error;
}

// One document is reused. After a good load BuildStreamUrl returns the address. A load that throws
// discards the earlier content, so documentElement is null and BuildStreamUrl returns an empty
// string rather than the old address or an exception.
TEST(Playlist, ALoadReplacesTheDocumentAndAFailedOneLeavesNone)
{
    XmlDocument document;
    document.loadFromText("<l><STREAM " + kFull + "/></l>");
    EXPECT_EQ(BuildStreamUrl(document), "http://s.example/p.flv?a=1");
    EXPECT_THROW(document.loadFromText("<broken"), Error);
    EXPECT_EQ(document.documentElement(), nullptr);
    EXPECT_EQ(BuildStreamUrl(document), "");
}

} // namespace
} // namespace clipvane
