#pragma once
// The registry tests share one registry; ctest may run them side by side,
// so each holds this named lock while it changes the game's key.

#include "platform/win32.h"

namespace fixtures {

class RegistryLock {
public:
    RegistryLock() : m_mutex(::CreateMutexW(nullptr, FALSE, L"duskmoor-registry-tests"))
    {
        if (m_mutex != nullptr)
            ::WaitForSingleObject(m_mutex, INFINITE);
    }
    ~RegistryLock()
    {
        if (m_mutex != nullptr) {
            ::ReleaseMutex(m_mutex);
            ::CloseHandle(m_mutex);
        }
    }
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;

private:
    HANDLE m_mutex;
};

} // namespace fixtures
