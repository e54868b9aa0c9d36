// The main window's reads with the link broken at each statement in turn,
// every error report answered Retry, Ignore or Abort: choosing a list,
// Actualizar and a page move show the rows of the list chosen (or none,
// told), and the article opened from the grid right after and saved stores
// what a clean read would have let it store, or nothing.
#include "LecturasFormulario.h"
#include "VentanaDePrueba.h"

#include "grid/forms/QvDbGrid.h"
#include "platform/controls/FlexGrid.h"

#include <QPushButton>
#include <QToolButton>

namespace {

class LecturasVentana : public TablaLecturasEn<BaseVentana> {
protected:
    QString FixtureArticulos() const override
    {
        return QStringLiteral(
            "INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, Administrador) VALUES ('ANA', 'kt412vx', 1);\n"
            "INSERT INTO TA_CONFIGURACION (Grupo, Clave, Valor) VALUES ('DATOS', 'MAVE_LISTAPR', ' 2 '), "
            "('DATOS', 'CLASEPRECIOVENTA', '2'), ('DATOS', 'RutaImagenes', 'Imagenes\\ImagenesWeb\\');\n");
    }
    // The entry row is written at every start, and the search's queue is
    // emptied by whichever read gets to it first.
    QStringList FueraDeHuella() const override
    {
        return {QStringLiteral("AUX_ERR"), QStringLiteral("Control_Acceso"), QStringLiteral("TV_PLANILLA_PRECIOS_PENDIENTE")};
    }

    static FrmEditArticulos &W() { return FrmEditArticulos::Instancia(); }

    // The rows shown, the list named and the page.
    static QString Muestra()
    {
        FrmEditArticulos &w = W();
        ctl::FlexGrid &g = *w.QvDbGrid1->MsFlexGrid;
        QString v = QStringLiteral("lista=") + w.CmbListas->currentText() + QLatin1Char('\n');
        v += QStringLiteral("pagina=") + w.QvDbGrid1->lblPaginas->text() + QLatin1Char('\n');
        for (int i = 1; i < g.Rows(); ++i) {
            QStringList fila;
            for (int c = 1; c < g.Cols(); ++c)
                fila << g.TextMatrix(i, c).trimmed();
            v += QStringLiteral("fila%1=").arg(i) + fila.join(QLatin1Char('|')) + QLatin1Char('\n');
        }
        return v;
    }

    // The first row opened by double-click, a description typed, Grabar.
    static bool AbreYGraba()
    {
        ctl::FlexGrid &g = *W().QvDbGrid1->MsFlexGrid;
        if (g.Rows() < 2 || g.Cols() < 3 || g.TextMatrix(1, 2).trimmed().isEmpty())
            return false;
        g.setRow(1);
        W().QvDbGrid1_MsFlexGridDblClick();
        if (!FrmEditArt::Existe())
            return false;
        return TablaLecturasFormulario::Graba(FrmEditArt::Instancia());
    }

    static void Cierra()
    {
        TablaLecturasFormulario::Cierra<FrmEditArt>();
        FrmEditArticulos::Libera();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Camino Ventana(std::function<void()> antes, std::function<void()> lee)
    {
        AbreVentana();
        antes();
        return {std::move(lee), Muestra, AbreYGraba, Cierra, Muestra};
    }
    static void Elige(int indice)
    {
        W().CmbListas->setCurrentIndex(indice);
        W().CmbListas_Click();
    }
};

} // namespace

TEST_F(LecturasVentana, ListaActualizarYPagina)
{
    for (const int roto : {1, 50}) {
    Lecturas("elegir la lista 2 tras la 1", [this](testenv::Respondedor &) {
        return Ventana([] { Elige(0); }, [] { Elige(1); });
    }, roto);
    Lecturas("actualizar", [this](testenv::Respondedor &) {
        return Ventana([] { Elige(1); }, [] { W().QvDbGrid1->BtnActualizar->click(); });
    }, roto);
    Lecturas("pagina siguiente", [this](testenv::Respondedor &) {
        return Ventana(
            [] {
                W().QvDbGrid1->setPageSize(1);
                Elige(1);
            },
            [] { W().QvDbGrid1->cmdSiguiente->click(); });
    }, roto);
    }
}
