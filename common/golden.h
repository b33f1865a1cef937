// Parser of the golden request vectors (golden_ioctl.txt). Standard C++
// only, so the driver's tests and the program's tests share it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace qxgolden {

// The fourth column picks one: "-" gives None, "@sem" Semaphore, "@event" Event, and any other
// text is parsed as Bytes.
enum class Input { None, Semaphore, Event, Bytes };

// One table row; the fields follow the columns in order, name first, then the optional expected
// output.
struct Vector {
    std::string name;
    std::string state;
    uint32_t code = 0;
    Input input = Input::None;
    std::vector<uint8_t> bytes;   // the input bytes when input == Bytes
    uint32_t outlen = 0;
    uint32_t status = 0;
    uint32_t information = 0;
    uint32_t win32error = 0;
    // Set only when a ninth column exists; "z0" then gives hasOutput with an empty output.
    bool hasOutput = false;
    std::vector<uint8_t> output;
    // The 1-based line in the text, counting blank and comment lines.
    int line = 0;
};

namespace detail {
// strtoul with base 0 takes decimal, 0x-prefixed hex or 0-prefixed octal; any trailing character
// fails the parse.
inline bool ParseNumber(const std::string& s, uint32_t* out) {
    // Needed because strtoul on an empty string stops at the terminator, and the check below would
    // then pass.
    if (s.empty()) return false;
    char* end = nullptr;
    unsigned long v = std::strtoul(s.c_str(), &end, 0);
    if (*end != '\0') return false;
    *out = static_cast<uint32_t>(v);
    return true;
}
inline int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// "zN" (N zero bytes) or pairs of hex digits.
inline bool ParseBytes(const std::string& s, std::vector<uint8_t>* out) {
    // Cleared first so a failed or reused call leaves no old bytes.
    out->clear();
    // "z3" gives three zero bytes, capped at 65536; a lone "z" is too short and fails below as odd
    // length.
    if (s.size() > 1 && s[0] == 'z') {
        uint32_t n;
        if (!ParseNumber(s.substr(1), &n) || n > 65536) return false;
        out->assign(n, 0);
        return true;
    }
    if (s.size() % 2 != 0) return false;
    // The even length checked above keeps s[i + 1] in range; "0102" gives {1, 2}, first digit as
    // the high nibble.
    for (size_t i = 0; i < s.size(); i += 2) {
        int hi = Hex(s[i]), lo = Hex(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out->push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return true;
}
}  // namespace detail

// Parses the table. On a malformed line returns what was read before it and
// puts a message into *error.
inline std::vector<Vector> Parse(const std::string& text, std::string* error) {
    std::vector<Vector> out;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // Cleared so a full success leaves an empty message.
    if (error) error->clear();
    while (std::getline(in, line)) {
        // Every line counts, including blank and comment lines, so messages match the file's own
        // line numbers.
        ++number;
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream fields(line);
        std::vector<std::string> f;
        std::string w;
        while (fields >> w) f.push_back(w);
        if (f.empty()) continue;
        // Returns a copy of the rows read so far; with a null error the failure is silent.
        auto bad = [&](const char* why) {
            if (error) *error = "line " + std::to_string(number) + ": " + why;
            return out;
        };
        // Eight columns, plus an optional ninth for the expected output bytes.
        if (f.size() != 8 && f.size() != 9) return bad("expected 8 or 9 fields");
        Vector v;
        v.line = number;
        v.name = f[0];
        v.state = f[1];
        if (v.state != "fresh" && v.state != "started" && v.state != "silent" && v.state != "removing")
            return bad("unknown state");
        if (!detail::ParseNumber(f[2], &v.code)) return bad("bad code");
        if (f[3] == "-") {
            v.input = Input::None;
        } else if (f[3] == "@sem") {
            v.input = Input::Semaphore;
        } else if (f[3] == "@event") {
            v.input = Input::Event;
        } else {
            v.input = Input::Bytes;
            if (!detail::ParseBytes(f[3], &v.bytes)) return bad("bad input bytes");
        }
        if (!detail::ParseNumber(f[4], &v.outlen)) return bad("bad output length");
        if (!detail::ParseNumber(f[5], &v.status)) return bad("bad status");
        if (!detail::ParseNumber(f[6], &v.information)) return bad("bad information");
        if (!detail::ParseNumber(f[7], &v.win32error)) return bad("bad win32 error");
        if (f.size() == 9) {
            v.hasOutput = true;
            if (!detail::ParseBytes(f[8], &v.output)) return bad("bad output bytes");
        }
        out.push_back(v);
    }
    return out;
}

}  // namespace qxgolden
