#include "startup/forms/LecturaConAviso.h"

#include "data/DB_Dll.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/StatementPump.h"
#include "startup/forms/AvisoEspera.h"
#include "startup/forms/CargaViva.h"

#include <optional>

namespace {

// propio: the caller's notice; none, one of the read's own.
bool Lee(DB_Dll &db, const QString &sql, ado::Recordset &rs, AvisoEspera *propio, const QString &titulo,
         const QString &linea)
{
    const long numero = db.AbrirRecordsetPropio(
        sql, rs,
        [&](const std::function<void()> &abre) {
            std::optional<AvisoEspera> suyo;
            if (!propio)
                suyo.emplace(titulo, linea);
            AvisoEspera &aviso = propio ? *propio : *suyo;
            CargaViva viva([&aviso] { return aviso.Cancelada(); });
            abre();
        },
        [](long n) { return n == ado::kOperationCanceled; });
    if (numero != ado::kOperationCanceled)
        return true;
    db.gCnn.Errors().Clear();
    rs = ado::Recordset();
    return false;
}

} // namespace

bool LeeConAviso(DB_Dll &db, const QString &sql, ado::Recordset &rs, const QString &titulo, const QString &linea)
{
    return Lee(db, sql, rs, nullptr, titulo, linea);
}

bool LeeConAviso(DB_Dll &db, const QString &sql, ado::Recordset &rs, AvisoEspera &aviso)
{
    return Lee(db, sql, rs, &aviso, QString(), QString());
}
