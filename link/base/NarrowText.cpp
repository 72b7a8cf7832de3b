// SPDX-License-Identifier: Apache-2.0
#include "link/base/NarrowText.h"

#include <cerrno>
#include <cstdio>

namespace servotrim {

namespace {
// Decodes UTF-8 into UTF-32 and narrows UTF-32 to one byte per character, where values up to 0xFF
// are kept and larger ones become '?'. The string form of toNarrowText goes through the buffer
// form, so both print a line to the stream shared through diagnostics. Decoding doesn't touch that
// stream.
char narrowChar(char32_t c) { return c <= 0xFF ? static_cast<char>(static_cast<unsigned char>(c)) : '?'; }
std::FILE* diagnostics = nullptr; // standard output unless a program says otherwise
std::FILE* diagnosticStream() { return diagnostics != nullptr ? diagnostics : stdout; }
} // namespace

// Null brings back standard output. The stream stays the caller's and must remain open while
// conversions use it.
void setNarrowTextDiagnostics(std::FILE* stream) { diagnostics = stream; }

int toNarrowText(std::u32string_view text, char* buffer, std::size_t capacity)
{
    if (buffer == nullptr || capacity == 0) {
        std::fprintf(diagnosticStream(), "wcstombs_s error!! ret=%d\n", EINVAL);
        return 1;
    }
    std::size_t n = 0;
    for (char32_t c : text) {
        // Keeps one place for the terminator: "abcd" with capacity 3 gives "ab", and the result is
        // still 0.
        if (c == 0 || n + 1 >= capacity)
            break;
        buffer[n++] = narrowChar(c);
    }
    buffer[n] = '\0';
    // The count includes the terminator, so "ab" reports 3.
    std::fprintf(diagnosticStream(), "wcstombs_s return value:%d\n", static_cast<int>(n + 1));
    return 0;
}

std::string toNarrowText(std::u32string_view text)
{
    std::string out(text.size() + 1, '\0');
    toNarrowText(text, out.data(), out.size());
    out.resize(out.find('\0'));
    return out;
}

std::u32string utf8ToU32(std::string_view s)
{
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        int extra = 0;
        char32_t cp = 0;
        if (b0 < 0x80) {
            cp = b0;
        } else if ((b0 & 0xE0) == 0xC0) {
            extra = 1;
            cp = b0 & 0x1F;
        } else if ((b0 & 0xF0) == 0xE0) {
            extra = 2;
            cp = b0 & 0x0F;
        } else if ((b0 & 0xF8) == 0xF0) {
            extra = 3;
            cp = b0 & 0x07;
        } else {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        // 0xE2 0x82 at the end needs a third byte, so one U+FFFD ends the text.
        if (i + static_cast<std::size_t>(extra) >= s.size()) { // cut short
            out.push_back(U'\uFFFD');
            break;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((b & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // Each following byte adds six bits: 0xC3 0xA9 gives 3, then 3 * 64 + 0x29 = 0xE9.
            cp = (cp << 6) | (b & 0x3F);
        }
        if (!ok) {
            out.push_back(U'\uFFFD');
            // Skips only the lead byte, so 0xC3 0x41 gives U+FFFD and then 'A'.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

} // namespace servotrim
