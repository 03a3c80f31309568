// The designer's tool bar pictures, drawn so that they look the same on every desktop.
#pragma once

#include <QIcon>

namespace quelvar::report {

enum class DesignerIcon {
    Open,
    Save,
    Preview,
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
    Delete,
    Text,
    Line,
    Barcode,
    RichText,
    CrossTab,
    Band,
    Page,
    AlignLeft,
    AlignRight,
    AlignTop,
    AlignBottom,
    AlignCenter,
    AlignMiddle,
    SameWidth,
    SameHeight,
    Grid,
    Front,
    Back,
};

QIcon designerIcon(DesignerIcon icon);

} // namespace quelvar::report
