// The hotel form's save roads with the link broken at each statement in
// turn, counted from the save command and from the form's opening (its
// load and fill read the season settings): the whole change or nothing,
// and a failure is told.
#include "tests/articles/ArticulosConFallos.h"

#include "hotel/forms/FrmEditArtHotel.h"
#include "lookup/Lib_ClsCons3.h"
#include "platform/util/UtilControles.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>

namespace {

using util::UtilControles;

class HotelConFallos : public TablaConFallos {
protected:
    QString FixtureArticulos() const override
    {
        return QStringLiteral("INSERT INTO TA_CONFIGURACION (Grupo, Clave, Valor) VALUES ('DATOS', 'CodigoBarraAutomatico', 'SI');\n"
                              "UPDATE MA_ARTICULOS SET PRECIO3 = 130, PRECIO4 = 140, PRECIO7 = 170 "
                              "WHERE IdArticulo = '                      101';\n") +
               Temporadas();
    }
    // The season settings.
    virtual QString Temporadas() const
    {
        return QStringLiteral("INSERT INTO TA_CONFIGURACION (Grupo, Clave, Valor) VALUES ('DATOS', 'HCLASE_ALTA', ' 7 ');\n");
    }

    static QLineEdit *Caja(FrmEditArt &f, const char *campo)
    {
        const auto &cajas = f.txtFieldsArray();
        return UtilControles::Control(cajas, UtilControles::IndiceCampo(QString::fromLatin1(campo), cajas));
    }

    // The road: the main window's opening of article 101 (list 1, class
    // clase), then teclea, then the command orden. desdeLaApertura: the
    // opening is part of what is counted. Success: the save reported none
    // and the form took it.
    static Preparacion Hotel(const QString &clase, std::function<void(FrmEditArtHotel &)> teclea, bool desdeLaApertura,
                             const char *orden = "GRABAR")
    {
        return [=](testenv::Respondedor &) -> Grabacion {
            auto abre = [=] {
                FrmEditArtHotel &f = FrmEditArtHotel::Instancia();
                f.ClasePRdef = clase;
                f.ListaDef = QStringLiteral("1");
                f.pIdArticulo = QStringLiteral("101");
                f.txtFields(0)->setText(QStringLiteral("101"));
                f.CampoValida(f.txtFields(0));
                teclea(f);
            };
            auto graba = [orden] {
                FrmEditArtHotel &f = FrmEditArtHotel::Instancia();
                const QString o = QString::fromLatin1(orden);
                f.Brixel1_Click(o);
                // A delete leaves the form empty for the next code.
                const bool exito = !f.HayError() &&
                                   (o == QLatin1String("GRABAR") ? f.pAceptar : f.txtFields(0)->text().isEmpty());
                f.Unload();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                gClsCons3.Libera();
                return exito;
            };
            if (desdeLaApertura)
                return [=] {
                    abre();
                    return graba();
                };
            abre();
            return graba;
        };
    }

    static void Modifica(FrmEditArtHotel &f)
    {
        Caja(f, "descripcion")->setText(QStringLiteral("Agua con gas"));
        f.txtFields(2)->setText(QStringLiteral("125"));
        f.txtFields(11)->setText(QStringLiteral("175"));
        f.ChkComanda(3)->setChecked(true);
    }
    static void Nuevo(FrmEditArtHotel &f)
    {
        f.Brixel1_Click(QStringLiteral("NUEVO"));
        f.CampoValida(f.txtFields(0));
        Caja(f, "descripcion")->setText(QStringLiteral("Desayuno"));
        Caja(f, "IdUnidad")->setText(QStringLiteral("UD"));
        const char *precios[] = {"80", "90", "100", "110"};
        int i = 0;
        for (int caja : {2, 10, 11, 12})
            f.txtFields(caja)->setText(QString::fromLatin1(precios[i++]));
    }
};

TEST_F(HotelConFallos, ArticuloModificado)
{
    Tabla("hotel modificado", Hotel(QStringLiteral("7"), Modifica, false));
    Tabla("hotel modificado desde la apertura", Hotel(QStringLiteral("7"), Modifica, true));
}

// A picture chosen for the article is stored with the save: its row's
// picture columns go with the rest of the change or not at all. (Without
// the automatic barcode, whose setting the save reads after the picture.)
class HotelConImagen : public HotelConFallos {
protected:
    QString FixtureArticulos() const override
    {
        QString f = HotelConFallos::FixtureArticulos();
        f.replace(QStringLiteral("'CodigoBarraAutomatico', 'SI'"), QStringLiteral("'CodigoBarraAutomatico', 'NO'"));
        return f;
    }
};

TEST_F(HotelConImagen, ArticuloModificadoConImagenNueva)
{
    const QString foto = home.file(QStringLiteral("foto.png"));
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(foto));
    auto teclea = [foto](FrmEditArtHotel &f) {
        Modifica(f);
        Caja(f, "RutaImagen")->setText(foto);
        f.AsignarFoto(foto);
    };
    Tabla("hotel con imagen nueva", Hotel(QStringLiteral("7"), teclea, false));
    Tabla("hotel con imagen nueva desde la apertura", Hotel(QStringLiteral("7"), teclea, true));
}

TEST_F(HotelConFallos, BajaDesdeLaApertura)
{
    // The delete command confirmed (the operator answers Yes): the article
    // is suspended, or left as it was and the failure told.
    Tabla("hotel baja desde la apertura", Hotel(QStringLiteral("1"), [](FrmEditArtHotel &) {}, true, "BORRAR"));
}

TEST_F(HotelConFallos, ArticuloNuevo)
{
    Tabla("hotel nuevo", Hotel(QStringLiteral("1"), Nuevo, false));
    Tabla("hotel nuevo desde la apertura", Hotel(QStringLiteral("1"), Nuevo, true));
}

class HotelClasesAltas : public HotelConFallos {
protected:
    QString Temporadas() const override
    {
        return QStringLiteral("INSERT INTO TA_CONFIGURACION (Grupo, Clave, Valor) VALUES ('DATOS', 'HCLASE_BAJA', '5'), "
                              "('DATOS', 'HCLASE_MEDIA', '6'), ('DATOS', 'HCLASE_ALTA', '7'), "
                              "('DATOS', 'HCLASE_ESPECIAL', '8');\n");
    }
};

TEST_F(HotelClasesAltas, TemporadasEnLasClasesCincoAOcho)
{
    auto teclea = [](FrmEditArtHotel &f) {
        const char *precios[] = {"55", "66", "77", "88"};
        int i = 0;
        for (int caja : {2, 10, 11, 12})
            f.txtFields(caja)->setText(QString::fromLatin1(precios[i++]));
    };
    Tabla("hotel clases 5 a 8", Hotel(QStringLiteral("6"), teclea, false));
    Tabla("hotel clases 5 a 8 desde la apertura", Hotel(QStringLiteral("6"), teclea, true));
    Tabla("hotel nuevo en clases 5 a 8 desde la apertura", Hotel(QStringLiteral("8"), Nuevo, true));
}

} // namespace
