#include "property_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <cmath>

namespace quelvar::report {

namespace {

    template <typename W> W* named(W* widget, const QString& name)
    {
        widget->setAccessibleName(name);
        return widget;
    }

} // namespace

PropertyPanel::PropertyPanel(DesignDocument& document, QWidget* parent)
    : QWidget(parent)
    , m_document(document)
{
    setAccessibleName(tr("Propiedades"));
    auto form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    m_name = named(new QLineEdit, tr("Nombre"));
    form->addRow(tr("&Nombre:"), m_name);
    connect(m_name, &QLineEdit::editingFinished, this, [this] {
        const QString name = m_name->text().trimmed();
        if (name.isEmpty() || m_refs.empty())
            return refresh();
        if (m_refs.front().isBand())
            editBand(tr("Cambiar nombre"), [&](Band& b) { b.name = name; });
        else
            edit(
                tr("Cambiar nombre"), [&](ReportObject& o) { o.name = name; }, false);
    });

    const QString boxNames[4]
        = { tr("Izquierda (mm)"), tr("Arriba (mm)"), tr("Ancho (mm)"), tr("Alto (mm)") };
    for (int i = 0; i < 4; ++i) {
        m_box[i] = named(new QDoubleSpinBox, boxNames[i]);
        m_box[i]->setRange(i < 2 ? -1000 : 0, 1000);
        m_box[i]->setDecimals(2);
        m_box[i]->setKeyboardTracking(false);
        form->addRow(boxNames[i] + QLatin1Char(':'), m_box[i]);
        connect(m_box[i], &QDoubleSpinBox::valueChanged, this, [this, i](double mm) { setBox(i, mm); });
    }

    m_text = named(new QPlainTextEdit, tr("Texto"));
    m_text->setTabChangesFocus(true);
    m_text->setMaximumHeight(80);
    form->addRow(tr("&Texto:"), m_text);
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        if (m_loading || m_refs.empty())
            return;
        const ObjectRef ref = m_refs.front();
        const QString text = m_text->toPlainText();
        edit(
            tr("Cambiar texto"), [&](ReportObject& o) { setText(o, text); }, false,
            QStringLiteral("text %1 %2 %3").arg(ref.page).arg(ref.band).arg(ref.object));
    });

    m_family = named(new QComboBox, tr("Fuente"));
    m_family->setEditable(true);
    m_family->addItems({ QStringLiteral("Arial"), QStringLiteral("Arial Narrow"),
        QStringLiteral("MS Sans Serif"), QStringLiteral("Times New Roman"), QStringLiteral("Courier New") });
    m_points = named(new QSpinBox, tr("Tamaño (pt)"));
    m_points->setRange(4, 96);
    m_points->setKeyboardTracking(false);
    auto fontRow = new QHBoxLayout;
    fontRow->addWidget(m_family, 1);
    fontRow->addWidget(m_points);
    form->addRow(tr("Fuente:"), fontRow);
    connect(m_family, &QComboBox::currentTextChanged, this, [this](const QString& family) {
        if (!family.isEmpty())
            edit(
                tr("Cambiar fuente"), [&](ReportObject& o) { o.font.family = family; }, true);
    });
    connect(m_points, &QSpinBox::valueChanged, this, [this](int points) {
        // Heights are stored in pixels at 96 dpi.
        edit(
            tr("Cambiar tamaño de fuente"),
            [&](ReportObject& o) { o.font.pixelHeight = int(std::lround(points * 96.0 / 72.0)); }, true);
    });

    auto styleRow = new QHBoxLayout;
    m_bold = named(new QCheckBox(tr("Negrita")), tr("Negrita"));
    m_italic = named(new QCheckBox(tr("Cursiva")), tr("Cursiva"));
    m_underline = named(new QCheckBox(tr("Subrayado")), tr("Subrayado"));
    for (auto box : { m_bold, m_italic, m_underline })
        styleRow->addWidget(box);
    form->addRow(QString(), styleRow);
    connect(m_bold, &QCheckBox::toggled, this, [this](bool on) {
        edit(
            tr("Negrita"), [&](ReportObject& o) { o.font.bold = on; }, true);
    });
    connect(m_italic, &QCheckBox::toggled, this, [this](bool on) {
        edit(
            tr("Cursiva"), [&](ReportObject& o) { o.font.italic = on; }, true);
    });
    connect(m_underline, &QCheckBox::toggled, this, [this](bool on) {
        edit(
            tr("Subrayado"), [&](ReportObject& o) { o.font.underline = on; }, true);
    });

    m_hAlign = named(new QComboBox, tr("Alineación horizontal"));
    m_hAlign->addItems({ tr("Izquierda"), tr("Centro"), tr("Derecha"), tr("Justificado") });
    m_vAlign = named(new QComboBox, tr("Alineación vertical"));
    m_vAlign->addItems({ tr("Arriba"), tr("Centro"), tr("Abajo") });
    auto alignRow = new QHBoxLayout;
    alignRow->addWidget(m_hAlign);
    alignRow->addWidget(m_vAlign);
    form->addRow(tr("Alineación:"), alignRow);
    connect(m_hAlign, &QComboBox::currentIndexChanged, this, [this](int i) {
        edit(
            tr("Cambiar alineación"), [&](ReportObject& o) { o.hAlign = HAlign(i); }, true);
    });
    connect(m_vAlign, &QComboBox::currentIndexChanged, this, [this](int i) {
        edit(
            tr("Cambiar alineación"), [&](ReportObject& o) { o.vAlign = VAlign(i); }, true);
    });

    m_wordWrap = named(new QCheckBox(tr("Ajustar líneas")), tr("Ajustar líneas"));
    m_centered = named(new QCheckBox(tr("Centrar en la banda")), tr("Centrar en la banda"));
    form->addRow(QString(), m_wordWrap);
    form->addRow(QString(), m_centered);
    connect(m_wordWrap, &QCheckBox::toggled, this, [this](bool on) {
        edit(
            tr("Ajustar líneas"), [&](ReportObject& o) { o.wordWrap = on; }, true);
    });
    connect(m_centered, &QCheckBox::toggled, this, [this](bool on) {
        edit(
            tr("Centrar en la banda"), [&](ReportObject& o) { o.centerInBand = on; }, true);
    });

    m_formatKind = named(new QComboBox, tr("Tipo de formato"));
    m_formatKind->addItems({ tr("Ninguno"), tr("Numérico"), tr("Fecha y hora") });
    m_format = named(new QLineEdit, tr("Formato"));
    m_format->setPlaceholderText(QStringLiteral("%2.2n"));
    auto formatRow = new QHBoxLayout;
    formatRow->addWidget(m_formatKind);
    formatRow->addWidget(m_format, 1);
    form->addRow(tr("Formato:"), formatRow);
    connect(m_formatKind, &QComboBox::currentIndexChanged, this, [this](int i) {
        edit(
            tr("Cambiar formato"), [&](ReportObject& o) { o.displayFormat.kind = DisplayFormat::Kind(i); },
            true);
    });
    connect(m_format, &QLineEdit::editingFinished, this, [this] {
        const QString format = m_format->text();
        edit(
            tr("Cambiar formato"), [&](ReportObject& o) { o.displayFormat.format = format; }, true);
    });

    auto frameBox = new QGroupBox(tr("Marco"));
    frameBox->setAccessibleName(tr("Marco"));
    frameBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto frameRow = new QGridLayout(frameBox);
    const QString sides[4] = { tr("Izq."), tr("Arr."), tr("Der."), tr("Abajo") };
    const QString sideNames[4]
        = { tr("Borde izquierdo"), tr("Borde superior"), tr("Borde derecho"), tr("Borde inferior") };
    for (int i = 0; i < 4; ++i) {
        m_frame[i] = named(new QCheckBox(sides[i]), sideNames[i]);
        frameRow->addWidget(m_frame[i], i / 2, i % 2);
        connect(m_frame[i], &QCheckBox::toggled, this, [this, i](bool on) {
            edit(
                tr("Cambiar marco"),
                [&](ReportObject& o) {
                    bool* side[4] = { &o.frame.left, &o.frame.top, &o.frame.right, &o.frame.bottom };
                    *side[i] = on;
                },
                true);
        });
    }
    m_frameWidth = named(new QDoubleSpinBox, tr("Grosor del marco"));
    m_frameWidth->setRange(0.1, 20);
    m_frameWidth->setDecimals(1);
    m_frameWidth->setKeyboardTracking(false);
    frameRow->addWidget(m_frameWidth, 2, 0, 1, 2);
    form->addRow(frameBox);
    form->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    connect(m_frameWidth, &QDoubleSpinBox::valueChanged, this, [this](double w) {
        edit(
            tr("Cambiar marco"), [&](ReportObject& o) { o.frame.width = w; }, true);
    });

    m_textOnly = { m_text, m_family, m_points, m_bold, m_italic, m_underline, m_hAlign, m_vAlign, m_wordWrap,
        m_formatKind, m_format, m_centered, frameBox };
    connect(&m_document, &DesignDocument::changed, this, &PropertyPanel::refresh);
    refresh();
}

void PropertyPanel::setSelection(const std::vector<ObjectRef>& refs)
{
    m_refs = refs;
    refresh();
}

void PropertyPanel::refresh()
{
    m_loading = true;
    const ObjectRef ref = m_refs.empty() ? ObjectRef { -1, -1, -1 } : m_refs.front();
    const Band* band = m_document.band(ref);
    const ReportObject* o = ref.isBand() ? nullptr : m_document.object(ref);
    if (!ref.isBand() && !o)
        band = nullptr;
    const bool text = o && o->kind == ObjectKind::Text;
    setEnabled(band != nullptr);
    for (auto w : m_textOnly)
        w->setEnabled(text);
    m_name->setText(o ? o->name : band ? band->name : QString());
    const double box[4] = { o ? o->left
            : band            ? band->left
                              : 0,
        o          ? o->top
            : band ? band->top
                   : 0,
        o          ? o->width
            : band ? band->width
                   : 0,
        o          ? o->height
            : band ? band->height
                   : 0 };
    for (int i = 0; i < 4; ++i)
        m_box[i]->setValue(box[i] / kUnitsPerMm);
    // Comparing lines, not text, keeps a line break just typed at the end.
    const QStringList lines = text ? o->lines : QStringList();
    if (splitLines(m_text->toPlainText()) != lines)
        m_text->setPlainText(lines.join(QLatin1Char('\n')));
    const ReportObject shown = text ? *o : ReportObject {};
    m_family->setCurrentText(shown.font.family);
    m_points->setValue(int(std::lround(shown.font.pixelHeight * 72.0 / 96.0)));
    m_bold->setChecked(shown.font.bold);
    m_italic->setChecked(shown.font.italic);
    m_underline->setChecked(shown.font.underline);
    m_hAlign->setCurrentIndex(int(shown.hAlign));
    m_vAlign->setCurrentIndex(int(shown.vAlign));
    m_wordWrap->setChecked(shown.wordWrap);
    m_centered->setChecked(shown.centerInBand);
    m_formatKind->setCurrentIndex(int(shown.displayFormat.kind));
    m_format->setText(shown.displayFormat.format);
    const bool sides[4] = { shown.frame.left, shown.frame.top, shown.frame.right, shown.frame.bottom };
    for (int i = 0; i < 4; ++i)
        m_frame[i]->setChecked(sides[i]);
    m_frameWidth->setValue(shown.frame.width);
    m_loading = false;
}

void PropertyPanel::edit(const QString& text, const std::function<void(ReportObject&)>& change,
    bool allSelected, const QString& mergeKey)
{
    if (m_loading || m_refs.empty())
        return;
    const auto refs = m_refs;
    const ObjectKind kind
        = m_document.object(refs.front()) ? m_document.object(refs.front())->kind : ObjectKind::Text;
    m_document.change(
        text,
        [&](ReportDefinition& d) {
            for (const auto& ref : refs) {
                if (ref.isBand())
                    continue;
                ReportObject& o = d.pages[ref.page].bands[ref.band].objects[ref.object];
                if (o.kind == kind)
                    change(o);
                if (!allSelected)
                    break;
            }
        },
        mergeKey);
}

void PropertyPanel::editBand(const QString& text, const std::function<void(Band&)>& change)
{
    if (m_loading || m_refs.empty())
        return;
    const ObjectRef ref = m_refs.front();
    m_document.change(text, [&](ReportDefinition& d) { change(d.pages[ref.page].bands[ref.band]); });
}

void PropertyPanel::setBox(int index, double mm)
{
    if (m_loading || m_refs.empty())
        return;
    const double units = mm * kUnitsPerMm;
    // A value as shown (two decimals) would otherwise overwrite the stored one on every refresh.
    auto set = [&](double& field) {
        if (std::abs(field / kUnitsPerMm - mm) >= 0.005)
            field = units;
    };
    if (m_refs.front().isBand()) {
        editBand(tr("Cambiar posición"), [&](Band& b) {
            double* box[4] = { &b.left, &b.top, &b.width, &b.height };
            set(*box[index]);
        });
        return;
    }
    edit(
        tr("Cambiar posición"),
        [&](ReportObject& o) {
            double* box[4] = { &o.left, &o.top, &o.width, &o.height };
            set(*box[index]);
        },
        false);
}

} // namespace quelvar::report
