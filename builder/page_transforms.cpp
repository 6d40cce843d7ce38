/*
 * Turns a page's bytes into the text the build stores. Mode 1 puts a script block in place of each
 * "<head>"; mode 2 writes the page's bytes as hex digits into a script string that a decoder
 * writes back when the page loads; mode 3 does both, blocking first. WritePage streams the result
 * through PieceWriter, which gathers pieces in one bounded buffer and hands them to the sink.
 * collect gathers that output into one string for the whole-text routines. The block, head and
 * tail texts are each built once, in function statics.
 */
#include "page_transforms.h"

#include "app_info.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace ModMain {

namespace {

constexpr const char* kCrLf = "\r\n";

// The writer's buffer; the fuzz build makes it small, so that short pages cross its edges.
#ifndef WD_PAGE_PIECE_ROOM
#define WD_PAGE_PIECE_ROOM (256 * 1024)
#endif

// Kept percent-escaped; NoRightClickBlock wraps it in document.write(unescape(...)), so the page
// rebuilds the script only when it loads.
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
        // Without the unsigned cast, bytes above 127 would be negative and index kDigits out of
        // range. For example, byte 0xE9 gives "%E9", a space gives "%20" and "(" gives "%28".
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
    // hiddenTail puts this inside a quoted script string, so the decoder's quotes must become %22
    // and cannot close that string early.
    static const std::string text = Escaped(kDecoder);
    return text;
}

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Where the next "<head>", in any case, starts; npos when there is none.
std::size_t findHeadTag(std::string_view text, std::size_t from) {
    static constexpr std::string_view tag = "<head>";
    // Each '<' is a candidate. Once fewer than six characters remain, no later '<' can match
    // either, so the search ends at once.
    for (std::size_t at = text.find('<', from); at != std::string_view::npos; at = text.find('<', at + 1)) {
        if (text.size() - at < tag.size())
            return std::string_view::npos;
        // text[at] is already '<'. Only letters fold, so "<HEAD>" matches, while "<header>" and
        // "<head >" do not.
        std::size_t i = 1;
        while (i < tag.size() && asciiLower(text[at + i]) == tag[i])
            ++i;
        if (i == tag.size())
            return at;
    }
    return std::string_view::npos;
}

// Gathers pieces into one buffer and hands it on when full; long pieces go on without the copy.
class PieceWriter {
public:
    // Holds the sink by reference, so the sink must outlive the writer. Reserving kRoom once keeps
    // the buffer from reallocating.
    explicit PieceWriter(const TextSink& sink) : sink_(sink) { buffer_.reserve(kRoom); }
    bool put(std::string_view piece) {
        if (buffer_.size() + piece.size() <= kRoom) {
            buffer_.append(piece);
            return true;
        }
        if (!flush())
            return false;
        // After the flush the buffer is empty. For example, with a 200 KiB buffer and a 100 KiB
        // piece, the 200 KiB are sent and the piece is copied; a piece of kRoom or more goes
        // straight to the sink.
        if (piece.size() >= kRoom)
            return sink_(piece.data(), piece.size());
        buffer_.append(piece);
        return true;
    }
    // Two upper-case hex digits per byte.
    bool putHex(std::string_view bytes) {
        static const auto pairs = hexPairs();
        while (!bytes.empty()) {
            if (buffer_.size() + 2 > kRoom && !flush())
                return false;
            // Takes as many bytes as have room for both digits. For example, with 10 free chars
            // and 7 bytes, 5 go now, the buffer flushes, and 2 follow.
            const std::size_t n = std::min(bytes.size(), (kRoom - buffer_.size()) / 2);
            const std::size_t at = buffer_.size();
            buffer_.resize(at + 2 * n);
            char* out = buffer_.data() + at;
            const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
            const char* table = pairs.data();
            for (std::size_t i = 0; i < n; ++i)
                std::memcpy(out + 2 * i, table + 2 * in[i], 2);
            bytes.remove_prefix(n);
        }
        return true;
    }
    bool flush() {
        if (buffer_.empty())
            return true;
        // The buffer is cleared whether or not the sink accepts it; only the sink's answer is
        // passed back.
        const bool ok = sink_(buffer_.data(), buffer_.size());
        buffer_.clear();
        return ok;
    }

private:
    // Both digits of every byte value, so that each byte costs one two-byte copy.
    static std::array<char, 512> hexPairs() {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        std::array<char, 512> pairs{};
        for (int code = 0; code < 256; ++code) {
            // For example, code 0xAB (171) puts 'A' at 342 and 'B' at 343.
            pairs[2 * code] = kDigits[code >> 4];
            pairs[2 * code + 1] = kDigits[code & 0xf];
        }
        return pairs;
    }

    static constexpr std::size_t kRoom = WD_PAGE_PIECE_ROOM;
    const TextSink& sink_;
    std::string buffer_;
};

// The page with every "<head>" replaced by the block, as pieces to `put`.
template <class Put> bool blockRightClick(std::string_view page, Put put) {
    static const std::string block = NoRightClickBlock();
    std::size_t at = 0;
    for (std::size_t head = findHeadTag(page, 0); head != std::string_view::npos;
         head = findHeadTag(page, at)) {
        // The text before the tag goes first, then the block. The block begins with its own
        // "<head>", so the page keeps a head tag.
        if (!put(page.substr(at, head - at)) || !put(block))
            return false;
        // Skips the six characters of the replaced tag. For example, "<HEAD><p>" becomes "", the
        // block, then "<p>". An empty page yields one empty piece.
        at = head + 6;
    }
    return put(page.substr(at));
}

std::string hiddenHead() {
    // Ends by opening the string literal ep that putHex fills. Hex digits need no escaping inside
    // it.
    return std::string("<!--Hidden Content") + kCrLf + "Created With Quillamore Pagewright" + kCrLf +
           platform::MakerAddress() + " -->" + kCrLf + BlankLines() + std::string(1000, ' ') +
           "<script>var ep=\"";
}

std::string hiddenTail() {
    // Closes ep, then runs the unescaped decoder, which writes dc(ep) into the document.
    return std::string("\";eval(unescape(\"") + escapedDecoder() + "\"));</script>";
}

std::string collect(std::string_view page, std::int16_t mode, std::size_t room) {
    std::string text;
    text.reserve(room);
    // The sink always accepts, so WritePage's result is not checked. room is only a reservation,
    // and the string grows past it when needed.
    WritePage(page, mode, [&text](const void* data, std::size_t size) {
        text.append(static_cast<const char*>(data), size);
        return true;
    });
    return text;
}

// `tail` in lower case; only the ASCII letters of the text fold.
bool endsWithIgnoringAsciiCase(const std::string& text, std::string_view tail) {
    if (text.size() < tail.size())
        return false;
    const std::size_t from = text.size() - tail.size();
    for (std::size_t i = 0; i < tail.size(); ++i) {
        const char c = text[from + i];
        // Only the text folds, so tail must already be lower case.
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != tail[i])
            return false;
    }
    return true;
}

} // namespace

std::int16_t ProtectionMode(int norightclick, int EncryptContent) {
    // For example, both boxes checked gives 1 + 2 = 3.
    return static_cast<std::int16_t>((norightclick != 0 ? 1 : 0) + (EncryptContent != 0 ? 2 : 0));
}

bool IsPage(const std::string& path) {
    // Any path ending in these letters counts: "a.shtml" and "page.HTM", and also a name that is
    // just "html".
    return endsWithIgnoringAsciiCase(path, "htm") || endsWithIgnoringAsciiCase(path, "tml");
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
    // 108 pairs, the 216 characters reserved.
    for (int i = 0; i < 108; ++i)
        lines += kCrLf;
    return lines;
}

std::string BlockRightClick(std::string_view page) {
    return collect(page, 1, page.size());
}

std::string HiddenPage(std::string_view page) {
    // Two hex digits per byte, plus a reservation for the head and tail.
    return collect(page, 2, 2 * page.size() + 1600);
}

bool WritePage(std::string_view page, std::int16_t mode, const TextSink& sink) {
    PieceWriter out(sink);
    if (mode == 1)
        return blockRightClick(page, [&out](std::string_view piece) { return out.put(piece); }) &&
               out.flush();
    // Every mode other than 1 takes this route, with only mode 3 blocking first.
    static const std::string head = hiddenHead();
    static const std::string tail = hiddenTail();
    if (!out.put(head))
        return false;
    const bool body =
        mode == 3 ? blockRightClick(page, [&out](std::string_view piece) { return out.putHex(piece); })
                  : out.putHex(page);
    // The last flush sends what remains in the buffer.
    return body && out.put(tail) && out.flush();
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
    // Mode 0 stores every file as read; other modes store only non-pages as read.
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
    // Mode 3, and any value other than 0, 1 or 2.
    default:
        return ProtectAndHidePage(path);
    }
}

} // namespace ModMain
