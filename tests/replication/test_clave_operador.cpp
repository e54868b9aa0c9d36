// The operator key: kept only as a salted hash in the installation
// settings, compared without regard to case, refused when none is set.
#include "replication/ClaveOperador.h"
#include "startup/InstallationSettings.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(ClaveOperador, GuardadaComoHashConSal)
{
    testenv::TempHome home;
    InstallationSettings::Reload();
    EXPECT_FALSE(ClaveOperador::Configurada());
    EXPECT_FALSE(ClaveOperador::Verifica(QString()));
    EXPECT_FALSE(ClaveOperador::Verifica(QStringLiteral("ABCD@")));

    ASSERT_TRUE(ClaveOperador::Establece(QStringLiteral("ABCD@")));
    EXPECT_TRUE(ClaveOperador::Configurada());
    EXPECT_TRUE(ClaveOperador::Verifica(QStringLiteral("ABCD@")));
    EXPECT_TRUE(ClaveOperador::Verifica(QStringLiteral("abcd@")));
    EXPECT_FALSE(ClaveOperador::Verifica(QStringLiteral("ABCD")));
    EXPECT_FALSE(ClaveOperador::Verifica(QStringLiteral("ABCD@ ")));
    EXPECT_FALSE(ClaveOperador::Verifica(QString()));

    // The settings file holds a hash, never the key; the same key set again
    // gets a new salt.
    const QString primero = InstallationSettings::Current().value(ClaveOperador::kGrupo, ClaveOperador::kClave);
    QFile f(InstallationSettings::Current().settingsFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray archivo = f.readAll();
    EXPECT_FALSE(archivo.contains("ABCD@"));
    EXPECT_FALSE(archivo.toUpper().contains("ABCD@"));
    EXPECT_TRUE(primero.startsWith(QStringLiteral("$argon2")));
    ASSERT_TRUE(ClaveOperador::Establece(QStringLiteral("abcd@")));
    EXPECT_NE(InstallationSettings::Current().value(ClaveOperador::kGrupo, ClaveOperador::kClave), primero);
    EXPECT_TRUE(ClaveOperador::Verifica(QStringLiteral("ABCD@")));

    // Survives a new start; an empty key removes it.
    InstallationSettings::Reload();
    EXPECT_TRUE(ClaveOperador::Verifica(QStringLiteral("ABCD@")));
    ASSERT_TRUE(ClaveOperador::Establece(QString()));
    EXPECT_FALSE(ClaveOperador::Configurada());
    EXPECT_FALSE(ClaveOperador::Verifica(QStringLiteral("ABCD@")));
}
