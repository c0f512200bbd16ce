#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace clipvane {

// The web addresses (http and https) in what a user pasted or dropped: one
// a line, or a block of text or HTML with links in it. In their order, each
// once; an address in HTML has its entities read (&amp; is &), and the
// stop or bracket a sentence puts after one is not part of it.
std::vector<std::string> AddressesIn(std::string_view text);

} // namespace clipvane
