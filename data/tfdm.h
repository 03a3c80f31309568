// The data module: the connection `Quelvar` with its design-time settings.
#pragma once

#include "connection.h"

namespace quelvar {

class Tfdm {
public:
    Tfdm();

    // The parameter list as designed, in its order; `Database`, `User_Name` and `Password` are
    // replaced by every connect and matter only for a connect on demand before the first one.
    static QStringList designParameters();

    Connection Quelvar;
};

} // namespace quelvar
