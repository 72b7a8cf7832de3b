// SPDX-License-Identifier: Apache-2.0
#include "link/Trace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace servotrim {

namespace {

// Writes a timed log of serial traffic to a stream, one escaped entry per line. Sent text is first
// split at its line ends, while a received line arrives as one piece; both then go through the
// same writer, which masks access codes, escapes the bytes and adds the time since the trace was
// created. One mutex guards the stream, and it is taken by the public calls, not by the writer
// they share. Each call flushes before it returns.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// These characters end a value and also mark where the next command may start; maskAccessCodes
// relies on both.
bool endsValue(char c) { return c == ',' || c == '\r' || c == '\n'; }

// Where the line that starts at begin ends: after its CR LF, lone CR or lone
// LF, or at the end of the text.
std::size_t lineEnd(std::string_view text, std::size_t begin)
{
    for (std::size_t i = begin; i < text.size(); ++i) {
        if (text[i] == '\n')
            return i + 1;
        if (text[i] == '\r')
            return i + 1 < text.size() && text[i + 1] == '\n' ? i + 2 : i + 1;
    }
    return text.size();
}

} // namespace

TrafficTrace::TrafficTrace(std::ostream& out, Clock& clock) : out_(out), clock_(clock), startMs_(clock.nowMs()) {}

// owned_ is declared before out_ in the class and so is initialized first; out_ can then refer to
// the stream it holds. Swapping the two members would break this.
TrafficTrace::TrafficTrace(std::unique_ptr<std::ostream> owned, Clock& clock)
    : owned_(std::move(owned)), out_(*owned_), clock_(clock), startMs_(clock.nowMs())
{
}

TrafficTrace::~TrafficTrace() = default;

std::unique_ptr<TrafficTrace> TrafficTrace::open(const std::filesystem::path& path, Clock& clock, std::string& error)
{
    // Binary mode keeps the '\n' after each entry a single byte on Windows too.
    auto file = std::make_unique<std::ofstream>(path, std::ios::binary | std::ios::trunc);
    if (!*file) {
        error = std::strerror(errno);
        return nullptr;
    }
    error.clear();
    // The constructor that takes over the stream is private, so std::make_unique cannot call it.
    return std::unique_ptr<TrafficTrace>(new TrafficTrace(std::move(file), clock));
}

void TrafficTrace::sent(std::string_view text)
{
    const std::int64_t ms = clock_.nowMs();
    // The lock is held for the whole text, so no received line gets between the entries of one
    // write, and they share one time.
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t begin = 0; begin < text.size();) {
        // lineEnd returns a place past begin while text is left, so the loop advances.
        // "K66.1\r\nK91.1\r\n" gives pieces ending at 7 and 14.
        const std::size_t end = lineEnd(text, begin);
        writeEntry(ms, '>', text.substr(begin, end - begin), {});
        begin = end;
    }
    out_.flush(); // the trace is for the crash we cannot foresee
}

void TrafficTrace::received(std::string_view line, bool stored) { entry('<', line, stored ? "" : " [dropped]"); }

void TrafficTrace::entry(char direction, std::string_view line, std::string_view note)
{
    // The time is taken before waiting for the lock, so the stamp does not include that wait.
    const std::int64_t ms = clock_.nowMs();
    std::lock_guard<std::mutex> lock(mutex_);
    writeEntry(ms, direction, line, note);
    out_.flush();
}

// The caller must hold mutex_. Locking it again in here would be an error, since std::mutex is not
// recursive.
void TrafficTrace::writeEntry(std::int64_t ms, char direction, std::string_view line, std::string_view note)
{
    if (!out_)
        return;
    // A clock reading before the start counts as 0, so the stamp has no minus sign. 12345 ms is
    // written as "12.345".
    const std::int64_t elapsed = ms > startMs_ ? ms - startMs_ : 0;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%lld.%03lld %c ", static_cast<long long>(elapsed / 1000),
                  static_cast<long long>(elapsed % 1000), direction);
    std::string text(stamp);
    // Masking has to come first because it looks for the real CR. After escaping, the value of
    // "W.1=0\r" would include a backslash and an 'r', and would no longer equal "0".
    text += escape(maskAccessCodes(line));
    text += note;
    text += '\n';
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
}

bool TrafficTrace::ok() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<bool>(out_);
}

std::string TrafficTrace::maskAccessCodes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool commandStart = true;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // W counts only at the start of a command, which is the start of the text or after a comma
        // or line end, with blanks allowed between. In "W.1=6049,K90.1=0" the scan stops at the
        // comma and gives "W.1=****,K90.1=0".
        if (commandStart && (c == 'W' || c == 'w')) {
            // W, an optional address such as ".1", '=' and the value up to the next command.
            std::size_t eq = i + 1;
            while (eq < text.size() && (isDigit(text[eq]) || text[eq] == '.'))
                ++eq;
            if (eq < text.size() && text[eq] == '=') {
                std::size_t end = eq + 1;
                while (end < text.size() && !endsValue(text[end]))
                    ++end;
                const std::string_view value = text.substr(eq + 1, end - eq - 1);
                out.append(text.substr(i, eq + 1 - i));
                out.append(value.empty() || value == "0" ? value : std::string_view("****"));
                i = end;
                commandStart = false;
                continue;
            }
        }
        out.push_back(c);
        if (endsValue(c)) {
            commandStart = true;
        } else if (c != ' ') {
            commandStart = false;
        }
        ++i;
    }
    return out;
}

std::string TrafficTrace::escape(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() + 4);
    for (char c : bytes) {
        // char may be signed; without the cast a byte such as 0x80 would be negative and the shift
        // below would give an index outside kHex.
        const auto b = static_cast<unsigned char>(c);
        switch (c) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        // Doubling the backslash keeps a received backslash followed by 'r' distinct from an
        // escaped CR.
        case '\\': out += "\\\\"; break;
        default:
            if (b < 0x20 || b > 0x7E) {
                out += "\\x";
                out += kHex[b >> 4];
                out += kHex[b & 0xF];
            } else {
                out += c;
            }
        }
    }
    return out;
}

} // namespace servotrim
