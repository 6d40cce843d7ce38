#include "page_transforms.h"

#include "app_info.h"
#include "text_codec.h"

namespace ModMain {

namespace {

constexpr const char* kCrLf = "\r\n";

const std::string& escapedScript() {
    static const std::string text =
        std::string("%3Cscript%3E%0D%0Afunction%20nrcIE%28%29{%0D%0Aif%20%28document.all%29") +
        "{return%20false%3B}}%0D%0Afunction%20nrcNS%28e%29{%0D%0Aif%28document.layers||%28document."
        "getElementById%26%26!" +
        "document.all%29%29{%20%0D%0Aif%20%28e.which==2||e.which==3%29{%0D%0Areturn%20false%3B}}}%20%0D%"
        "0Aif%20%28document.layers%29" +
        "{%0D%0Adocument.captureEvents%28Event.MOUSEDOWN%29%3B%0D%0Adocument.onmousedown=nrcNS%3B%0D%0A}"
        "else{" +
        "document.onmouseup=nrcNS%3Bdocument.oncontextmenu=nrcIE%3B}%0D%0Adocument.oncontextmenu=new%"
        "20Function%28%22return%20false%22%29%3B%0D%0A%3C/script%3E";
    return text;
}

// The decoder gives back the page's own characters: its bytes read as UTF-8, or one character per
// byte where they are not valid UTF-8 (older single-byte pages).
constexpr const char* kDecoder =
    "function dc(e){var n=e.length/2,b=new Uint8Array(n),i;"
    "for(i=0;i<n;i++)b[i]=parseInt(e.substring(2*i,2*i+2),16);"
    "try{return new TextDecoder(\"utf-8\",{fatal:true}).decode(b);}"
    "catch(x){var s=\"\";for(i=0;i<n;i++)s+=String.fromCharCode(b[i]);return s;}}"
    "document.write(dc(ep));";

// The text as the browser's unescape() gives it back: every character but letters, digits and
// "@*_+-./" as "%" and two hexadecimal digits.
std::string Escaped(std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string escaped;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            std::string_view("@*_+-./").find(c) != std::string_view::npos) {
            escaped += c;
        } else {
            escaped += '%';
            escaped += kDigits[byte >> 4];
            escaped += kDigits[byte & 15];
        }
    }
    return escaped;
}

const std::string& escapedDecoder() {
    static const std::string text = Escaped(kDecoder);
    return text;
}

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool headTagAt(const std::string& text, std::size_t at) {
    static constexpr std::string_view tag = "<head>";
    if (text.size() - at < tag.size())
        return false;
    for (std::size_t i = 0; i < tag.size(); ++i)
        if (asciiLower(text[at + i]) != tag[i])
            return false;
    return true;
}

bool endsWith(const std::string& text, std::string_view tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

std::int16_t ProtectionMode(int norightclick, int EncryptContent) {
    return static_cast<std::int16_t>((norightclick != 0 ? 1 : 0) + (EncryptContent != 0 ? 2 : 0));
}

bool IsPage(const std::string& path) {
    return endsWith(path, "htm") || endsWith(path, "tml");
}

std::string ReadFileText(const std::string& path) {
    return FileBytes::Read(path);
}

std::string NoRightClickBlock() {
    return std::string("<head><script>") + kCrLf + "<!--" + kCrLf + "document.write(unescape(" + '"' +
           escapedScript() + '"' + "));" + kCrLf + "//-->" + kCrLf + "</script>" + kCrLf;
}

std::string BlankLines() {
    std::string lines;
    lines.reserve(216);
    for (int i = 0; i < 108; ++i)
        lines += kCrLf;
    return lines;
}

std::string BlockRightClick(const std::string& page) {
    const std::string block = NoRightClickBlock();
    std::string result;
    result.reserve(page.size());
    std::size_t at = 0;
    while (at < page.size()) {
        if (page[at] == '<' && headTagAt(page, at)) {
            result += block;
            at += 6;
        } else {
            result += page[at++];
        }
    }
    return result;
}

std::string HiddenPage(const std::string& page) {
    std::string result;
    result.reserve(2 * page.size() + 1600);
    result += "<!--Hidden Content";
    result += kCrLf;
    result += "Created With Quillamore Pagewright";
    result += kCrLf;
    result += platform::MakerAddress() + " -->";
    result += kCrLf;
    result += BlankLines();
    result.append(1000, ' ');
    result += "<script>var ep=\"";
    result += StringToHex(page);
    result += "\";eval(unescape(\"";
    result += escapedDecoder();
    result += "\"));</script>";
    return result;
}

std::string ProtectPage(const std::string& path) {
    return BlockRightClick(ReadFileText(path));
}

std::string HidePage(const std::string& path) {
    return HiddenPage(ReadFileText(path));
}

std::string ProtectAndHidePage(const std::string& path) {
    return HiddenPage(BlockRightClick(ReadFileText(path)));
}

bool StoredAsRead(const std::string& path, std::int16_t mode) {
    return mode == 0 || !IsPage(path);
}

std::string ContentText(const std::string& path, std::int16_t mode) {
    if (StoredAsRead(path, mode))
        return ReadFileText(path);
    switch (mode) {
    case 1:
        return ProtectPage(path);
    case 2:
        return HidePage(path);
    default:
        return ProtectAndHidePage(path);
    }
}

} // namespace ModMain
