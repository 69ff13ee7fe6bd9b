#include "platform/installfolder.h"

#include "platform/errors.h"
#include "platform/win32support.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstring>
#include <cwchar>
#include <vector>

namespace platform {
namespace {

constexpr wchar_t kKeyPath[] = L"Software\\Corvant\\DUSKMOOR";
constexpr wchar_t kValueName[] = L"INSTALL_PATH";

class RegistryKey {
public:
    RegistryKey() = default;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    ~RegistryKey()
    {
        if (m_key != nullptr)
            ::RegCloseKey(m_key);
    }

    bool open(REGSAM view)
    {
        HKEY key = nullptr;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKeyPath, 0, KEY_READ | view, &key) != ERROR_SUCCESS)
            return false;
        m_key = key;
        return true;
    }

    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// The value's type and raw data; no data when it does not exist.
struct RawValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

RawValue queryValue(HKEY key)
{
    RawValue value;
    DWORD size = 0;
    LONG rc = ::RegQueryValueExW(key, kValueName, nullptr, &value.type, nullptr, &size);
    // Another program may change the value between the two calls: ask again
    // until the buffer holds all of it.
    while (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) {
        value.data.resize(size);
        rc = ::RegQueryValueExW(key, kValueName, nullptr, &value.type, value.data.data(), &size);
        if (rc == ERROR_SUCCESS) {
            value.data.resize(size);
            return value;
        }
    }
    value.data.clear();
    return value;
}

} // namespace

std::optional<std::string> readInstallPath()
{
    // The game is a 32-bit program, so its installer writes the 32-bit view.
    RegistryKey key;
    if (!key.open(KEY_WOW64_32KEY) && !key.open(KEY_WOW64_64KEY))
        return std::nullopt;

    const RawValue value = queryValue(key.get());
    if (value.data.empty())
        return std::string();
    if (value.type != REG_SZ && value.type != REG_EXPAND_SZ)
        throw RegistryTypeError("INSTALL_PATH");

    // Taken literally: no expansion of %VARIABLES%, and the data need not end
    // in a NUL nor have an even length.
    std::wstring text(value.data.size() / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), value.data.data(), text.size() * sizeof(wchar_t));
    text.resize(std::wcslen(text.c_str()));
    return narrow(text);
}

std::optional<std::string> savegameFolder()
{
    std::optional<std::string> folder = readInstallPath();
    if (folder)
        *folder += "\\SAVE";
    return folder;
}

} // namespace platform
