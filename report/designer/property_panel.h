// The property panel: the settings of the selected objects, of a selected band, or of the page
// when nothing is selected; each edit is an undoable step.
#pragma once

#include "designer.h"
#include "document.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace quelvar::report {

class ColorButton;

class PropertyPanel : public QWidget {
    Q_OBJECT
public:
    PropertyPanel(DesignDocument& document, DesignerQuestions& questions, QWidget* parent = nullptr);

    /// Shows the first of `refs`; style edits apply to every selected object of its kind.
    void setSelection(const std::vector<ObjectRef>& refs);
    /// The page whose settings show when nothing is selected.
    void setPage(int page);
    /// Reads the shown values again from the document.
    void refresh();

    /// The fields of `dataset` that the data pickers offer.
    void setFields(const QString& dataset, const QStringList& fields);
    /// Open the editor of the shown rich text or cross-tab; accepting it is one undoable step.
    void editRichText();
    void editCrossTab();

    QLineEdit* nameEdit() const { return m_name; }
    QPlainTextEdit* textEdit() const { return m_text; }
    QComboBox* barcodeDataEdit() const { return m_barcodeData; }
    QDoubleSpinBox* boxEdit(int index) const { return m_box[index]; }

private:
    QGroupBox* buildPage();
    QGroupBox* buildBand();
    QGroupBox* buildText();
    QGroupBox* buildFill();
    QGroupBox* buildLine();
    QGroupBox* buildBarcode();
    QGroupBox* buildRichText();
    QGroupBox* buildCrossTab();
    void setBarcodeData(const QString& data);
    void setCrossTabSize(int index, double mm);
    void refreshPage(const ReportPage& page);
    void refreshBand(const Band& band);
    void refreshObject(const ReportObject& object);
    void rename();

    void edit(const QString& text, const std::function<void(ReportObject&)>& change, bool allSelected,
        const QString& mergeKey = {});
    void editBand(const QString& text, const std::function<void(Band&)>& change);
    void editPage(const QString& text, const std::function<void(ReportPage&)>& change);
    void setBox(int index, double mm);
    ColorButton* colorButton(const QString& name, const QString& noneText = {});

    DesignDocument& m_document;
    DesignerQuestions& m_questions;
    std::vector<ObjectRef> m_refs;
    int m_page = 0;
    bool m_loading = false;

    QLabel* m_title;
    QLineEdit* m_name;

    QGroupBox* m_pageBox;
    QComboBox* m_paper;
    QComboBox* m_orientation;
    QDoubleSpinBox* m_paperSize[2];
    QDoubleSpinBox* m_margins[4];

    QGroupBox* m_bandBox;
    QFormLayout* m_bandForm;
    QDoubleSpinBox* m_bandHeight;
    QCheckBox* m_bandVisible;
    QCheckBox* m_newPage;
    QLineEdit* m_condition;
    QCheckBox* m_reprint;
    QLineEdit* m_bandDataset;

    QGroupBox* m_boxBox;
    QDoubleSpinBox* m_box[4];

    QString m_dataset;
    QStringList m_fieldNames;

    QGroupBox* m_textBox;
    QFormLayout* m_textForm;
    std::vector<int> m_textOnlyRows; ///< rows a barcode's font does not use
    QPlainTextEdit* m_text;
    QComboBox* m_family;
    QSpinBox* m_points;
    ColorButton* m_fontColor;
    QCheckBox* m_style[4];
    QComboBox* m_hAlign;
    QComboBox* m_vAlign;
    QCheckBox* m_wordWrap;
    QCheckBox* m_centered;
    QComboBox* m_formatKind;
    QLineEdit* m_format;

    QGroupBox* m_fillBox;
    QFormLayout* m_fillForm;
    ColorButton* m_fill;
    QCheckBox* m_frame[4];
    QDoubleSpinBox* m_frameWidth;
    QComboBox* m_frameStyle;
    ColorButton* m_frameColor;

    QGroupBox* m_lineBox;
    ColorButton* m_lineColor;
    QDoubleSpinBox* m_lineWidth;
    QComboBox* m_lineStyle;

    QGroupBox* m_barcodeBox;
    QComboBox* m_barcodeData;
    QComboBox* m_symbology;
    QCheckBox* m_showText;
    QComboBox* m_rotation;
    ColorButton* m_barcodeColor;

    QGroupBox* m_richBox;
    QCheckBox* m_expressions;
    QDoubleSpinBox* m_gap[2];

    QGroupBox* m_crossBox;
    QComboBox* m_crossDataset;
    QCheckBox* m_totalColumn;
    QCheckBox* m_totalRow;
    QDoubleSpinBox* m_crossSize[2];
};

} // namespace quelvar::report
