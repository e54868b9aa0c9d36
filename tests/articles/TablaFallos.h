#pragma once
// The link to the database broken at each statement of a save road in
// turn (reads included): the database holds the whole change or nothing of
// it, every table compared, and what the road reports (success or
// failure) says which.
#include "test_frmeditart_base.h"

#include "tests/support/Respondedor.h"

#include <QFile>
#include <functional>
#include <iostream>
#include <memory>

// An operator who passes over every error report (Ignore) and answers the
// other boxes as Respondedor does.
class RespondedorQueOmite : public testenv::Respondedor {
public:
    int msgBox(const QString &prompt, int style, const QString &title) override
    {
        const int r = Respondedor::msgBox(prompt, style, title);
        return (style & vb::vbButtonsMask) == vb::vbAbortRetryIgnore ? int(vb::vbIgnore) : r;
    }
};

// On the fixture of Base (a BaseDePrueba whose SetUp opens gConexion).
template <class Base>
class TablaConFallosEn : public Base {
protected:
    using Base::home;

    void SetUp() override
    {
        Base::SetUp();
        archivo_ = ado::EmbeddedDatabaseFile(home.file(QStringLiteral("data")), QStringLiteral("PRUEBA"));
        data::LiberaInstancias();
        ASSERT_TRUE(QFile::copy(archivo_, archivo_ + QStringLiteral(".original")));
        Base::Abre(*gConexion);
    }

    // The database as the fixture made it, the main connection open on it.
    void Restaura()
    {
        data::LiberaInstancias();
        ado::fault::Reset();
        QFile::remove(archivo_);
        ASSERT_TRUE(QFile::copy(archivo_ + QStringLiteral(".original"), archivo_));
        Base::Abre(*gConexion);
    }

    // Tables left out of the print: the error rows a failure writes are
    // its report, not part of the save.
    virtual QStringList FueraDeHuella() const { return {QStringLiteral("AUX_ERR")}; }
    // Dates printed as a mark, for roads that stamp the clock's time.
    virtual bool FechasComoMarca() const { return false; }

    // Every row of every table, read on a fresh connection (closing the old
    // one drops whatever it left uncommitted).
    QString Huella()
    {
        data::LiberaInstancias();
        ado::fault::Reset();
        Base::Abre(*gConexion);
        QStringList tablas;
        {
            ado::Recordset rs = gConexion->gCnn.Execute(QStringLiteral(
                "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name"));
            while (!rs.Eof()) {
                tablas << rs.Fields(0L).Value().toString();
                rs.MoveNext();
            }
        }
        EXPECT_GT(tablas.size(), 20);
        QString h;
        for (const QString &t : tablas) {
            if (FueraDeHuella().contains(t, Qt::CaseInsensitive))
                continue;
            QStringList filas;
            ado::Recordset rs = gConexion->gCnn.Execute(QStringLiteral("SELECT * FROM [") + t + QLatin1Char(']'));
            while (!rs.Eof()) {
                QString f;
                for (long i = 0; i < rs.Fields().Count(); ++i) {
                    const QVariant v = rs.Fields(i).Value();
                    f += (FechasComoMarca() && v.typeId() == QMetaType::QDateTime ? QStringLiteral("<fecha>") : v.toString()) +
                         QLatin1Char('|');
                }
                filas << f;
                rs.MoveNext();
            }
            filas.sort();
            h += t + QLatin1Char('\n') + filas.join(QLatin1Char('\n')) + QStringLiteral("\n--\n");
        }
        return h;
    }

    // The tables of two prints that differ, with their rows.
    static std::string Diferencia(const QString &h, const QString &esperada)
    {
        const QStringList a = h.split(QStringLiteral("--\n")), b = esperada.split(QStringLiteral("--\n"));
        QString d;
        for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i)
            if (a[i] != b[i])
                d += QStringLiteral("\nfound:\n") + a[i] + QStringLiteral("expected:\n") + b[i];
        return d.toStdString();
    }

    // A save road: prepare does what comes before it (not counted) and
    // gives the road, which returns true when it reported success.
    using Grabacion = std::function<bool()>;
    using Preparacion = std::function<Grabacion(testenv::Respondedor &)>;

    // avisa: a failure is told in a box (the layouts tell only by their
    // result: they never bother the operator).
    // omite: every error report is answered Ignore instead of Cancel, and
    // the link stays broken from the nth statement on (reconnections too).
    void Tabla(const char *camino, const Preparacion &prepara, bool avisa = true, bool omite = false)
    {
        auto operador = [omite]() -> std::unique_ptr<testenv::Respondedor> {
            if (omite)
                return std::make_unique<RespondedorQueOmite>();
            return std::make_unique<testenv::Respondedor>();
        };
        Restaura();
        const QString antes = Huella();
        Restaura();
        int total = 0;
        {
            const auto operadorVivo = operador();
            testenv::Respondedor &r = *operadorVivo;
            const Grabacion graba = prepara(r);
            const int desde = ado::fault::ExecuteCalls();
            ASSERT_TRUE(graba()) << camino << ": " << r.Titulos().toStdString();
            total = ado::fault::ExecuteCalls() - desde;
        }
        const QString entera = Huella();
        ASSERT_NE(antes, entera) << camino;
        ASSERT_GT(total, 0);
        for (int n = 1; n <= total; ++n) {
            Restaura();
            const auto operadorVivo = operador();
            testenv::Respondedor &r = *operadorVivo;
            bool exito = false;
            {
                const Grabacion graba = prepara(r);
                ado::fault::BreakLinkAtExecute(n, omite ? 1000 : 1);
                try {
                    exito = graba();
                } catch (const ui::ProgramEnded &) {
                    ADD_FAILURE() << camino << " N=" << n << ": the program ended";
                }
            }
            const QString h = Huella();
            const char *resultado = h == entera ? "entera" : h == antes ? "nada" : "PARCIAL";
            if (qEnvironmentVariableIsSet("QV_TABLA_FALLOS"))
                std::cout << camino << " | " << n << "/" << total << " | " << resultado << " | "
                          << (exito ? "exito" : "fallo") << " | " << r.Titulos().toStdString() << "\n";
            if (exito)
                EXPECT_TRUE(h == entera) << camino << " N=" << n << " reported success: " << r.Titulos().toStdString()
                                         << Diferencia(h, entera);
            else
                EXPECT_TRUE(h == antes) << camino << " N=" << n << " reported failure: " << r.Titulos().toStdString()
                                        << Diferencia(h, antes);
            // A failure is always told to the operator.
            if (!exito && avisa) {
                EXPECT_FALSE(r.cajas.empty()) << camino << " N=" << n;
            }
        }
    }

    QString archivo_;
};

using TablaConFallos = TablaConFallosEn<BaseArticulos>;
