#include "SiteMatch.h"

#include <arpa/inet.h>
#include <unicode/uidna.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vesmara {
namespace {

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiHexDigit(char c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isAsciiLower(char c) { return c >= 'a' && c <= 'z'; }

std::string asciiLowered(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// One code point of UTF-8 text at `at` and its length; invalid bytes read
// as themselves, one at a time.
std::pair<char32_t, std::size_t> codePointAt(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
    if (length <= 1 || at + length > text.size()) return {byte, 1};
    char32_t value = byte & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return {byte, 1};
        value = (value << 6) | (next & 0x3F);
    }
    return {value, length};
}

// The white space and line breaks a script's trim() removes.
bool isScriptWhiteSpace(char32_t c) {
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty()) {
        const auto [c, length] = codePointAt(text, 0);
        if (!isScriptWhiteSpace(c)) break;
        text.remove_prefix(length);
    }
    while (!text.empty()) {
        // Step back to the start of the last code point.
        std::size_t start = text.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && text.size() - start < 4) --start;
        const auto [c, length] = codePointAt(text, start);
        if (start + length != text.size() || !isScriptWhiteSpace(c)) break;
        text.remove_suffix(length);
    }
    return text;
}

// Labels of letters, digits, underscores and inner hyphens, none in ASCII
// form ("xn--"), the last not a number: a host name as it stands.
bool isPlainHostName(std::string_view host) {
    const auto labels = split(host, '.');
    for (auto label : labels) {
        if (label.empty() || label.front() == '-' || label.back() == '-') return false;
        for (char c : label)
            if (!isAsciiLower(c) && !isAsciiDigit(c) && c != '_' && c != '-') return false;
        if (label.starts_with("xn--")) return false;
    }
    const auto last = labels.back();
    bool digits = true;
    for (char c : last) digits = digits && isAsciiDigit(c);
    if (digits) return false;
    if (last.starts_with("0x")) {
        bool hex = true;
        for (char c : last.substr(2)) hex = hex && isAsciiHexDigit(c);
        if (hex) return false;
    }
    return true;
}

// One part of a numeric IPv4 host: decimal, octal with a leading 0, or
// hexadecimal after 0x.
std::optional<std::uint64_t> ipv4Number(std::string_view part) {
    if (part.empty()) return std::nullopt;
    unsigned radix = 10;
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        radix = 16;
        part.remove_prefix(2);
    } else if (part.size() >= 2 && part[0] == '0') {
        radix = 8;
        part.remove_prefix(1);
    }
    std::uint64_t value = 0;
    for (char c : part) {
        unsigned digit = 0;
        if (isAsciiDigit(c))
            digit = static_cast<unsigned>(c - '0');
        else if (radix == 16 && isAsciiHexDigit(c))
            digit = static_cast<unsigned>((c | 0x20) - 'a' + 10);
        else
            return std::nullopt;
        if (digit >= radix) return std::nullopt;
        value = value * radix + digit;
        if (value > 0xFFFFFFFFull) value = 0x100000000ull; // too large whatever follows
    }
    return value;
}

bool endsInANumber(std::string_view host) {
    auto parts = split(host, '.');
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    const auto last = parts.back();
    bool digits = !last.empty();
    for (char c : last) digits = digits && isAsciiDigit(c);
    return digits || (last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X') && ipv4Number(last));
}

// A host that ends in a number is an IPv4 address in one of its numeric
// forms, written back as a dotted quad; nothing when it is not one.
std::optional<std::string> ipv4Address(std::string_view host) {
    auto parts = split(host, '.');
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return std::nullopt;
    std::vector<std::uint64_t> numbers;
    for (auto part : parts) {
        auto number = ipv4Number(part);
        if (!number) return std::nullopt;
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        if (numbers[i] > 255) return std::nullopt;
    const std::uint64_t last = numbers.back();
    if (last >= (1ull << (8 * (5 - numbers.size())))) return std::nullopt;
    std::uint64_t address = last;
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        if (!text.empty()) text.push_back('.');
        text += std::to_string((address >> shift) & 0xFF);
    }
    return text;
}

// "[...]" read as an IPv6 address and written in its short form (the
// longest run of two or more zero pieces, the first of equals, as "::").
std::optional<std::string> ipv6Address(std::string_view bracketed) {
    if (bracketed.size() < 2 || bracketed.back() != ']') return std::nullopt;
    const std::string inside(bracketed.substr(1, bracketed.size() - 2));
    std::array<unsigned char, 16> bytes{};
    if (inet_pton(AF_INET6, inside.c_str(), bytes.data()) != 1) return std::nullopt;
    std::array<unsigned, 8> pieces{};
    for (std::size_t i = 0; i < 8; ++i) pieces[i] = (unsigned{bytes[2 * i]} << 8) | bytes[2 * i + 1];
    std::size_t bestStart = 8, bestLength = 1;
    for (std::size_t i = 0; i < 8;) {
        std::size_t j = i;
        while (j < 8 && pieces[j] == 0) ++j;
        if (j - i > bestLength) bestStart = i, bestLength = j - i;
        i = j == i ? i + 1 : j;
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string text = "[";
    for (std::size_t i = 0; i < 8; ++i) {
        if (i == bestStart) {
            text += i == 0 ? "::" : ":";
            i += bestLength - 1;
            continue;
        }
        std::string piece;
        for (unsigned value = pieces[i]; piece.empty() || value > 0; value >>= 4) piece.insert(piece.begin(), hex[value & 0xF]);
        text += piece;
        if (i < 7) text.push_back(':');
    }
    return text + "]";
}

std::string percentDecoded(std::string_view text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && isAsciiHexDigit(text[i + 1]) && isAsciiHexDigit(text[i + 2])) {
            auto value = [](char c) { return isAsciiDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; };
            result.push_back(static_cast<char>(value(text[i + 1]) * 16 + value(text[i + 2])));
            i += 2;
        } else {
            result.push_back(text[i]);
        }
    }
    return result;
}

struct IdnaDeleter {
    void operator()(UIDNA* idna) const { uidna_close(idna); }
};
using Idna = std::unique_ptr<UIDNA, IdnaDeleter>;

// International domain names as a browser reads them in an address (UTS #46,
// nontransitional, with the bidi and joiner checks; hyphen positions and
// label lengths not checked).
Idna openIdna() {
    UErrorCode status = U_ZERO_ERROR;
    Idna idna(uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                  UIDNA_NONTRANSITIONAL_TO_UNICODE,
                              &status));
    return U_SUCCESS(status) ? std::move(idna) : Idna();
}

constexpr std::uint32_t kIgnoredIdnaErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                             UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                             UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

template <typename Convert>
std::optional<std::string> idnaConverted(std::string_view name, Convert convert) {
    auto idna = openIdna();
    if (!idna || name.size() > 0x7FFFFFF) return std::nullopt;
    std::string result(name.size() * 4 + 64, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        const int32_t length = convert(idna.get(), name.data(), static_cast<int32_t>(name.size()), result.data(),
                                       static_cast<int32_t>(result.size()), &info, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            result.assign(static_cast<std::size_t>(length) + 1, '\0');
            continue;
        }
        if (U_FAILURE(status) || (info.errors & ~kIgnoredIdnaErrors) != 0) return std::nullopt;
        result.resize(static_cast<std::size_t>(length));
        return result;
    }
    return std::nullopt;
}

// What a browser makes of the host of "http://<host>/"; nothing when the
// address would not read.
std::optional<std::string> browserHost(std::string_view host) {
    if (host.starts_with('[')) return ipv6Address(host);
    const std::string domain = percentDecoded(host);
    bool ascii = true;
    for (char c : domain) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    std::string asciiDomain;
    if (ascii && !asciiLowered(domain).starts_with("xn--") && asciiLowered(domain).find(".xn--") == std::string::npos) {
        asciiDomain = asciiLowered(domain);
    } else {
        auto converted = idnaConverted(domain, uidna_nameToASCII_UTF8);
        if (!converted) return std::nullopt;
        asciiDomain = std::move(*converted);
    }
    for (char c : asciiDomain) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) return std::nullopt;
        if (std::string_view("#%/:<>?@[\\]^|").find(c) != std::string_view::npos) return std::nullopt;
    }
    if (asciiDomain.empty()) return std::nullopt;
    if (endsInANumber(asciiDomain)) return ipv4Address(asciiDomain);
    return asciiDomain;
}

// Host names the browser's rules can name.
bool usableInRules(std::string_view host) {
    if (host.empty()) return false;
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') return false;
        for (char c : host.substr(1, host.size() - 2))
            if (!isAsciiHexDigit(c) && c != ':' && c != '.') return false;
        return true;
    }
    for (char c : host)
        if (!isAsciiLower(c) && !isAsciiDigit(c) && c != '.' && c != '_' && c != '-') return false;
    return true;
}

bool isIpv4Address(std::string_view host) {
    const auto parts = split(host, '.');
    if (parts.size() != 4) return false;
    for (auto part : parts) {
        if (part.empty() || part.size() > 3) return false;
        for (char c : part)
            if (!isAsciiDigit(c)) return false;
    }
    return true;
}

// The extension's normaliseDomain: '' when nothing usable is left.
std::string normalisedDomain(std::string_view text) {
    std::string host = asciiLowered(trimmed(text));
    if (isPlainHostName(host)) return host;
    if (const auto scheme = host.find("://"); scheme != std::string::npos) host.erase(0, scheme + 3);
    host = host.substr(0, host.find_first_of("/?#\\"));
    if (const auto at = host.rfind('@'); at != std::string::npos) host.erase(0, at + 1);
    // "*.example.com" and ".example.com" name example.com and what lies
    // under it; something dropped in front must leave a name of two labels
    // or more (see below).
    bool droppedInFront = false;
    for (;;) {
        if (host.starts_with("*."))
            host.erase(0, 2);
        else if (host.starts_with("."))
            host.erase(0, 1);
        else
            break;
        droppedInFront = true;
    }
    if (host.starts_with('[')) {
        const auto end = host.find(']');
        host = end != std::string::npos && end > 0 ? host.substr(0, end + 1) : std::string();
    } else if (const auto colon = host.rfind(':'); colon != std::string::npos) {
        bool port = true;
        for (char c : std::string_view(host).substr(colon + 1)) port = port && isAsciiDigit(c);
        if (port) host.erase(colon);
    }
    while (host.ends_with('.')) host.pop_back();
    if (host.empty()) return {};
    // An address drops tabs and line breaks wherever they are.
    std::erase_if(host, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
    if (host.empty()) return {};
    // A colon left outside brackets would start a port that is no number.
    if (!host.starts_with('[') && host.find(':') != std::string::npos) return {};
    auto parsed = browserHost(host);
    if (!parsed) return {};
    // Dots the browser found in front (a full stop of another script, an
    // escaped dot) go as typed ones do.
    if (const auto first = parsed->find_first_not_of('.'); first != 0) {
        droppedInFront = true;
        parsed->erase(0, first == std::string::npos ? parsed->size() : first);
    }
    while (parsed->ends_with('.')) parsed->pop_back();
    // An empty label names no site; nor does what is left of a name after
    // something went in front when that is one label ("*.com", ".com", an
    // ideographic full stop and "com"): it would cover a whole top-level
    // domain that was never typed as such. An address keeps its dots.
    if (parsed->empty() || parsed->find("..") != std::string::npos) return {};
    if (droppedInFront && parsed->find('.') == std::string::npos && !parsed->starts_with('[')) return {};
    return *parsed;
}

} // namespace

SiteMatch siteMatch(std::string_view domainText) {
    SiteMatch match;
    std::string host = normalisedDomain(domainText);
    if (!usableInRules(host)) return match;
    match.kind = host.front() == '[' || isIpv4Address(host) ? SiteMatch::Kind::addressOnly
                                                             : SiteMatch::Kind::nameAndNamesUnderIt;
    match.shownHost = host;
    bool typedInternational = false;
    for (char c : domainText) typedInternational = typedInternational || static_cast<unsigned char>(c) >= 0x80;
    if (typedInternational && match.kind == SiteMatch::Kind::nameAndNamesUnderIt)
        if (auto shown = idnaConverted(host, uidna_nameToUnicodeUTF8)) match.shownHost = std::move(*shown);
    match.host = std::move(host);
    return match;
}

} // namespace vesmara
