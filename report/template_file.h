// Template files: a report definition as XML of our own, read back without loss.
#pragma once

#include "model.h"

#include <QByteArray>
#include <QStringList>

class QIODevice;

namespace quelvar::report {

/// Templates above this size are refused unread; a listing template takes a few kilobytes.
inline constexpr qint64 kMaxTemplateBytes = 16 * 1024 * 1024;

/// The definition as template XML (UTF-8).
QByteArray templateBytes(const ReportDefinition& definition);

/// Writes the definition to `path`; throws Error naming the file when it cannot be written.
void saveTemplate(const ReportDefinition& definition, const QString& path);

/// Reads template XML into `definition`, adding to what it holds. Reading goes on past a value it
/// cannot use and stops at the first malformed XML; either way what was read stays. Returns the
/// problems met, each a line of text; empty when the template was read whole.
QStringList readTemplate(const QByteArray& bytes, ReportDefinition& definition);

/// Reads at most kMaxTemplateBytes from `device`; a larger template is refused with one problem.
QStringList readTemplate(QIODevice& device, ReportDefinition& definition);

} // namespace quelvar::report
