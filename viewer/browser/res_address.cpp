#include "res_address.h"

#include "ansi_text.h"

#include <QFile>
#include <sys/stat.h>

namespace browser {

namespace {

bool IsRegularFile(const QString& path) {
    struct stat info {};
    const QByteArray encoded = QFile::encodeName(path);
    return ::stat(encoded.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const auto a = static_cast<unsigned char>(text[i]);
        const auto b = static_cast<unsigned char>(prefix[i]);
        if ((a >= 'A' && a <= 'Z' ? a + 32 : a) != b)
            return false;
    }
    return true;
}

} // namespace

platform::ResId ResTypeFromText(const QString& text) {
    bool isNumber = !text.isEmpty() && text.size() <= 10;
    for (const QChar c : text)
        isNumber = isNumber && c >= u'0' && c <= u'9';
    if (isNumber) {
        const qulonglong value = text.toULongLong();
        if (value <= 0xFFFFFFFFull)
            return platform::ResId::Number(static_cast<std::uint32_t>(value));
    }
    return platform::ResId::Text(platform::ToAnsi(text));
}

std::optional<ResAddress> SplitResPath(const QString& decodedPath) {
    for (qsizetype slash = decodedPath.lastIndexOf(u'/'); slash > 0;
         slash = decodedPath.lastIndexOf(u'/', slash - 1)) {
        const QString executable = decodedPath.left(slash);
        if (!IsRegularFile(executable))
            continue;
        const QString rest = decodedPath.mid(slash + 1);
        ResAddress address;
        address.executable = QFile::encodeName(executable).toStdString();
        const qsizetype typeEnd = rest.indexOf(u'/');
        QString name = rest;
        address.type = platform::ResId::Number(kContentResourceType);
        if (typeEnd >= 0) {
            address.type = ResTypeFromText(rest.left(typeEnd));
            name = rest.mid(typeEnd + 1);
        }
        if (name.isEmpty())
            return std::nullopt;
        address.name = platform::ResId::Text(platform::ToAnsi(name));
        return address;
    }
    return std::nullopt;
}

bool IsResAddress(std::string_view address) {
    return StartsWithNoCase(address, "res:");
}

QUrl ResUrlFromAddress(std::string_view address) {
    std::string_view path = address.substr(4); // after "res:"
    if (path.starts_with("//"))
        path.remove_prefix(2);
    QUrl url;
    url.setScheme(QStringLiteral("res"));
    url.setPath(platform::FromAnsi(path), QUrl::DecodedMode);
    return url;
}

} // namespace browser
