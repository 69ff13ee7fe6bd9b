/*
 * Reads text from the Windows registry, and the local application data folder from the
 * environment, as UTF-8. Both registry readers widen the names, open the key and pass it to
 * textOf(), which fetches the raw bytes through queryValue() and checks their type. A key that
 * cannot be opened gives no value, while missing or empty data gives an empty text.
 */
#include "platform/registry.h"

#include "base/errors.h"
#include "base/text.h"
#include "platform/win32.h"
#include "platform/win32support.h"

#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
namespace {

// Closes the key it opened; copying is barred so that no key is closed twice.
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

    bool open(const std::wstring& keyPath, REGSAM view, HKEY root = HKEY_LOCAL_MACHINE)
    {
        HKEY key = nullptr;
        // Any failure counts, so a key that exists but may not be read looks the same as a missing
        // one.
        if (::RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS)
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

RawValue queryValue(HKEY key, const std::wstring& valueName)
{
    RawValue value;
    DWORD size = 0;
    // Without a buffer this call only reports the type and size. If it says 10 bytes and the value
    // then grows to 14, the next call gives ERROR_MORE_DATA with size 14 and the loop tries again
    // with that.
    LONG rc = ::RegQueryValueExW(key, valueName.c_str(), nullptr, &value.type, nullptr, &size);
    // Another program may change the value between the two calls: ask again
    // until the buffer holds all of it.
    while (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) {
        value.data.resize(size);
        rc = ::RegQueryValueExW(key, valueName.c_str(), nullptr, &value.type, value.data.data(), &size);
        if (rc == ERROR_SUCCESS) {
            // The value may have shrunk since its size was asked.
            value.data.resize(size);
            return value;
        }
    }
    value.data.clear();
    return value;
}

// The value as text under the rules of readMachineRegistryText.
std::optional<std::string> textOf(const RegistryKey& key, const std::wstring& name16, std::string_view valueName)
{
    const RawValue value = queryValue(key.get(), name16);
    // Tested before the type, so an empty value of any type gives an empty text and does not
    // throw.
    if (value.data.empty())
        return std::string();
    if (value.type != REG_SZ && value.type != REG_EXPAND_SZ)
        throw base::RegistryTypeError(std::string(valueName));

    // Taken literally: no expansion of %VARIABLES%, and the data need not end
    // in a NUL nor have an even length.
    std::wstring text(value.data.size() / sizeof(wchar_t), L'\0');
    // Copies whole characters only: 7 bytes give 3, and the odd byte is dropped.
    std::memcpy(text.data(), value.data.data(), text.size() * sizeof(wchar_t));
    text.resize(std::wcslen(text.c_str()));
    return wideToUtf8(text);
}

} // namespace

std::optional<std::string> readMachineRegistryText(std::string_view keyPath, std::string_view valueName,
                                                   RegistryView view)
{
    std::error_code ec;
    const std::wstring key16 = widen(std::string(keyPath), ec);
    // Skipped after a failed first conversion, so that its error stays in ec.
    const std::wstring name16 = ec ? std::wstring() : widen(std::string(valueName), ec);
    if (ec)
        return std::nullopt;
    RegistryKey key;
    if (!key.open(key16, view == RegistryView::bits32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY))
        return std::nullopt;
    return textOf(key, name16, valueName);
}

std::optional<std::string> readUserRegistryText(std::string_view keyPath, std::string_view valueName)
{
    std::error_code ec;
    const std::wstring key16 = widen(std::string(keyPath), ec);
    const std::wstring name16 = ec ? std::wstring() : widen(std::string(valueName), ec);
    RegistryKey key;
    if (ec || !key.open(key16, 0, HKEY_CURRENT_USER))
        return std::nullopt;
    return textOf(key, name16, valueName);
}

std::string localAppDataFolder()
{
    const DWORD size = ::GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
    if (size == 0)
        return {};
    std::wstring value(size, L'\0');
    const DWORD written = ::GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), size);
    // The size asked for counts the closing NUL, the count written does not: 20 characters give 21
    // and 20. A result of size or more means the variable grew in between.
    if (written == 0 || written >= size)
        return {};
    value.resize(written);
    return wideToUtf8(value);
}

} // namespace platform
