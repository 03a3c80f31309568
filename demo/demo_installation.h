// A complete demo installation of the suite in one folder.
#pragma once

#include <QDate>
#include <QString>

namespace quelvar::demo {

// The two demo companies: "001" with its name in the configuration, "002" without it.
inline constexpr char16_t FirstCompanyName[] = u"Compañía Comercializadora Andina S.A.S.";

// Writes into `dir` (created when missing) the registry file registro.reg naming `dir`,
// SERVIDORES.cfg, the three listing templates and the databases datos/001/quelvar.fdb and
// datos/002/quelvar.fdb with `rows` sales documents each, dated around `today`. Running it again
// makes the databases anew and leaves other files in `dir` alone. Throws Error on failure.
void writeInstallation(const QString& dir, int rows, QDate today = QDate::currentDate());

} // namespace quelvar::demo
