/*
 * Sets up one quick-entry form test on a real database, a local HTTP service and a temporary
 * program folder. The SQL from Fixture() fills the database, SetUp() opens it as gConexion and
 * points the form's settings at the in-process server, and TearDown() unloads the form before the
 * base class cleans up. Tests get the form through Form(), work its boxes by field name, then read
 * the stored rows back over the same connection. Settings are rows of TA_CONFIGURACION, so
 * Configura() and QuitaConfiguracion() need that connection open.
 */
#pragma once
// The quick-entry form on a small shop: two categories (one weighable),
// units, a brand, a sale list, three articles (one with a thumbnail, one
// with a picture named after its code, one stored with a padded barcode),
// supplier, customer and bank accounts; the master-article service and the
// picture server answered in process on 127.0.0.1.
#include "tests/support/BaseDePrueba.h"

#include "data/DB_Dll.h"
#include "lookup/Lib_ClsCons3.h"
#include "platform/util/UtilControles.h"
#include "quickentry/forms/FrmArtAlta.h"
#include "startup/InstallationSettings.h"
#include "startup/ValoresInicio.h"
#include "tools/servicio_maestro/ServidorMaestro.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QTest>

class BaseFrmArtAlta : public BaseDePrueba {
protected:
    QString Fixture() const override
    {
        // Codes are stored left-padded with spaces, to 4 characters for categories, units, brands
        // and lists and to 25 for articles, so a query must pad them the same way. Article 101 has
        // PRECIO1 121 on its own row but 110 in list 1, which lets a test tell which price was
        // read; 102 and 103 have no list row.
        return QStringLiteral(
                   "INSERT INTO TA_Rubros (IdRubro, Descripcion, pesable) VALUES ('   7', 'Bebidas', 0), "
                   "('   8', 'Fiambres', 1);\n"
                   "INSERT INTO TA_UNIDAD (IdUnidad, Descripcion) VALUES ('  UD', 'Unidad'), ('  KG', 'Kilogramo');\n"
                   "INSERT INTO TA_TipoArticulo (IdTipo, Descripcion) VALUES ('   1', 'Marca Uno');\n"
                   "INSERT INTO MA_PRECIOSCAB (IdLista, Nombre, TIPOLISTA) VALUES ('   1', 'Lista General', 'V');\n"
                   "INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, DESCRIPCION, TIPOVISTA) VALUES "
                   "('P01', 'OPC1', 'Proveedor Uno', 'PR'), ('C01', NULL, 'Cliente Uno', 'CL'), "
                   "('B01', NULL, 'Banco Uno', 'BA');\n"
                   "INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad, IdRubro, IdTipo, PRECIO1, PRECIO3, "
                   "Costo, TasaIVA, Exento, Pesable, CuentaProveedor, CodigoArtProveedor, CodigoBarra, RutaImagen) "
                   "VALUES "
                   "('                      101', 'Agua mineral', '  UD', '   7', '   1', 121, 130, 50, 21, 0, 0, 'P01', "
                   "'                      A-1', '7790001', 'imagenes\\101.jpg'),"
                   "('                      102', 'Salame', '  KG', '   8', NULL, 300, 330, 150, 0, 1, 1, NULL, NULL, "
                   "'7790002', NULL),"
                   "('                      103', 'Soda', '  UD', '   7', NULL, 80, 90, 40, 10.5, 0, 0, NULL, NULL, "
                   "'                  7790003', NULL);\n"
                   "INSERT INTO MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, NOMBRE, PRECIO1, PRECIO3) VALUES "
                   "('   1', 'V', '                      101', 'Lista General', 110, 140);\n"
                   "INSERT INTO TA_CONFIGURACION (Grupo, Clave, Valor) VALUES ('DATOS', 'PIVA', '21'), "
                   "('DATOS', 'PIVAREC', '10.5'), ('DATOS', 'PIVADIF', '27'), ('DATOS', 'MAVE_LISTAPR', '   1'), "
                   "('DATOS', 'CLASEPRECIOVENTA', ''), ('DATOS', 'RUTAIMAGENES', ' imagenes '), "
                   "('DATOS', 'TIPOEAN', '2CCCCcCTTTTT0'), ('DATOS', 'MAESTROARTICULOCONIVA', 'SI'), "
                   "('DATOS', 'CANTIDADDECIMALES', '2');\n") +
               FixtureForm();
    }
    // Extra SQL of a derived fixture, run after the rows above, so it may refer to them.
    virtual QString FixtureForm() const { return QString(); }

    void SetUp() override
    {
        BaseDePrueba::SetUp();
        InstallationSettings::Reload();
        Abre(*gConexion);
        gSeccionIni = QStringLiteral("CAJA1|OPERADOR");
        servidor.CargaCatalogoDemo();
        ASSERT_TRUE(servidor.Escucha());
        servidor.DemoraLenta(4000);
        // Written as rows, so this has to come after Abre() has opened gConexion.
        Configura("WSARTICULOS", servidor.Base() + QStringLiteral("/articulos/"));
        Configura("WSIMAGENES", servidor.Base());
        // QImage::save creates no folders, so both levels are made here for EscribeImagen.
        QDir(Programa()).mkpath(QStringLiteral("imagenes/thumbs4"));
    }

    void TearDown() override
    {
        if (FrmArtAlta::Existe())
            FrmArtAlta::Instancia().Unload();
        // Runs pending deleteLater() calls now, since no event loop will do it before the base
        // class tears down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gClsCons3.Libera();
        BaseDePrueba::TearDown();
    }

    static void Configura(const char *clave, const QString &valor)
    {
        // Deletes by key whatever the group, so the insert leaves exactly one row for it.
        gConexion->gCnn.Execute(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE Clave = '%1'").arg(QLatin1String(clave)));
        // Quotes in the value are doubled, so O'Brien goes in as O''Brien; the key is inserted as
        // given.
        gConexion->gCnn.Execute(QStringLiteral("INSERT INTO TA_CONFIGURACION (Grupo, Clave, Valor) VALUES ('DATOS', '%1', '%2')")
                                    .arg(QLatin1String(clave), QString(valor).replace(QLatin1Char('\''), QStringLiteral("''"))));
    }
    // Leaves the key with no row at all, which is not the same as an empty value.
    static void QuitaConfiguracion(const char *clave)
    {
        gConexion->gCnn.Execute(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE Clave = '%1'").arg(QLatin1String(clave)));
    }

    QString Programa() const { return home.file(QStringLiteral("program")); }
    QString Imagenes(const QString &relativo) const
    {
        return QDir(Programa()).filePath(QStringLiteral("imagenes/") + relativo);
    }
    // A small picture file of one colour.
    static void EscribeImagen(const QString &ruta, QColor color, const char *formato, QSize medida = QSize(40, 30))
    {
        // A failed assertion here ends only this helper; the calling test goes on.
        QImage img(medida, QImage::Format_RGB32);
        img.fill(color);
        ASSERT_TRUE(img.save(ruta, formato)) << ruta.toStdString();
    }

    // The form as an opener leaves it: loaded, its barcode put in place.
    FrmArtAlta &Form(const QString &barra = QString())
    {
        FrmArtAlta &f = FrmArtAlta::Instancia();
        // PonerCodigo() takes no argument, so the barcode must be in CodArtNuevo first.
        f.CodArtNuevo = barra;
        f.PonerCodigo();
        return f;
    }
    // Shown and active, so focus moves as an operator sees it.
    static void Muestra(FrmArtAlta &f)
    {
        f.show();
        f.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
    }
    static QLineEdit *Caja(FrmArtAlta &f, const char *campo)
    {
        const auto &cajas = f.txtFieldsArray();
        // Field name to index, then index to box. Texto and Valida use the result unchecked, so
        // campo must name a box of the form.
        return util::UtilControles::Control(cajas, util::UtilControles::IndiceCampo(QString::fromLatin1(campo), cajas));
    }
    static QString Texto(FrmArtAlta &f, const char *campo) { return Caja(f, campo)->text(); }
    // Types a value into a box and confirms it as the field check does.
    static void Valida(FrmArtAlta &f, const char *campo, const QString &valor)
    {
        QLineEdit *c = Caja(f, campo);
        c->setText(valor);
        // Called directly, so the check runs without the form being shown or focus moving.
        f.CampoValida(c);
    }
    // Pads to the stored width of 25: "101" gets 22 leading spaces.
    static QString Cod(const QString &codigo) { return QString(25 - codigo.size(), QLatin1Char(' ')) + codigo; }
    static QVariant Dato(const QString &sql) { return Valor(*gConexion, sql); }
    // Takes a whole query, unlike a bare table name; a null or non-numeric result reads as 0.
    static qlonglong Cuenta(const QString &sql) { return Valor(*gConexion, sql).toLongLong(); }

    servicio::ServidorMaestro servidor;
};
