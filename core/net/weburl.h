#pragma once

#include <string>

// Web addresses as libcurl reads them: one reading for the page reader, the
// HLS reader and the requests, so that an address means the same thing
// wherever it is looked at.
namespace clipvane {

// `reference` (as a page or playlist wrote it: relative, protocol-relative,
// with blanks around it) made absolute against `base`; empty when it is no
// http or https address with a host, or a placeholder (about:, data:, "#").
std::string AbsoluteWebAddress(const std::string& base, const std::string& reference);

// The path of an address, or of a reference as a page writes it
// (percent-encoded), or empty.
std::string PathOf(const std::string& address);
// "host" or "host:port" as the address names them; empty when it is no
// address libcurl can read.
std::string HostPortOf(const std::string& address);
// The host alone.
std::string HostOf(const std::string& address);
// The scheme of an address ("ftp"), lower case; empty when it names none.
std::string SchemeOf(const std::string& address);

// Text with its %XX escapes decoded (a file name taken from a path).
std::string PercentDecoded(const std::string& text);

} // namespace clipvane
