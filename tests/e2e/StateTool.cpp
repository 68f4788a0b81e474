// tesmar_e2e_state: reads and writes the pieces of the standalone program's settings file that the
// end-to-end tests look at, without the framework, so the tests check the bytes the program wrote.
//
//   tesmar_e2e_state value FILE NAME
//       Prints the value stored under NAME in the settings file (the "val" attribute of its
//       VALUE element, or the XML element it holds). Exit 1 when there is no such value.
//   tesmar_e2e_state show TEXT
//       TEXT is a saved plug-in state as the settings file keeps it (the framework's memory-block
//       text: "<byte count>.<6-bit characters>"). Checks the binary form (magic "VC2!", length
//       field = total size - 9, a closing zero byte) and prints the XML text. Exit 1 with the
//       reason when TEXT is not such a state.
//   tesmar_e2e_state garbage KIND
//       Prints a "filterState" text the program must ignore. KIND: "random" (seeded random bytes),
//       "truncated" (a state that asks for bypass and 50 % but is cut before its closing tag, with
//       the length field still giving the full length), "binary-attribute" (a state of 33 bytes
//       whose root's one attribute is named "base64:x" and declares a block of -1 bytes) or
//       "not-encoded" (text that is not in the framework's encoding at all).
//   tesmar_e2e_state encode XML
//       Prints XML as a saved state in the settings file's form: magic "VC2!", the length of the
//       text, the text and a zero byte, in the framework's memory-block text. The tests write
//       states of their own with it.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    const char* const alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

    /** The framework's memory-block text: the byte count, a dot, then the bits of the bytes taken
        six at a time from the lowest bit of the first byte upwards, one character each. */
    std::string encode (const std::vector<uint8_t>& bytes)
    {
        std::string text = std::to_string (bytes.size()) + ".";
        const auto numBits = bytes.size() * 8;

        for (size_t bit = 0; bit < numBits; bit += 6)
        {
            int value = 0;

            for (int b = 0; b < 6 && bit + (size_t) b < numBits; ++b)
                if ((bytes[(bit + (size_t) b) / 8] >> ((bit + (size_t) b) % 8)) & 1)
                    value |= 1 << b;

            text += alphabet[value];
        }

        return text;
    }

    bool decode (const std::string& text, std::vector<uint8_t>& bytes, std::string& error)
    {
        const auto dot = text.find ('.');

        if (dot == std::string::npos || dot == 0 || text.find_first_not_of ("0123456789") != dot)
        {
            error = "not in the memory-block encoding (no \"<byte count>.\" prefix)";
            return false;
        }

        bytes.assign ((size_t) std::stoul (text.substr (0, dot)), 0);
        size_t bit = 0;

        for (auto c : text.substr (dot + 1))
        {
            const auto* found = std::strchr (alphabet, c);

            if (found == nullptr || c == 0)
            {
                error = std::string ("unexpected character '") + c + "' in the encoded text";
                return false;
            }

            const auto value = (int) (found - alphabet);

            for (int b = 0; b < 6; ++b, ++bit)
                if (bit / 8 < bytes.size() && ((value >> b) & 1))
                    bytes[bit / 8] |= (uint8_t) (1u << (bit % 8));
        }

        if (bit < bytes.size() * 8)
        {
            error = "the encoded text holds " + std::to_string (bit / 8) + " bytes but announces " + std::to_string (bytes.size());
            return false;
        }

        return true;
    }

    uint32_t readLittleEndian32 (const std::vector<uint8_t>& bytes, size_t offset)
    {
        return (uint32_t) bytes[offset] | ((uint32_t) bytes[offset + 1] << 8)
             | ((uint32_t) bytes[offset + 2] << 16) | ((uint32_t) bytes[offset + 3] << 24);
    }

    std::vector<uint8_t> binaryState (const std::string& xml, size_t claimedLength)
    {
        std::vector<uint8_t> bytes = { 'V', 'C', '2', '!' };

        for (int i = 0; i < 4; ++i)
            bytes.push_back ((uint8_t) (claimedLength >> (8 * i)));

        bytes.insert (bytes.end(), xml.begin(), xml.end());
        return bytes;
    }

    std::string unescapeXml (const std::string& s)
    {
        std::string out;

        for (size_t i = 0; i < s.size(); ++i)
        {
            if (s[i] != '&')
            {
                out += s[i];
                continue;
            }

            const auto end = s.find (';', i);

            if (end == std::string::npos)
            {
                out += s[i];
                continue;
            }

            const auto entity = s.substr (i + 1, end - i - 1);

            if (entity == "amp")        out += '&';
            else if (entity == "lt")    out += '<';
            else if (entity == "gt")    out += '>';
            else if (entity == "quot")  out += '"';
            else if (entity == "apos")  out += '\'';
            else if (! entity.empty() && entity[0] == '#')
                out += (char) std::stoi (entity[1] == 'x' ? "0" + entity.substr (1) : entity.substr (1), nullptr,
                                         entity[1] == 'x' ? 16 : 10);
            else
                out += "&" + entity + ";";

            i = end;
        }

        return out;
    }

    int value (const char* path, const std::string& name)
    {
        std::ifstream file (path);

        if (! file)
        {
            std::fprintf (stderr, "state: cannot read %s\n", path);
            return 1;
        }

        std::stringstream content;
        content << file.rdbuf();
        const auto xml = content.str();
        const auto tag = "<VALUE name=\"" + name + "\"";
        auto at = xml.find (tag);

        if (at == std::string::npos)
        {
            std::fprintf (stderr, "state: %s holds no value \"%s\"\n", path, name.c_str());
            return 1;
        }

        at += tag.size();
        const auto attribute = std::string (" val=\"");

        if (xml.compare (at, attribute.size(), attribute) == 0)
        {
            const auto start = at + attribute.size();
            const auto end = xml.find ('"', start);
            std::printf ("%s\n", unescapeXml (xml.substr (start, end - start)).c_str());
            return 0;
        }

        const auto start = xml.find ('>', at) + 1;
        const auto end = xml.find ("</VALUE>", start);

        if (end == std::string::npos)
        {
            std::fprintf (stderr, "state: the value \"%s\" in %s is not closed\n", name.c_str(), path);
            return 1;
        }

        auto inner = xml.substr (start, end - start);
        inner.erase (0, inner.find_first_not_of (" \r\n\t"));
        inner.erase (inner.find_last_not_of (" \r\n\t") + 1);
        std::printf ("%s\n", inner.c_str());
        return 0;
    }

    int show (const std::string& text)
    {
        std::vector<uint8_t> bytes;
        std::string error;

        if (! decode (text, bytes, error))
        {
            std::fprintf (stderr, "state: %s\n", error.c_str());
            return 1;
        }

        if (bytes.size() < 9 || std::memcmp (bytes.data(), "VC2!", 4) != 0)
        {
            std::fprintf (stderr, "state: %zu bytes without the magic \"VC2!\"\n", bytes.size());
            return 1;
        }

        const auto length = readLittleEndian32 (bytes, 4);

        if (length != bytes.size() - 9 || bytes.back() != 0)
        {
            std::fprintf (stderr, "state: length field %u does not fit %zu bytes ending in a zero byte\n",
                          (unsigned) length, bytes.size());
            return 1;
        }

        std::printf ("%s\n", std::string (bytes.begin() + 8, bytes.end() - 1).c_str());
        return 0;
    }

    int garbage (const std::string& kind)
    {
        if (kind == "random")
        {
            uint32_t x = 20240611u;
            std::vector<uint8_t> bytes (200);

            for (auto& b : bytes)
            {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                b = (uint8_t) x;
            }

            std::printf ("%s\n", encode (bytes).c_str());
            return 0;
        }

        if (kind == "truncated")
        {
            // Everything a whole state would say (bypassed, 50 %), but the root element never closes.
            const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS uiSizePercent=\"50\">"
                                    "<PARAM id=\"bypass\" value=\"1.0\"/><PARAM id=\"threshold\" value=\"-20.0\"/>";
            const auto full = xml.size() + std::strlen ("</PARAMS>");
            auto bytes = binaryState (xml, full);
            std::printf ("%s\n", encode (bytes).c_str());
            return 0;
        }

        if (kind == "binary-attribute")
        {
            // 33 bytes: a root whose one attribute, named "base64:x", asks the framework's value
            // tree for a block of -1 bytes.
            const std::string xml = "<PARAMS base64:x=\"-1.\"/>";
            auto bytes = binaryState (xml, xml.size());
            bytes.push_back (0);
            std::printf ("%s\n", encode (bytes).c_str());
            return 0;
        }

        if (kind == "not-encoded")
        {
            std::printf ("<this is not a saved state>\n");
            return 0;
        }

        std::fprintf (stderr, "state: unknown garbage kind \"%s\"\n", kind.c_str());
        return 2;
    }

    int encodeState (const std::string& xml)
    {
        auto bytes = binaryState (xml, xml.size());
        bytes.push_back (0);
        std::printf ("%s\n", encode (bytes).c_str());
        return 0;
    }
}

int main (int argc, char** argv)
{
    if (argc == 4 && std::strcmp (argv[1], "value") == 0)
        return value (argv[2], argv[3]);

    if (argc == 3 && std::strcmp (argv[1], "show") == 0)
        return show (argv[2]);

    if (argc == 3 && std::strcmp (argv[1], "garbage") == 0)
        return garbage (argv[2]);

    if (argc == 3 && std::strcmp (argv[1], "encode") == 0)
        return encodeState (argv[2]);

    std::fprintf (stderr, "usage: tesmar_e2e_state value FILE NAME | show TEXT | garbage random|truncated|binary-attribute|not-encoded"
                          " | encode XML\n");
    return 2;
}
