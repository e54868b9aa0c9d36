#include "startup/forms/SkinFramework.h"

#include "startup/Estilos.h"
#include "platform/vb/Runtime.h"

#include <QWidget>

SkinFramework::SkinFramework(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("SkinFramework1"));
}

bool SkinFramework::LoadSkin(const QString &ruta, const QString &ajustes)
{
    hoja_ = startup::HojaDeEstilo({ruta, ajustes});
    return !hoja_.isEmpty();
}

void SkinFramework::ApplyWindow(QWidget *ventana)
{
    if (ventana)
        ventana->setStyleSheet(hoja_);
}

void AplicaEstilos(QWidget &Ventana)
{
    auto tail = vb::Tail::Skipping(QStringLiteral("AplicaEstilos"));
    SkinFramework *skin = Ventana.findChild<SkinFramework *>(QStringLiteral("SkinFramework1"));
    short numero = 4;
    tail.run({
        [&] { numero = startup::LeeEstilo(); },
        [&] {
            if (skin) {
                const startup::ArchivoEstilo a = startup::ArchivoDeEstilo(numero);
                skin->LoadSkin(a.ruta, a.ajustes);
            }
        },
        [&] {
            if (skin)
                skin->ApplyWindow(&Ventana);
        },
        [&] {
            if (skin)
                skin->setApplyOptions(skin->ApplyOptions() | 1);
        },
    });
}
