// The grid's load with the link broken at each of its statements in turn,
// every error report answered Retry, Ignore or Abort: the link is
// reconnected before the report, the answer decides, and each attempt runs
// the statement once; the grid shows the new statement's rows as a clean
// load does, or shows none of the statement it showed before and says so.
#include "grid/forms/QvDbGrid.h"
#include "platform/ado/FaultInjection.h"
#include "platform/controls/FlexGrid.h"
#include "tests/grid/BaseGrilla.h"
#include "tests/support/Respondedor.h"

#include <QComboBox>
#include <QLabel>

namespace {

const QString kPrevia = QStringLiteral("SELECT ID, CODIGO, NOMBRE FROM V_GRILLA ");
const QString kNueva = QStringLiteral("SELECT ID, NOMBRE FROM V_OTRA ");

// Answers every error report with one answer, the other boxes as
// Respondedor does; from the 30th box on, Abort (a road that asks forever).
class Operador : public testenv::Respondedor {
public:
    explicit Operador(int respuesta) : respuesta_(respuesta) {}
    int reportes = 0;
    int msgBox(const QString &prompt, int style, const QString &title) override
    {
        const int r = Respondedor::msgBox(prompt, style, title);
        if ((style & vb::vbButtonsMask) != vb::vbAbortRetryIgnore)
            return r;
        ++reportes;
        return cajas.size() >= 30 ? int(vb::vbAbort) : respuesta_;
    }

private:
    int respuesta_;
};

class LecturasGrilla : public BaseGrilla {
protected:
    void SetUp() override
    {
        BaseGrilla::SetUp();
        // More rows than a page, so the load reads a count and a page.
        QString s = QStringLiteral("CREATE TABLE V_OTRA (ID int PRIMARY KEY, NOMBRE varchar(20));\n");
        for (int i = 101; i <= 113; ++i)
            s += QStringLiteral("INSERT INTO V_OTRA VALUES (%1, 'otra %1');\n").arg(i);
        gConexion->gCnn.Execute(s);
    }

    static void Carga(QvDbGrid &g, const QString &sql)
    {
        g.setSql(sql);
        g.setPageSize(10);
        g.LoadQvDBGrid();
    }

    // The headers, the rows and the page caption.
    static QString Muestra(QvDbGrid &g)
    {
        const ctl::FlexGrid &f = *g.MsFlexGrid;
        QString v = QStringLiteral("pagina=") + g.lblPaginas->text() + QStringLiteral("\npaginas=") +
                    QString::number(g.cboPagSelect->count()) + QLatin1Char('\n');
        for (int i = 0; i < f.Rows(); ++i) {
            QStringList fila;
            for (int c = 1; c < f.Cols(); ++c)
                fila << f.TextMatrix(i, c).trimmed();
            v += fila.join(QLatin1Char('|')) + QLatin1Char('\n');
        }
        return v;
    }
};

} // namespace

TEST_F(LecturasGrilla, CargaConElEnlaceCortadoEnCadaSentencia)
{
    int total = 0;
    QString limpia;
    {
        QvDbGrid g;
        Carga(g, kPrevia);
        testenv::Respondedor r;
        ado::fault::Reset();
        Carga(g, kNueva);
        total = ado::fault::ExecuteCalls();
        limpia = Muestra(g);
        ASSERT_TRUE(r.cajas.empty()) << r.Titulos().toStdString();
        ASSERT_TRUE(limpia.contains(QLatin1String("otra 101"))) << limpia.toStdString();
    }
    ASSERT_GT(total, 2);
    // Once a single break the reconnection recovers, once the link staying
    // down from the nth statement on (no Retry can succeed there).
    for (const int roto : {1, 50})
    for (const int respuesta : {int(vb::vbRetry), int(vb::vbIgnore), int(vb::vbAbort)}) {
        if (roto > 1 && respuesta == vb::vbRetry)
            continue;
        for (int n = 1; n <= total; ++n) {
            const std::string donde = std::string(respuesta == vb::vbRetry    ? "Reintentar"
                                                  : respuesta == vb::vbIgnore ? "Omitir"
                                                                              : "Anular") +
                                      " N=" + std::to_string(n) + "/" + std::to_string(total) +
                                      (roto > 1 ? " caido" : "");
            QvDbGrid g;
            Carga(g, kPrevia);
            ASSERT_EQ(g.TotalRegistros(), 25);
            Operador r(respuesta);
            ado::fault::Reset();
            ado::fault::BreakLinkAtExecute(n, roto);
            Carga(g, kNueva);
            const int corridas = ado::fault::ExecuteCalls();
            ado::fault::Reset();
            const QString v = Muestra(g);
            // The link came back before the report: nothing asked to close
            // the program, and the answer was asked once (with the link
            // down, once the load gives up: never again and again).
            if (roto == 1) {
                EXPECT_EQ(r.reportes, 1) << donde << ": " << r.Titulos().toStdString();
            } else {
                EXPECT_GE(r.reportes, 1) << donde << ": " << r.Titulos().toStdString();
                EXPECT_LT(r.cajas.size(), 30u) << donde << ": asks again and again: " << r.Titulos().toStdString();
            }
            EXPECT_TRUE(gConexion->gOpenFlag) << donde;
            EXPECT_FALSE(v.contains(QLatin1String("Nombre")) || v.contains(QLatin1String("CODIGO")))
                << donde << ": still shows the previous statement:\n"
                << v.toStdString();
            EXPECT_FALSE(g.Cargando()) << donde;
            if (respuesta == vb::vbRetry) {
                // One failed run, then the same statement once more.
                EXPECT_EQ(v, limpia) << donde << ": " << r.Titulos().toStdString();
                EXPECT_EQ(corridas, total + 1) << donde << ": " << r.Titulos().toStdString();
            } else {
                EXPECT_LE(corridas, total) << donde << ": a statement ran again unasked";
            }
            if (v != limpia) {
                EXPECT_FALSE(r.cajas.empty()) << donde << ": shows other rows untold\n" << v.toStdString();
            }
        }
    }
}
