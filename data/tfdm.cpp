/*
 * Builds the data module, whose connection starts from the design-time parameter list.
 */
#include "tfdm.h"

namespace quelvar {

QStringList Tfdm::designParameters()
{
    // These lines seed the ParameterList, so later setValue calls rewrite these entries in place
    // instead of appending new ones.
    return {
        QStringLiteral("BlobSize=-1"),
        QStringLiteral("CommitRetain=False"),
        QStringLiteral("Database=C:\\QUELVAR2011\\SOP\\QUELVAR.FDB"),
        QStringLiteral("DriverName=Interbase"),
        QStringLiteral("ErrorResourceFile="),
        QStringLiteral("LocaleCode=0000"),
        QStringLiteral("Password=plantilla"),
        QStringLiteral("RoleName=RoleName"),
        QStringLiteral("ServerCharSet="),
        QStringLiteral("SQLDialect=3"),
        QStringLiteral("Interbase TransIsolation=ReadCommited"),
        QStringLiteral("User_Name=sysdba"),
        QStringLiteral("WaitOnLocks=True"),
    };
}

Tfdm::Tfdm()
    : Quelvar(ParameterList(designParameters()))
{
}

} // namespace quelvar
