#pragma once
// The main window's skin control: loads one of the program's style sheets
// (files in the Styles folder named as the skin numbers select them) and
// applies it to a window. A missing style file leaves the default look.
#include <QObject>
#include <QString>

class QWidget;

class SkinFramework : public QObject {
    Q_OBJECT
public:
    explicit SkinFramework(QObject *parent = nullptr);

    // A style file, or a folder skin with the name of its settings file.
    // False (and no sheet) when it is missing.
    bool LoadSkin(const QString &ruta, const QString &ajustes);
    void ApplyWindow(QWidget *ventana);
    int ApplyOptions() const { return applyOptions_; }
    void setApplyOptions(int v) { applyOptions_ = v; }
    QString HojaCargada() const { return hoja_; }

private:
    QString hoja_;
    int applyOptions_ = 0;
};

// Applies the user's chosen skin to the window through its child control
// named "SkinFramework1". Every step runs with its errors ignored.
void AplicaEstilos(QWidget &Ventana);
