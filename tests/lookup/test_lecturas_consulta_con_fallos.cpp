// Code resolution with the link broken at each of its statements in turn,
// every error report answered Retry, Ignore or Abort: the resolver gives
// the row a clean read gives, or gives nothing and the failure shows in the
// connection's count, so a caller never takes an unread code for a new one.
#include "BaseConsultas.h"

#include "lookup/ArbolConsulta.h"
#include "lookup/ExisteArticulo.h"
#include "lookup/ExisteCuenta.h"
#include "lookup/ListaConsulta.h"
#include "lookup/forms/Lib_FrmCons3.h"
#include "lookup/forms/Lib_FrmCons3Tree.h"
#include "platform/controls/ListView.h"
#include "platform/controls/TreeView.h"
#include "platform/ado/FaultInjection.h"
#include "platform/vb/Constants.h"
#include "tests/support/TablaLecturas.h"

#include <QPushButton>

#include <functional>

namespace {

class ResolucionConFallos : public BaseConsultas {
protected:
    QString MasFixture() const override
    {
        return QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, DESCRIPCION) VALUES ('P001', 'OPC9', 'Proveedor');\n");
    }

    // A resolution: what it gives back, one line per value.
    using Resuelve = std::function<QString()>;
    // The operator in a lookup dialog.
    using EnDialogo = std::function<void(ui::ModalDialog &)>;

    // Answers as RespondedorFijo does and plays a lookup dialog with en.
    class Operador : public RespondedorFijo {
    public:
        Operador(int respuesta, EnDialogo en) : RespondedorFijo(respuesta), en_(std::move(en)) {}
        void showModal(ui::ModalDialog &d) override
        {
            if (en_)
                en_(d);
        }

    private:
        EnDialogo en_;
    };

    void Tabla(const char *camino, const Resuelve &resuelve, const EnDialogo &en = {}, bool soloLoPedido = false)
    {
        // Once a single break the reconnection recovers, once the link
        // staying down from the nth statement on.
        for (const int roto : {1, 50})
            Tabla(camino, resuelve, en, soloLoPedido, roto);
    }
    void Tabla(const char *camino, const Resuelve &resuelve, const EnDialogo &en, bool soloLoPedido, int roto)
    {
        int total = 0;
        QString limpia;
        {
            Operador r(vb::vbCancel, en);
            const int desde = ado::fault::ExecuteCalls();
            limpia = resuelve();
            total = ado::fault::ExecuteCalls() - desde;
            ASSERT_TRUE(r.cajas.empty()) << camino;
            // A dialog is played to choose: a clean read lets it.
            if (en) {
                ASSERT_TRUE(limpia.startsWith(QLatin1String("1|"))) << camino << ": " << limpia.toStdString();
            }
        }
        ASSERT_GT(total, 0) << camino;
        for (const int respuesta : {int(vb::vbRetry), int(vb::vbIgnore), int(vb::vbAbort)}) {
            // A link that stays down cannot be retried to an answer.
            if (roto > 1 && respuesta == vb::vbRetry)
                continue;
            for (int n = 1; n <= total; ++n) {
                const std::string donde = std::string(camino) + " " + NombreRespuesta(respuesta) +
                                          " N=" + std::to_string(n) + "/" + std::to_string(total) +
                                          (roto > 1 ? " caido" : "");
                data::LiberaInstancias();
                ado::fault::Reset();
                Abre(*gConexion);
                Operador r(respuesta, en);
                const long antes = gConexion->Fallos();
                ado::fault::BreakLinkAtExecute(n, roto);
                QString s;
                const int desde = ado::fault::ExecuteCalls();
                try {
                    s = resuelve();
                } catch (const ui::ProgramEnded &) {
                    ADD_FAILURE() << donde << ": the program ended";
                    continue;
                }
                const int corridas = ado::fault::ExecuteCalls() - desde;
                if (roto > 1)
                    ado::fault::Reset();
                EXPECT_FALSE(r.sinFin) << donde << ": asks again and again";
                // Given up, a read is never run again behind the operator's back.
                if (respuesta != vb::vbRetry && soloLoPedido) {
                    EXPECT_LE(corridas, total) << donde << ": a statement ran again unasked";
                }
                if (s == limpia)
                    continue;
                // Anything else is "nothing found", and a failure the caller sees.
                EXPECT_TRUE(s.startsWith(QLatin1String("0|"))) << donde << ": gave another row\nfound:\n"
                                                             << s.toStdString() << "\nexpected:\n" << limpia.toStdString();
                EXPECT_GT(gConexion->Fallos(), antes) << donde << ": nothing found, yet no failure counted";
                EXPECT_FALSE(r.cajas.empty()) << donde << ": untold";
            }
        }
        ado::fault::Reset();
    }

    static QString Articulo(const QString &codigo, bool barraPrimero = false, const QString &cuenta = QString(),
                            const QString &lista = QString())
    {
        QString c = codigo, desc, unidad, lote;
        ado::Recordset rs;
        bool primero = barraPrimero;
        double cantidad = 0;
        vb::Moneda importe;
        short modo = 0;
        const bool hallado =
            ExisteArticulo(c, rs, true, primero, desc, cuenta, unidad, lista, cantidad, importe, lote, QString(), modo);
        QString fila;
        if (hallado && rs.State() == ado::adStateOpen && !rs.Eof())
            for (const char *col : {"IdArticulo", "Descripcion", "CodigoBarra", "IdUnidad"})
                fila += QString::fromLatin1(col) + QLatin1Char('=') +
                        rs.Fields(QString::fromLatin1(col)).Value().toString() + QLatin1Char('|');
        return QString::number(hallado) + QLatin1Char('|') + c.trimmed() + QLatin1Char('|') + desc + QLatin1Char('|') +
               unidad.trimmed() + QLatin1Char('|') + fila;
    }
};

} // namespace

TEST_F(ResolucionConFallos, ArticuloPorCadaCamino)
{
    const struct {
        const char *camino;
        QString codigo;
        bool barraPrimero;
        QString cuenta, lista;
    } casos[] = {
        {"codigo", QStringLiteral("12345"), false, {}, {}},
        {"codigo de barras", QStringLiteral("7790001"), false, {}, {}},
        {"barra de unidad", QStringLiteral("27790001"), false, {}, {}},
        {"barra antes que codigo", QStringLiteral("4444"), true, {}, {}},
        {"lista de compra", QStringLiteral("PL-9"), false, QStringLiteral("P001"), QStringLiteral("2")},
        {"codigo con punto", QStringLiteral("AB.12"), false, QStringLiteral("P001"), {}},
        {"inexistente", QStringLiteral("NOEXISTE"), false, {}, {}},
    };
    for (const auto &c : casos)
        Tabla(c.camino, [&] { return Articulo(c.codigo, c.barraPrimero, c.cuenta, c.lista); });
}

TEST_F(ResolucionConFallos, CuentaPorSuCodigoOPorElOpcional)
{
    for (const char *codigo : {"P001", "OPC9", "NADIE"})
        Tabla(codigo, [codigo] {
            QString c = QString::fromLatin1(codigo);
            ado::Recordset rs;
            bool opcional = false;
            const bool hallada = ExisteCuenta(c, rs, true, opcional);
            QString fila;
            if (hallada && rs.State() == ado::adStateOpen && !rs.Eof())
                fila = rs.Fields(QStringLiteral("Codigo")).Value().toString() + QLatin1Char('|') +
                       rs.Fields(QStringLiteral("DESCRIPCION")).Value().toString();
            return QString::number(hallada) + QLatin1Char('|') + c + QLatin1Char('|') + QString::number(opcional) +
                   QLatin1Char('|') + fila;
        });
}

// A lookup dialog whose rows could not be read offers nothing to choose:
// the lookup gives back nothing, never another row or part of one.
TEST_F(ResolucionConFallos, DialogosDeListaYDeArbol)
{
    struct Dialogos {
        lookup::FabricaDialogoLista lista = lookup::EstableceDialogoLista({});
        lookup::FabricaDialogoArbol arbol = lookup::EstableceDialogoArbol({});
        Dialogos()
        {
            lookup::InstalaDialogosConsulta();
            lookup::InstalaDialogoArbol();
        }
        ~Dialogos()
        {
            lookup::EstableceDialogoLista(lista);
            lookup::EstableceDialogoArbol(arbol);
        }
    } dialogos;
    gConexion->gCnn.Execute(QStringLiteral(
        "INSERT INTO V_TA_FAMILIAS (IdFamilia, Descripcion) VALUES ('01', 'Bebidas'), ('0101', 'Gaseosas'), ('02', 'Comidas')"));
    data::LiberaInstancias();
    Abre(*gConexion);
    // What the lookup hands back: "1|" when a value was chosen.
    auto devuelto = [] {
        QStringList v;
        for (const QVariant &x : gClsCons3->Valores.value_or(QVariantList()))
            v << x.toString().trimmed();
        const QString r = gClsCons3->ValorDevuelto.toString().trimmed();
        return QString::number(!r.isEmpty()) + QLatin1Char('|') + r + QLatin1Char('|') + v.join(QLatin1Char(','));
    };
    Tabla("lista de rubros", [&] {
        gClsCons3.Libera();
        gClsCons3->CampoDevuelto = QStringLiteral("IdRubro");
        gClsCons3->ConsultaSearch(QStringLiteral("SELECT Descripcion, IdRubro FROM V_TA_RUBROS ORDER BY Descripcion"));
        return devuelto();
    }, [](ui::ModalDialog &d) {
        auto &f = dynamic_cast<Lib_FrmCons3 &>(d);
        if (f.ListView1->ListItemCount() >= 2)
            f.ListView1->setSelectedItem(f.ListView1->ListItems(2));
        f.CmdAceptar->click();
    }, true);
    Tabla("arbol de familias", [&] {
        gClsCons3.Libera();
        gClsCons3->CampoDevuelto = QStringLiteral("IDFAMILIA");
        gClsCons3->ConsultaSearch(QStringLiteral("SELECT IDFAMILIA,DESCRIPCION FROM V_TA_FAMILIAS ORDER BY IDFAMILIA"),
                                  nullptr, QString(), nullptr, nullptr, QString(), true);
        return devuelto();
    }, [](ui::ModalDialog &d) {
        auto &f = dynamic_cast<Lib_FrmCons3Tree &>(d);
        const ctl::Node n = f.TreeV->Nodes(lookup::kClaveRaiz + QStringLiteral("0101"));
        if (!n.IsNothing())
            f.TreeV->setSelectedItem(n);
        f.CmdAceptar->click();
    });
    gClsCons3.Libera();
}

// A read retried on the link opened again read what it asked for: only the
// reads given up count as failures a form must refuse its save for.
TEST_F(ResolucionConFallos, UnaLecturaReintentadaNoEsUnaLecturaPerdida)
{
    for (const int respuesta : {int(vb::vbRetry), int(vb::vbIgnore)}) {
        RespondedorFijo r(respuesta);
        const long fallos = gConexion->Fallos(), perdidas = gConexion->FallosSinReconexiones();
        ado::fault::BreakLinkAtExecute(1);
        ado::Recordset rs;
        gConexion->AbrirRecordset(QStringLiteral("SELECT * FROM V_TA_RUBROS"), rs);
        EXPECT_EQ(rs.State() == ado::adStateOpen, respuesta == vb::vbRetry) << NombreRespuesta(respuesta);
        EXPECT_GT(gConexion->Fallos(), fallos) << NombreRespuesta(respuesta); // the reconnection
        EXPECT_EQ(gConexion->FallosSinReconexiones() > perdidas, respuesta != vb::vbRetry) << NombreRespuesta(respuesta);
        ado::fault::Reset();
    }
}
