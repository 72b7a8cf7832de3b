// SPDX-License-Identifier: Apache-2.0
#include "sim/StateFile.h"

#include "link/base/FileWrite.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace servotrim::sim {

namespace {

// Turns the motor's stored data into text lines and back, and carries that text to and from disk.
// Saving passes the output of formatState to the file writer; loading gathers the file's text and
// hands it to parseState. Parsing stops at the first bad line and also fails when an entry is
// absent, so a caller gets a full data set or nothing. Error text goes out through a pointer that
// may be null.
void setError(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
}

// Succeeds only when the number fills the whole text: "12" passes, while "12x", "" and values
// beyond 32 bits fail. std::from_chars takes no leading plus sign, so one is dropped first. After
// a failure, out may already hold the leading digits.
bool readInt(std::string_view s, std::int32_t& out)
{
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc{} && end == s.data() + s.size();
}

} // namespace

// The seven point fields must stay in the order parseState puts them back, and no entry may be
// left out, since parseState refuses incomplete text.
std::string formatState(const StoredData& data)
{
    std::ostringstream out;
    out << "# tq8sim motor memory\n";
    for (int n = kFirstParameter; n <= kLastParameter; ++n)
        out << 'K' << n << '=' << data.params[static_cast<std::size_t>(n)] << '\n';
    for (std::size_t n = 0; n < data.points.size(); ++n) {
        const PointData& p = data.points[n];
        out << "PT" << n << '=' << p.mode << ',' << p.position << ',' << p.speed << ',' << p.accel << ',' << p.decel
            << ',' << p.maxTorque << ',' << p.pushTorque << '\n';
    }
    return out.str();
}

std::optional<StoredData> parseState(const std::string& text, std::string* error)
{
    StoredData data;
    // Zero is a valid value, so presence is tracked apart from the data.
    std::array<bool, kLastParameter + 1> haveParam{};
    std::array<bool, 32> havePoint{};
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        const auto bad = [&] {
            setError(error, "line " + std::to_string(lineNo) + ": " + line);
            return std::nullopt;
        };
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            return bad();
        // Both views point into line and hold only until the next getline. A repeated key replaces
        // the earlier value.
        const std::string_view key(line.data(), eq);
        const std::string_view value(line.data() + eq + 1, line.size() - eq - 1);
        std::int32_t n = 0;
        if (key.starts_with("K") && readInt(key.substr(1), n) && n >= kFirstParameter && n <= kLastParameter) {
            if (!readInt(value, data.params[static_cast<std::size_t>(n)]))
                return bad();
            haveParam[static_cast<std::size_t>(n)] = true;
        } else if (key.starts_with("PT") && readInt(key.substr(2), n) && n >= 0 && n < 32) {
            std::array<std::int32_t, 7> v{};
            std::string_view rest = value;
            for (std::size_t i = 0; i < v.size(); ++i) {
                const std::size_t comma = rest.find(',');
                // The comma must be missing at the seventh value and nowhere else: "1,2,3" fails
                // at i = 2, and an eighth value leaves a comma at i = 6.
                if ((comma == std::string_view::npos) != (i + 1 == v.size()) || !readInt(rest.substr(0, comma), v[i]))
                    return bad();
                rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
            }
            data.points[static_cast<std::size_t>(n)] = {v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
            havePoint[static_cast<std::size_t>(n)] = true;
        } else {
            return bad();
        }
    }
    for (int n = kFirstParameter; n <= kLastParameter; ++n) {
        if (!haveParam[static_cast<std::size_t>(n)]) {
            setError(error, "K" + std::to_string(n) + " missing");
            return std::nullopt;
        }
    }
    for (std::size_t n = 0; n < havePoint.size(); ++n) {
        if (!havePoint[n]) {
            setError(error, "PT" + std::to_string(n) + " missing");
            return std::nullopt;
        }
    }
    return data;
}

std::optional<StoredData> loadStateFile(const std::string& path, std::string* error)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        setError(error, path + ": " + std::strerror(errno));
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    std::size_t n = 0;
    // Stops gathering once the text reaches 1 MiB, which is 256 full buffers, so a huge file
    // cannot fill memory.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() < (1u << 20))
        text.append(buffer, n);
    std::fclose(f);
    // parseState knows only line numbers and keys, so the path is put in front here.
    std::string why;
    auto data = parseState(text, &why);
    if (!data)
        setError(error, path + ": " + why);
    return data;
}

bool saveStateFile(const std::string& path, const StoredData& data, std::string* error)
{
    const auto written = writeFileAtomically(path, formatState(data));
    if (!written.ok())
        setError(error, path + ": " + std::strerror(written.error));
    return written.ok();
}

} // namespace servotrim::sim
