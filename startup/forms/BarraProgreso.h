#pragma once
// A percentage bar painted on a picture box: the caption, a blank, the value
// and "%" centred, and a filled box from the left edge to the value (of
// 100) that inverts the caption where it covers it.
#include <QString>
#include <QVariant>

class QLabel;

void BarraProgreso(QLabel &Picture, const QVariant &Valor, long Color, const QString &Texto);

// The caption BarraProgreso prints: "Texto 45%" ("Texto %" for 0).
QString TextoBarraProgreso(const QVariant &Valor, const QString &Texto);
