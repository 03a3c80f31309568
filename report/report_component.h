// The report component: one definition at a time, loaded from template files, with preview
// settings of its own that no template changes.
#pragma once

#include "model.h"

#include <QFlags>
#include <QStringList>

namespace quelvar::report {

enum class PreviewButton {
    Print = 0x1,
    Load = 0x2,
    Save = 0x4,
    Export = 0x8,
    Zoom = 0x10,
    Find = 0x20,
    Outline = 0x40,
    PageSetup = 0x80,
    Tools = 0x100,
    Edit = 0x200,
    Navigator = 0x400,
    ExportQuick = 0x800,
};
Q_DECLARE_FLAGS(PreviewButtons, PreviewButton)

/// How the preview window shows a report: set on the component, never by a template.
struct PreviewSettings {
    PreviewButtons buttons = PreviewButtons(0xFFF);
    double zoom = 1.0;
    bool modal = true;
    bool maximized = true;
    QString settingsLocation; ///< where the preview and its dialogs keep their own settings
    bool operator==(const PreviewSettings&) const = default;
};

/// What loading a template found.
struct LoadResult {
    bool fileExisted = false;
    QStringList problems; ///< reading errors, in file order; empty when the file was read whole
    /// All problems as one text for one message box; empty when there were none.
    QString message(const QString& fileName) const;
};

class ReportComponent {
public:
    ReportDefinition definition;
    PreviewSettings preview;

    /// The template the definition came from; empty for a definition not read from a file.
    const QString& fileName() const { return m_fileName; }

    /// Empties the definition and forgets the file name; a missing file leaves it so. Otherwise
    /// the file is opened for reading while others may read it but not write it, becomes the file
    /// name, and is read: reading errors are returned, not thrown, and what was read stays.
    /// Throws Error when the file exists but cannot be opened.
    LoadResult loadFromFile(const QString& path);

private:
    QString m_fileName;
};

} // namespace quelvar::report

Q_DECLARE_OPERATORS_FOR_FLAGS(quelvar::report::PreviewButtons)
