// In-memory result set: command text in, every row fetched at open, values kept per column.
#pragma once

#include "firebird.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace quelvar {

class Connection;

enum class FieldType { Integer, Decimal, Date, Text };

struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    int size = 0; // maximum length of a text, in bytes
    int scale = 0; // decimal places of a decimal
    bool amountFormat = false; // displayed as "#,###.00"
};

class Dataset {
public:
    // A dataset with fixed fields binds the result's columns to them by name; without fixed fields
    // its fields are whatever columns the statement returns.
    explicit Dataset(std::vector<FieldDef> fixedFields = {});
    ~Dataset();
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;

    void setCommandText(const QString& text) { m_commandText = text; }
    const QString& commandText() const { return m_commandText; }

    // Runs the command text on the connection (opening it first when closed) and fetches all rows.
    // A missing column or one of an incompatible type throws Error naming the field, and the
    // dataset stays closed. Opening an open dataset does nothing.
    void open(Connection& connection);
    void close();
    bool isActive() const { return m_active; }

    qsizetype rowCount() const { return m_rows; }
    int fieldCount() const { return int(m_fields.size()); }
    const FieldDef& field(int index) const { return m_fields[index]; }
    // Index of the field named `name`, ignoring ASCII case; -1 when there is none.
    int fieldIndex(QStringView name) const;

    bool isNull(qsizetype row, int field) const;
    qint32 integer(qsizetype row, int field) const;
    // The exact value scaled by 10^scale of the field.
    qint64 decimal(qsizetype row, int field) const;
    QDate date(qsizetype row, int field) const;
    // The stored Windows-1252 bytes, and the same as text.
    QByteArray textBytes(qsizetype row, int field) const;
    QString text(qsizetype row, int field) const;
    // The value in the field's display format under `locale`; empty for a null.
    QString displayText(qsizetype row, int field, const QLocale& locale = QLocale()) const;

    // Bytes held for the values, and the bytes of the values themselves (4 per integer and date,
    // 8 per decimal, the length of each text).
    std::size_t memoryBytes() const;
    std::size_t payloadBytes() const;

private:
    struct Storage;
    void bind(const std::vector<fb::Column>& columns);
    void fetchAll(fb::Cursor& cursor);

    std::vector<FieldDef> m_fixed;
    std::vector<FieldDef> m_fields;
    QString m_commandText;
    bool m_active = false;
    qsizetype m_rows = 0;
    std::unique_ptr<Storage> m_storage;
};

} // namespace quelvar
