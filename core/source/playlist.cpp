#include "core/source/playlist.h"

#include "core/base/asciicase.h"
#include "core/base/error.h"
#include "core/net/webfetch.h"
#include "core/source/playlistbounds.h"
#include "platform/textencoding.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <memory>
#include <optional>

namespace clipvane {

namespace {

const char* text(const xmlChar* value)
{
    return reinterpret_cast<const char*>(value);
}

// The name a node goes by in a document object model: elements and
// attributes with their prefix, the other kinds by their "#" names.
std::string nodeName(const xmlNode* node)
{
    switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
        if (node->ns && node->ns->prefix)
            return std::string(text(node->ns->prefix)) + ":" + text(node->name);
        return text(node->name);
    case XML_TEXT_NODE:
        return "#text";
    case XML_CDATA_SECTION_NODE:
        return "#cdata-section";
    case XML_COMMENT_NODE:
        return "#comment";
    default:
        return node->name ? text(node->name) : "";
    }
}

std::string readError(const char* why, int line)
{
    return "The playlist cannot be read (line " + std::to_string(line) + "): " + why;
}

void ignoreParserMessage(void*, xmlErrorPtr) {}

// The line end added after the document, written in the document's own
// encoding: in UTF-16 the two bytes CR LF would be one character that is
// no blank, and the parser would refuse what follows the root.
std::string LineEndIn(const std::string& body)
{
    auto byteAt = [&body](std::size_t i) {
        return i < body.size() ? static_cast<unsigned char>(body[i]) : 0x100u;
    };
    const bool utf32 =
        (byteAt(0) == 0xFF && byteAt(1) == 0xFE && byteAt(2) == 0 && byteAt(3) == 0) ||
        (byteAt(0) == 0 && byteAt(1) == 0 && byteAt(2) == 0xFE && byteAt(3) == 0xFF);
    if (utf32)
        return {}; // where nothing follows the root, nothing needs to be added
    if ((byteAt(0) == 0xFF && byteAt(1) == 0xFE) || (byteAt(0) == '<' && byteAt(1) == 0))
        return std::string("\r\0\n\0", 4);
    if ((byteAt(0) == 0xFE && byteAt(1) == 0xFF) || (byteAt(0) == 0 && byteAt(1) == '<'))
        return std::string("\0\r\0\n", 4);
    return "\r\n";
}

// The encoding an XML declaration in ASCII names, lower-cased; empty when
// there is none (UTF-16 documents declare theirs in their own bytes).
std::string DeclaredEncoding(const std::string& body)
{
    if (body.rfind("<?xml", 0) != 0)
        return {};
    const std::string declaration = body.substr(0, body.find("?>"));
    const auto at = declaration.find("encoding");
    if (at == std::string::npos)
        return {};
    const auto open = declaration.find_first_of("\"'", at);
    if (open == std::string::npos)
        return {};
    const auto close = declaration.find(declaration[open], open + 1);
    if (close == std::string::npos)
        return {};
    return AsciiLower(declaration.substr(open + 1, close - open - 1));
}

// A document in an encoding of its region (Shift_JIS, EUC-KR, GBK,
// windows-1251...) as UTF-8, read by the system's converters: the parser
// knows only the Unicode encodings and Latin-1 itself, and on Windows has no
// converter for the others. Nothing when it needs none or cannot be read.
std::optional<std::string> AsUtf8(const std::string& body)
{
    const std::string encoding = DeclaredEncoding(body);
    if (encoding.empty() || encoding == "utf-8" || encoding == "utf8" ||
        encoding.rfind("utf-16", 0) == 0 || encoding == "iso-8859-1" || encoding == "latin1" ||
        encoding == "us-ascii" || encoding == "ascii")
        return std::nullopt;
    Result<std::string> text = platform::DecodeText(body, encoding);
    if (!text)
        return std::nullopt; // the parser says what it makes of it
    return std::move(text).value();
}

std::string attribute(xmlNode* stream, const char* name)
{
    xmlChar* value = xmlGetNoNsProp(stream, reinterpret_cast<const xmlChar*>(name));
    if (!value) {
        const std::string why = std::string("the STREAM element has no ") + name + " attribute";
        throw Error(readError(why.c_str(), static_cast<int>(xmlGetLineNo(stream))));
    }
    std::string result = text(value);
    xmlFree(value);
    return result;
}

} // namespace

XmlDocument::~XmlDocument()
{
    close();
}

void XmlDocument::close()
{
    if (m_document)
        xmlFreeDoc(m_document);
    m_document = nullptr;
}

void XmlDocument::loadFromText(const std::string& body)
{
    close();
    if (const auto problem = CheckPlaylistBounds(body))
        throw Error(readError(problem->why.c_str(), problem->line));
    const std::optional<std::string> decoded = AsUtf8(body);
    const std::string xml = decoded ? *decoded + "\r\n" : body + LineEndIn(body);
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> context(xmlNewParserCtxt(),
                                                                         xmlFreeParserCtxt);
    if (!context)
        throw Error(readError("out of memory", 0));
    // The parser's own messages go nowhere: the error below carries them.
    xmlSetStructuredErrorFunc(nullptr, ignoreParserMessage);
    m_document =
        xmlCtxtReadMemory(context.get(), xml.data(), static_cast<int>(xml.size()), "playlist.xml",
                          decoded ? "UTF-8" : nullptr,
                          decoded ? XML_PARSE_NONET | XML_PARSE_IGNORE_ENC : XML_PARSE_NONET);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    if (!m_document || !context->wellFormed) {
        std::string why = "the document is not well-formed";
        int line = 0;
        if (const xmlError* error = xmlCtxtGetLastError(context.get()); error && error->message) {
            why = error->message;
            while (!why.empty() && (why.back() == '\n' || why.back() == ' '))
                why.pop_back();
            line = error->line;
        }
        close();
        throw Error(readError(why.c_str(), line));
    }
}

xmlNode* XmlDocument::documentElement() const
{
    return m_document ? xmlDocGetRootElement(m_document) : nullptr;
}

xmlNode* FindChildNode(xmlNode* node, const std::string& name)
{
    if (!node)
        return nullptr;
    const std::string wanted = AsciiUpper(name);
    xmlNode* found = nullptr;
    for (xmlNode* child = node->children; child; child = child->next)
        if (AsciiUpper(nodeName(child)) == wanted)
            found = child;
    return found;
}

std::string BuildStreamUrl(const XmlDocument& document)
{
    xmlNode* stream = FindChildNode(document.documentElement(), "STREAM");
    if (!stream)
        return {};
    // A child of another kind may carry the name; only an element has attributes.
    if (stream->type != XML_ELEMENT_NODE)
        throw Error(
            readError("the STREAM node is not an element", static_cast<int>(xmlGetLineNo(stream))));
    const std::string prefix = attribute(stream, "URLPREFIX");
    const std::string server = attribute(stream, "SERVER");
    const std::string path = attribute(stream, "PATH");
    const std::string query = attribute(stream, "QUERYSTRING");
    return prefix + server + path + "?" + query;
}

std::string ResolveFlvUrl(XmlDocument& document, const std::string& address, const StopFlag* stop)
{
    document.loadFromText(FetchUrlText(address, stop));
    return BuildStreamUrl(document);
}

} // namespace clipvane
