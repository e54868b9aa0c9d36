#include "app/Servicios.h"

#include "articles/forms/FrmEditArt.h"
#include "articles/forms/FrmEditArticulos.h"
#include "grid/ColumnasGuardadas.h"
#include "grid/forms/QvDbGridLayouts.h"
#include "hotel/forms/FrmEditArtHotel.h"
#include "lookup/Lib_ClsCons3.h"
#include "lookup/MascarasConsulta.h"
#include "lookup/forms/Lib_FrmCons3.h"
#include "lookup/forms/Lib_FrmCons3Tree.h"
#include "platform/util/UtilTexto.h"
#include "replication/ActualizaGEmpresas.h"
#include "replication/ControlBase.h"
#include "replication/ScriptsPrograma.h"
#include "replication/forms/FormulariosScript.h"
#include "startup/InstallationSettings.h"
#include "startup/ValoresInicio.h"
#include "startup/forms/Dll_Display.h"
#include "startup/forms/InicioFormularios.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>

namespace servicios {

namespace {

// The lookup service as the road prepares it: the main connection's string,
// the query definitions on, their file where the lookups read it.
startup::PreparacionConsultas ConsultasDelPrograma()
{
    return {[](const QString &connString) {
                Lib_ClsCons3 &s = *gClsCons3;
                s.gConnString = connString;
                s.gUsarMascarasConsultas = true;
                s.gRutaMascaraConsultas =
                    util::UtilTexto::BarraFinal(InstallationSettings::Current().dataFolder()) + QStringLiteral("consultas.tvl");
                return s.gRutaMascaraConsultas;
            },
            [] { CreaConsultasDefault(); }};
}

void EjecutaScriptPrograma(const QString &ruta)
{
    ScriptsPrograma::Asegura(QFileInfo(ruta).fileName());
    Ejecutar(ruta, nullptr, QString(), true, false);
}

} // namespace

void Instala(const Cableado &c)
{
    startup::EstableceLineaDeComandos(c.lineaDeComandos);
    if (c.lineaColumnas)
        columnas::EstableceLineaComandos(*c.lineaColumnas);
    startup::InstalaInicioFormularios();
    if (c.dialogos) {
        lookup::InstalaDialogosConsulta();
        lookup::InstalaDialogoArbol();
    }
    if (c.hotel)
        InstalaFormularioHotel();
    if (c.dialogos) {
        InstalaFormulariosScript();
        InstalaGrillaEnConfigForm();
    }
    if (c.consultas.prepara)
        startup::EstablecePreparacionConsultas(c.consultas);
    else if (!startup::HayPreparacionConsultas())
        startup::EstablecePreparacionConsultas(ConsultasDelPrograma());
    FrmEditArticulos::EstableceEjecutorScript(c.ejecutorScript ? c.ejecutorScript : EjecutaScriptPrograma);
    startup::EstableceTrasInicio([] { replicacion::RetomaCopiasPendientes(); });
}

void Reinicia()
{
    if (FrmEditArtHotel::Existe())
        FrmEditArtHotel::Instancia().Unload();
    if (FrmEditArt::Existe())
        FrmEditArt::Instancia().Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FrmEditArticulos::Libera();
    FrmEditArticulos::EstableceEjecutorScript({});
    FrmEditArticulos::EstableceFormularioHotel({});
    lookup::EstableceDialogoLista({});
    lookup::EstableceDialogoArbol({});
    lookup::EstableceDialogoOpciones({});
    gClsCons3.Libera();
    gCartel.CartelCerrar();
    startup::ReiniciaInicio();
    startup::ReiniciaValoresInicio();
    QCoreApplication::processEvents();
}

} // namespace servicios
