// The small sample that every writer is checked on: accents, a euro sign, a double quote, markup
// and RTF characters, nulls and an empty text, negative amounts and integers, dates.
#pragma once

#include <QStringList>

namespace quelvar::testing {

inline QStringList sampleRows()
{
    return {
        "1, 'Almacén Ñandú', 'Factura de venta', 'FV', '000123', '900.123.456-7', 'José \"Pepe\" Pérez', "
        "70000, '2011-05-02', 3, 1234567.50, -12.34, 0, 0.50, 234567.89, 0, 1469123.55, 1000, 0, 0, "
        "1468123.55",
        "25, 'Sur <b>&amp;</b> C:\\ruta {x}', 'Nota crédito €', '', '7', null, null, null, null, null, null, "
        "-5, "
        "null, null, null, null, -5, null, null, null, -5",
        "-3, 'Ventas; tienda', 'Factura de venta', 'FV', '000124', '800', 'Ana María', 0, '1999-12-31', -2, "
        "0.07, 0, 0, 0, 0.01, 0, 0.08, 0, 0, 0, 0.08",
    };
}

} // namespace quelvar::testing
