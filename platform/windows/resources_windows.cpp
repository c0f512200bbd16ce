#include "platform/resources.h"
#include "platform/windows/wide.h"

#include <windows.h>

namespace clipvane::platform {

std::string_view CarriedResource(const std::string& name)
{
    // Resources are mapped with the program and stay for its life.
    const HMODULE self = ::GetModuleHandleW(nullptr);
    const HRSRC found = ::FindResourceW(self, windows::Wide(name).c_str(), RT_RCDATA);
    if (!found)
        return {};
    const HGLOBAL loaded = ::LoadResource(self, found);
    const DWORD size = ::SizeofResource(self, found);
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    if (!bytes || size == 0)
        return {};
    return {static_cast<const char*>(bytes), size};
}

} // namespace clipvane::platform
