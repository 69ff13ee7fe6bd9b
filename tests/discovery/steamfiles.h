#pragma once
// Steam's files for the discovery tests, written from the formats' public
// descriptions: the binary KeyValues of shortcuts.vdf and the KeyValues text
// of a library's appmanifest_<id>.acf.

#include <cstdint>
#include <string>

namespace steamfiles {

// Steam's binary KeyValues as its public description has it: a type byte,
// a NUL-ended key, the value; 0x08 ends a section, and shortcuts.vdf one
// more 0x08 after its top section.
class BinaryVdf {
public:
    BinaryVdf& open(const std::string& key) { return put(0x00, key); }
    BinaryVdf& close()
    {
        m_bytes += '\x08';
        return *this;
    }
    BinaryVdf& text(const std::string& key, const std::string& value)
    {
        put(0x01, key);
        m_bytes += value;
        m_bytes += '\0';
        return *this;
    }
    BinaryVdf& number(const std::string& key, std::uint32_t value)
    {
        put(0x02, key);
        for (int i = 0; i < 4; ++i)
            m_bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
        return *this;
    }
    BinaryVdf& raw(std::string bytes)
    {
        m_bytes += bytes;
        return *this;
    }
    // A shortcut as Steam writes one, with the keys around the two read.
    BinaryVdf& shortcut(int index, std::uint32_t appId, const std::string& name)
    {
        open(std::to_string(index)).number("appid", appId).text("AppName", name);
        text("Exe", "\"/home/p/Games/duskmoor/DUSK.EXE\"").text("StartDir", "/home/p/Games/duskmoor");
        number("IsHidden", 0).raw(std::string("\x07LastPlayTime\0", 14) + std::string(8, '\x01'));
        return open("tags").text("0", "RPG").close().close();
    }
    std::string bytes() const { return m_bytes; }

private:
    BinaryVdf& put(char type, const std::string& key)
    {
        m_bytes += type;
        m_bytes += key;
        m_bytes += '\0';
        return *this;
    }
    std::string m_bytes;
};

// A library's manifest of one installed game, as Steam writes it.
inline std::string appManifest(const std::string& id, const std::string& name)
{
    return "\"AppState\"\n{\n\t\"appid\"\t\t\"" + id + "\"\n\t\"Universe\"\t\t\"1\"\n\t\"name\"\t\t\"" + name
           + "\"\n\t\"StateFlags\"\t\t\"4\"\n\t\"installdir\"\t\t\"Duskmoor\"\n\t\"UserConfig\"\n\t{\n\t\t\"language\"\t\t"
             "\"german\"\n\t}\n}\n";
}

} // namespace steamfiles
