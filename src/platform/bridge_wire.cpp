#include "platform/bridge_wire.h"

#include <cstdint>

namespace tovo::platform {

namespace {

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (Lower(text[i]) != Lower(prefix[i])) return false;
    }
    return true;
}

// A JavaScript string literal in single quotes holding `text` (ASCII-safe).
std::string JsQuoted(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out = "'";
    for (unsigned char c : text) {
        if (c == '\\' || c == '\'') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f || c == '<' || c == '>') {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '\'';
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = HexValue(text[i + 1]);
            int lo = HexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace

bool IsOwnPageUrl(std::string_view url) {
    std::string_view rest;
    if (StartsWithNoCase(url, "file:///tova:"))
        rest = url.substr(13);
    else if (StartsWithNoCase(url, "file:tova:"))
        rest = url.substr(10);
    else if (StartsWithNoCase(url, "tova:"))
        rest = url.substr(5);
    else
        return false;
    return !rest.empty() && !StartsWithNoCase(rest, "bridge/");
}

bool IsOwnRequestUrl(std::string_view url) {
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    const std::string_view scheme = url.substr(0, colon);
    for (char c : scheme) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!ok) return false;
    }
    auto is = [&](std::string_view name) {
        return scheme.size() == name.size() && StartsWithNoCase(scheme, name);
    };
    if (is("tova") || is("blob") || is("data") || is("about")) return true;
    if (!is("file")) return false;
    // Two leading slashes name a host ("file://server/share"), and so do four or more (a UNC
    // path); the engines read "\\" like "/". One or three are a path on this machine.
    std::string_view rest = url.substr(colon + 1);
    size_t slashes = 0;
    while (slashes < rest.size() && (rest[slashes] == '/' || rest[slashes] == '\\')) ++slashes;
    if (slashes == 2) return StartsWithNoCase(rest.substr(2), "localhost/");
    return slashes <= 1 || slashes == 3;
}

bool IsReleaseRecordUrl(std::string_view url) {
    return url.starts_with(kReleaseRecordUrl) &&
           (url.size() == kReleaseRecordUrl.size() || url[kReleaseRecordUrl.size()] == '?');
}

std::string BridgeBootstrapScript(
    const std::vector<BoundName>& functions,
    const std::vector<std::pair<std::string, std::string>>& navigatorValues) {
    std::string s;
    s += "(function(){\n"
         "if (window.top !== window) return;\n"
         "var u = String(location.href);\n"
         "if (!/^(file:\\/\\/\\/tova:|file:tova:|tova:)/i.test(u) || /^tova:bridge\\//i.test(u)) "
         "return;\n"
         "var post = function(name, count, args) {\n"
         "  var parts = [];\n"
         "  for (var i = 0; i < count; i++) {\n"
         "    var t = String(args[i]);\n"
         "    if (t.toWellFormed) t = t.toWellFormed();\n"
         "    parts.push(encodeURIComponent(t));\n"
         "  }\n"
         "  var x = new XMLHttpRequest();\n"
         "  x.open('POST', '";
    s += kBridgeUrlPrefix;
    s += "' + name, false);\n"
         "  x.send(parts.length ? parts.join('&') + '&' : '');\n"
         "  var r = String(x.responseText || '');\n"
         "  var k = r.charAt(0);\n"
         "  if (k === 'T') return r.substring(1);\n"
         "  if (k === 'B') return r.charAt(1) === '1';\n"
         "  return undefined;\n"
         "};\n"
         "var bind = function(name, count) {\n"
         "  var f = function() { return post(name, count, arguments); };\n"
         "  Object.defineProperty(window, name, {value: f, writable: false, enumerable: true, "
         "configurable: false});\n"
         "};\n";
    for (const BoundName& f : functions) {
        if (!IsPlainIdentifier(f.name) || f.argCount < 0) continue;
        s += "bind(" + JsQuoted(f.name) + ", " + std::to_string(f.argCount) + ");\n";
    }
    for (const auto& [name, value] : navigatorValues) {
        std::string_view prop = name;
        if (!StartsWithNoCase(prop, "navigator.")) continue;
        prop.remove_prefix(10);
        if (!IsPlainIdentifier(prop)) continue;
        s += "try { Object.defineProperty(Navigator.prototype, " + JsQuoted(prop) +
             ", {get: function(){ return " + JsQuoted(value) +
             "; }, configurable: true}); } catch (e) {}\n";
    }
    s += "})();\n";
    return s;
}

std::string BridgeFunctionName(std::string_view url) {
    if (!StartsWithNoCase(url, kBridgeUrlPrefix)) return {};
    std::string_view name = url.substr(kBridgeUrlPrefix.size());
    if (!IsPlainIdentifier(name)) return {};
    return std::string(name);
}

std::string ToValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        unsigned char c = p[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        size_t len = 0;
        uint32_t cp = 0;
        uint32_t min = 0;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
            min = 0x10000;
        }
        bool ok = len != 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (ok) {
            out.append(text.substr(i, len));
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;  // resynchronise on the next byte
        }
    }
    return out;
}

std::vector<std::string> DecodeBridgeArguments(std::string_view body, int count) {
    std::vector<std::string> args;
    if (count < 0) count = 0;
    args.reserve(static_cast<size_t>(count));
    size_t pos = 0;
    while (static_cast<int>(args.size()) < count && pos < body.size()) {
        size_t amp = body.find('&', pos);
        size_t end = amp == std::string_view::npos ? body.size() : amp;
        args.push_back(ToValidUtf8(PercentDecode(body.substr(pos, end - pos))));
        pos = end + 1;
    }
    while (static_cast<int>(args.size()) < count) args.emplace_back("undefined");
    return args;
}

std::string EncodeUndefinedReply() {
    return "N";
}
std::string EncodeBoolReply(bool value) {
    return value ? "B1" : "B0";
}
std::string EncodeTextReply(std::string_view text) {
    return "T" + ToValidUtf8(text);
}

}  // namespace tovo::platform
