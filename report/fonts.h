// Font families of the suite's Windows layouts, mapped to the metric twins installed here.
#pragma once

#include <QFont>
#include <QString>

namespace quelvar {

// Arial and Arial Narrow become Liberation Sans and Liberation Sans Narrow; MS Sans Serif, a
// bitmap font no Linux has, becomes Liberation Sans. Naming an installed family directly keeps Qt
// from searching its alias tables for a missing one.
QString fontFamily(const QString& windowsFamily);
QFont pixelFont(const QString& windowsFamily, int pixelHeight);

} // namespace quelvar
