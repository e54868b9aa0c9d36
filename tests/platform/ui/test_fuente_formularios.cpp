// The forms' font: the program and the visual tests draw with the same
// installed family, and a missing one is named with the package to install.
#include "platform/ui/qt/FuenteFormularios.h"

#include <QApplication>
#include <QFontInfo>

#include <gtest/gtest.h>

TEST(FuenteFormularios, IsInstalledAndIsTheApplicationDefault)
{
    EXPECT_EQ(ui::FaltaFuente(), QString()) << "tools/packages.txt must install it";
    for (const bool negrita : {false, true}) {
        const QFontInfo i(ui::FuenteFormularios(ui::kPuntosFormularios, negrita));
        EXPECT_EQ(i.family(), QString::fromLatin1(ui::kFamiliaFormularios));
        EXPECT_EQ(i.bold(), negrita);
        EXPECT_DOUBLE_EQ(i.pointSizeF(), ui::kPuntosFormularios);
    }
    // The test main installs it as the program's main does.
    EXPECT_EQ(QApplication::font().family(), QString::fromLatin1(ui::kFamiliaFormularios));
}

TEST(FuenteFormularios, MissingFamilySaysWhichAndHowToInstall)
{
    const QString m = ui::FaltaFuente(QStringLiteral("Fuente Que No Existe"));
    EXPECT_TRUE(m.contains(QStringLiteral("\"Fuente Que No Existe\""))) << m.toStdString();
    EXPECT_TRUE(m.contains(QStringLiteral("apt-get install fonts-dejavu-extra"))) << m.toStdString();
    // The fallback drawn instead is named too.
    EXPECT_TRUE(m.contains(QStringLiteral("se usará \""))) << m.toStdString();
}
