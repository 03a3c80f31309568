// SQL scripts kept with the demo, in isql's form, and what is needed to run them.
#pragma once

#include <QString>
#include <QStringList>

namespace quelvar::demo {

// The text of a script compiled into the library, by file name ("schema.sql").
QString scriptText(const QString& name);

// The statements of a script: each ends at a line ending with the terminator, ';' until a
// "SET TERM" line changes it. Blank and comment lines between statements are dropped.
QStringList splitStatements(const QString& script);

// A text literal, with its single quotes doubled.
QString sqlText(const QString& text);

// Statements joined into EXECUTE BLOCKs no longer than the engine's statement limit allows.
QStringList executeBlocks(const QStringList& statements);

} // namespace quelvar::demo
