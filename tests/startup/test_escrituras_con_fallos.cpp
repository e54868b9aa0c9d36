// The start-up's writes with the link to the database broken at each of
// their statements (reads included) in turn: the entry row, the settings
// (added, changed, deleted), the cash desk's row, the failed login's audit
// row and a form's saved layout. They run with errors ignored (the data
// layer tells of a lost link, they add nothing); each must still leave its
// change whole or not at all and never end the program.
#include "data/ScriptTransaccional.h"
#include "startup/Acceso.h"
#include "startup/forms/BarraEstado.h"
#include "startup/forms/ConfigFormWidgets.h"
#include "tests/startup/BaseInicio.h"

#include "platform/controls/StatusBar.h"
#include "platform/ui/Interaction.h"
#include "platform/util/UtilControles.h"
#include "tests/support/Respondedor.h"

#include <QLineEdit>

#include <functional>
#include <iostream>

namespace {

class EscriturasConFallos : public BaseInicio {
protected:
    QString Fixture() const override
    {
        return QStringLiteral(
            "INSERT INTO TA_CONFIGURACION (Grupo, Clave, Valor) VALUES ('DATOS', 'VIEJA', 'uno'), ('DATOS', 'BORRAR', 'x');\n");
    }
    void SetUp() override
    {
        BaseInicio::SetUp();
        if (HasFatalFailure())
            return;
        archivo_ = ado::EmbeddedDatabaseFile(home.file(QStringLiteral("data")), QStringLiteral("PRUEBA"));
        data::LiberaInstancias();
        ASSERT_TRUE(QFile::copy(archivo_, archivo_ + QStringLiteral(".original")));
        Abre(*gConexion, QStringLiteral("PRUEBA"));
    }

    void Restaura()
    {
        data::LiberaInstancias();
        ado::fault::Reset();
        QFile::remove(archivo_);
        ASSERT_TRUE(QFile::copy(archivo_ + QStringLiteral(".original"), archivo_));
        Abre(*gConexion, QStringLiteral("PRUEBA"));
        gUsuarioLogeado = QStringLiteral("ADMIN");
    }

    // The tables the roads write, read on a fresh connection (closing the
    // old one drops whatever it left uncommitted); the entry's time as a mark.
    QString Huella()
    {
        data::LiberaInstancias();
        ado::fault::Reset();
        Abre(*gConexion, QStringLiteral("PRUEBA"));
        QString h;
        for (const char *sql : {"SELECT Grupo, Clave, Valor, ValorAux FROM TA_CONFIGURACION ORDER BY Clave",
                                "SELECT Maquina, Usuario, Formulario, Tarea, NombreUsuario FROM Control_Acceso ORDER BY ID",
                                "SELECT IdCajas, Descripcion FROM TA_CAJAS ORDER BY IdCajas",
                                "SELECT TC, IDCOMPROBANTE, TIPO_ACCION, SYSTEMUSER FROM V_MV_CPTEACCIONES",
                                "SELECT FORMULARIO, USUARIO, TIPOOBJETO, NOMBRE, PROPIEDAD, VALOR FROM TA_CONFIG_FORM "
                                "ORDER BY id"}) {
            ado::Recordset rs = gConexion->gCnn.Execute(QString::fromLatin1(sql));
            while (!rs.Eof()) {
                for (long i = 0; i < rs.Fields().Count(); ++i)
                    h += rs.Fields(i).Value().toString() + QLatin1Char('|');
                h += QLatin1Char('\n');
                rs.MoveNext();
            }
            h += QStringLiteral("--\n");
        }
        return h;
    }

    void Tabla(const char *camino, const std::function<void()> &escribe)
    {
        Restaura();
        const QString antes = Huella();
        Restaura();
        int total = 0;
        {
            testenv::Respondedor r;
            const int desde = ado::fault::ExecuteCalls();
            escribe();
            total = ado::fault::ExecuteCalls() - desde;
        }
        const QString entera = Huella();
        ASSERT_NE(antes, entera) << camino;
        ASSERT_GT(total, 0);
        for (int n = 1; n <= total; ++n) {
            Restaura();
            testenv::Respondedor r;
            ado::fault::BreakLinkAtExecute(n);
            try {
                escribe();
            } catch (const ui::ProgramEnded &) {
                ADD_FAILURE() << camino << " N=" << n << ": the program ended";
            }
            const QString h = Huella();
            if (qEnvironmentVariableIsSet("QV_TABLA_FALLOS"))
                std::cout << camino << " | " << n << "/" << total << " | "
                          << (h == entera ? "entera" : h == antes ? "nada" : "PARCIAL") << " | "
                          << r.Titulos().toStdString() << "\n";
            EXPECT_TRUE(h == entera || h == antes) << camino << " N=" << n << ": part of the change\n" << h.toStdString();
        }
    }

    QString archivo_;
};

TEST_F(EscriturasConFallos, EntryRow)
{
    Tabla("ingreso", [] { RegistraAcceso(QString()); });
}

TEST_F(EscriturasConFallos, SettingsAddedChangedAndDeleted)
{
    Tabla("clave nueva", [] { GrabaDfg(QStringLiteral("NUEVA"), QStringLiteral("dos"), QStringLiteral("aux")); });
    Tabla("clave cambiada", [] { GrabaDfg(QStringLiteral("vieja "), QStringLiteral("tres")); });
    Tabla("clave borrada", [] { GrabaDfg(QStringLiteral("BORRAR"), QString(), QString(), false, QString(), true, -1); });
}

TEST_F(EscriturasConFallos, FailedLoginRowAndFormLayout)
{
    Tabla("intento fallido", [] {
        GrabaAccionComprobante(QString(), QString(), QStringLiteral("0"), true, false, false,
                               QStringLiteral("Intento de inicio de sesion fallido"), QString(), false);
    });
    Tabla("disposicion", [] {
        QWidget w;
        w.setObjectName(QStringLiteral("FrmPrueba"));
        auto *nota = new QLineEdit(&w);
        nota->setObjectName(QStringLiteral("txtNota"));
        util::SetDataField(nota, QStringLiteral("Nota"));
        nota->setText(QStringLiteral("guardada"));
        GrabaConfigForm(&w);
    });
}

TEST_F(EscriturasConFallos, CashDeskRow)
{
    Tabla("caja", [] {
        ctl::StatusBar barra;
        for (const char *k : {"VERSION", "SERVER", "BASEDEDATOS", "USUARIO", "CAJA", "MENSAJE"})
            barra.AddPanel(QString::fromLatin1(k));
        gCaja = QStringLiteral("3");
        ActualizaBarraEstado(barra, QStringLiteral("Listo"));
    });
}

} // namespace
