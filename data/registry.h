// Read-only access to registry values: the Windows registry on Windows, elsewhere a registry file
// in the Windows ".reg" export format (QUELVAR_REGISTRY, else /etc/quelvar/registro.reg).
#pragma once

#include <QString>
#include <optional>

namespace quelvar {

class RegistryKey {
public:
    enum class Root { LocalMachine, CurrentUser };

    // Opens `path` (relative to the root, with or without a leading backslash) for reading only,
    // never creating it. Empty when the key does not exist or cannot be read.
    static std::optional<RegistryKey> open(Root root, const QString& path);

    // The value as stored, up to its first NUL, environment references left unexpanded. Empty
    // optional when the value is missing; throws Error when the value is not of a text type.
    std::optional<QString> readString(const QString& name) const;

    // Where a registry file is looked for on systems without a Windows registry.
    static QString fileName();

private:
    struct Value {
        enum class Type { Text, Other };
        Type type = Type::Text;
        QString text;
    };
    QString m_fullPath;
    std::optional<Value> find(const QString& name) const;
    friend class RegistryFile;
};

} // namespace quelvar
