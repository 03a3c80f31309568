/*
 * Gives read-only access to named text values under a registry key. On Windows, open only checks
 * that the key opens and stores the root name and relative path; find reopens the key from that
 * path on every call and queries the value. Elsewhere, RegistryFile rereads and parses the .reg
 * file on each open and find, and a later line for the same value replaces an earlier one. Both
 * platforms feed readString, which turns a non-text value into an Error.
 */
#include "registry.h"

#include "error.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "ansi.h"
#include <QFile>
#include <QStringDecoder>
#endif

namespace quelvar {

namespace {
    QString rootName(RegistryKey::Root root)
    {
        return root == RegistryKey::Root::LocalMachine ? QStringLiteral("HKEY_LOCAL_MACHINE")
                                                       : QStringLiteral("HKEY_CURRENT_USER");
    }

    // Both "\Software\X" and "Software\X" give "Software\X"; only one leading backslash is
    // removed.
    QString relative(const QString& path) { return path.startsWith(u'\\') ? path.mid(1) : path; }

    Error invalidType(const QString& name)
    {
        return Error(QStringLiteral("Tipo de dato no válido para '%1'").arg(name));
    }
} // namespace

#ifdef _WIN32

std::optional<RegistryKey> RegistryKey::open(Root root, const QString& path)
{
    HKEY key;
    const std::wstring sub = relative(path).toStdWString();
    const HKEY base = root == Root::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    if (RegOpenKeyExW(base, sub.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    // The handle is closed at once and only the path is kept; find opens the key again each time.
    RegCloseKey(key);
    RegistryKey result;
    result.m_fullPath = rootName(root) + u'\\' + relative(path);
    return result;
}

std::optional<RegistryKey::Value> RegistryKey::find(const QString& name) const
{
    // A path written by open starts with the root name, so the text before the first backslash
    // selects the base key.
    const qsizetype slash = m_fullPath.indexOf(u'\\');
    const HKEY base
        = m_fullPath.left(slash) == u"HKEY_LOCAL_MACHINE" ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    HKEY key;
    if (RegOpenKeyExW(base, m_fullPath.mid(slash + 1).toStdWString().c_str(), 0, KEY_READ, &key)
        != ERROR_SUCCESS)
        return std::nullopt;
    const std::wstring valueName = name.toStdWString();
    DWORD type = 0;
    DWORD size = 0;
    // This first query passes no buffer; it only learns the type and the size in bytes.
    LSTATUS rc = RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &size);
    std::optional<Value> result;
    if (rc == ERROR_SUCCESS) {
        Value v;
        if (type == REG_SZ || type == REG_EXPAND_SZ) {
            // One extra wide character keeps the buffer NUL-terminated even when the stored data
            // has no NUL. For example, 10 bytes give 6 two-byte characters.
            std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
            rc = RegQueryValueExW(
                key, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
            // Reading through c_str stops at the first NUL, which gives readString its up-to-NUL
            // result here.
            v.text = QString::fromWCharArray(data.c_str());
        } else {
            // Any non-string type, such as a DWORD, is kept as Other so that readString throws
            // instead of reporting it as missing.
            v.type = Value::Type::Other;
        }
        result = v;
    }
    RegCloseKey(key);
    return result;
}

// No registry file is used on Windows, so the name is empty.
QString RegistryKey::fileName() { return {}; }

#else

// A ".reg" file, read anew on every access since the registry is never cached.
class RegistryFile {
public:
    // The values of `keyPath` in file order; empty optional when the file or the key is missing.
    static std::optional<QList<std::pair<QString, RegistryKey::Value>>> key(const QString& keyPath)
    {
        // The file is read anew on every call; nothing is kept between open and find.
        QFile file(RegistryKey::fileName());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        std::optional<QList<std::pair<QString, RegistryKey::Value>>> values;
        bool inKey = false;
        for (const QString& line : logicalLines(decode(file.readAll()))) {
            if (line.startsWith(u'[')) {
                // A header opens the key only when its inner text matches keyPath ignoring case;
                // any other header closes it.
                inKey = line.endsWith(u']')
                    && line.mid(1, line.size() - 2).compare(keyPath, Qt::CaseInsensitive) == 0;
                // The list is created at the first matching header, so a key with a header but no
                // values still exists. A repeated header keeps adding to the same list.
                if (inKey && !values)
                    values.emplace();
            } else if (inKey) {
                parseValue(line, *values);
            }
        }
        return values;
    }

private:
    static QString decode(const QByteArray& bytes)
    {
        // A UTF-16LE byte-order mark selects UTF-16 for the rest; halving the size drops an odd
        // trailing byte.
        if (bytes.startsWith("\xFF\xFE"))
            return QString::fromUtf16(
                reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8(bytes);
        // Text that is not valid UTF-8 falls back to the ANSI decoding.
        return utf8.hasError() ? fromAnsi(bytes) : text;
    }

    // Trimmed lines, with regedit's wrapped hex values (a trailing backslash) joined again.
    static QStringList logicalLines(const QString& text)
    {
        QStringList lines;
        QString current;
        // Splitting on LF alone leaves the CRs, which trimmed removes.
        for (QStringView raw : QStringView(text).split(u'\n')) {
            const QStringView line = raw.trimmed();
            // Pieces are trimmed and joined with no separator: "hex(2):41,00,\" followed by
            // "42,00" gives "hex(2):41,00,42,00".
            if (line.endsWith(u'\\')) {
                current += line.chopped(1);
                continue;
            }
            lines.append(current + line.toString());
            current.clear();
        }
        // A last line that still ends in a backslash is kept rather than lost.
        if (!current.isEmpty())
            lines.append(current);
        return lines;
    }

    // Reads a quoted string starting on its opening quote; returns the position after it, or -1.
    static qsizetype quoted(const QString& line, qsizetype pos, QString& out)
    {
        out.clear();
        for (qsizetype i = pos + 1; i < line.size(); ++i) {
            if (line[i] == u'\\' && i + 1 < line.size())
                out += line[++i];
            else if (line[i] == u'"')
                return i + 1;
            else
                out += line[i];
        }
        return -1;
    }

    static QString upToNul(const QString& text)
    {
        const qsizetype nul = text.indexOf(QChar(0));
        return nul < 0 ? text : text.left(nul);
    }

    // hex(1) and hex(2) hold UTF-16LE bytes of a (possibly expandable) string.
    static QString utf16Hex(QStringView data)
    {
        QByteArray bytes;
        for (QStringView part : data.split(u',', Qt::SkipEmptyParts))
            bytes.append(char(part.trimmed().toUInt(nullptr, 16) & 0xFF));
        return upToNul(
            QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2));
    }

    static void parseValue(const QString& line, QList<std::pair<QString, RegistryKey::Value>>& values)
    {
        QString name;
        // For the default value "@" the name stays empty and position 1 is where its '=' must
        // stand.
        qsizetype pos = 1;
        if (line.startsWith(u'"'))
            pos = quoted(line, 0, name);
        else if (!line.startsWith(u'@'))
            return;
        // Lines with no '=' right after the name, such as comments or a space before '=', are
        // skipped.
        if (pos < 0 || pos >= line.size() || line[pos] != u'=')
            return;
        const QString data = line.mid(pos + 1).trimmed();
        // Any earlier value of the same name goes first, so the last line wins and "-" deletes the
        // value.
        values.removeIf([&](const auto& v) { return v.first.compare(name, Qt::CaseInsensitive) == 0; });
        if (data == u"-")
            return;
        RegistryKey::Value value;
        // A quoted value has its escapes resolved and is cut at its first NUL; "C:\\X" in the file
        // gives C:\X.
        if (data.startsWith(u'"')) {
            quoted(data, 0, value.text);
            value.text = upToNul(value.text);
        } else if (data.startsWith(u"hex(1):", Qt::CaseInsensitive)
            || data.startsWith(u"hex(2):", Qt::CaseInsensitive)) {
            value.text = utf16Hex(QStringView(data).mid(7));
        } else {
            // Other forms, such as dword: or hex:, are kept as Other so that readString reports a
            // type error.
            value.type = RegistryKey::Value::Type::Other;
        }
        values.append({ name, value });
    }
};

QString RegistryKey::fileName()
{
    // An unset or empty QUELVAR_REGISTRY falls back to the fixed path.
    const QString env = qEnvironmentVariable("QUELVAR_REGISTRY");
    return env.isEmpty() ? QStringLiteral("/etc/quelvar/registro.reg") : env;
}

std::optional<RegistryKey> RegistryKey::open(Root root, const QString& path)
{
    RegistryKey key;
    key.m_fullPath = rootName(root) + u'\\' + relative(path);
    // The key exists once the file holds a header for it, even when no values follow.
    if (!RegistryFile::key(key.m_fullPath))
        return std::nullopt;
    return key;
}

std::optional<RegistryKey::Value> RegistryKey::find(const QString& name) const
{
    const auto values = RegistryFile::key(m_fullPath);
    if (values) {
        for (const auto& [valueName, value] : *values) {
            if (valueName.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
    }
    return std::nullopt;
}

#endif

std::optional<QString> RegistryKey::readString(const QString& name) const
{
    const std::optional<Value> value = find(name);
    if (!value)
        return std::nullopt;
    // A value of the wrong type throws instead of reading as missing, so callers can tell the two
    // cases apart.
    if (value->type != Value::Type::Text)
        throw invalidType(name);
    return value->text;
}

} // namespace quelvar
