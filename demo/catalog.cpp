/*
 * Holds the fixed catalog of channels, document types and products, and builds the customer list
 * from a seed. The fixed customers come first. Lcg draws then fill every id up to 240, each draw
 * depending on the one before, so a seed gives the same list only while the draws keep their
 * order. Tax numbers get their check digit from nitWithCheckDigit.
 */
#include "catalog.h"

namespace quelvar::demo {

namespace {
    // Channel shares add to 100 (30+15+15+20+10+10), and each typeShares row adds to 100 in the
    // order of kDocumentTypes.
    constexpr Channel kChannels[] = {
        { 1, u"Almacén principal", 30, 6, { 20, 20, 60 } },
        { 2, u"Ventas por catálogo", 15, 6, { 50, 50, 0 } },
        { 3, u"Distribuidores", 15, 36, { 60, 40, 0 } },
        { 4, u"Tienda virtual", 20, 4, { 0, 100, 0 } },
        { 5, u"Mayoristas", 10, 48, { 50, 50, 0 } },
        { 6, u"Televentas", 10, 6, { 40, 60, 0 } },
    };

    // Sized by DocumentTypeCount, so a fourth entry would not compile.
    constexpr DocumentType kDocumentTypes[DocumentTypeCount] = {
        { 1, u"FV", u"Factura de venta" },
        { 2, u"FE", u"Factura electrónica de venta" },
        { 3, u"POS", u"Documento equivalente POS" },
    };

    // Prices are in cents: 1890000 is 18900.00. The database build numbers products by position
    // from 1.
    constexpr Product kProducts[] = {
        { u"AL001", u"Café tostado molido 500 g", 1890000 },
        { u"AL002", u"Panela orgánica 1 kg", 650000 },
        { u"AL003", u"Arroz blanco 5 kg", 2480000 },
        { u"AL004", u"Aceite de girasol 3 L", 3990000 },
        { u"AL005", u"Azúcar refinada 2,5 kg", 1230000 },
        { u"AL006", u"Chocolate de mesa 500 g", 1120000 },
        { u"AL007", u"Leche entera 1,1 L x6", 2340000 },
        { u"AL008", u"Galletas de avena x12", 1050000 },
        { u"AL009", u"Atún en aceite 160 g x3", 1780000 },
        { u"AL010", u"Vino tinto reserva 750 ml", 5400000 },
        { u"AL011", u"Piña golden unidad", 690000 },
        { u"AL012", u"Ñame espino kg", 480000 },
        { u"AS001", u"Jabón de baño x3", 980000 },
        { u"AS002", u"Detergente en polvo 3 kg", 3250000 },
        { u"AS003", u"Papel higiénico x12", 2790000 },
        { u"AS004", u"Crema dental 100 ml", 760000 },
        { u"AS005", u"Champú anticaspa 400 ml", 1990000 },
        { u"AS006", u"Pañales etapa 3 x50", 6490000 },
        { u"AS007", u"Alcohol antiséptico 700 ml", 890000 },
        { u"PA001", u"Cuaderno cuadriculado 100 hojas", 420000 },
        { u"PA002", u"Bolígrafos azules caja x12", 1440000 },
        { u"PA003", u"Resma papel carta 500 hojas", 2190000 },
        { u"PA004", u"Calculadora científica", 5800000 },
        { u"HO001", u"Licuadora 10 velocidades", 18990000 },
        { u"HO002", u"Olla a presión 6 L", 15600000 },
        { u"HO003", u"Juego de sartenes antiadherentes", 21900000 },
        { u"HO004", u"Plancha a vapor", 9990000 },
        { u"HO005", u"Ventilador de pie 40 cm", 13990000 },
        { u"MU001", u"Silla ergonómica de oficina", 48900000 },
        { u"MU002", u"Escritorio en madera 120 cm", 64500000 },
        { u"TE001", u"Televisor LED 43 pulgadas", 134900000 },
        { u"TE002", u"Portátil 14 pulgadas 8 GB", 219900000 },
        { u"TE003", u"Audífonos inalámbricos", 12900000 },
        { u"TE004", u"Cable HDMI 2 m", 1850000 },
        { u"TE005", u"Mouse inalámbrico", 3990000 },
        { u"TE006", u"Teclado en español con ñ", 5990000 },
        { u"FE001", u"Bombillo LED 12 W", 790000 },
        { u"FE002", u"Extensión eléctrica 5 m", 2490000 },
        { u"FE003", u"Taladro percutor 650 W", 22900000 },
        { u"FE004", u"Juego de destornilladores x6", 3590000 },
        { u"FE005", u"Pintura vinilo blanco galón", 6850000 },
        { u"FE006", u"Cemento gris 50 kg", 3290000 },
    };

    constexpr const char16_t* kFirstNames[] = {
        u"José Ángel",
        u"María Fernanda",
        u"Luis Alberto",
        u"Ana Lucía",
        u"Jesús",
        u"Óscar",
        u"Sofía",
        u"Andrés Felipe",
        u"Ángela",
        u"Iván",
        u"Martín",
        u"Begoña",
        u"Inés",
        u"Ramón",
        u"Cecilia",
        u"Germán",
        u"Mónica",
        u"Raúl",
        u"Lucía",
        u"Hernán",
        u"Nicolás",
        u"Verónica",
        u"Joaquín",
        u"Ximena",
    };

    constexpr const char16_t* kSurnames[] = {
        u"Núñez",
        u"Peña",
        u"Muñoz",
        u"Ñañez",
        u"Ibáñez",
        u"Castaño",
        u"Patiño",
        u"Londoño",
        u"Gómez",
        u"Rodríguez",
        u"Martínez",
        u"Pérez",
        u"Hernández",
        u"Díaz",
        u"Jiménez",
        u"Sánchez",
        u"Ramírez",
        u"Zúñiga",
        u"Ordóñez",
        u"Cañas",
        u"Valderrama",
        u"Orozco",
        u"Montaño",
        u"Beltrán",
        u"Ospina",
    };

    constexpr const char16_t* kCompanyKinds[] = {
        u"Distribuidora",
        u"Comercializadora",
        u"Inversiones",
        u"Ferretería",
        u"Droguería",
        u"Almacenes",
        u"Suministros",
        u"Panificadora",
        u"Importadora",
        u"Papelería",
    };

    constexpr const char16_t* kCompanyNames[] = {
        u"El Ñandú",
        u"La Peña",
        u"Los Andes",
        u"San José",
        u"El Cañón",
        u"La Campiña",
        u"Río Magdalena",
        u"Santa Bárbara",
        u"Montaña Azul",
        u"La Española",
        u"El Porvenir",
        u"Núñez y Muñoz",
        u"Cafetera del Sur",
        u"Ibagué",
        u"Cúcuta",
    };

    constexpr const char16_t* kCompanyForms[] = { u"Ltda.", u"S.A.S.", u"S.A.", u"& Cía. S. en C." };

    constexpr const char16_t* kCities[] = {
        u"Bogotá D.C.",
        u"Medellín",
        u"Cali",
        u"Barranquilla",
        u"Bucaramanga",
        u"Cúcuta",
        u"Ibagué",
        u"Pereira",
        u"Manizales",
        u"Santa Marta",
        u"Popayán",
        u"Montería",
    };

    constexpr int kCustomerCount = 240;

    // Each pick uses one draw of the shared generator.
    template <class T, std::size_t N> const T& pick(Lcg& random, const T (&items)[N])
    {
        return items[random.next(int(N))];
    }

    QString text(const char16_t* s) { return QString::fromUtf16(s); }
} // namespace

std::span<const Channel> channels() { return kChannels; }
std::span<const DocumentType> documentTypes() { return kDocumentTypes; }
std::span<const Product> products() { return kProducts; }

QString nitWithCheckDigit(std::int64_t number)
{
    // The tax office's weights, from the last digit leftwards.
    static constexpr int weights[] = { 3, 7, 13, 17, 19, 23, 29, 37, 41, 43, 47, 53, 59, 67, 71 };
    std::int64_t sum = 0;
    std::int64_t rest = number;
    // Digits are taken from the right, and the last digit meets weight 3. For 900123456 the sum is
    // 18+35+52+51+38+23+0+0+369 = 586, and 586 mod 11 is 3.
    for (int i = 0; rest > 0 && i < int(std::size(weights)); ++i, rest /= 10)
        sum += (rest % 10) * weights[i];
    const int remainder = int(sum % 11);
    // Remainders 0 and 1 are the digit itself; otherwise the digit is 11 minus the remainder, so 3
    // gives 8 and 900123456 becomes "900123456-8".
    const int check = remainder > 1 ? 11 - remainder : remainder;
    return QString::number(number) + u'-' + QString::number(check);
}

std::vector<Customer> customers(std::uint32_t seed)
{
    // Ids 1 to 5 are the same for every seed.
    std::vector<Customer> result = {
        { 1, QStringLiteral("222222222222"), QStringLiteral("Consumidor final"), text(u"Bogotá D.C."),
            false },
        { 2, nitWithCheckDigit(79845123), text(u"José Ángel Núñez Peña"), text(u"Bogotá D.C."), false },
        { 3, nitWithCheckDigit(900123456), text(u"Distribuidora El Ñandú Ltda."), text(u"Medellín"), true },
        { 4, nitWithCheckDigit(52714896), text(u"Carolina Peña Muñoz"), QStringLiteral("Cali"), false },
        { 5, nitWithCheckDigit(1098765432), text(u"Hernán Ñañez Ordóñez"), QStringLiteral("Bucaramanga"),
            false },
    };
    Lcg random(seed);
    // Generated ids run from 6 to kCustomerCount, so 235 customers come from the seed.
    for (int id = int(result.size()) + 1; id <= kCustomerCount; ++id) {
        Customer c;
        c.id = id;
        c.city = text(pick(random, kCities));
        // A draw of 0 out of 3 makes the customer a withholding agent with a company name; the
        // others get a person's name.
        c.withholdingAgent = random.next(3) == 0;
        if (c.withholdingAgent) {
            c.name = text(pick(random, kCompanyKinds)) + u' ' + text(pick(random, kCompanyNames)) + u' '
                + text(pick(random, kCompanyForms));
            // A base of 800000000 plus two draws below 10000 as the high and low four digits spans
            // 800000000 to 899999999.
            c.nit = nitWithCheckDigit(
                800000000 + std::int64_t(random.next(10000)) * 10000 + random.next(10000));
        } else {
            const int first = random.next(int(std::size(kSurnames)));
            // The offset runs from 1 to 24 modulo 25, so the two surnames always differ: first 24
            // with offset 1 gives 0.
            const int second
                = (first + 1 + random.next(int(std::size(kSurnames)) - 1)) % int(std::size(kSurnames));
            c.name = text(pick(random, kFirstNames)) + u' ' + text(kSurnames[first]) + u' '
                + text(kSurnames[second]);
            // The same scheme from 10000000 with a high draw below 9000 spans 10000000 to
            // 99999999.
            c.nit
                = nitWithCheckDigit(10000000 + std::int64_t(random.next(9000)) * 10000 + random.next(10000));
        }
        result.push_back(std::move(c));
    }
    return result;
}

} // namespace quelvar::demo
