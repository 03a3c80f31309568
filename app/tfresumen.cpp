// The window's controls, their places, and the plumbing that routes its events to the handlers.
#include "tfresumen.h"

#include "dates.h"
#include "event_guard.h"
#include "fonts.h"
#include "frames.h"
#include "speed_button.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QScreen>
#include <limits>

namespace quelvar {

namespace {

    // The font family of the window and of the progress notice.
    const QString MsSansSerif = QStringLiteral("MS Sans Serif");

    // Shows every character of a password as '*', whatever the style would use.
    class PasswordStyle : public QProxyStyle {
    public:
        int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
            QStyleHintReturn* returnData) const override
        {
            // Only the password character is changed; every other hint goes to the wrapped style.
            if (hint == SH_LineEdit_PasswordCharacter)
                return u'*';
            return QProxyStyle::styleHint(hint, option, widget, returnData);
        }
    };

    // Tab leaves the date picker for the next control, as Enter does, instead of stepping through
    // day, month and year.
    class DatePicker : public QDateEdit {
    public:
        using QDateEdit::QDateEdit;

    protected:
        // QDateEdit's own version moves between day, month and year; calling QWidget's directly
        // hands Tab to the window's focus chain.
        bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
    };

    // Sets the object and accessible names and hands the control back, so creation and naming fit
    // in one expression.
    template <typename Control>
    Control* named(Control* control, const char* name, const QString& accessibleName)
    {
        control->setObjectName(QString::fromLatin1(name));
        control->setAccessibleName(accessibleName);
        return control;
    }

    // The label takes the size of its text at `position`; the buddy ties it to the field it names.
    QLabel* label(QWidget* parent, const char* name, const QString& text, QPoint position, QWidget* buddy)
    {
        auto* control = new QLabel(text, parent);
        control->setObjectName(QString::fromLatin1(name));
        control->move(position);
        control->adjustSize();
        control->setBuddy(buddy);
        return control;
    }

    QLineEdit* edit(QWidget* parent, const char* name, const QString& accessibleName, QRect geometry)
    {
        auto* control = named(new QLineEdit(parent), name, accessibleName);
        control->setGeometry(geometry);
        // Lifts the line edit's default length limit of 32767 characters.
        control->setMaxLength(std::numeric_limits<int>::max());
        return control;
    }

    QDateEdit* datePicker(QWidget* parent, const char* name, const QString& accessibleName, QRect geometry)
    {
        // The date is only the picker's value before the connect sets the month's dates.
        auto* control = named(new DatePicker(QDate(2003, 1, 20), parent), name, accessibleName);
        control->setGeometry(geometry);
        control->setCalendarPopup(true);
        // Qt's default floor (1752) would silently move an older date given on the command line.
        control->setMinimumDate(QDate(100, 1, 1));
        // The short date format of the picker's own locale, the locale the handlers also parse a
        // given start date with.
        control->setDisplayFormat(shortDateFormat(control->locale()));
        return control;
    }

    SpeedButton* button(QWidget* parent, const char* name, const QString& caption, ButtonPicture picture,
        int spacing, int left, bool enabled)
    {
        // The caption doubles as the accessible name.
        auto* control = named(new SpeedButton(picture, spacing, parent), name, caption);
        control->setText(caption);
        control->setFont(pixelFont(QStringLiteral("Arial Narrow"), 11));
        // One pixel below the top of the button panel, at the size that sizeHint gives.
        control->setGeometry(left, 1, 65, 50);
        control->setEnabled(enabled);
        return control;
    }

    // Enter, as the character it types: Shift may be held, Ctrl and Alt make other characters.
    bool isEnterCharacter(const QKeyEvent& event)
    {
        // Key_Return is the main keyboard's key, Key_Enter the keypad's.
        return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter)
            && !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    }

    // The control of `controls` that is `widget` or holds it.
    QWidget* controlOf(QWidget* widget, const QList<QWidget*>& controls)
    {
        // Climbing the parents maps an inner widget, such as the line edit inside a date picker,
        // to the listed control that holds it.
        for (; widget; widget = widget->parentWidget()) {
            if (controls.contains(widget))
                return widget;
        }
        // Null for a widget outside every listed control, including a null widget.
        return nullptr;
    }

} // namespace

template <typename Handler> void TfResumen::guard(Handler&& handler)
{
    // Every handler runs through guarded with the window's dialogs, the event guard that handler
    // errors pass out to.
    guarded(m_dialogs, std::forward<Handler>(handler));
}

TfResumen::TfResumen(Tfdm& fdm, QStringList arguments, Dialogs& dialogs, const Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_fdm(fdm)
    , m_arguments(std::move(arguments))
    , m_dialogs(dialogs)
    , m_clock(clock)
{
    setObjectName(QStringLiteral("fResumen"));
    setWindowTitle(QStringLiteral("Resumen ventas por canal"));
    setAccessibleName(windowTitle());
    setFont(pixelFont(MsSansSerif, 11));
    // The size comes first because alignControls reads width and height.
    resize(355, 303);
    createControls();
    alignControls();

    // Key preview: the window sees every key before the control that has the focus.
    installEventFilter(this);
    // Only the widgets that exist at this point get the filter, so this must follow
    // createControls.
    const QList<QWidget*> children = findChildren<QWidget*>();
    for (QWidget* child : children)
        child->installEventFilter(this);

    // Each click reaches its handler through the guard, as keys and focus moves do.
    connect(SpeedButton2, &QAbstractButton::clicked, this,
        [this] { guard([this] { SpeedButton2Click(this); }); });
    connect(SpeedButton5, &QAbstractButton::clicked, this,
        [this] { guard([this] { SpeedButton5Click(this); }); });
    connect(SpeedButton3, &QAbstractButton::clicked, this,
        [this] { guard([this] { SpeedButton3Click(this); }); });
    connect(SpeedButton1, &QAbstractButton::clicked, this,
        [this] { guard([this] { SpeedButton1Click(this); }); });
    createReportComponent();
    // The signal is application-wide; focusMoved picks out the moves away from the company field.
    connect(qApp, &QApplication::focusChanged, this, &TfResumen::focusMoved);

    // FormCreate runs last, once Servidor exists to receive the server list.
    guard([this] { FormCreate(this); });
}

TfResumen::~TfResumen()
{
    // Destroying the controls moves the focus, and the handlers must not hear of it any more.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

void TfResumen::createControls()
{
    // Geometry comes later from alignControls; only the inner label is placed here.
    Panel2 = named(new BevelPanel(Bevel::Raised, Bevel::None, this), "Panel2", QStringLiteral("Descripción"));
    Label2 = new QLabel(QStringLiteral("Este programa imprime un resumen de las ventas por canal"), Panel2);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(8, 6, 341, 19);
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    GroupBox1
        = named(new EtchedGroupBox(QStringLiteral("Origen:"), this), "GroupBox1", QStringLiteral("Origen"));
    Servidor = named(new QComboBox(GroupBox1), "Servidor", QStringLiteral("Servidor"));
    Servidor->setGeometry(76, 8, 120, 21);
    // A first entry that FormCreate clears and replaces with the server list.
    Servidor->addItem(QStringLiteral("c:\\quelvar"));
    Tusua = edit(GroupBox1, "Tusua", QStringLiteral("Usuario"), { 76, 32, 97, 21 });
    TClave = edit(GroupBox1, "TClave", QStringLiteral("Clave"), { 76, 56, 97, 21 });
    TClave->setEchoMode(QLineEdit::Password);
    auto* passwordStyle = new PasswordStyle;
    passwordStyle->setParent(TClave);
    // The style is parented to the field so that it is deleted with it; setStyle alone does not
    // take ownership.
    TClave->setStyle(passwordStyle);
    Cia = edit(GroupBox1, "Cia", QStringLiteral("Compañía"), { 76, 80, 45, 21 });
    Label5 = label(GroupBox1, "Label5", QStringLiteral("Servidor : "), { 16, 16 }, Servidor);
    Label8 = label(GroupBox1, "Label8", QStringLiteral("Usuario : "), { 16, 40 }, Tusua);
    Label9 = label(GroupBox1, "Label9", QStringLiteral("Clave : "), { 17, 64 }, TClave);
    Label6 = label(GroupBox1, "Label6", QStringLiteral("Compañía:"), { 17, 88 }, Cia);

    GroupBox2 = named(
        new EtchedGroupBox(QStringLiteral("Parámetros "), this), "GroupBox2", QStringLiteral("Parámetros"));
    Desde = edit(GroupBox2, "Desde", QStringLiteral("Canal desde"), { 88, 8, 89, 21 });
    Hasta = edit(GroupBox2, "Hasta", QStringLiteral("Canal hasta"), { 232, 8, 89, 21 });
    EFecIni = datePicker(GroupBox2, "EFecIni", QStringLiteral("Fecha inicial"), { 88, 32, 89, 21 });
    // The start date stays disabled until CiaExit has connected to the company.
    EFecIni->setEnabled(false);
    EFecfin = datePicker(GroupBox2, "EFecfin", QStringLiteral("Fecha final"), { 232, 32, 89, 21 });
    ckdetalle = named(new QCheckBox(QStringLiteral("Incluir detalle de pedidos"), GroupBox2), "ckdetalle",
        QStringLiteral("Incluir detalle de pedidos"));
    ckdetalle->setGeometry(88, 56, 169, 17);
    Tit = edit(GroupBox2, "Tit", QStringLiteral("Título"), { 88, 80, 257, 21 });
    Label7 = label(GroupBox2, "Label7", QStringLiteral("Canal:"), { 40, 16 }, Desde);
    Label4 = label(GroupBox2, "Label4", QStringLiteral("Fechas:"), { 32, 40 }, EFecIni);
    Label11 = label(GroupBox2, "Label11", QStringLiteral("Título:"), { 38, 87 }, Tit);

    Panel1 = named(new BevelPanel(Bevel::Raised, Bevel::None, this), "Panel1", QStringLiteral("Botones"));
    // Print and export stay disabled until CiaExit connects; the design and cancel buttons work
    // from the start.
    SpeedButton3 = button(
        Panel1, "SpeedButton3", QStringLiteral("F2: Imprimir"), ButtonPicture::Printer, 0, 16, false);
    SpeedButton1 = button(Panel1, "SpeedButton1", QStringLiteral("F4: Exportar"),
        ButtonPicture::DisketteAndDisc, 4, 110, false);
    SpeedButton5 = button(
        Panel1, "SpeedButton5", QStringLiteral("F4: Diseñar"), ButtonPicture::MagicWand, -1, 192, true);
    SpeedButton2 = button(
        Panel1, "SpeedButton2", QStringLiteral("Esc: Cancelar"), ButtonPicture::RedCross, 0, 274, true);

    Panel5 = named(new BevelPanel(Bevel::Raised, Bevel::Lowered, this), "Panel5", QStringLiteral("Progreso"));
    // Window coordinates: the notice lies over the lower part of GroupBox1 and the top of
    // GroupBox2.
    Panel5->setGeometry(8, 100, 337, 41);
    Panel5->setFont(pixelFont(MsSansSerif, 13));
    QPalette navy = Panel5->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 0x80));
    Panel5->setPalette(navy);
    Panel5->setText(QStringLiteral("Generando informe. espere un momento..."));
    Panel5->hide();
    // Raised so that it stays above the group boxes it covers.
    Panel5->raise();

    // selectNextControl walks this list too, so it is both the Tab order and the Enter order.
    m_tabOrder = { Servidor, Tusua, TClave, Cia, Desde, Hasta, EFecIni, EFecfin, ckdetalle, Tit };
    // Chains each control to the one after it, from Servidor to Tit.
    for (qsizetype i = 1; i < m_tabOrder.size(); ++i)
        setTabOrder(m_tabOrder[i - 1], m_tabOrder[i]);
    // The detail box is left out, so Enter on it is never turned into a move to the next field.
    m_enterControls = { Servidor, Tusua, TClave, Cia, Desde, Hasta, EFecIni, EFecfin, Tit };
}

// Panel2 and GroupBox1 keep to the top, Panel1 to the bottom, and GroupBox2 takes what lies between.
void TfResumen::alignControls()
{
    const int w = width();
    const int h = height();
    Panel2->setGeometry(0, 0, w, 33);
    GroupBox1->setGeometry(0, 33, w, 105);
    Panel1->setGeometry(0, h - 52, w, 52);
    // At the initial 355 by 303: Panel2 0 to 33, GroupBox1 33 to 138, Panel1 251 to 303, GroupBox2
    // 138 high 113; below 190 pixels it gets height 0 instead of a negative one.
    GroupBox2->setGeometry(0, 138, w, std::max(0, h - 52 - 138));
}

void TfResumen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Keeps the four blocks fitted to every new size.
    alignControls();
}

void TfResumen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show centres the window; later shows keep where the user moved it.
    if (!m_placed) {
        m_placed = true;
        const QRect desktop = screen()->availableGeometry();
        // Moving the window's centre onto the centre of the screen's available area.
        move(desktop.center() - rect().center());
    }
}

bool TfResumen::event(QEvent* event)
{
    // Only the first activation counts: message boxes and other programs give the window its
    // activation back many times.
    if (event->type() == QEvent::WindowActivate && !m_activated) {
        m_activated = true;
        guard([this] { FormActivate(this); });
    }
    return QWidget::event(event);
}

bool TfResumen::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        // An unused key climbs from the focused control through its parents; the window previews
        // it once, where it arrives first.
        QWidget* first = focusWidget() ? focusWidget() : this;
        // Returning true from the filter keeps the key from the control.
        if (watched == first)
            return previewKey(first, static_cast<QKeyEvent*>(event));
    }
    return QWidget::eventFilter(watched, event);
}

bool TfResumen::previewKey(QWidget* receiver, QKeyEvent* event)
{
    // FormKeyDown hears every key first, Enter included, and cannot stop it from reaching the
    // control.
    guard([&] { FormKeyDown(this, event->key(), event->modifiers()); });
    // Only an Enter typed in one of m_enterControls is offered to Enteratab.
    if (!isEnterCharacter(*event) || !controlOf(receiver, m_enterControls))
        return false;
    // Passed by reference: Enteratab clears it after moving the focus, and a null key means the
    // key is used up; if the guard stops Enteratab first, the key stays '\r' and reaches the
    // control.
    QChar key = u'\r';
    guard([&] { Enteratab(receiver, key); });
    return key.isNull();
}

void TfResumen::focusMoved(QWidget* from, QWidget* to)
{
    // Only a move to another control of this window leaves the company field: losing the focus to
    // a message box, a popup or another program does not.
    if (from == Cia && to && to->window() == this)
        guard([this] { CiaExit(this); });
}

void TfResumen::selectNextControl(QWidget* from)
{
    const qsizetype count = m_tabOrder.size();
    // indexOf gives -1 for a widget outside the list, so the search then starts at the first
    // control: with 10 controls, (-1 + 1 + 10) % 10 = 0.
    const qsizetype current = m_tabOrder.indexOf(controlOf(from, m_tabOrder));
    for (qsizetype step = 1; step <= count; ++step) {
        // Adding count keeps the index from going negative before the modulo.
        QWidget* next = m_tabOrder[(current + step + count) % count];
        // Hidden, disabled (the start date before the connect) or non-Tab controls are skipped;
        // after count steps the search has come back to the current control and, finding none,
        // leaves the focus where it is.
        if (next->isVisibleTo(this) && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void TfResumen::closeEvent(QCloseEvent* event)
{
    // FormClose ends the program, so it runs before the base handler accepts the close.
    guard([this] { FormClose(this); });
    QWidget::closeEvent(event);
}

} // namespace quelvar
