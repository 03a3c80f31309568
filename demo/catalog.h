// What the generator draws from: the company's channels, document types and products, and the
// customers made from lists of Spanish names.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace quelvar::demo {

// Random numbers for the catalog; the engine runs the same generator over the sales (generate.sql):
// a 31-bit linear congruential generator whose upper 15 bits are used.
class Lcg {
public:
    explicit Lcg(std::uint32_t seed)
        : m_state(seed & 0x7FFFFFFFu)
    {
    }
    // A number in [0, bound), bound at most 32768.
    int next(int bound)
    {
        m_state = (m_state * 1103515245u + 12345u) & 0x7FFFFFFFu;
        return int((m_state >> 16) % std::uint64_t(bound));
    }

private:
    std::uint64_t m_state;
};

// The three document types in the order of `typeShares` and of the numbering in generate.sql.
inline constexpr int DocumentTypeCount = 3;

struct Channel {
    int code;
    const char16_t* name;
    int share; // percent of the sales documents
    int maxQuantity; // units of one product on one order line
    std::array<int, DocumentTypeCount> typeShares; // percent per document type
};

struct DocumentType {
    int id;
    const char16_t* prefix;
    const char16_t* name;
};

struct Product {
    const char16_t* code;
    const char16_t* name;
    std::int64_t priceCents;
};

struct Customer {
    int id;
    QString nit;
    QString name;
    QString city;
    bool withholdingAgent;
};

std::span<const Channel> channels();
std::span<const DocumentType> documentTypes();
std::span<const Product> products();
// The first customers are always the same few; the rest come from `seed`.
std::vector<Customer> customers(std::uint32_t seed);

// A Colombian tax number with its check digit, as "900123456-7".
QString nitWithCheckDigit(std::int64_t number);

} // namespace quelvar::demo
