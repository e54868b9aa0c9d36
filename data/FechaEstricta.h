#pragma once
// The strict date reading behind LeeFechaEstricta, without building a
// QDateTime: the Oracle rewrite tries it on every literal of a statement.
#include <QStringView>

namespace data::detail {

struct FechaLeida {
    int anio = 0, mes = 0, dia = 0;
    int hora = 0, minuto = 0, segundo = 0;
    bool conHora = false;
};

// A valid date (and time, when written) in one of LeeFechaEstricta's forms.
bool LeeFecha(QStringView texto, FechaLeida &f);

} // namespace data::detail
