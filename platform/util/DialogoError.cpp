#include "platform/util/DialogoError.h"

#include "platform/ui/Interaction.h"

namespace util {

QString DialogoErrorTexto(const vb::ErrorVB &error, const QString &rutina)
{
    QString text = QStringLiteral("Ha ocurrido el Siguiente Error (%1) %2")
                       .arg(error.Number())
                       .arg(error.Description().trimmed());
    if (!rutina.trimmed().isEmpty())
        text += QStringLiteral("\r\n\r\nRutina: ") + rutina.trimmed();
    return text;
}

int DialogoError(const vb::ErrorVB &error, int botones, const QString &rutina)
{
    if (error.Number() == 0)
        return 0;
    const QString title = error.Source().trimmed().isEmpty() ? ui::ApplicationTitle() : error.Source().trimmed();
    return ui::MsgBox(DialogoErrorTexto(error, rutina), botones, title);
}

vb::ReportFn DialogoErrorReport(int botones)
{
    return [botones](const vb::ErrorVB &error, const QString &routine) {
        return DialogoError(error, botones, routine);
    };
}

} // namespace util
