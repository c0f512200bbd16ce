#include "platform/resources.h"

namespace clipvane::platform {

// Programs here find what they run on the system (ffmpeg is a package).
std::string_view CarriedResource(const std::string& /*name*/)
{
    return {};
}

} // namespace clipvane::platform
