// The export menu's e-mail entry: the report written in a format of the user's choice and sent
// as an attachment through an SMTP server.
#pragma once

#include "export_filter.h"

#include <functional>

namespace quelvar::report {

/// The entries of the e-mail dialog.
struct MailSettings {
    QString to; ///< "Para": addresses separated by commas or semicolons
    QString subject;
    QString message;
    QString formatId = QStringLiteral("pdf"); ///< the attachment's format
    QString from; ///< "De"
    QString host;
    int port = 25;
    QString login;
    QString password;
    int timeoutSeconds = 60;
};

/// A Spanish sentence on what keeps `settings` from being sent, or an empty string.
QString mailSettingsProblem(const MailSettings& settings);

class MailExportFilter final : public ExportFilter {
public:
    /// Shows the dialog over `parent` with `settings` filled in; false when the user cancels.
    using Ask = std::function<bool(MailSettings& settings, QWidget* parent)>;
    /// Tells the user that the message went.
    using Tell = std::function<void(const QString& text, QWidget* parent)>;
    /// Without `ask` the user answers the e-mail dialog (askMailSettings); without `tell` a
    /// message box says it.
    explicit MailExportFilter(Ask ask = {}, Tell tell = {});

    QString menuText() const override { return QStringLiteral("Correo electrónico..."); }
    /// Asks, keeps the entries but the password under "Export/mail" in the context's settings,
    /// writes every page in the chosen format (with the options last chosen in that format's
    /// dialog) to a temporary file and sends it, with progress and a cancel button. The
    /// password is kept in memory for the next message only: a key derived from anything this
    /// program can read would let anyone who reads the settings read it too. A failure throws
    /// Error with the reason in Spanish.
    bool run(const ExportContext& context) override;

private:
    Ask m_ask;
    Tell m_tell;
    QString m_password;
};

/// The e-mail dialog. It stays open on Enviar while mailSettingsProblem has something to say.
bool askMailSettings(MailSettings& settings, QWidget* parent);

} // namespace quelvar::report
