#include "startup/forms/LecturaConAviso.h"

#include "data/DB_Dll.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/StatementPump.h"
#include "startup/forms/AvisoEspera.h"
#include "startup/forms/CargaViva.h"

bool LeeConAviso(DB_Dll &db, const QString &sql, ado::Recordset &rs, const QString &titulo, const QString &linea)
{
    const long numero = db.AbrirRecordsetPropio(
        sql, rs,
        [&](const std::function<void()> &abre) {
            AvisoEspera aviso(titulo, linea);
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
