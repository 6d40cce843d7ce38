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

constexpr const char* kEscapedDecoder =
    "function%20dc%28e%29%7Bvar%20ds%3D%22%22%3Bfor%28i%3D0%3Bi%3Ce.length%3Bi+%3D2%29%7Bds+%3DString."
    "fromCharCode%28parseInt%28e.substring%28i%2Ci+2%29%2C%2016%29%29%3B%7Dreturn%20ds%3B%7Ddocument."
    "write%28dc%28ep%29%29%3B";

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
    result += kEscapedDecoder;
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
