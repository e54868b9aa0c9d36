#pragma once
// The edit form (standard or hotel) in a read table: what it shows of an
// article, and the save an operator makes next.
#include "tests/articles/ArticulosConFallos.h"

#include "articles/forms/FrmEditArt.h"
#include "lookup/Lib_ClsCons3.h"
#include "platform/controls/Brixel2021.h"
#include "platform/util/UtilControles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>

class TablaLecturasFormulario : public TablaLecturas {
public:
    static QLineEdit *Caja(FrmEditArt &f, const char *campo)
    {
        const auto &cajas = f.txtFieldsArray();
        return util::UtilControles::Control(cajas, util::UtilControles::IndiceCampo(QString::fromLatin1(campo), cajas));
    }

    // Everything the form shows of an article.
    static QString Muestra(FrmEditArt &f)
    {
        QString v;
        for (QLineEdit *t : f.txtFieldsArray())
            if (t)
                v += util::DataField(t) + QLatin1Char('=') + t->text() + (t->isEnabled() ? "" : " (off)") +
                     QLatin1Char('\n');
        v += QStringLiteral("moneda=") + f.CmbMoneda()->currentText().simplified() + QLatin1Char('\n');
        v += QStringLiteral("monedas=%1\n").arg(f.CmbMoneda()->count());
        v += QStringLiteral("exento=") + QString::number(f.ChkFields(0)->isChecked()) + QLatin1Char('\n');
        for (int i = 0; f.ChkComanda(i); ++i)
            v += QStringLiteral("destino%1=").arg(i) + QString::number(f.ChkComanda(i)->isChecked()) + QLatin1Char('\n');
        for (int i = 0; i < 2; ++i)
            v += QStringLiteral("etiqueta%1=").arg(i) + f.lblDesc(i)->text() + QLatin1Char('\n');
        return v;
    }

    // What the operator does next: a new description typed (the other
    // boxes saved as shown), then Grabar, each only where the form lets it.
    static bool Graba(FrmEditArt &f)
    {
        QLineEdit *d = Caja(f, "descripcion");
        if (!d->isEnabled() || !f.Brixel1()->HabilitaGrabar())
            return false;
        d->setText(QStringLiteral("Descripcion nueva"));
        f.Brixel1_Click(QStringLiteral("GRABAR"));
        return !f.HayError() && f.pAceptar;
    }

    // The main window's opening of an article: list and class (both empty
    // for Enter), the code typed in its box and checked.
    static void Abre(FrmEditArt &f, const QString &codigo, const QString &lista, const QString &clase)
    {
        f.ClasePRdef = clase;
        f.ListaDef = lista;
        f.pIdArticulo = codigo;
        f.txtFields(0)->setText(codigo);
        f.CampoValida(f.txtFields(0));
    }

    // The form gone (its deferred deletion done) and the lookups' state freed.
    template <class Formulario>
    static void Cierra()
    {
        if (Formulario::Existe())
            Formulario::Instancia().Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gClsCons3.Libera();
    }

    template <class Formulario>
    static Camino Apertura(const QString &codigo, const QString &lista, const QString &clase)
    {
        return {[=] { Abre(Formulario::Instancia(), codigo, lista, clase); },
                [] { return Muestra(Formulario::Instancia()); }, [] { return Graba(Formulario::Instancia()); },
                Cierra<Formulario>, {}};
    }
};
