#pragma once
// A fresh embedded main database opened as gConexion, a private program,
// temporary and settings folder, a fixed clock (09:05:03, so the run's log
// is Script953.TXT) and recorders for the runner's notice box and key box.
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "demo/DemoDatabases.h"
#include "platform/ado/EngineFactory.h"
#include "platform/ui/Script.h"
#include "platform/vb/Clock.h"
#include "replication/ClaveOperador.h"
#include "replication/ControlBase.h"
#include "startup/InstallationSettings.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

struct Aviso {
    QString mensaje;
    short estilo = 0;
    QString titulo;
    short espera = 0;
};

// The progress box of a test form: every caption it was painted with.
class CajaGrabada : public CajaEstado {
public:
    void PintaBarra(const DibujoBarra &d) override { dibujos.push_back(d); }
    std::vector<DibujoBarra> dibujos;
};

class FormularioGrabado : public FormularioEstado {
public:
    explicit FormularioGrabado(bool conCaja = true) : conCaja_(conCaja) {}
    CajaEstado *CajaPorNombre(const QString &nombre) override
    {
        return conCaja_ && nombre == QLatin1String("picStatus") ? &caja : nullptr;
    }
    QStringList Textos() const
    {
        QStringList t;
        for (const DibujoBarra &d : caja.dibujos)
            t << d.texto;
        return t;
    }
    CajaGrabada caja;

private:
    bool conCaja_;
};

class EntornoScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        temp_ = qgetenv("TEMP");
        habiaTemp_ = qEnvironmentVariableIsSet("TEMP");
        // Blank: the log goes to the installation's temporary folder.
        qputenv("TEMP", "  ");
        InstallationSettings::Reload();
        data::ReiniciaSesion();
        data::LiberaInstancias();
        data::EstableceNombreEjecutable(QStringLiteral("MaestroArticulos"));
        ado::EngineSettings s;
        s.kind = ado::EngineSettings::Kind::Sqlite;
        s.sqliteDataDir = home.file(QStringLiteral("data"));
        ado::SetEngineSettings(s);
        ado::EmbeddedOptions o;
        o.fixtureSql = Fixture();
        ado::CreateEmbeddedDatabase(ado::EmbeddedDatabaseFile(s.sqliteDataDir, QStringLiteral("PRUEBA")),
                                    ado::EmbeddedKind::Main, o);
        gUsuarioLogeado = QStringLiteral("ADMIN");
        gConexion->gServidor = QStringLiteral("local");
        gConexion->gDBName = QStringLiteral("PRUEBA");
        gConexion->gUsuario = QStringLiteral("sa");
        gConexion->OpenServerADODB(false, 3, QString(), true, false);
        ASSERT_TRUE(gConexion->gOpenFlag);
        vb::clock::SetFixed(QDateTime(QDate(2024, 3, 5), QTime(9, 5, 3)));
        EstableceAvisoScript([this](const QString &m, short e, const QString &t, short w) {
            avisos.push_back({m, e, t, w});
            return true;
        });
        ClaveOperador::EstablecePideClave([this](const QString &prompt, const QString &titulo) {
            pedidos << prompt + QStringLiteral(" | ") + titulo;
            return respuestas.isEmpty() ? QString() : respuestas.takeFirst();
        });
    }

    void TearDown() override
    {
        EstableceAvisoScript({});
        ClaveOperador::EstablecePideClave({});
        vb::clock::Reset();
        data::LiberaInstancias();
        data::ReiniciaSesion();
        if (habiaTemp_)
            qputenv("TEMP", temp_);
        else
            qunsetenv("TEMP");
        InstallationSettings::Reload();
    }

    virtual QString Fixture() const { return QString(); }

    // Writes a script (CR LF line ends) into the program folder.
    QString Script(const QString &nombre, const QStringList &lineas) const
    {
        const QString ruta = home.file(QStringLiteral("program/") + nombre);
        QFile f(ruta);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lineas.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
        return ruta;
    }

    QString RutaLog() const { return home.file(QStringLiteral("temp/Script953.TXT")); }
    QString Log() const
    {
        QFile f(RutaLog());
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    QVariant Valor(const QString &sql)
    {
        ado::Recordset rs = gConexion->gCnn.Execute(sql);
        return rs.Eof() ? QVariant() : rs.Fields(0L).Value();
    }
    long long Cuenta(const QString &tabla)
    {
        return Valor(QStringLiteral("SELECT COUNT(*) FROM ") + tabla).toLongLong();
    }
    bool Existe(const QString &nombre) { return gConexion->ExisteTablaDB(nombre); }

    testenv::TempHome home;
    std::vector<Aviso> avisos;
    QStringList pedidos;
    QStringList respuestas;

private:
    QByteArray temp_;
    bool habiaTemp_ = false;
};
