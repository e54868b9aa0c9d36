// A whole save of reads and scripts on the main connection, with the link
// broken at each statement in turn: the database holds all of it or none,
// and the save says which.
#include "tests/support/BaseDePrueba.h"

#include "data/GrabacionUnica.h"
#include "data/ScriptTransaccional.h"
#include "tests/support/Respondedor.h"

#include <QFile>

namespace {

QString Insert(const QString &codigo, const QString &descripcion = QStringLiteral("nueva"))
{
    return QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, DESCRIPCION) VALUES (%1, %2)")
        .arg(data::DialectoSql::LiteralTexto(codigo), data::DialectoSql::LiteralTexto(descripcion));
}

} // namespace

class GrabacionEntera : public BaseDePrueba {
protected:
    void SetUp() override
    {
        BaseDePrueba::SetUp();
        archivo_ = ado::EmbeddedDatabaseFile(home.file(QStringLiteral("data")), QStringLiteral("PRUEBA"));
        ASSERT_TRUE(QFile::copy(archivo_, archivo_ + QStringLiteral(".original")));
    }

    void Restaura()
    {
        data::LiberaInstancias();
        ado::fault::Reset();
        QFile::remove(archivo_);
        ASSERT_TRUE(QFile::copy(archivo_ + QStringLiteral(".original"), archivo_));
        Abre(*gConexion);
    }

    // The accounts as a fresh connection reads them.
    QString Cuentas()
    {
        data::LiberaInstancias();
        ado::fault::Reset();
        Abre(*gConexion);
        QStringList l;
        ado::Recordset rs = gConexion->gCnn.Execute(
            QStringLiteral("SELECT Codigo, DESCRIPCION FROM MA_CUENTAS ORDER BY Codigo"));
        for (; !rs.Eof(); rs.MoveNext())
            l << rs.Fields(0L).Value().toString().trimmed() + QLatin1Char('=') + rs.Fields(1L).Value().toString();
        return l.join(QLatin1Char(' '));
    }

    // A read, a script, a check of what it wrote, a second script: true
    // when the save says it was stored.
    static bool Graba()
    {
        data::GrabacionUnica g;
        const QString d = gConexion->DatosTabla(QStringLiteral("MA_CUENTAS"), QStringLiteral("VISIBLE"),
                                                QStringLiteral("DESCRIPCION"), QStringLiteral("Codigo"))
                              .toString();
        bool error1 = true, error2 = true;
        long nativo = 0;
        QString script, mensaje;
        GActualizarDatoScript({Insert(QStringLiteral("N1")),
                               QStringLiteral("UPDATE MA_CUENTAS SET DESCRIPCION = ") +
                                   data::DialectoSql::LiteralTexto(d + QStringLiteral(" 2")) +
                                   QStringLiteral(" WHERE Codigo = 'VISIBLE'")},
                              error1, nativo, false, false, script, mensaje, true);
        if (!gConexion->ExisteEnTabla(QStringLiteral("MA_CUENTAS"), QStringLiteral("N1"), QStringLiteral("Codigo")))
            g.Cancela();
        GActualizarDatoScript({Insert(QStringLiteral("N2"))}, error2, nativo, false, false, script, mensaje, true);
        const bool guardada = g.Termina();
        return guardada && !error1 && !error2;
    }

    QString archivo_;
};

TEST_F(GrabacionEntera, ElEnlaceRotoEnCadaSentenciaNoDejaMedioCambio)
{
    Restaura();
    const QString antes = Cuentas();
    int total = 0;
    {
        testenv::Respondedor r;
        const int desde = ado::fault::ExecuteCalls();
        ASSERT_TRUE(Graba()) << r.Titulos().toStdString();
        total = ado::fault::ExecuteCalls() - desde;
    }
    const QString entera = Cuentas();
    ASSERT_EQ(entera.toStdString(),
              "N1=nueva N2=nueva OCULTA=Cuenta de otro grupo VISIBLE=Cuenta del grupo 2");
    ASSERT_GT(total, 3);
    for (int n = 1; n <= total; ++n) {
        Restaura();
        testenv::Respondedor r;
        ado::fault::BreakLinkAtExecute(n);
        bool exito = false;
        try {
            exito = Graba();
        } catch (const ui::ProgramEnded &) {
            ADD_FAILURE() << "N=" << n << ": the program ended";
        }
        const QString h = Cuentas();
        if (exito) {
            EXPECT_EQ(h.toStdString(), entera.toStdString()) << "N=" << n << " reported success";
        } else {
            EXPECT_EQ(h.toStdString(), antes.toStdString()) << "N=" << n << " reported failure";
        }
    }
}

// A failed script inside the save rolls all of it back, earlier scripts too,
// and the statements after it are refused.
TEST_F(GrabacionEntera, UnScriptFallidoDeshaceTodaLaGrabacion)
{
    Restaura();
    const QString antes = Cuentas();
    testenv::Respondedor r;
    bool error1 = true, error2 = false, error3 = true;
    {
        data::GrabacionUnica g;
        long nativo = 0;
        QString script, mensaje;
        GActualizarDatoScript({Insert(QStringLiteral("N1"))}, error1, nativo, false, false, script, mensaje, false);
        GActualizarDatoScript({Insert(QStringLiteral("VISIBLE"))}, error2, nativo, false, false, script, mensaje, false);
        GActualizarDatoScript({Insert(QStringLiteral("N3"))}, error3, nativo, false, false, script, mensaje, false);
        EXPECT_TRUE(g.Fallo());
        EXPECT_FALSE(g.Termina());
    }
    EXPECT_FALSE(error1);
    EXPECT_TRUE(error2);
    EXPECT_TRUE(error3);
    EXPECT_EQ(Cuentas().toStdString(), antes.toStdString());
}

// A save inside another on the same connection that fails takes the outer
// one with it: its rollback undid both, so nothing after it is stored.
TEST_F(GrabacionEntera, UnaGrabacionInternaFallidaCancelaLaExterna)
{
    Restaura();
    const QString antes = Cuentas();
    {
        data::GrabacionUnica externa;
        gConexion->EjecutaConsultaSQL(Insert(QStringLiteral("N1")));
        {
            data::GrabacionUnica interna;
            gConexion->EjecutaConsultaSQL(Insert(QStringLiteral("N2")));
            interna.Cancela();
            EXPECT_FALSE(interna.Termina());
        }
        EXPECT_TRUE(externa.Fallo());
        gConexion->EjecutaConsultaSQL(Insert(QStringLiteral("N3")));
        EXPECT_GT(gConexion->gCnn.Errors().Count(), 0);
        EXPECT_FALSE(externa.Termina());
    }
    EXPECT_EQ(Cuentas().toStdString(), antes.toStdString());
}
