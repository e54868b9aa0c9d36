// The lookup service, one class over this file and MenuOpciones.cpp (the
// option lists). The dialogs (lookup/forms) are reached through the
// factories they install, never included here; the definitions file's
// format (MascarasConsulta) is given its path and knows nothing of this.
#include "lookup/Lib_ClsCons3.h"

#include "data/DB_Dll.h"
#include "lookup/ArmaConsulta.h"
#include "platform/ado/Recordset.h"
#include "platform/ui/Interaction.h"
#include "platform/vb/Constants.h"
#include "platform/vb/ErrorTail.h"
#include "startup/CargaConfiguracion.h"
#include "startup/Configuracion.h"

// Starts empty, so the settings are read when the service is first used and not during static
// initialisation.
InstanciaConsultas gClsCons3;

namespace lookup {

namespace {

// A local static exists from the first call on, so a factory can be installed at any point of
// start-up. It begins empty and must be tested before it is called.
FabricaDialogoLista &FabricaLista()
{
    static FabricaDialogoLista f;
    return f;
}

FabricaDialogoArbol &FabricaArbol()
{
    static FabricaDialogoArbol f;
    return f;
}

// The table's column names, read from one row on the main connection; empty
// when they cannot be read (the data layer has reported it).
QStringList CamposDeTabla(const QString &tabla)
{
    QStringList campos;
    ado::Recordset rs;
    auto tail = vb::Tail::Skipping(QStringLiteral("ConsultaSearch"));
    // tabla goes into the statement as it stands, so it must be a table name of the program, never
    // typed text.
    tail.step([&] { gConexion->AbrirRecordset(QStringLiteral("select top 1 * from ") + tabla, rs, ado::Connection::Nothing(), 0, 1, -1, true); });
    tail.step([&] {
        // A failed open does not end the function, as this tail skips errors; the closed recordset
        // is caught here and the list stays empty.
        if (rs.State() == 0)
            return;
        const ado::Fields f = rs.Fields();
        for (long i = 0; i < f.Count(); ++i)
            campos << f.Item(i).Name();
    });
    // A step of its own, so the recordset is closed even when reading the names failed.
    tail.step([&] { gConexion->CierraRecordset(rs); });
    return campos;
}

} // namespace

FabricaDialogoLista EstableceDialogoLista(FabricaDialogoLista f)
{
    // After the swap f holds the previous factory, which the caller can keep and install again
    // later.
    std::swap(FabricaLista(), f);
    return f;
}

FabricaDialogoArbol EstableceDialogoArbol(FabricaDialogoArbol f)
{
    std::swap(FabricaArbol(), f);
    return f;
}

bool MostrarStockEnConsultas()
{
    return gMostrarStockenConsultas;
}

} // namespace lookup

// Each setting is read in its own step, so one that cannot be read does not keep the others from
// loading.
Lib_ClsCons3::Lib_ClsCons3()
{
    auto tail = vb::Tail::Skipping(QStringLiteral("Class_Initialize"));
    tail.step([&] { MuestraStock = Cfg(QStringLiteral("MostrarStockenConsultas")); });
    QVariant *niveles[] = {&StkNivel1, &StkNivel2, &StkNivel3, &StkNivel4};
    for (int i = 0; i < 4; ++i) {
        tail.step([&] {
            // Reads Stk_Nivel1 to Stk_Nivel4 for i from 0 to 3; an empty setting becomes the
            // number 0, not an empty text.
            const QString v = Cfg(QStringLiteral("Stk_Nivel") + QString::number(i + 1));
            *niveles[i] = v.isEmpty() ? QVariant(0) : QVariant(v);
        });
    }
    tail.step([&] {
        usaConsultaLike_ = Cfg(QStringLiteral("UsaConsultaLike")).compare(QStringLiteral("SI"), Qt::CaseInsensitive) == 0;
    });
}

// Gathers the arguments and settings into one request and leaves the building to ArmaConsulta.
// CampoBusqueda and Where are both read and written, but stay untouched when the request is
// refused.
QString Lib_ClsCons3::SentenciaDeConsulta(const QString &Sql, QString *CampoBusqueda, QString *Where,
                                          const QString &SentenciaOpcional) const
{
    lookup::PedidoConsulta p;
    p.Sql = Sql;
    p.CampoBusqueda = CampoBusqueda ? *CampoBusqueda : QString();
    p.Where = Where ? *Where : QString();
    p.SentenciaOpcional = SentenciaOpcional;
    p.usarMascaras = gUsarMascarasConsultas;
    p.rutaMascaras = gRutaMascaraConsultas;
    auto tail = vb::Tail::Skipping(QStringLiteral("ConsultaSearch"));
    tail.step([&] { p.top = lookup::TopConsulta(Cfg(QStringLiteral("TopConsArt"))); });
    // Passed as a function and not as a list, so the table is queried only if ArmaConsulta calls
    // it.
    p.columnasPropias = lookup::CamposDeTabla;
    const lookup::ConsultaArmada r = lookup::ArmaConsulta(p);
    if (r.rechazada)
        return QString();
    if (CampoBusqueda)
        *CampoBusqueda = r.campoBusqueda;
    if (Where)
        *Where = r.where;
    return r.sentencia;
}

// Also clears Checks and CampoDevuelto, which are inputs of a single lookup; left set, they would
// apply to the next one.
void Lib_ClsCons3::LimpiaResultados(QStringList *CmpsDevueltos)
{
    ValorDevuelto = QString();
    Valores.reset();
    Cantidades.reset();
    CampoDevuelto.clear();
    Checks = false;
    if (CmpsDevueltos)
        CmpsDevueltos->clear();
}

// Takes part of its input from public members (CampoDevuelto, Checks, UsaCantidades) and leaves
// its results in others. CampoDevuelto and Checks are used up by the call and must be set again
// before the next.
void Lib_ClsCons3::ConsultaSearch(const QString &Sql, QStringList *CmpsDevueltos, const QString &Clave,
                                  QString *CampoBusqueda, QString *Where, const QString &SentenciaOpcional,
                                  bool TreeView, const QString &ValoresDefault)
{
    // Local copies, so the statement can be built when the caller passed null pointers.
    QString campoBusqueda = CampoBusqueda ? *CampoBusqueda : QString();
    QString where = Where ? *Where : QString();
    const QString sentencia = SentenciaDeConsulta(Sql, &campoBusqueda, &where, SentenciaOpcional);
    if (sentencia.isEmpty()) {
        ui::MsgBox(QStringLiteral("Debe configurar la consulta para esta tabla"), vb::vbInformation,
                   QStringLiteral("Aviso al operador"));
        LimpiaResultados(CmpsDevueltos);
        return;
    }
    if (CampoBusqueda)
        *CampoBusqueda = campoBusqueda;
    if (Where)
        *Where = where;

    auto tail = vb::Tail::Skipping(QStringLiteral("ConsultaSearch"));
    if (TreeView) {
        lookup::ParametrosArbol p;
        p.Sql = sentencia;
        p.CampoDevuelto = CampoDevuelto;
        p.CheckBoxes = Checks;
        Valores.reset();
        lookup::ResultadoArbol r;
        // r starts as an empty result, so a missing factory or a dialog that fails reads like a
        // cancelled lookup.
        tail.step([&] {
            // Without a tree dialog installed nothing can be chosen.
            if (auto &f = lookup::FabricaArbol()) {
                std::unique_ptr<lookup::DialogoArbol> d = f();
                r = d->Mostrar(p);
            }
        });
        ValorDevuelto = r.ValorDevuelto;
        Valores = r.Valores;
        Checks = false;
    } else {
        lookup::ParametrosLista p;
        p.StkNivel1 = StkNivel1;
        p.StkNivel2 = StkNivel2;
        p.StkNivel3 = StkNivel3;
        p.StkNivel4 = StkNivel4;
        p.MuestraStock = MuestraStock;
        p.CfgUsaConsultaLIKE = usaConsultaLike_;
        // The dialog sorts only when the statement has no order of its own. This is a plain text
        // search, so an ORDER BY inside a subquery counts too.
        p.OrdenarPorLwv = !sentencia.contains(QStringLiteral("ORDER BY"), Qt::CaseInsensitive);
        p.FiltroInicial = Clave;
        p.CampoBusqueda = campoBusqueda;
        tail.step([&] {
            // Filled from the connection only while empty; a string set earlier is kept for later
            // lookups.
            if (gConnString.isEmpty())
                gConnString = gConexion->gConnString;
        });
        p.Sql = sentencia;
        p.gConnString = gConnString;
        p.CampoDevuelto = CampoDevuelto;
        p.CheckBoxes = Checks;
        p.UsaCantidades = UsaCantidades;
        p.ValoresDefault = ValoresDefault;
        // Copied, because the caller's list is emptied at the end. With a null pointer the
        // parameter stays absent, which means no further columns.
        if (CmpsDevueltos)
            p.CmpsDevueltos = *CmpsDevueltos;
        Valores.reset();
        Cantidades.reset();
        lookup::ResultadoLista r;
        tail.step([&] {
            if (auto &f = lookup::FabricaLista()) {
                std::unique_ptr<lookup::DialogoLista> d = f();
                r = d->Mostrar(p);
            }
        });
        Checks = false;
        Valores = r.Valores;
        Cantidades = r.Cantidades;
        ValorDevuelto = r.ValorDevuelto;
    }
    // A lookup that chose nothing leaves nothing a caller could take for a choice.
    if (ValorDevuelto.toString().isEmpty() && !(Valores && !Valores->isEmpty())) {
        Valores.reset();
        Cantidades.reset();
    }
    CampoDevuelto.clear();
    if (CmpsDevueltos)
        CmpsDevueltos->clear();
}

// Creates the service again after Libera, so a reference obtained earlier must not be kept across
// that call.
Lib_ClsCons3 &InstanciaConsultas::get()
{
    if (!p_)
        p_ = std::make_unique<Lib_ClsCons3>();
    return *p_;
}
