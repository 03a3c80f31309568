// The suite's installation: file names formed from its directory, and the server list.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quelvar {

namespace relative {
    inline constexpr char16_t ServerList[] = u"\\SERVIDORES.cfg";
    inline constexpr char16_t ListingTemplate[] = u"\\Facturacion\\Reportes\\ventascanal.fr3";
    inline constexpr char16_t DetailTemplate[] = u"\\Facturacion\\Reportes\\ventascanaldet.fr3";
    inline constexpr char16_t DesignTemplate[] = u"\\Facturacion\\Reportes\\ventasvendgr.fr3";
    inline constexpr char16_t TemplateFolder[] = u"\\Facturacion\\Reportes\\";
}

// The installation directory followed directly by a relative path that begins with a backslash:
// plain concatenation, nothing added, removed or checked.
inline QString installationFile(const QString& directory, const char16_t* relativePath)
{
    return directory + QString::fromUtf16(relativePath);
}

// The name the file system understands; on POSIX the backslashes of the suite's names become slashes.
QString localFileName(const QString& name);

// Entries of a server list: each line before its CR or LF, byte for byte, cut at a NUL; a CR also
// ends the line when an LF follows it; text after the last line end is dropped.
QStringList parseServerList(const QByteArray& bytes);
// The server list file's entries; a file that is missing or cannot be read gives an empty list.
QStringList readServerList(const QString& fileName);

} // namespace quelvar
