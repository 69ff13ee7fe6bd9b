#pragma once
// The game's key in the test's own registry, written and removed by the test
// itself in either view. The registry tests share one registry and ctest may
// run them side by side, so each holds a named lock while it changes the key.

#include "platform/win32.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// A registry value as it is stored: its type and its bytes.
struct RegistryValue {
    DWORD type;
    std::vector<std::uint8_t> bytes;
};

// A text of `type` (REG_SZ, REG_EXPAND_SZ) with its terminating NUL;
// `withNul` false leaves it out, as some writers do.
inline RegistryValue registryText(const std::wstring& text, DWORD type = REG_SZ, bool withNul = true)
{
    RegistryValue v{type, {}};
    const std::size_t count = text.size() + (withNul ? 1 : 0);
    const auto* first = reinterpret_cast<const std::uint8_t*>(text.c_str());
    v.bytes.assign(first, first + count * sizeof(wchar_t));
    return v;
}

// Writes `value` as `name` under `keyPath` of `root` in `view`
// (KEY_WOW64_32KEY, KEY_WOW64_64KEY or 0), making the key; without a value
// only the key is made. Returns the registry's error code.
inline LONG writeRegistry(HKEY root, const wchar_t* keyPath, REGSAM view, const wchar_t* name = nullptr,
                          const RegistryValue* value = nullptr)
{
    HKEY key = nullptr;
    LONG rc = ::RegCreateKeyExW(root, keyPath, 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (value != nullptr)
        rc = ::RegSetValueExW(key, name, 0, value->type, value->bytes.data(),
                              static_cast<DWORD>(value->bytes.size()));
    ::RegCloseKey(key);
    return rc;
}

// Removes `subKey` of `parentPath` under `root` in both views.
inline void removeRegistryKey(HKEY root, const wchar_t* parentPath, const wchar_t* subKey)
{
    for (const REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
        HKEY parent = nullptr;
        if (::RegOpenKeyExW(root, parentPath, 0, KEY_ALL_ACCESS | view, &parent) == ERROR_SUCCESS) {
            ::RegDeleteTreeW(parent, subKey);
            ::RegDeleteKeyExW(parent, subKey, view, 0);
            ::RegCloseKey(parent);
        }
    }
}

} // namespace fixtures
