#include "platform/singleinstance.h"
#include "platform/windows/wide.h"

#include <windows.h>

namespace clipvane::platform {

// A named mutex in this session's namespace: one per signed-in user, freed
// by Windows when the holder ends however it ends.
std::string SingleInstance::platformName(const std::string& name)
{
    return name;
}

SingleInstance::SingleInstance(const std::string& name)
{
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, windows::Wide(platformName(name)).c_str());
    if (!mutex)
        return;
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        return;
    }
    m_handle = reinterpret_cast<NativeHandle>(mutex);
}

SingleInstance::~SingleInstance()
{
    release();
}

void SingleInstance::release()
{
    if (m_handle != kNoHandle) {
        ::CloseHandle(reinterpret_cast<HANDLE>(m_handle));
        m_handle = kNoHandle;
    }
}

} // namespace clipvane::platform
