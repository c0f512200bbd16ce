/*
 * Decodes text in a named legacy encoding into UTF-8 with the Windows code page converters. The
 * name is matched against a fixed table of names and code page numbers, ignoring ASCII letter
 * case. The bytes then go to UTF-16 with MultiByteToWideChar and on to UTF-8 with
 * WideCharToMultiByte, each call made twice: once to measure, once to fill. Failures come back as
 * a Failure with an errno value: EINVAL for an unknown or unavailable encoding, E2BIG for input
 * beyond int's range, and EILSEQ for bytes the code page rejects.
 */
#include "platform/textencoding.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <windows.h>

namespace clipvane::platform {

namespace {

// One row of the table: a lowercase encoding name and the Windows code page number it maps to.
struct CodePage
{
    const char* name;
    UINT page;
};

// The names documents use, as the IANA registry and the browsers know them,
// for the code pages every Windows has.
constexpr CodePage kCodePages[] = {
    {"shift_jis", 932},      {"shift-jis", 932},     {"sjis", 932},
    {"ms_kanji", 932},       {"csshiftjis", 932},    {"windows-31j", 932},
    {"cp932", 932},          {"euc-jp", 20932},      {"iso-2022-jp", 50220},
    {"gb2312", 936},         {"gbk", 936},           {"cp936", 936},
    {"x-gbk", 936},          {"gb18030", 54936},     {"big5", 950},
    {"cp950", 950},          {"big5-hkscs", 950},    {"euc-kr", 949},
    {"ks_c_5601-1987", 949}, {"cp949", 949},         {"koi8-r", 20866},
    {"koi8-u", 21866},       {"ibm866", 866},        {"cp866", 866},
    {"windows-874", 874},    {"tis-620", 874},       {"windows-1250", 1250},
    {"windows-1251", 1251},  {"windows-1252", 1252}, {"windows-1253", 1253},
    {"windows-1254", 1254},  {"windows-1255", 1255}, {"windows-1256", 1256},
    {"windows-1257", 1257},  {"windows-1258", 1258}, {"cp1250", 1250},
    {"cp1251", 1251},        {"cp1252", 1252},       {"iso-8859-1", 28591},
    {"latin1", 28591},       {"iso-8859-2", 28592},  {"iso-8859-3", 28593},
    {"iso-8859-4", 28594},   {"iso-8859-5", 28595},  {"iso-8859-6", 28596},
    {"iso-8859-7", 28597},   {"iso-8859-8", 28598},  {"iso-8859-9", 28599},
    {"iso-8859-13", 28603},  {"iso-8859-15", 28605}, {"us-ascii", 20127},
    {"macintosh", 10000},    {"utf-8", CP_UTF8},
};

// Ignores case only on a's side: A to Z in a are lowered, while b is taken as written, so table
// names must be lowercase. Example: "UTF-8" matches "utf-8".
bool SameName(std::string_view a, const char* b)
{
    if (a.size() != std::strlen(b))
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char c = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (c != b[i])
            return false;
    }
    return true;
}

} // namespace

Result<std::string> DecodeText(const std::string& bytes, const std::string& encoding)
{
    // 0 stands for "not found", since no row has code page 0; a name matched by more than one row
    // takes the last.
    UINT page = 0;
    for (const CodePage& known : kCodePages)
        if (SameName(encoding, known.name))
            page = known.page;
    // IsValidCodePage rules out a page that is listed here but not installed on this system.
    if (page == 0 || !::IsValidCodePage(page))
        return Failure{"Unsupported encoding " + encoding, EINVAL};
    // Empty input comes back as empty text directly, because the converters fail on a length of 0.
    if (bytes.empty())
        return std::string();
    // The converters take an int length, so 0x7FFFFFFF (2147483647) bytes is the most that fits.
    if (bytes.size() > 0x7FFFFFFF)
        return Failure{"The text is too long", E2BIG};
    const int size = static_cast<int>(bytes.size());
    // Bytes that are no character fail, where the code page can tell.
    const DWORD strict = page == 50220 ? 0 : MB_ERR_INVALID_CHARS;
    // Code page 50220 (iso-2022-jp here) does not accept MB_ERR_INVALID_CHARS, so it is decoded
    // leniently. This first call only measures the UTF-16 length, and 0 means the bytes were
    // rejected.
    const int wide = ::MultiByteToWideChar(page, strict, bytes.data(), size, nullptr, 0);
    if (wide <= 0)
        return Failure{"The text is not " + encoding, EILSEQ};
    // The string holds exactly the counted units for the second call to fill; there is no
    // terminating null, since the input length is passed explicitly.
    std::wstring text(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(page, strict, bytes.data(), size, text.data(), wide);
    // The same two steps into UTF-8: measure, then fill a string of that length.
    const int narrow =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(narrow), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, utf8.data(), narrow, nullptr, nullptr);
    return utf8;
}

} // namespace clipvane::platform
