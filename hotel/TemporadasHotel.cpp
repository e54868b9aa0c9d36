/*
 * Decides which price column each season box shows. EnlazaTemporadas turns the settings into
 * classes, Campo turns a class into a field name, and MensajeTemporadas joins the refusals into
 * one text for the operator.
 */
#include "hotel/TemporadasHotel.h"

QString EnlaceTemporadas::Campo(std::size_t temporada) const
{
    const int c = clase[temporada];
    return c > 0 ? QStringLiteral("PRECIO") + QString::number(c) : QString::fromLatin1(kTemporadas[temporada].campo);
}

EnlaceTemporadas EnlazaTemporadas(const std::function<QString(const QString &clave)> &cfg)
{
    EnlaceTemporadas e;
    std::array<int, 4> leidas{};
    // All four settings are read before any box is bound.
    for (std::size_t i = 0; i < kTemporadas.size(); ++i) {
        const QString v = cfg(QString::fromLatin1(kTemporadas[i].clave)).trimmed();
        bool ok = false;
        const int n = v.toInt(&ok);
        // Blank or non-numeric text fails the conversion, and 0 or 9 fails the range; each takes
        // the default.
        leidas[i] = ok && n >= 1 && n <= 8 ? n : kTemporadas[i].clasePorDefecto;
    }
    for (std::size_t i = 0; i < kTemporadas.size(); ++i) {
        bool repetida = false;
        // A refused season holds 0 and so blocks no later one. With Baja set to 2 and Media blank,
        // Media's default 2 is already taken: Media stays at 0 and gets a notice.
        for (std::size_t j = 0; j < i; ++j)
            repetida = repetida || e.clase[j] == leidas[i];
        if (repetida) {
            e.avisos << QStringLiteral("%1 (temporada %2): la clase de precio %3 ya la muestra otra temporada")
                            .arg(QString::fromLatin1(kTemporadas[i].clave), QString::fromLatin1(kTemporadas[i].nombre))
                            .arg(leidas[i]);
            continue;
        }
        e.clase[i] = leidas[i];
    }
    return e;
}

QString MensajeTemporadas(const EnlaceTemporadas &e)
{
    if (e.avisos.isEmpty())
        return QString();
    return QStringLiteral("Revise la configuración de las clases de precio por temporada:\r\n") +
           e.avisos.join(QStringLiteral("\r\n")) +
           QStringLiteral("\r\nEsa temporada queda sin precio hasta que se corrija.");
}
